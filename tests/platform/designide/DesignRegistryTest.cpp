#include "DesignFixtures.h"

namespace kav {

namespace {
#define SAMPLE_COMPONENT_EDITOR(Name)         \
  class Name : public TComponentEditor {      \
   public:                                    \
    KAV_CLASS(Name, TComponentEditor)         \
    using TComponentEditor::TComponentEditor; \
  };
SAMPLE_COMPONENT_EDITOR(TBaseEditor)
SAMPLE_COMPONENT_EDITOR(TDerivedEditor)
SAMPLE_COMPONENT_EDITOR(TLateBaseEditor)

#define SAMPLE_PROPERTY_EDITOR(Name)        \
  class Name : public TStringProperty {     \
   public:                                  \
    KAV_CLASS(Name, TStringProperty)        \
    using TStringProperty::TStringProperty; \
  };
SAMPLE_PROPERTY_EDITOR(TBaseCaptionProperty)
SAMPLE_PROPERTY_EDITOR(TDerivedCaptionProperty)
SAMPLE_PROPERTY_EDITOR(TIntegerCaptionProperty)
SAMPLE_PROPERTY_EDITOR(TOtherHintProperty)

String EditorName(const TRegistration* r) {
  return r ? r->EditorClass->Name() : "default";
}
}  // namespace

TEST_F(DesignTest, ComponentEditorIsTheLatestForTheNearestRegisteredClass) {
  RegisterComponentEditor<TBaseEditor>(TSampleBase::StaticClass());
  RegisterComponentEditor<TDerivedEditor>(TSampleDerived::StaticClass());
  RegisterComponentEditor<TLateBaseEditor>(TSampleBase::StaticClass());

  const std::pair<const TClassInfo*, String> cases[] = {
      {TSampleBase::StaticClass(), "TLateBaseEditor"},    // the later one for the same class
      {TSampleDerived::StaticClass(), "TDerivedEditor"},  // its own, though a parent's is later
      {TSampleLeaf::StaticClass(), "TDerivedEditor"},     // through its parent
      {TSampleOther::StaticClass(), "default"},
  };
  for (const auto& [cls, expected] : cases)
    EXPECT_EQ(EditorName(FindComponentEditor(cls)), expected) << cls->Name();

  auto* leaf = Add<TSampleLeaf>("Leaf1");
  TOwned<TComponentEditor> editor = GetComponentEditor(leaf, &designer);
  EXPECT_EQ(editor->ClassName(), "TDerivedEditor");
  EXPECT_EQ(editor->Component(), leaf);
  EXPECT_EQ(editor->Designer(), &designer);
  EXPECT_EQ(GetComponentEditor(Add<TSampleOther>("Other1"), &designer)->ClassName(),
            "TDefaultEditor");
}

TEST_F(DesignTest, PropertyEditorMatchesTypeNameAndOwningClass) {
  RegisterPropertyEditor<TBaseCaptionProperty>("string", TSampleBase::StaticClass(), "Caption");
  RegisterPropertyEditor<TDerivedCaptionProperty>("STRING", TSampleDerived::StaticClass(),
                                                  "caption");
  // A registration whose type does not match is never chosen, however late.
  RegisterPropertyEditor<TIntegerCaptionProperty>("Integer", TSampleDerived::StaticClass(),
                                                  "Caption");
  RegisterPropertyEditor<TOtherHintProperty>("string", TSampleOther::StaticClass(), "Hint");

  struct Case {
    TPersistent* component;
    const char* property;
    const char* editor;
  } cases[] = {
      {Add<TSampleBase>("Base1"), "Caption", "TBaseCaptionProperty"},
      {Add<TSampleLeaf>("Leaf1"), "Caption", "TDerivedCaptionProperty"},
      {Add<TSampleBase>("Base2"), "Hint", "TStringProperty"},       // registered on another class
      {Add<TSampleOther>("Other1"), "Caption", "TStringProperty"},  // same name, other class
      {Add<TSampleBase>("Base3"), "Count", "TPropertyEditor"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetPropertyEditor(&designer, {c.component}, c.property)->ClassName(), c.editor)
        << c.component->ClassName() << "." << c.property;

  // Several components get a registered editor only when it serves each of them.
  auto* derived = Add<TSampleDerived>("Derived1");
  EXPECT_EQ(
      GetPropertyEditor(&designer, {derived, form->FindComponent("Leaf1")}, "Caption")->ClassName(),
      "TDerivedCaptionProperty");
  EXPECT_EQ(
      GetPropertyEditor(&designer, {derived, form->FindComponent("Base1")}, "Caption")->ClassName(),
      "TStringProperty");
}

TEST_F(DesignTest, RegistrationsAreKeptInOrderUntilCleared) {
  RegisterComponentEditor<TBaseEditor>(TSampleBase::StaticClass());
  RegisterComponents("Samples", {TSampleLeaf::StaticClass()});
  RegisterPropertyEditor<TBaseCaptionProperty>("string", TSampleBase::StaticClass(), "Caption");
  RegisterComponents("Samples", {TSampleOther::StaticClass(), TSampleBase::StaticClass()});
  RegisterPackage({"SamplePackage", "Sample components", {"CorePackage", "rtl"}});

  const auto& all = Registrations();
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0].Kind, rkComponentEditor);
  EXPECT_EQ(all[0].ComponentClass, TSampleBase::StaticClass());
  EXPECT_EQ(all[1].Kind, rkComponents);
  EXPECT_EQ(all[1].Page, "Samples");
  EXPECT_EQ(all[2].Kind, rkPropertyEditor);
  EXPECT_EQ(all[2].PropertyName, "Caption");
  EXPECT_EQ(all[2].EditorClass, TBaseCaptionProperty::StaticClass());
  EXPECT_EQ(all[3].ComponentClasses, (std::vector<const TClassInfo*>{TSampleOther::StaticClass(),
                                                                     TSampleBase::StaticClass()}));
  ASSERT_EQ(Packages().size(), 1u);
  EXPECT_EQ(Packages()[0].Requires, (std::vector<String>{"CorePackage", "rtl"}));
  EXPECT_FALSE(Packages()[0].RunOnly || Packages()[0].DesignOnly);

  ClearRegistrations();
  EXPECT_TRUE(Registrations().empty());
  EXPECT_TRUE(Packages().empty());
  EXPECT_EQ(FindComponentEditor(TSampleBase::StaticClass()), nullptr);
}

}  // namespace kav
