#include <kav/runtime/uIWChangePasswordForm.h>

#include <kav/core-contract/PasswordHash.h>

#include <kav/platform/iw/IWApplication.h>
#include <kav/platform/iw/IWServerInternalFiles.h>
#include <kav/platform/rtl/ClassBuilder.h>
#include <kav/platform/rtl/SecureWipe.h>

namespace kav {

TIWChangePasswordForm::TIWChangePasswordForm(TComponent* owner) : TIWAppForm(owner) {
  LoadDefinition("TIWCHANGEPASSWORDFORM");
  lbFormPolicy = DefinedComponent<TIWLabel>("lbFormPolicy");
  lbCurrentPassword = DefinedComponent<TIWLabel>("lbCurrentPassword");
  edCurrentPassword = DefinedComponent<TIWDBEdit>("edCurrentPassword");
  lbNewPassword = DefinedComponent<TIWLabel>("lbNewPassword");
  edNewPassword = DefinedComponent<TIWDBEdit>("edNewPassword");
  lbConfirmPassword = DefinedComponent<TIWLabel>("lbConfirmPassword");
  edConfirmPassword = DefinedComponent<TIWDBEdit>("edConfirmPassword");
  lbMessage = DefinedComponent<TIWLabel>("lbMessage");
  btOK = DefinedComponent<TIWButton>("btOK");
  btCancel = DefinedComponent<TIWButton>("btCancel");
}

void TIWChangePasswordForm::SetSecurityManager(TkavSecurityManager* manager) {
  ReferTo(FSecurityManager, manager);
}

void TIWChangePasswordForm::Notification(TComponent* component, TOperation operation) {
  TIWAppForm::Notification(component, operation);
  if (operation == opRemove && component == FSecurityManager) FSecurityManager = nullptr;
}

void TIWChangePasswordForm::IWAppFormCreate(TObject*) {
  TIWServerInternalFiles::Add("IW_GFX_permission", "/gfx/permission.gif");
}

void TIWChangePasswordForm::HoldUntilChanged() {
  btCancel->SetVisible(false);
  lbMessage->SetCaption("Your password is temporary: choose a new one to go on.");
  // The hook goes with this page, which goes once the change succeeds.
  WebApplication()->AddSessionHook(
      this, [this](TIWApplication&) { return TIWSessionVerdict::HoldOn(this); });
}

String TIWChangePasswordForm::PolicyRefusalOf(const String& next) {
  const String& user = FSecurityManager->SignedInUser();
  TkavUserBindary* users = FSecurityManager->UserBindary();
  TDataSet* table = users->RequireDataSet();
  String fullName;
  if (table->FindField(users->FullNameField()))
    fullName = table->Lookup(users->UserNameField(), user, users->FullNameField()).AsString();
  return FSecurityManager->CheckNewPassword(next, user, fullName).Text;
}

String TIWChangePasswordForm::RefusalOf(const String& current, const String& next,
                                        const String& confirmation) {
  if (!FSecurityManager || !FSecurityManager->SignedIn())
    return "Nobody is signed in, so no password was changed.";
  if (next != confirmation) return "The new password and its confirmation differ.";
  if (PasswordTooLong(next))
    return "The new password is longer than " + IntToStr(kMaxPasswordBytes) + " bytes.";
  if (UsePasswordPolicy) {
    String refusal = PolicyRefusalOf(next);
    if (!refusal.empty()) return refusal;
  }
  try {
    if (!FSecurityManager->IsCurrentPassword(current)) return "The current password is not right.";
  } catch (const EkavSignInThrottled& throttled) {
    return throttled.what();
  }
  if (UsePasswordPolicy && next == current) return "Choose a password other than your current one.";
  return {};
}

void TIWChangePasswordForm::btOKClick(TObject*) {
  String current = edCurrentPassword->Text();
  String next = edNewPassword->Text();
  String confirmation = edConfirmPassword->Text();
  TWipeAtExit wipeCurrent(current), wipeNext(next), wipeConfirmation(confirmation);
  // What was typed is not kept for the next try (a password prompt wipes what it held).
  for (TIWDBEdit* edit : {edCurrentPassword, edNewPassword, edConfirmPassword}) edit->SetText("");
  String refusal = RefusalOf(current, next, confirmation);
  lbMessage->SetCaption(refusal);
  if (!refusal.empty()) return;
  FSecurityManager->ModifyPassword(next);
  WebApplication()->ActiveForm()->Release();
}

void TIWChangePasswordForm::btCancelClick(TObject*) {
  WebApplication()->ActiveForm()->Release();
}

void RegisterIWChangePasswordForm() {
  using F = TIWChangePasswordForm;
  RegisterClass<F>()
      .Reference("SecurityManager", &F::SecurityManager, &F::SetSecurityManager)
      .Handler("IWAppFormCreate", &F::IWAppFormCreate)
      .Handler("btOKClick", &F::btOKClick)
      .Handler("btCancelClick", &F::btCancelClick);
}

}  // namespace kav
