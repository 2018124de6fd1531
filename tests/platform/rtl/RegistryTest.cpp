#include <gtest/gtest.h>

#include <kav/platform/rtl/ClassBuilder.h>
#include <kav/platform/rtl/Rtl.h>
#include <kav/platform/rtl/Strings.h>

namespace kav {

namespace {
enum TAlign { alNone, alTop, alClient };

class TSampleControl : public TComponent {
 public:
  KAV_CLASS(TSampleControl, TComponent)
  using TComponent::TComponent;
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool v) { FEnabled = v; }
  TAlign Align() const { return FAlign; }
  void SetAlign(TAlign v) { FAlign = v; }
  TFont* Font() const { return &FFont; }
  TComponent* Buddy() const { return FBuddy; }
  void SetBuddy(TComponent* c) { FBuddy = c; }
  TNotifyEvent& OnClick() { return FOnClick; }

 private:
  bool FEnabled = true;
  TAlign FAlign = alNone;
  mutable TFont FFont;
  TComponent* FBuddy = nullptr;
  TNotifyEvent FOnClick;
};

class TSampleEdit : public TSampleControl {
 public:
  KAV_CLASS(TSampleEdit, TSampleControl)
  using TSampleControl::TSampleControl;
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool v) { FReadOnly = v; }

 private:
  bool FReadOnly = false;
};

class TSampleForm : public TComponent {
 public:
  KAV_CLASS(TSampleForm, TComponent)
  using TComponent::TComponent;
  int Clicks = 0;
  void ButtonClick(TObject*) { ++Clicks; }
};

class TPlain : public TComponent {
 public:
  KAV_CLASS(TPlain, TComponent)
  using TComponent::TComponent;
};

void RegisterSamples() {
  RegisterRtl();
  RegisterClass<TSampleControl>()
      .Property("Enabled", &TSampleControl::Enabled, &TSampleControl::SetEnabled, true)
      .Enum("Align", "TAlign", {"alNone", "alTop", "alClient"}, &TSampleControl::Align,
            &TSampleControl::SetAlign, 0)
      .Object("Font", &TSampleControl::Font)
      .Reference("Buddy", &TSampleControl::Buddy, &TSampleControl::SetBuddy)
      .Event("OnClick", &TSampleControl::OnClick);
  RegisterClass<TSampleEdit>().Property("ReadOnly", &TSampleEdit::ReadOnly,
                                        &TSampleEdit::SetReadOnly, false);
  RegisterClass<TSampleForm>().Handler("ButtonClick", &TSampleForm::ButtonClick);
  RegisterClass<TPlain>();
}
}  // namespace

TEST(Registry, PublishedPropertyLookupWalksParentClasses) {
  RegisterSamples();
  const TClassInfo* edit = GetClass("tsampleEDIT");
  EXPECT_EQ(edit, TSampleEdit::StaticClass());
  EXPECT_EQ(edit->Parent(), TSampleControl::StaticClass());
  struct {
    const TClassInfo* cls;
    const char* prop;
    bool published;
  } cases[] = {
      {edit, "ReadOnly", true},
      {edit, "ENABLED", true},
      {edit, "name", true},
      {TSampleControl::StaticClass(), "ReadOnly", false},
      {TPlain::StaticClass(), "Enabled", false},
      {TPlain::StaticClass(), "Tag", true},
      {edit, "Enabled ", false},
  };
  for (auto& c : cases)
    EXPECT_EQ(c.cls->PublishesProperty(c.prop), c.published) << c.cls->Name() << "." << c.prop;
  std::vector<String> names;
  for (const TPropInfo* p : edit->Properties()) names.push_back(p->Name);
  EXPECT_EQ(names, (std::vector<String>{"Name", "Tag", "Enabled", "Align", "Font", "Buddy",
                                        "OnClick", "ReadOnly"}));
  EXPECT_EQ(FindClass("TNoSuchClass"), nullptr);
  EXPECT_THROW(GetClass("TNoSuchClass"), EClassNotFound);
}

TEST(Registry, PropertiesAreReadAndWrittenThroughTheirEntries) {
  RegisterSamples();
  TOwned<TSampleForm> form(new TSampleForm(nullptr));
  TComponent* made = TSampleEdit::StaticClass()->CreateComponent(form.get());
  auto* edit = As<TSampleEdit>(made);
  const TClassInfo* cls = edit->ClassType();
  EXPECT_EQ(edit->ClassName(), "TSampleEdit");

  cls->FindProperty("Enabled")->SetValue(edit, false);
  EXPECT_FALSE(edit->Enabled());
  const TPropInfo* align = cls->FindProperty("Align");
  align->SetValue(edit, align->EnumValue("ALCLIENT"));
  EXPECT_EQ(edit->Align(), alClient);
  EXPECT_EQ(align->GetValue(edit).AsInteger(), 2);
  EXPECT_EQ(cls->FindProperty("Font")->GetObject(edit), edit->Font());

  auto* other = new TPlain(form.get());
  cls->FindProperty("Buddy")->SetReference(edit, other);
  EXPECT_EQ(edit->Buddy(), other);
}

TEST(Registry, HandlersBindToEventsByName) {
  RegisterSamples();
  TOwned<TSampleForm> form(new TSampleForm(nullptr));
  auto* edit = new TSampleEdit(form.get());
  const TPropInfo* onClick = edit->ClassType()->FindProperty("OnClick");
  const THandlerInfo* handler = form->ClassType()->FindHandler("buttonclick");
  ASSERT_NE(handler, nullptr);
  EXPECT_EQ(handler->EventType, onClick->EventType);
  onClick->Bind(edit, handler->Bind(form.get()), handler->Name);
  edit->OnClick()(edit);
  EXPECT_EQ(form->Clicks, 1);
  EXPECT_EQ(onClick->GetHandlerName(edit), "ButtonClick");

  onClick->Bind(edit, std::any(), "KeptForTheDesigner");
  EXPECT_FALSE(edit->OnClick().Assigned());
  EXPECT_EQ(onClick->GetHandlerName(edit), "KeptForTheDesigner");
  edit->OnClick()(edit);  // an unbound slot does nothing
  EXPECT_EQ(form->Clicks, 1);
}

TEST(Registry, CheckedCastAndAssignErrors) {
  RegisterSamples();
  TOwned<TPlain> plain(new TPlain(nullptr));
  try {
    As<TSampleEdit>(plain.get());
    FAIL();
  } catch (const EInvalidCast& e) {
    EXPECT_EQ(e.Message(), "Invalid class typecast");
  }
  EXPECT_EQ(As<TSampleEdit>(nullptr), nullptr);
  EXPECT_TRUE(plain->InheritsFrom(TComponent::StaticClass()));
  EXPECT_FALSE(plain->InheritsFrom(TSampleControl::StaticClass()));
  TFont font;
  try {
    font.Assign(plain.get());
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Cannot assign a TPlain to a TFont.");
  }
}

}  // namespace kav
