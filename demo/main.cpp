// The demo web application: a sign-in page, a home page with the package's dialogs, and sample
// pages of the web controls, served on the given address and port over the security tables of
// an SQLite file or of a PostgreSQL database (--pg), created when missing.
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <iostream>

#include <kav/platform/db/DbError.h>
#include <kav/platform/iw/IWLog.h>
#include <kav/platform/iw/IWServerController.h>
#include <kav/platform/rtl/ClassBuilder.h>
#include <kav/runtime/PackageInit.h>
#include "DataForm.h"
#include "DemoHealth.h"
#include "DemoSecurity.h"
#include "DetailForm.h"
#include "HomeForm.h"
#include "MainForm.h"
#include "SignInCodeForm.h"
#include "SignInForm.h"

using namespace kav;

namespace kav {
void RegisterDemoResources();  // generated from the form definitions
}

namespace {
struct TOptions {
  String Address = "127.0.0.1";
  uint16_t Port = 8080;
  TIWLogLevel LogLevel = llWarning;
  TDemoDatabase Database;
  String TlsCertificate, TlsKey;
  std::vector<String> TrustedProxies;
  std::vector<String> AllowedHosts;
  int ConnectionsPerAddress = 0, SessionsPerAddress = 0;  // 0: the web layer's defaults
  String HealthPath;                                      // empty: none
};

const char* const kUsage =
    "usage: kav-demo [--address ADDRESS] [--port PORT] [--db FILE [--seed-users N]]\n"
    "       kav-demo [--address ADDRESS] [--port PORT] --pg DBNAME"
    " [--pg-host HOST|SOCKETDIR] [--pg-port PORT] [--pg-user USER]\n"
    "       either with [--log-level error|warning|info|off] (default warning),\n"
    "       [--tls-cert FILE --tls-key FILE] (HTTPS: a PEM certificate chain and its key)\n"
    "       [--trusted-proxy ADDRESS]... (a proxy whose X-Forwarded-For and\n"
    "       X-Forwarded-Proto are believed; repeatable)\n"
    "       and [--allowed-host NAME]... (a further name browsers reach the demo by,\n"
    "       such as a proxy's public name; repeatable)\n"
    "       [--connections-per-address N] [--sessions-per-address N] (default 32 and\n"
    "       100: raise them for many people behind one address, as an office's NAT)\n"
    "       [--require-two-factor PERMISSION]... (its holders must set up two-step\n"
    "       sign-in when they next sign in; repeatable)\n"
    "       [--health-check PATH] (answers 200 while the database answers, 503\n"
    "       otherwise, for a load balancer)\n"
    "The PostgreSQL password is taken from PGPASSWORD or the password file.\n";

[[noreturn]] void Usage(const String& problem) {
  std::cerr << problem << "\n" << kUsage;
  std::exit(2);
}

TOptions ParseOptions(int argc, char** argv) {
  TOptions options;
  bool usesFile = false;
  bool usesPgSetting = false;
  for (int i = 1; i < argc; ++i) {
    String arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      std::exit(0);
    }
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
    } else if (arg == "--log-level") {
      try {
        options.LogLevel = LogLevelFromName(value);
      } catch (const EConvertError& e) {
        Usage(e.Message());
      }
    } else if (arg == "--db") {
      options.Database.File = value;
      usesFile = true;
    } else if (arg == "--seed-users") {
      try {
        options.Database.SeedUsers = StrToInt(value);
      } catch (const EConvertError&) {
      }
      if (options.Database.SeedUsers <= 0) Usage("not a number of users: " + value);
    } else if (arg == "--pg") {
      if (value.empty()) Usage("--pg needs a database name");
      options.Database.PgDatabase = value;
    } else if (arg == "--pg-host") {
      options.Database.PgHost = value;
      usesPgSetting = true;
    } else if (arg == "--pg-port") {
      options.Database.PgPort = value;
      usesPgSetting = true;
    } else if (arg == "--pg-user") {
      options.Database.PgUser = value;
      usesPgSetting = true;
    } else if (arg == "--tls-cert") {
      options.TlsCertificate = value;
    } else if (arg == "--tls-key") {
      options.TlsKey = value;
    } else if (arg == "--trusted-proxy") {
      options.TrustedProxies.push_back(value);
    } else if (arg == "--connections-per-address" || arg == "--sessions-per-address") {
      int64_t n = 0;
      try {
        n = StrToInt(value);
      } catch (const EConvertError&) {
      }
      if (n <= 0 || n > 1000000) Usage("not a number for " + arg + ": " + value);
      (arg == "--connections-per-address" ? options.ConnectionsPerAddress
                                          : options.SessionsPerAddress) = static_cast<int>(n);
    } else if (arg == "--allowed-host") {
      if (value.empty()) Usage("--allowed-host needs a name");
      options.AllowedHosts.push_back(value);
    } else if (arg == "--require-two-factor") {
      if (value.empty()) Usage("--require-two-factor needs a permission");
      TwoFactorRequiredFor().push_back(value);
    } else if (arg == "--health-check") {
      if (!value.starts_with('/') || value == "/")
        Usage("--health-check needs a path such as /health");
      options.HealthPath = value;
    } else {
      Usage("unknown option " + arg);
    }
  }
  if (options.TlsCertificate.empty() != options.TlsKey.empty())
    Usage("--tls-cert and --tls-key go together");
  bool usesPg = !options.Database.PgDatabase.empty();
  if (usesPg && usesFile) Usage("--db and --pg exclude each other");
  if (usesPg && options.Database.SeedUsers > 0) Usage("--seed-users needs an SQLite file");
  if (usesPgSetting && !usesPg) Usage("the --pg-... settings need --pg DBNAME");
  return options;
}

