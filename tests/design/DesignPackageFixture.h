// What a design host sets up for the design-time tests: the package initialised and registered,
// a seeded security database, and a designed web form "frmOrders" holding a form policy on the
// database's security manager, with a designer that counts modified notices.
#pragma once

#include <gtest/gtest.h>

#include <kav/core-contract/uKavFormPolicy.h>
#include <kav/design/DesignPackageInit.h>
#include <kav/design/uIWSecuReg.h>
#include <kav/platform/designide/DesignRegistry.h>
#include <kav/platform/forms/Form.h>
#include "SecurityDatabase.h"

namespace kav {

class TCountingDesigner : public IDesigner {
 public:
  explicit TCountingDesigner(TComponent* root) : FRoot(root) {}
  TComponent* Root() const override { return FRoot; }
  void Modified() override { ++ModifiedCount; }
  int ModifiedCount = 0;

 private:
  TComponent* FRoot;
};

// Installs a modal host for its lifetime and puts the previous one back.
class TScopedModalHost {
 public:
  explicit TScopedModalHost(TModalHost host) : FPrevious(SetModalHost(std::move(host))) {}
  ~TScopedModalHost() { SetModalHost(std::move(FPrevious)); }
  TScopedModalHost(const TScopedModalHost&) = delete;
  TScopedModalHost& operator=(const TScopedModalHost&) = delete;

 private:
  TModalHost FPrevious;
};

class DesignPackage : public testing::Test {
 protected:
  void SetUp() override {
    InitializeDesignPackage();
    ClearRegistrations();
    Register();
    form->SetName("frmOrders");
    formPolicy->SetName("FormPolicy1");
    formPolicy->SetSecurityManager(db.Manager());
  }
  void TearDown() override { ClearRegistrations(); }

  template <class T>
  T* Add(const String& name) {
    T* c = new T(form.get());
    c->SetName(name);
    return c;
  }

  // Which of the six tables are open, as "101100".
  String OpenStates() const {
    String states;
    for (int t = 0; t < kavSecurityTableCount; ++t)
      states += db.Table(static_cast<TkavSecurityTable>(t))->Active() ? '1' : '0';
    return states;
  }

  TSecurityDatabase db;
  TOwned<TComponent> form{new TComponent(nullptr)};
  TkavFormPolicy* formPolicy = new TkavFormPolicy(form.get());
  TCountingDesigner designer{form.get()};
};

}  // namespace kav
