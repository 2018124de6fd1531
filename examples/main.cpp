// The smallest application with the security pages: sign in, then open the administration
// page, the form policy designer or the change-password page. Usage:
//   kav-example [--address ADDRESS] [--port PORT] [--db FILE]
// The first start creates the tables and the first administrator "admin", whose password is
// KAV_ADMIN_PASSWORD or a generated one written beside the database.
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
#include <kav/runtime/PackageInit.h>
#include <kav/runtime/uIWChangePasswordDlg.h>
#include <kav/runtime/uIWFormPolicyDlg.h>
#include <kav/runtime/uIWSecDlg.h>

namespace example {

kav::String& DatabaseFile() {
  static kav::String file = "example.db";
  return file;
}

template <class T>
T* Place(kav::TComponent* form, const char* name, int left, int top, int width = 0) {
  T* control = new T(form);
  control->SetName(name);
  control->SetLeft(left);
  control->SetTop(top);
  control->SetWidth(width);
  return control;
}

class TExampleForm : public kav::TIWAppForm {
 public:
  KAV_CLASS(TExampleForm, kav::TIWAppForm)

  explicit TExampleForm(kav::TComponent* owner) : kav::TIWAppForm(owner) {
    SetName("ExampleForm");
    SetTitle("Example");
    auto* security = new kav::TkavSQLiteSecurity(this, DatabaseFile());
    security->OpenTables();
    Manager = security->SecurityManager();

    edUserName = Place<kav::TIWEdit>(this, "edUserName", 16, 16, 160);
    edPassword = Place<kav::TIWEdit>(this, "edPassword", 16, 48, 160);
    edPassword->SetPasswordPrompt(true);
    Button("btSignIn", "Sign in", 16, 80, [this] { SignIn(); });
    lbStatus = Place<kav::TIWLabel>(this, "lbStatus", 16, 116);

    auto* securityDlg = new kav::TkavIWSecurityDlg(this);
    securityDlg->SetSecurityManager(Manager);
    auto* passwordDlg = new kav::TkavIWChangePasswordDlg(this);
    passwordDlg->SetSecurityManager(Manager);
    auto* policy = new kav::TkavFormPolicy(this);  // governs this form's controls
    policy->SetSecurityManager(Manager);
    auto* policyDlg = new kav::TkavIWFormPolicyDlg(this);
    policyDlg->SetFormPolicy(policy);
    Button("btSecurity", "Security settings", 16, 148, [=] { securityDlg->Execute(); });
    Button("btPolicies", "Form policies", 16, 180, [=] { policyDlg->Execute(); });
    Button("btPassword", "Change password", 16, 212, [=] { passwordDlg->Execute(); });
  }

 private:
  template <class F>
  void Button(const char* name, const char* caption, int left, int top, F click) {
    auto* button = Place<kav::TIWButton>(this, name, left, top, 160);
    button->SetCaption(caption);
    button->OnClick().Set([click](kav::TObject*) { click(); }, kav::String(name) + "Click");
  }

  void SignIn() {
    kav::String password = edPassword->Text();
    edPassword->SetText("");
    if (!Manager->SignIn(edUserName->Text(), password)) {
      lbStatus->SetCaption("The user name or the password is not right.");
      return;
    }
    WebApplication()->ChangeSessionId();  // an id learnt before sign-in is worth nothing after
    lbStatus->SetCaption("Signed in as " + edUserName->Text() + ".");
  }

  kav::TkavSecurityManager* Manager;
  kav::TIWEdit* edUserName;
  kav::TIWEdit* edPassword;
  kav::TIWLabel* lbStatus;
};

void PrepareDatabase() {
  kav::TOwned<kav::TComponent> root(new kav::TComponent(nullptr));
  auto* security = new kav::TkavSQLiteSecurity(root.get(), DatabaseFile());
  kav::CreateSecuritySchema(security->Connection());
  security->OpenTables();
  kav::TkavFirstAdministratorSettings settings;
  settings.Permissions = {"Security administration"};
  settings.PasswordFile = DatabaseFile() + ".admin-password";
  kav::TkavFirstAdministrator admin = kav::EnsureFirstAdministrator(security->SecurityManager(),
                                                                   settings);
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
