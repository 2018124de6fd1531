// The application's page in the page tests: it holds the dialog components, as an application's
// form would, and is the session's main form.
#pragma once

#include <kav/platform/iw/IWAppForm.h>
#include <kav/platform/iw/IWTestClient.h>
#include <kav/platform/rtl/ClassBuilder.h>
#include <kav/runtime/PackageInit.h>
#include <kav/runtime/uIWSecDlg.h>
#include "SecurityDatabase.h"

namespace kav {

class THostForm : public TIWAppForm {
 public:
  KAV_CLASS(THostForm, TIWAppForm)

  explicit THostForm(TComponent* owner) : TIWAppForm(owner) {
    SetName("HostForm");
    SecurityDlg = new TkavIWSecurityDlg(this);
    SecurityDlg->SetName("SecurityDlg");
  }
  TkavIWSecurityDlg* SecurityDlg;
};

// A session on the host form over a seeded security database.
struct TPageFixture {
  explicit TPageFixture(const char* firstSql = nullptr) : db(firstSql) {
    InitializePackage();
    RegisterClass<THostForm>();
    TIWAppForm::SetAsMainForm<THostForm>();
    client.Start();
  }
  THostForm* Host() const { return As<THostForm>(client.Application().Forms(0)); }

  TSecurityDatabase db;
  TIWServerController controller;
  TIWTestClient client{controller};
};

}  // namespace kav
