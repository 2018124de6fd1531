#include <kav/runtime/uIWLockoutsForm.h>

#include <kav/core-contract/uKavAuditTrail.h>
#include <kav/platform/iw/IWHtml.h>
#include <kav/platform/rtl/ClassBuilder.h>
#include <kav/platform/rtl/PrintableText.h>
#include <kav/runtime/uIWPageParts.h>

namespace kav {

namespace {
String HoldLine(const TkavHold& hold) {
  return HeldBackName(hold.Subject) + ": " + IntToStr(hold.Failures) +
         " failures, held back from " + UtcText(hold.Since * 1000) + " until " +
         UtcText(hold.Until * 1000);
}
}  // namespace

String HeldBackName(const String& subject) {
  auto [kind, name] = TkavSignInThrottle::DescribeSubject(subject);
  return (kind == "device" ? String("device cookie of") : kind) + " " + PrintableText(name);
}

TIWLockoutsForm::TIWLockoutsForm(TComponent* owner) : TIWAppForm(owner) {
  SetName("IWLockoutsForm");
  SetTitle("Held-back sign-ins");
  lbTitle = Place<TIWLabel>(this, "lbTitle", 12, 8, 0, 0);
  lbTitle->SetCaption("Held-back sign-ins");
  lbTitle->Font()->SetBold(true);
  lbHolds = Place<TIWLabel>(this, "lbHolds", 12, 36, 0, 0);
  lbHolds->SetCaption(
      "Accounts, addresses and browsers that must wait before their next sign-in (UTC):");
  rgHolds = Place<TIWRadioGroup>(this, "rgHolds", 12, 60, 700, 0);
  lbHolds->SetFocusControl(rgHolds);
  lbMessage = Place<TIWLabel>(this, "lbMessage", 12, 0, 0, 0);
  btRelease = PlaceButton(this, "btRelease", "Release", 12, 0);
  btRelease->OnClick().Set([this](TObject* s) { btReleaseClick(s); }, "btReleaseClick");
  btRefresh = PlaceButton(this, "btRefresh", "Refresh", 100, 0);
  btRefresh->OnClick().Set([this](TObject* s) { btRefreshClick(s); }, "btRefreshClick");
  btBack = PlaceButton(this, "btBack", "Back", 188, 0);
  btBack->OnClick().Set([this](TObject* s) { btBackClick(s); }, "btBackClick");
}

void TIWLockoutsForm::SetSecurityManager(TkavSecurityManager* manager) {
  ReferTo(FSecurityManager, manager);
}

void TIWLockoutsForm::Notification(TComponent* component, TOperation operation) {
  TIWAppForm::Notification(component, operation);
  if (operation == opRemove && component == FSecurityManager) FSecurityManager = nullptr;
}

void TIWLockoutsForm::ShowHolds() {
  if (!FSecurityManager) throw EkavSecurityError("The held-back sign-ins need a security manager");
  std::vector<TkavHold> holds = FSecurityManager->SignInThrottle().Holds();
  if (holds.size() > kMaxShown) holds.resize(kMaxShown);
  FShown.clear();
  TStrings* items = rgHolds->Items();
  items->Clear();
  for (const TkavHold& hold : holds) {
    FShown.push_back(hold.Subject);
    items->Add(HtmlEscape(HoldLine(hold)));  // the items are markup
  }
  rgHolds->SetItemIndex(-1);
  rgHolds->SetVisible(!holds.empty());
  btRelease->SetEnabled(!holds.empty());
  int below = 60 + 24 * static_cast<int>(holds.size()) + 8;
  rgHolds->SetHeight(24 * static_cast<int>(holds.size()));
  lbMessage->SetTop(below);
  for (TIWButton* button : {btRelease, btRefresh, btBack}) button->SetTop(below + 26);
  lbMessage->SetCaption(holds.empty() ? "Nobody is held back." : "");
}

void TIWLockoutsForm::btReleaseClick(TObject*) {
  int index = rgHolds->ItemIndex();
  if (index < 0 || index >= static_cast<int>(FShown.size())) {
    lbMessage->SetCaption("Choose what to release first.");
    return;
  }
  const String subject = FShown[index];
  FSecurityManager->SignInThrottle().Release(subject);
  if (TkavAuditTrail* trail = FSecurityManager->AuditTrail())
    trail->Record(kavAudit::SignInReleased, HeldBackName(subject));
  ShowHolds();
  lbMessage->SetCaption("Released " + HeldBackName(subject) + ": it may sign in again at once.");
}

void TIWLockoutsForm::btRefreshClick(TObject*) {
  ShowHolds();
}

void TIWLockoutsForm::btBackClick(TObject*) {
  Release();
}

void RegisterIWLockoutsForm() {
  using F = TIWLockoutsForm;
  RegisterClass<F>()
      .Reference("SecurityManager", &F::SecurityManager, &F::SetSecurityManager)
      .Handler("btReleaseClick", &F::btReleaseClick)
      .Handler("btRefreshClick", &F::btRefreshClick)
      .Handler("btBackClick", &F::btBackClick);
}

}  // namespace kav
