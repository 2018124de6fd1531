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

  // Refused in words that say what the property takes, and nothing is set.
  a->SetCount(7);
  const struct {
    const char* property;
    const char* typed;
    const char* message;
  } refused[] = {
      {"Kind", "kdHuge", "Kind takes kdSmall or kdLarge, not 'kdHuge'"},
      {"Buddy", "Missing", "Buddy takes the name of a TSampleBase of the form, not 'Missing'"},
      {"Buddy", "NotASample",
       "Buddy takes the name of a TSampleBase of the form, not 'NotASample'"},
      {"Active", "maybe", "Active takes True or False, not 'maybe'"},
      {"Count", "many", "Count takes a whole number, not 'many'"},
      {"Count", "1.5", "Count takes a whole number, not '1.5'"},
      {"Font", "Arial", "Property Font cannot be set from text"},
  };
  for (const auto& c : refused) {
    try {
      GetPropertyEditor(&designer, {a}, c.property)->SetValue(c.typed);
      ADD_FAILURE() << c.property << " = " << c.typed << " was taken";
    } catch (const EPropertyError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  EXPECT_EQ(a->Kind(), kdLarge);
  EXPECT_EQ(a->Buddy(), nullptr);
  EXPECT_EQ(a->Count(), 7);
  EXPECT_FALSE(a->Active());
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
  TPropertyEditor event(&designer, {a}, "OnChange");
  EXPECT_EQ(event.GetValue(), "ZetaChange");
  EXPECT_TRUE(event.GetAttributes().Has(paReadOnly));
  EXPECT_THROW(event.SetValue("Other"), EPropertyError);
  TOwned<TPropertyEditor> font = GetPropertyEditor(&designer, {a}, "Font");
  EXPECT_EQ(font->GetValue(), "(TFont)");
  EXPECT_EQ(font->GetAttributes(), (TPropertyAttributes{paMultiSelect, paRevertable}));
}

TEST_F(DesignTest, EventEditorNamesHandlersUnboundAndOffersThoseOfTheSameKind) {
  auto* a = Add<TSampleBase>("A");
  auto* b = Add<TSampleLeaf>("B");
  TOwned<TPropertyEditor> editor = GetPropertyEditor(&designer, {a, b}, "OnChange");
  EXPECT_EQ(editor->ClassName(), "TMethodProperty");
  EXPECT_FALSE(editor->GetAttributes().Has(paReadOnly));

  editor->SetValue("SamplesChange");
  for (TSampleBase* s : {a, static_cast<TSampleBase*>(b)}) {
    EXPECT_EQ(s->OnChange().HandlerName(), "SamplesChange");
    EXPECT_FALSE(s->OnChange().Assigned());  // a name only, for the form to be written with
  }
  EXPECT_TRUE(editor->AllEqual());
  b->OnChange().SetUnbound("LeafChange");
  Add<TSampleOther>("C")->OnPick().SetUnbound("ItemPicked");
  EXPECT_FALSE(editor->AllEqual());
  EXPECT_EQ(Values(*editor), (std::vector<String>{"SamplesChange", "LeafChange"}));

  // A handler has one signature: a name that handles another kind of event is refused.
  for (const char* refused : {"two words", "1st", "A.B", "itempicked"})
    EXPECT_THROW(editor->SetValue(refused), EPropertyError) << refused;
  EXPECT_EQ(a->OnChange().HandlerName(), "SamplesChange");

  editor->SetValue("");
  EXPECT_EQ(a->OnChange().HandlerName(), "");
  EXPECT_EQ(b->OnChange().HandlerName(), "");
}

}  // namespace kav
