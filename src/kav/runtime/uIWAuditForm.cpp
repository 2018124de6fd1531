#include <kav/runtime/uIWAuditForm.h>

#include <chrono>
#include <cstdio>

#include <kav/platform/iw/IWApplication.h>
#include <kav/platform/rtl/ClassBuilder.h>
#include <kav/platform/rtl/PrintableText.h>

namespace kav {

namespace {
template <class T>
T* Place(TIWAppForm* form, const char* name, int left, int top, int width, int height) {
  T* control = new T(form);
  control->SetName(name);
  control->SetLeft(left);
  control->SetTop(top);
  control->SetWidth(width);
  control->SetHeight(height);
  return control;
}

TIWLabel* PlaceLabel(TIWAppForm* form, const char* name, const String& caption, int left, int top) {
  auto* label = Place<TIWLabel>(form, name, left, top, 0, 0);
  label->SetCaption(caption);
  return label;
}

TIWButton* PlaceButton(TIWAppForm* form, const char* name, const String& caption, int left,
                       int top) {
  auto* button = Place<TIWButton>(form, name, left, top, 0, 26);
  button->SetCaption(caption);
  return button;
}

String UtcText(int64_t sinceEpoch) {
  using namespace std::chrono;
  sys_time<milliseconds> at{milliseconds{sinceEpoch}};
  sys_days day = floor<days>(at);
  year_month_day date{day};
  hh_mm_ss time{floor<seconds>(at - day)};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02ld:%02ld:%02ld", int(date.year()),
                unsigned(date.month()), unsigned(date.day()), long(time.hours().count()),
                long(time.minutes().count()), long(time.seconds().count()));
  return text;
}

// The first millisecond of a UTC day written YYYY-MM-DD, plus `dayOffset` days; 0 for an empty
// text. EkavSecurityError for anything else.
int64_t DayStart(const String& text, int dayOffset) {
  if (text.empty()) return 0;
  int y = 0;
  unsigned m = 0, d = 0;
  char rest = 0;
  using namespace std::chrono;
  year_month_day date{year{0}, month{0}, day{0}};
  if (std::sscanf(text.c_str(), "%4d-%2u-%2u%c", &y, &m, &d, &rest) == 3)
    date = year_month_day{year{y}, month{m}, day{d}};
  if (!date.ok()) throw EkavSecurityError("Write dates as YYYY-MM-DD: " + text);
  return duration_cast<milliseconds>((sys_days{date} + days{dayOffset}).time_since_epoch()).count();
}
}  // namespace

// Entries written before names were made printable, or by another program, are shown so too.
String AuditLine(const TkavAuditEntry& entry) {
  String line = UtcText(entry.At) + "  " +
                (entry.UserName.empty() ? "-" : PrintableText(entry.UserName)) + "  " +
                (entry.ClientAddress.empty() ? "-" : PrintableText(entry.ClientAddress)) + "  " +
                PrintableText(entry.Action) + "  " + PrintableText(entry.Object);
  if (!entry.Before.empty() || !entry.After.empty())
    line += "  [" + PrintableText(entry.Before) + " -> " + PrintableText(entry.After) + "]";
  return line;
}

