// The demo web application: a sign-in page, a home page with the package's dialogs, and sample
// pages of the web controls, served on the given address and port over an SQLite security
// database that is created when missing.
#include <iostream>

#include "ClassBuilder.h"
#include "DataForm.h"
#include "DemoSecurity.h"
#include "DetailForm.h"
#include "HomeForm.h"
#include "IWServerController.h"
#include "MainForm.h"
#include "PackageInit.h"
#include "SignInForm.h"

void RegisterDemoResources();  // generated from the form definitions

namespace {
struct TOptions {
  String Address = "127.0.0.1";
  uint16_t Port = 8080;
  String Database = "demo.db";
};

[[noreturn]] void Usage(const String& problem) {
  std::cerr << problem << "\nusage: kav-demo [--address ADDRESS] [--port PORT] [--db FILE]\n";
  std::exit(2);
}

TOptions ParseOptions(int argc, char** argv) {
  TOptions options;
  for (int i = 1; i < argc; ++i) {
    String arg = argv[i];
    if (i + 1 >= argc) Usage("missing value for " + arg);
    String value = argv[++i];
    if (arg == "--address") {
      options.Address = value;
    } else if (arg == "--port") {
      int64_t port = -1;
      try {
        port = StrToInt(value);
      } catch (const EConvertError&) {
      }
      if (port < 0 || port > 65535) Usage("not a port: " + value);
      options.Port = static_cast<uint16_t>(port);
    } else if (arg == "--db") {
      options.Database = value;
    } else {
      Usage("unknown option " + arg);
    }
  }
  return options;
}

void RegisterDemo() {
  InitializePackage();
  RegisterClass<TMainForm>()
      .Handler("btHelloClick", &TMainForm::btHelloClick)
      .Handler("btDeleteClick", &TMainForm::btDeleteClick)
      .Handler("btDetailsClick", &TMainForm::btDetailsClick)
      .Handler("btControlsClick", &TMainForm::btControlsClick)
      .Handler("btFailClick", &TMainForm::btFailClick)
      .Handler("btDataClick", &TMainForm::btDataClick);
  RegisterDemoResources();
  RegisterClass<TDataForm>()
      .Handler("DataFormCreate", &TDataForm::DataFormCreate)
      .Handler("cbOKClick", &TDataForm::cbOKClick)
      .Handler("btCancelClick", &TDataForm::btCancelClick);
  RegisterClass<TDetailForm>().Handler("btBackClick", &TDetailForm::btBackClick);
  RegisterClass<TSignInForm>().Handler("btSignInClick", &TSignInForm::btSignInClick);
  RegisterClass<THomeForm>()
      .Handler("HomeFormRender", &THomeForm::HomeFormRender)
      .Handler("btSecurityClick", &THomeForm::btSecurityClick)
      .Handler("btSamplesClick", &THomeForm::btSamplesClick)
      .Handler("btChangePasswordClick", &THomeForm::btChangePasswordClick)
      .Handler("btPoliciesClick", &THomeForm::btPoliciesClick)
      .Handler("btSaveOrderClick", &THomeForm::btSaveOrderClick)
      .Handler("btApproveOrderClick", &THomeForm::btApproveOrderClick)
      .Handler("btRefreshClick", &THomeForm::btRefreshClick)
      .Handler("btSignOutClick", &THomeForm::btSignOutClick);
  // After the package init, so the demo's own first page wins.
  TIWAppForm::SetAsMainForm<TSignInForm>();
}
}  // namespace

int main(int argc, char** argv) {
  TOptions options = ParseOptions(argc, argv);
  RegisterDemo();
  try {
    PrepareSecurityDatabase(options.Database);
    TIWServerController controller;
    controller.SetBoundAddress(options.Address);
    controller.SetPort(options.Port);
    uint16_t port = controller.Start();
    std::cout << "listening on http://" << options.Address << ":" << port << "/" << std::endl;
    controller.WaitForStopSignal();
    controller.Stop();
  } catch (const std::exception& e) {
    std::cerr << "kav-demo: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
