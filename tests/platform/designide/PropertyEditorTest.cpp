#include "DesignFixtures.h"

namespace kav {

namespace {
std::vector<String> Values(TPropertyEditor& editor) {
  std::vector<String> values;
  editor.GetValues([&](const String& v) { values.push_back(v); });
  return values;
}
}  // namespace

TEST_F(DesignTest, StringPropertyReadsTheFirstAndWritesAllSelectedComponents) {
  auto* a = Add<TSampleBase>("A");
  auto* b = Add<TSampleLeaf>("B");
  auto* c = Add<TSampleOther>("C");  // another class publishing a Caption of its own
  a->SetCaption("Users");
  b->SetCaption("Users");
  c->SetCaption("Groups");

  TStringProperty editor(&designer, {a, b, c}, "caption");
  EXPECT_EQ(editor.PropCount(), 3);
  EXPECT_EQ(editor.GetComponent(2), c);
  EXPECT_THROW(editor.GetComponent(3), EListError);
  EXPECT_EQ(editor.GetName(), "Caption");
  EXPECT_EQ(editor.GetValue(), "Users");
  EXPECT_FALSE(editor.AllEqual());
  EXPECT_EQ(editor.GetAttributes(), (TPropertyAttributes{paMultiSelect, paRevertable}));

  editor.SetValue("Permissions");
  EXPECT_EQ(a->Caption(), "Permissions");
  EXPECT_EQ(b->Caption(), "Permissions");
  EXPECT_EQ(c->Caption(), "Permissions");
  EXPECT_TRUE(editor.AllEqual());
  EXPECT_EQ(designer.ModifiedCount, 0);  // telling the designer is the editor's own decision
  editor.Modified();
  EXPECT_EQ(designer.ModifiedCount, 1);
}

TEST_F(DesignTest, EditorsRefuseASelectionThatDoesNotShareTheProperty) {
  auto* a = Add<TSampleBase>("A");
  auto* other = Add<TSampleOther>("Other");
  EXPECT_THROW(TStringProperty(&designer, {}, "Caption"), EPropertyError);
  EXPECT_THROW(TStringProperty(&designer, {a, other}, "Hint"), EPropertyError);
  EXPECT_THROW(TStringProperty(&designer, {a}, "Count"), EPropertyError);
  EXPECT_THROW(GetPropertyEditor(&designer, {a}, "NoSuchProperty"), EPropertyError);
}

TEST_F(DesignTest, PlainEditorShowsAndSetsEachKindAsText) {
  auto* a = Add<TSampleBase>("A");
  Add<TSampleBase>("B");
  Add<TSampleOther>("NotASample");
  struct Case {
    const char* property;
    const char* typed;
    const char* shown;
  } cases[] = {
      {"Count", "42", "42"},          {"Active", "true", "True"}, {"Active", "False", "False"},
      {"Kind", "KDLARGE", "kdLarge"}, {"Buddy", "b", "B"},        {"Buddy", "", ""},
  };
  for (const Case& c : cases) {
    TOwned<TPropertyEditor> editor = GetPropertyEditor(&designer, {a}, c.property);
    editor->SetValue(c.typed);
    EXPECT_EQ(editor->GetValue(), c.shown) << c.property << " = " << c.typed;
  }

  const std::pair<const char*, const char*> refused[] = {
      {"Kind", "kdHuge"},      {"Buddy", "Missing"}, {"Buddy", "NotASample"},
      {"OnChange", "Handler"}, {"Font", "Arial"},    {"Count", "many"},
  };
  for (const auto& [property, typed] : refused)
    EXPECT_ANY_THROW(GetPropertyEditor(&designer, {a}, property)->SetValue(typed))
        << property << " = " << typed;
  EXPECT_EQ(a->Kind(), kdLarge);
  EXPECT_EQ(a->Buddy(), nullptr);
}

TEST_F(DesignTest, PlainEditorOffersTheValuesOfBooleansEnumerationsAndReferences) {
  auto* a = Add<TSampleBase>("Zeta");
  Add<TSampleLeaf>("Alpha");
  Add<TSampleOther>("NotASample");
  new TSampleBase(form.get());  // unnamed: cannot be referred to

  TOwned<TPropertyEditor> kind = GetPropertyEditor(&designer, {a}, "Kind");
  EXPECT_EQ(Values(*kind), (std::vector<String>{"kdSmall", "kdLarge"}));
  EXPECT_TRUE(kind->GetAttributes().Has(paValueList));
  EXPECT_EQ(Values(*GetPropertyEditor(&designer, {a}, "Active")),
            (std::vector<String>{"False", "True"}));
  EXPECT_EQ(Values(*GetPropertyEditor(&designer, {a}, "Buddy")),
            (std::vector<String>{"Zeta", "Alpha"}));
  EXPECT_TRUE(Values(*GetPropertyEditor(&designer, {a}, "Count")).empty());

  a->OnChange().SetUnbound("ZetaChange");
  TOwned<TPropertyEditor> event = GetPropertyEditor(&designer, {a}, "OnChange");
  EXPECT_EQ(event->GetValue(), "ZetaChange");
  EXPECT_TRUE(event->GetAttributes().Has(paReadOnly));
  TOwned<TPropertyEditor> font = GetPropertyEditor(&designer, {a}, "Font");
  EXPECT_EQ(font->GetValue(), "(TFont)");
  EXPECT_EQ(font->GetAttributes(), (TPropertyAttributes{paMultiSelect, paRevertable}));
}

}  // namespace kav