TIWAuditForm::TIWAuditForm(TComponent* owner) : TIWAppForm(owner) {
  SetName("IWAuditForm");
  SetTitle("Audit trail");
  lbTitle = PlaceLabel(this, "lbTitle", "Audit trail", 12, 8);
  lbTitle->Font()->SetBold(true);
  edUser = Place<TIWEdit>(this, "edUser", 60, 40, 120, 22);
  PlaceLabel(this, "lbUser", "User:", 12, 44)->SetFocusControl(edUser);
  edAction = Place<TIWEdit>(this, "edAction", 246, 40, 180, 22);
  PlaceLabel(this, "lbAction", "Action:", 192, 44)->SetFocusControl(edAction);
  edFrom = Place<TIWEdit>(this, "edFrom", 480, 40, 100, 22);
  PlaceLabel(this, "lbFrom", "From:", 438, 44)->SetFocusControl(edFrom);
  edTo = Place<TIWEdit>(this, "edTo", 618, 40, 100, 22);
  PlaceLabel(this, "lbTo", "To:", 592, 44)->SetFocusControl(edTo);
  btApply = PlaceButton(this, "btApply", "Apply", 730, 38);
  btApply->OnClick().Set([this](TObject* s) { btApplyClick(s); }, "btApplyClick");
  lbMessage = PlaceLabel(this, "lbMessage", "", 12, 74);
  for (int i = 0; i < kPageSize; ++i) {
    String name = "lbEntry" + IntToStr(i);
    lbEntries.push_back(PlaceLabel(this, name.c_str(), "", 12, 100 + 22 * i));
  }
  int bottom = 100 + 22 * kPageSize + 8;
  btNewer = PlaceButton(this, "btNewer", "Newer", 12, bottom);
  btNewer->OnClick().Set([this](TObject* s) { btNewerClick(s); }, "btNewerClick");
  btOlder = PlaceButton(this, "btOlder", "Older", 90, bottom);
  btOlder->OnClick().Set([this](TObject* s) { btOlderClick(s); }, "btOlderClick");
  btClose = PlaceButton(this, "btClose", "Close", 168, bottom);
  btClose->OnClick().Set([this](TObject* s) { btCloseClick(s); }, "btCloseClick");
}

void TIWAuditForm::SetSecurityManager(TkavSecurityManager* manager) {
  ReferTo(FSecurityManager, manager);
}

void TIWAuditForm::Notification(TComponent* component, TOperation operation) {
  TIWAppForm::Notification(component, operation);
  if (operation == opRemove && component == FSecurityManager) FSecurityManager = nullptr;
}

TkavAuditFilter TIWAuditForm::Filter() {
  return TkavAuditFilter{edUser->Text(), edAction->Text(), DayStart(edFrom->Text(), 0),
                         edTo->Text().empty() ? 0 : DayStart(edTo->Text(), 1) - 1};
}

void TIWAuditForm::ShowNewest() {
  FPageStarts = {0};
  ShowPage();
}

// One row more than the page shows tells whether an older page exists.
void TIWAuditForm::ShowPage() {
  TkavAuditTrail* trail = FSecurityManager ? FSecurityManager->AuditTrail() : nullptr;
  if (!trail) throw EkavSecurityError("The security manager keeps no audit trail");
  trail->CheckForeignChanges();
  std::vector<TkavAuditEntry> entries =
      trail->Store().Page(FFilter, FPageStarts.back(), kPageSize + 1);
  FHasOlder = entries.size() > static_cast<size_t>(kPageSize);
  if (FHasOlder) entries.pop_back();
  FOldestShown = entries.empty() ? 0 : entries.back().Id;
  for (int i = 0; i < kPageSize; ++i)
    lbEntries[i]->SetCaption(i < static_cast<int>(entries.size()) ? AuditLine(entries[i]) : "");
  lbMessage->SetCaption(entries.empty() ? "No entries." : "");
  btNewer->SetEnabled(FPageStarts.size() > 1);
  btOlder->SetEnabled(FHasOlder);
}

void TIWAuditForm::btApplyClick(TObject*) {
  try {
    FFilter = Filter();
  } catch (const EkavSecurityError& wrong) {
    lbMessage->SetCaption(wrong.what());
    return;
  }
  ShowNewest();
}

void TIWAuditForm::btNewerClick(TObject*) {
  if (FPageStarts.size() > 1) FPageStarts.pop_back();
  ShowPage();
}

void TIWAuditForm::btOlderClick(TObject*) {
  if (FHasOlder) FPageStarts.push_back(FOldestShown);
  ShowPage();
}

void TIWAuditForm::btCloseClick(TObject*) {
  WebApplication()->ActiveForm()->Release();
}

void RegisterIWAuditForm() {
  using F = TIWAuditForm;
  RegisterClass<F>()
      .Reference("SecurityManager", &F::SecurityManager, &F::SetSecurityManager)
      .Handler("btApplyClick", &F::btApplyClick)
      .Handler("btNewerClick", &F::btNewerClick)
      .Handler("btOlderClick", &F::btOlderClick)
      .Handler("btCloseClick", &F::btCloseClick);
}

}  // namespace kav
