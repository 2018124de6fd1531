#include <gtest/gtest.h>

#include <vector>

#include <kav/platform/rtl/Component.h>

namespace kav {

namespace {

// Holds a reference to another component and clears it on the removal notice.
class TWatcher : public TComponent {
 public:
  using TComponent::TComponent;
  TComponent* Target = nullptr;
  std::vector<String>* Log = nullptr;

  void Notification(TComponent* c, TOperation op) override {
    TComponent::Notification(c, op);
    if (op == opRemove && c == Target) {
      Target = nullptr;
      if (Log) Log->push_back(Name() + " lost " + c->Name());
    }
  }
};

// An owner whose own members are used by its Notification override: it must still be whole
// when the components it owns are freed.
class TFormLike : public TComponent {
 public:
  using TComponent::TComponent;
  std::vector<TComponent*> Tracked;
  int* Removals = nullptr;

  void Notification(TComponent* c, TOperation op) override {
    TComponent::Notification(c, op);
    if (op == opInsert) Tracked.push_back(c);
    if (op == opRemove) {
      std::erase(Tracked, c);
      if (Removals) ++*Removals;
    }
  }
};

}  // namespace

TEST(Component, OwnerFreesWhatItOwnsWhileStillWhole) {
  auto* form = new TFormLike(nullptr);
  new TComponent(form);
  new TComponent(form);
  EXPECT_EQ(form->Tracked.size(), 2u);
  int removals = 0;
  form->Removals = &removals;
  std::vector<String> log;
  auto* watcher = new TWatcher(form);
  watcher->SetName("Watcher");
  watcher->Log = &log;
  auto* target = new TComponent(form);
  target->SetName("Target");
  watcher->Target = target;
  // Freed last first: Target goes before Watcher, so the watcher hears of it.
  form->Free();
  EXPECT_EQ(log, std::vector<String>{"Watcher lost Target"});
  EXPECT_EQ(removals, 4);  // the form's own override heard every one of its four components go
}

TEST(Component, SiblingReferenceClearedThroughOwnerForwarding) {
  TOwned<TComponent> form(new TComponent(nullptr));
  auto* watcher = new TWatcher(form.get());
  auto* target = new TComponent(form.get());
  watcher->Target = target;
  target->Free();
  EXPECT_EQ(watcher->Target, nullptr);
  EXPECT_EQ(form->ComponentCount(), 1);
}

TEST(Component, FreeNotificationAcrossOwners) {
  TOwned<TComponent> formA(new TComponent(nullptr));
  TOwned<TComponent> module(new TComponent(nullptr));
  auto* watcher = new TWatcher(formA.get());
  auto* target = new TComponent(module.get());
  watcher->Target = target;
  target->FreeNotification(watcher);
  module.reset();  // frees target with its owner
  EXPECT_EQ(watcher->Target, nullptr);
}

TEST(Component, ListenerFreedFirstIsForgotten) {
  TOwned<TComponent> module(new TComponent(nullptr));
  auto* target = new TComponent(module.get());
  {
    TOwned<TWatcher> watcher(new TWatcher(nullptr));
    watcher->Target = target;
    target->FreeNotification(watcher.get());
  }
  // The freed watcher must not be told (ASan would report a use after free).
  target->Free();
  EXPECT_EQ(module->ComponentCount(), 0);
}

TEST(Component, RemoveFreeNotificationStopsTheNotice) {
  TOwned<TWatcher> watcher(new TWatcher(nullptr));
  auto* target = new TComponent(nullptr);
  watcher->Target = target;
  target->FreeNotification(watcher.get());
  target->RemoveFreeNotification(watcher.get());
  target->Free();
  EXPECT_NE(watcher->Target, nullptr);
}

TEST(Component, PlainDeleteStillReleasesLinks) {
  auto* form = new TComponent(nullptr);
  auto* watcher = new TWatcher(form);
  auto* target = new TComponent(form);
  watcher->Target = target;
  delete target;
  EXPECT_EQ(watcher->Target, nullptr);
  delete form;
}

TEST(Component, NamesAreUniqueWithLettersFolded) {
  TOwned<TComponent> form(new TComponent(nullptr));
  auto* a = new TComponent(form.get());
  a->SetName("btOk");
  auto* b = new TComponent(form.get());
  EXPECT_THROW(b->SetName("BTOK"), EComponentError);
  EXPECT_EQ(b->Name(), "");
  b->SetName("btCancel");
  EXPECT_EQ(form->FindComponent("BTCANCEL"), b);
  EXPECT_EQ(form->FindComponent("btok"), a);
  EXPECT_EQ(form->FindComponent("nothing"), nullptr);
  a->SetName("BTOK");  // renaming itself with another case is allowed
  EXPECT_EQ(a->Name(), "BTOK");
}

TEST(Component, UnnamedComponentsAndInvalidNames) {
  TOwned<TComponent> form(new TComponent(nullptr));
  new TComponent(form.get());
  new TComponent(form.get());
  EXPECT_EQ(form->ComponentCount(), 2);
  EXPECT_EQ(form->FindComponent(""), nullptr);
  for (const char* bad : {"1abc", "a b", "a-b", "é"})
    EXPECT_THROW(form->Components(0)->SetName(bad), EComponentError) << bad;
  form->Components(0)->SetName("_ok1");
  EXPECT_EQ(form->Components(0)->Name(), "_ok1");
  EXPECT_THROW(form->Components(2), EListError);
}

TEST(Component, InsertMovesBetweenOwnersAndChecksNames) {
  TOwned<TComponent> a(new TComponent(nullptr));
  TOwned<TComponent> b(new TComponent(nullptr));
  auto* c = new TComponent(a.get());
  c->SetName("Edit1");
  auto* clash = new TComponent(b.get());
  clash->SetName("edit1");
  EXPECT_THROW(b->InsertComponent(c), EComponentError);
  EXPECT_EQ(c->Owner(), a.get());
  clash->SetName("Other");
  b->InsertComponent(c);
  EXPECT_EQ(c->Owner(), b.get());
  EXPECT_EQ(a->ComponentCount(), 0);
  EXPECT_EQ(c->ComponentIndex(), 1);
}

TEST(Component, DesigningReachesOwnedComponents) {
  TOwned<TComponent> form(new TComponent(nullptr));
  auto* c = new TComponent(form.get());
  form->SetDesigning(true);
  EXPECT_TRUE(c->Designing());
  EXPECT_TRUE(c->ComponentState().Has(csDesigning));
  EXPECT_FALSE(c->ComponentState().Has(csLoading));
}

}  // namespace kav
