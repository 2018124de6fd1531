// Sample components, editors and a designer shared by the design-time tests.
#pragma once

#include <gtest/gtest.h>

#include <kav/platform/designide/DesignRegistry.h>
#include <kav/platform/rtl/ClassBuilder.h>
#include <kav/platform/rtl/Rtl.h>

namespace kav {

enum TSampleKind { kdSmall, kdLarge };

class TSampleBase : public TComponent {
 public:
  KAV_CLASS(TSampleBase, TComponent)
  using TComponent::TComponent;
  const String& Caption() const { return FCaption; }
  void SetCaption(const String& v) { FCaption = v; }
  const String& Hint() const { return FHint; }
  void SetHint(const String& v) { FHint = v; }
  int Count() const { return FCount; }
  void SetCount(int v) { FCount = v; }
  bool Active() const { return FActive; }
  void SetActive(bool v) { FActive = v; }
  TSampleKind Kind() const { return FKind; }
  void SetKind(TSampleKind v) { FKind = v; }
  TSampleBase* Buddy() const { return FBuddy; }
  void SetBuddy(TSampleBase* v) { FBuddy = v; }
  TFont* Font() const { return &FFont; }
  TNotifyEvent& OnChange() { return FOnChange; }

 private:
  String FCaption, FHint;
  int FCount = 0;
  bool FActive = false;
  TSampleKind FKind = kdSmall;
  TSampleBase* FBuddy = nullptr;
  mutable TFont FFont;
  TNotifyEvent FOnChange;
};

class TSampleDerived : public TSampleBase {
 public:
  KAV_CLASS(TSampleDerived, TSampleBase)
  using TSampleBase::TSampleBase;
};

class TSampleLeaf : public TSampleDerived {
 public:
  KAV_CLASS(TSampleLeaf, TSampleDerived)
  using TSampleDerived::TSampleDerived;
};

class TSampleOther : public TComponent {
 public:
  KAV_CLASS(TSampleOther, TComponent)
  using TComponent::TComponent;
  const String& Caption() const { return FCaption; }
  void SetCaption(const String& v) { FCaption = v; }
  TEvent<TObject*, const String&>& OnPick() { return FOnPick; }  // another kind than OnChange

 private:
  String FCaption;
  TEvent<TObject*, const String&> FOnPick;
};

inline void RegisterSamples() {
  RegisterRtl();
  RegisterClass<TSampleBase>()
      .Property("Caption", &TSampleBase::Caption, &TSampleBase::SetCaption, String())
      .Property("Hint", &TSampleBase::Hint, &TSampleBase::SetHint, String())
      .Property("Count", &TSampleBase::Count, &TSampleBase::SetCount, 0)
      .Property("Active", &TSampleBase::Active, &TSampleBase::SetActive, false)
      .Enum("Kind", "TSampleKind", {"kdSmall", "kdLarge"}, &TSampleBase::Kind,
            &TSampleBase::SetKind, kdSmall)
      .Reference("Buddy", &TSampleBase::Buddy, &TSampleBase::SetBuddy)
      .Object("Font", &TSampleBase::Font)
      .Event("OnChange", &TSampleBase::OnChange);
  // Published again by a derived class: hosts and walks list it once.
  RegisterClass<TSampleDerived>().Property("Hint", &TSampleBase::Hint, &TSampleBase::SetHint,
                                           String());
  RegisterClass<TSampleLeaf>();
  RegisterClass<TSampleOther>()
      .Property("Caption", &TSampleOther::Caption, &TSampleOther::SetCaption, String())
      .Event("OnPick", &TSampleOther::OnPick);
}

class TFakeDesigner : public IDesigner {
 public:
  explicit TFakeDesigner(TComponent* root) : FRoot(root) {}
  TComponent* Root() const override { return FRoot; }
  void Modified() override { ++ModifiedCount; }
  int ModifiedCount = 0;

 private:
  TComponent* FRoot;
};

// Starts and ends every test with an empty design registry and a designed form of samples.
class DesignTest : public testing::Test {
 protected:
  void SetUp() override {
    RegisterSamples();
    ClearRegistrations();
  }
  void TearDown() override { ClearRegistrations(); }

  template <class T>
  T* Add(const String& name) {
    T* c = new T(form.get());
    c->SetName(name);
    return c;
  }

  TOwned<TComponent> form{[] {
    auto* f = new TComponent(nullptr);
    f->SetName("Form1");
    return f;
  }()};
  TFakeDesigner designer{form.get()};
};

}  // namespace kav
