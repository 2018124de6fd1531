#include <kav/runtime/uIWAuditForm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include <kav/platform/iw/IWApplication.h>
#include <kav/platform/rtl/ClassBuilder.h>
#include <kav/platform/rtl/PrintableText.h>
#include <kav/runtime/uIWPageParts.h>

namespace kav {

namespace {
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
std::vector<String> AuditCells(const TkavAuditEntry& entry) {
  std::vector<String> cells{UtcText(entry.At),
                            entry.UserName.empty() ? "-" : PrintableText(entry.UserName),
                            entry.ClientAddress.empty() ? "-" : PrintableText(entry.ClientAddress),
                            PrintableText(AuditActionWords(entry.Action)),
                            PrintableText(entry.Object),
                            ""};
  if (!entry.Before.empty() || !entry.After.empty())
    cells[TIWAuditForm::colDetails] =
        PrintableText(entry.Before) + " -> " + PrintableText(entry.After);
  return cells;
}

TIWAuditForm::TIWAuditForm(TComponent* owner) : TIWAppForm(owner) {
  SetName("IWAuditForm");
  SetTitle("Audit trail");
  lbTitle = PlaceLabel(this, "lbTitle", "Audit trail", 12, 8);
  lbTitle->Font()->SetBold(true);
  edUser = Place<TIWEdit>(this, "edUser", 60, 40, 120, 22);
  PlaceLabel(this, "lbUser", "User:", 12, 44)->SetFocusControl(edUser);
  cbAboutKind = Place<TIWComboBox>(this, "cbAboutKind", 250, 40, 100, 22);
  for (const char* kind : {"User", "Group", "Permission"}) cbAboutKind->Items()->Add(kind);
  cbAboutKind->SetItemIndex(askUser);
  PlaceLabel(this, "lbAbout", "About:", 196, 44)->SetFocusControl(cbAboutKind);
  edAbout = Place<TIWEdit>(this, "edAbout", 356, 40, 140, 22);
  edAbout->SetHint("Name of the user, group or permission");
  edAbout->SetPlaceholder("name");
  cbAction = Place<TIWComboBox>(this, "cbAction", 566, 40, 260, 22);
  PlaceLabel(this, "lbAction", "Action:", 512, 44)->SetFocusControl(cbAction);
  edFrom = Place<TIWEdit>(this, "edFrom", 160, 72, 100, 22);
  edFrom->SetPlaceholder("YYYY-MM-DD");
  PlaceLabel(this, "lbFrom", "From (YYYY-MM-DD):", 12, 76)->SetFocusControl(edFrom);
  edTo = Place<TIWEdit>(this, "edTo", 408, 72, 100, 22);
  edTo->SetPlaceholder("YYYY-MM-DD");
  PlaceLabel(this, "lbTo", "To (YYYY-MM-DD):", 276, 76)->SetFocusControl(edTo);
  btApply = PlaceButton(this, "btApply", "Apply", 524, 70);
  btApply->OnClick().Set([this](TObject* s) { btApplyClick(s); }, "btApplyClick");
  // The paging buttons above the entries, which take the height their text needs.
  btNewer = PlaceButton(this, "btNewer", "Newer", 12, 102);
  btNewer->OnClick().Set([this](TObject* s) { btNewerClick(s); }, "btNewerClick");
  btOlder = PlaceButton(this, "btOlder", "Older", 90, 102);
  btOlder->OnClick().Set([this](TObject* s) { btOlderClick(s); }, "btOlderClick");
  btClose = PlaceButton(this, "btClose", "Close", 168, 102);
  btClose->OnClick().Set([this](TObject* s) { btCloseClick(s); }, "btCloseClick");
  lbMessage = PlaceLabel(this, "lbMessage", "", 250, 106);
  grEntries = Place<TIWGrid>(this, "grEntries", 12, 136, 1000, 0);
  grEntries->SetCaption("Entries, newest first");
  for (const char* heading : {"Time (UTC)", "User", "Client address", "Action", "About", "Details"})
    grEntries->Columns()->Add(heading);
}

void TIWAuditForm::SetSecurityManager(TkavSecurityManager* manager) {
  ReferTo(FSecurityManager, manager);
}

void TIWAuditForm::Notification(TComponent* component, TOperation operation) {
  TIWAppForm::Notification(component, operation);
  if (operation == opRemove && component == FSecurityManager) FSecurityManager = nullptr;
}

TkavAuditFilter TIWAuditForm::Filter() {
  TkavAuditFilter filter;
  filter.UserName = edUser->Text();
  if (cbAction->ItemIndex() >= 0) filter.Action = FActions[cbAction->ItemIndex()];
  filter.From = DayStart(edFrom->Text(), 0);
  filter.To = edTo->Text().empty() ? 0 : DayStart(edTo->Text(), 1) - 1;
  filter.Subject = edAbout->Text();
  filter.SubjectKind = static_cast<TkavAuditSubjectKind>(std::max(cbAboutKind->ItemIndex(), 0));
  return filter;
}

void TIWAuditForm::ListActions(TkavAuditTrail& trail) {
  const String chosen = cbAction->ItemIndex() >= 0 ? FActions[cbAction->ItemIndex()] : String();
  std::vector<std::pair<String, String>> listed;  // words, action
  for (const String& action : trail.Store().Actions())
    listed.emplace_back(PrintableText(AuditActionWords(action)), action);
  std::sort(listed.begin(), listed.end());
  FActions.clear();
  cbAction->SetItemIndex(-1);
  cbAction->Items()->Clear();
  for (const auto& [words, action] : listed) {
    cbAction->Items()->Add(words);
    FActions.push_back(action);
    if (action == chosen) cbAction->SetItemIndex(static_cast<int>(FActions.size()) - 1);
  }
}

void TIWAuditForm::ShowNewest() {
  FPageStarts = {0};
  ShowPage();
  ListActions(*FSecurityManager->AuditTrail());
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
  grEntries->SetRowCount(static_cast<int>(entries.size()));
  for (size_t row = 0; row < entries.size(); ++row) {
    const std::vector<String> cells = AuditCells(entries[row]);
    for (size_t column = 0; column < cells.size(); ++column)
      grEntries->SetCell(static_cast<int>(row), static_cast<int>(column), cells[column]);
  }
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
