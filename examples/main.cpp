// The smallest application with the security pages. A visitor first signs in; the buttons of
// the administration page, the form policy designer and the audit trail then show only to
// holders of their permission, and each dialog refuses anyone else. Usage:
//   kav-example [--address ADDRESS] [--port PORT] [--db FILE]
// The first start creates the tables and the first administrator "admin", whose password is
// KAV_ADMIN_PASSWORD or a generated one written beside the database.
#include <cstdlib>
#include <iostream>

#include <kav/core-contract/uKavFirstAdministrator.h>
#include <kav/core-contract/uKavFormPolicy.h>
#include <kav/core-contract/uKavSQLiteSecurity.h>
#include <kav/platform/iw/IWAppForm.h>
#include <kav/platform/iw/IWApplication.h>
#include <kav/platform/iw/IWButton.h>
#include <kav/platform/iw/IWEdit.h>
#include <kav/platform/iw/IWLabel.h>
#include <kav/platform/iw/IWServerController.h>
#include <kav/platform/rtl/ClassBuilder.h>
#include <kav/platform/rtl/SecureWipe.h>
#include <kav/runtime/PackageInit.h>
#include <kav/runtime/uIWAuditDlg.h>
#include <kav/runtime/uIWChangePasswordDlg.h>
#include <kav/runtime/uIWFormPolicyDlg.h>
#include <kav/runtime/uIWSecDlg.h>
#include <kav/runtime/uIWTwoFactorDlg.h>

namespace example {

const char* const kAdministration = "Security administration";  // users, grants, audit trail
const char* const kPolicyDesign = "Form policy design";

kav::String& DatabaseFile() {
  static kav::String file = "example.db";
  return file;
}

class TExampleForm : public kav::TIWAppForm {
 public:
  KAV_CLASS(TExampleForm, kav::TIWAppForm)

  explicit TExampleForm(kav::TComponent* owner) : kav::TIWAppForm(owner) {
    SetName("ExampleForm");
    SetTitle("Example");
    auto* security = new kav::TkavSQLiteSecurity(this, DatabaseFile());  // this session's own
    security->OpenTables();
    security->UseAuditTrail();
    Manager = security->SecurityManager();

    edUserName = Place<kav::TIWEdit>("edUserName", 16);
    edPassword = Place<kav::TIWEdit>("edPassword", 48);
    edPassword->SetPasswordPrompt(true);
    btSignIn = Button("btSignIn", "Sign in", 80, [this] { SignIn(); });
    lbStatus = Place<kav::TIWLabel>("lbStatus", 116);

    // Each dialog needs a permission: without one, whoever reaches Execute gets the page.
    auto* securityDlg = new kav::TkavIWSecurityDlg(this);
    securityDlg->SetSecurityManager(Manager);
    securityDlg->SetRequiredPermission(kAdministration);
    securityDlg->ProtectedPermissions()->Add(kAdministration);  // never left without a holder
    auto* policy = new kav::TkavFormPolicy(this);               // governs this form's controls
    policy->SetSecurityManager(Manager);
    auto* policyDlg = new kav::TkavIWFormPolicyDlg(this);
    policyDlg->SetFormPolicy(policy);
    policyDlg->SetRequiredPermission(kPolicyDesign);
    auto* auditDlg = new kav::TkavIWAuditDlg(this);
    auditDlg->SetSecurityManager(Manager);
    auditDlg->SetRequiredPermission(kAdministration);
    auto* passwordDlg = new kav::TkavIWChangePasswordDlg(this);  // the signed-in user's own
    passwordDlg->SetSecurityManager(Manager);
    btSecurity = Button("btSecurity", "Security settings", 148, [=] { securityDlg->Execute(); });
    btPolicies = Button("btPolicies", "Form policies", 180, [=] { policyDlg->Execute(); });
    btAudit = Button("btAudit", "Audit trail", 212, [=] { auditDlg->Execute(); });
    btPassword = Button("btPassword", "Change password", 244, [=] { passwordDlg->Execute(); });
    btSignOut = Button("btSignOut", "Sign out", 276, [this] { SignOut(); });
    // The second sign-in step: after the password, the app's code for a user who set one up.
    lbCode = Place<kav::TIWLabel>("lbCode", 16);
    lbCode->SetWidth(0);
    lbCode->SetCaption("Enter the 6-digit code from your authenticator app.");
    edCode = Place<kav::TIWEdit>("edCode", 48);
    lbCode->SetFocusControl(edCode);
    btVerify = Button("btVerify", "Verify", 80, [this] { CompleteSignIn(); });
    twoFactorDlg = new kav::TkavIWTwoFactorDlg(this);
    twoFactorDlg->SetSecurityManager(Manager);
    twoFactorDlg->SetIssuer("kav example");
    btTwoFactor =
        Button("btTwoFactor", "Two-step sign-in", 308, [this] { twoFactorDlg->Execute(); });
    // Hidden buttons are refused by the server too, so what a user is not shown cannot be posted.
    OnRender().Set([this](kav::TObject*) { ShowWhatIsHeld(); }, "ExampleFormRender");
  }

 private:
  template <class T>
  T* Place(const char* name, int top) {
    T* control = new T(this);
    control->SetName(name);
    control->SetLeft(16);
    control->SetTop(top);
    control->SetWidth(160);
    return control;
  }

