// Every class the web layer registers: created by its factory, each published simple property
// starting at its declared default and keeping what is set.
#include <gtest/gtest.h>

#include <kav/platform/iw/IWTestClient.h>
#include <kav/platform/rtl/TypInfo.h>
#include "TestForms.h"

namespace kav {

namespace {
Variant OtherValue(const TPropInfo& p, const Variant& current) {
  switch (p.Kind) {
    case tkBoolean:
      return Variant(!current.AsBoolean());
    case tkString:
      return Variant(current.AsString() + "x");
    case tkColor:
      return Variant(int64_t{0x123456});
    default:
      return Variant(current.AsInteger() + 7);
  }
}
}  // namespace

TEST(IwRegistry, PublishedPropertiesStartAtTheirDefaultsAndKeepWhatIsSet) {
  UseTestForms();
  TIWServerController controller;
  TIWTestClient client(controller);
  client.Start();
  int checked = 0;
  client.Perform([&] {
    for (const TClassInfo* cls : RegisteredClasses()) {
      if (!cls->CreateComponent || !cls->Name().starts_with("TIW")) continue;
      SCOPED_TRACE(cls->Name());
      TOwned<TComponent> object(cls->CreateComponent(nullptr));
      for (const TPropInfo* p : cls->Properties()) {
        if (!p->IsSimple() || p->Name == "Name") continue;
        // An index into a list that is empty on a new object has no other valid value.
        if (p->Name == "ItemIndex") continue;
        SCOPED_TRACE(p->Name);
        Variant value = p->GetValue(object.get());
        if (!p->Default.IsEmpty()) {
          EXPECT_EQ(value, p->Default);
        }
        Variant other = OtherValue(*p, value);
        p->SetValue(object.get(), other);
        EXPECT_EQ(p->GetValue(object.get()), other);
        ++checked;
      }
    }
  });
  EXPECT_EQ(client.Error(), "");
  EXPECT_GT(checked, 10);
}

TEST(IwRegistry, ControlsPublishTheStatesAPolicyGoverns) {
  UseTestForms();
  for (const char* name : {"TIWButton", "TIWEdit", "TIWLabel", "TIWRegion", "TIWDBEdit",
                           "TIWDBLabel", "TIWDBCheckBox"}) {
    SCOPED_TRACE(name);
    const TClassInfo* cls = GetClass(name);
    EXPECT_TRUE(cls->PublishesProperty("Enabled"));
    EXPECT_TRUE(cls->PublishesProperty("Visible"));
  }
  EXPECT_TRUE(GetClass("TIWEdit")->PublishesProperty("ReadOnly"));
  EXPECT_TRUE(GetClass("TIWDBEdit")->PublishesProperty("ReadOnly"));
  for (const char* name : {"TIWDBEdit", "TIWDBLabel", "TIWDBCheckBox"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(GetClass(name)->PublishesProperty("DataSource"));
    EXPECT_TRUE(GetClass(name)->PublishesProperty("DataField"));
  }
  EXPECT_NE(GetClass("TIWButton")->FindProperty("OnClick"), nullptr);
  EXPECT_NE(GetClass("TIWAppForm")->FindProperty("OnRender"), nullptr);
}

}  // namespace kav