// An IPv6 address goes in brackets in a URL.
String UrlHost(const String& address) {
  return address.find(':') == String::npos ? address : "[" + address + "]";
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
  RegisterClass<TSignInCodeForm>()
      .Handler("btVerifyClick", &TSignInCodeForm::btVerifyClick)
      .Handler("btCancelClick", &TSignInCodeForm::btCancelClick);
  RegisterClass<THomeForm>()
      .Handler("HomeFormRender", &THomeForm::HomeFormRender)
      .Handler("btSecurityClick", &THomeForm::btSecurityClick)
      .Handler("btSamplesClick", &THomeForm::btSamplesClick)
      .Handler("btChangePasswordClick", &THomeForm::btChangePasswordClick)
      .Handler("btPoliciesClick", &THomeForm::btPoliciesClick)
      .Handler("btAuditClick", &THomeForm::btAuditClick)
      .Handler("btSaveOrderClick", &THomeForm::btSaveOrderClick)
      .Handler("btApproveOrderClick", &THomeForm::btApproveOrderClick)
      .Handler("btRefreshClick", &THomeForm::btRefreshClick)
      .Handler("btSignOutClick", &THomeForm::btSignOutClick)
      .Handler("btTwoFactorClick", &THomeForm::btTwoFactorClick);
  // After the package init, so the demo's own first page wins.
  TIWAppForm::SetAsMainForm<TSignInForm>();
}
// Any thread of the server's pool serves a session, and glibc gives each thread a heap of its
// own: a session's memory ends up spread over many heaps, each keeping its own free pages (a lone
// administrator's session at 10,000 users held 22.7 MB instead of 17.7 MB, and 5.7 MB stayed
// after it ended). Two heaps keep the resident size near what the sessions use. An operator's
// MALLOC_ARENA_MAX still decides.
void ShareFewHeaps() {
#ifdef __GLIBC__
  if (!std::getenv("MALLOC_ARENA_MAX")) mallopt(M_ARENA_MAX, 2);
#endif
}
}  // namespace

int main(int argc, char** argv) {
  ShareFewHeaps();
  TOptions options = ParseOptions(argc, argv);
  RegisterDemo();
  TIWLog::SetLevel(options.LogLevel);
  try {
    TIWServerController controller;
    controller.SetBoundAddress(options.Address);
    controller.SetPort(options.Port);
    controller.SetAllowedHosts(options.AllowedHosts);
    controller.SetTlsFiles(options.TlsCertificate, options.TlsKey);
    controller.SetTrustedProxies(options.TrustedProxies);
    // Every page but the sign-in page needs a signed-in user: a session that only tried to sign
    // in is as cheap as one never used.
    controller.SetUseStartsAtSignIn(true);
    if (options.ConnectionsPerAddress)
      controller.HttpLimits().MaxConnectionsPerAddress = options.ConnectionsPerAddress;
    if (options.SessionsPerAddress) controller.SetMaxSessionsPerAddress(options.SessionsPerAddress);
    if (options.Database.PgDatabase.empty()) controller.SetSessionLock(&SessionSecurityLock());
    // Unhealthy until the database is ready: a balancer sends no one to a server still making it.
    std::atomic<bool> databaseReady = false;
    if (!options.HealthPath.empty())
      controller.SetHealthCheck(options.HealthPath,
                                [&databaseReady, check = DatabaseHealthCheck(options.Database)] {
                                  return databaseReady && check();
                                });
    // Bound first: a port in use must not leave a new database and password file behind. Until
    // the database is ready only the sign-in page can be reached, which does not read it.
    uint16_t port = controller.Start();
    PrepareSecurityDatabase(options.Database);
    databaseReady = true;
    TAuditUpkeep auditUpkeep;
    std::cout << "listening on " << (options.TlsCertificate.empty() ? "http" : "https") << "://"
              << UrlHost(options.Address) << ":" << port << "/" << std::endl;
    controller.WaitForStopSignal();
    controller.Stop();
  } catch (const EDatabaseUnreachable& e) {
    std::cerr << "kav-demo: " << e.Detail() << "\n";  // the driver's words, for the operator
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "kav-demo: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