  template <class F>
  kav::TIWButton* Button(const char* name, const char* caption, int top, F click) {
    auto* button = Place<kav::TIWButton>(name, top);
    button->SetCaption(caption);
    button->OnClick().Set([click](kav::TObject*) { click(); }, kav::String(name) + "Click");
    return button;
  }

  void ShowWhatIsHeld() {
    bool signedIn = Manager->SignedIn();
    std::vector<bool> held = Manager->HeldPermissions({kAdministration, kPolicyDesign});
    btSecurity->SetVisible(held[0]);
    btPolicies->SetVisible(held[1]);
    btAudit->SetVisible(held[0]);
    btPassword->SetVisible(signedIn);
    btSignOut->SetVisible(signedIn);
    bool codeDue = Manager->CodeDue();
    edUserName->SetVisible(!signedIn && !codeDue);
    edPassword->SetVisible(!signedIn && !codeDue);
    btSignIn->SetVisible(!signedIn && !codeDue);
    lbCode->SetVisible(codeDue);
    edCode->SetVisible(codeDue);
    btVerify->SetVisible(codeDue);
    btTwoFactor->SetVisible(signedIn);
  }

  void SignIn() {
    kav::String password = edPassword->Text();
    kav::TWipeAtExit wipePassword(password);  // no plaintext copy left in freed memory
    edPassword->SetText("");
    kav::String address = WebApplication()->ClientAddress();
    Manager->SetClientAddress(address);
    try {
      if (!Manager->SignIn(edUserName->Text(), password, address)) {
        lbStatus->SetCaption(Manager->CodeDue() ? ""
                                                : "The user name or the password is not right.");
        return;
      }
    } catch (const kav::EkavSignInThrottled& throttled) {
      lbStatus->SetCaption(throttled.what());
      return;
    }
    SignedIn();
  }

  // A recovery code works here too, once.
  void CompleteSignIn() {
    kav::String code = edCode->Text();
    edCode->SetText("");
    try {
      if (!Manager->CompleteSignIn(code)) {
        lbStatus->SetCaption("The code is not right.");
        return;
      }
    } catch (const kav::EkavSignInThrottled& throttled) {
      lbStatus->SetCaption(throttled.what());
      return;
    }
    SignedIn();
  }

  void SignedIn() {
    WebApplication()->ChangeSessionId();  // an id learnt before sign-in is worth nothing after
    lbStatus->SetCaption("Signed in as " + Manager->SignedInUser() + ".");
    if (Manager->EnrolmentDue()) twoFactorDlg->Execute();
  }

  void SignOut() {
    Manager->SignOut();
    WebApplication()->ChangeSessionId();
    lbStatus->SetCaption("Signed out.");
  }

  kav::TkavSecurityManager* Manager;
  kav::TIWEdit *edUserName, *edPassword;
  kav::TIWLabel* lbStatus;
  kav::TIWButton *btSignIn, *btSecurity, *btPolicies, *btAudit, *btPassword, *btSignOut;
  kav::TIWLabel* lbCode;
  kav::TIWEdit* edCode;
  kav::TIWButton *btVerify, *btTwoFactor;
  kav::TkavIWTwoFactorDlg* twoFactorDlg;
};

// The tables, the two permissions and the first administrator, who holds both.
void PrepareDatabase() {
  kav::TOwned<kav::TComponent> root(new kav::TComponent(nullptr));
  auto* security = new kav::TkavSQLiteSecurity(root.get(), DatabaseFile());
  kav::CreateSecuritySchema(security->Connection());
  security->OpenTables();
  kav::TkavFirstAdministratorSettings settings;
  settings.Permissions = {kAdministration, kPolicyDesign};
  settings.PasswordFile = DatabaseFile() + ".admin-password";
  kav::TkavFirstAdministrator admin =
      kav::EnsureFirstAdministrator(security->SecurityManager(), settings);
  if (!admin.GeneratedPasswordFile.empty())
    std::cout << "admin's password is in " << admin.GeneratedPasswordFile << std::endl;
}

}  // namespace example

int main(int argc, char** argv) {
  kav::String address = "127.0.0.1";
  int port = 8080;
  for (int i = 1; i + 1 < argc; i += 2) {
    kav::String option = argv[i];
    if (option == "--address") address = argv[i + 1];
    if (option == "--port") port = std::atoi(argv[i + 1]);
    if (option == "--db") example::DatabaseFile() = argv[i + 1];
  }
  kav::InitializePackage();  // first of all: the library's classes, images and pages
  kav::RegisterClass<example::TExampleForm>();
  kav::TIWAppForm::SetAsMainForm<example::TExampleForm>();
  try {
    example::PrepareDatabase();
    kav::TIWServerController controller;
    controller.SetBoundAddress(address);
    controller.SetPort(static_cast<uint16_t>(port));
    // Every page but sign-in needs a signed-in user: sessions that only tried to sign in stay
    // cheap and give way first, so one address cannot hold the session table with failed tries.
    controller.SetUseStartsAtSignIn(true);
    uint16_t bound = controller.Start();
    std::cout << "listening on http://" << address << ":" << bound << "/" << std::endl;
    controller.WaitForStopSignal();
    controller.Stop();
  } catch (const std::exception& e) {
    std::cerr << "kav-example: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
