#include <kav/runtime/uIWTwoFactorDlg.h>

#include <kav/platform/iw/IWApplication.h>
#include <kav/platform/rtl/ClassBuilder.h>
#include <kav/runtime/uIWTwoFactorForm.h>

namespace kav {

TkavIWTwoFactorDlg::TkavIWTwoFactorDlg(TComponent* owner) : TComponent(owner) {}

void TkavIWTwoFactorDlg::SetSecurityManager(TkavSecurityManager* value) {
  ReferTo(FSecurityManager, value);
}

void TkavIWTwoFactorDlg::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == FSecurityManager) FSecurityManager = nullptr;
  if (component == FTwoFactorForm) FTwoFactorForm = nullptr;
}

bool TkavIWTwoFactorDlg::Execute() {
  if (!FSecurityManager) throw EkavSecurityError("You must specify a Security Controller");
  if (!FSecurityManager->SignedIn()) throw EkavSecurityError("No user is signed in");
  auto* form = TIWAppForm::Create<TIWTwoFactorForm>();
  ReferTo(FTwoFactorForm, form);
  form->SetTitle(FTitleCaption);
  form->lbTitle->SetCaption(FTitleCaption);
  form->SetSecurityManager(FSecurityManager);
  form->Start(FIssuer);
  if (FSecurityManager->EnrolmentDue()) {
    form->SetRequired(true);
    HoldSession();
  }
  form->Show();
  return false;
}

// Every request of the session comes to the page while the second step is due; should the page
// be gone meanwhile, the session ends rather than go on without it.
void TkavIWTwoFactorDlg::HoldSession() {
  TIWApplication* app = WebApplication();
  if (!app) return;
  app->AddSessionHook(this, [this](TIWApplication& session) {
    if (!FSecurityManager || !FSecurityManager->EnrolmentDue()) {
      session.RemoveSessionHook(this);
      return TIWSessionVerdict::GoOn();
    }
    if (FTwoFactorForm) return TIWSessionVerdict::HoldOn(FTwoFactorForm);
    FSecurityManager->SignOut();
    return TIWSessionVerdict::End(
        "Your account needs a second sign-in step. Sign in again to set it up.");
  });
}

void RegisterIWTwoFactorDlg() {
  using D = TkavIWTwoFactorDlg;
  RegisterClass<D>()
      .Reference("SecurityManager", &D::SecurityManager, &D::SetSecurityManager)
      .Property("TitleCaption", &D::TitleCaption, &D::SetTitleCaption)
      .Property("Issuer", &D::Issuer, &D::SetIssuer);
}

}  // namespace kav
