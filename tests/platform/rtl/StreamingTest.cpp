#include <gtest/gtest.h>

#include <cmath>

#include <kav/platform/rtl/Resources.h>
#include <kav/platform/rtl/StreamReader.h>
#include <kav/platform/rtl/StreamWriter.h>
#include "StreamingSamples.h"

namespace kav {

void RegisterStreamingFixtures();

namespace {
String Fixture(const char* name) {
  return String(GetResource(name).Bytes);
}

class Streaming : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterStreamingSamples();
    RegisterStreamingFixtures();
  }
  void TearDown() override { EXPECT_EQ(TTestControl::Live, 0) << "controls were left behind"; }
};

TRefItem* AddRef(TTestDialog* dialog, TComponent* target) {
  auto* item = static_cast<TRefItem*>(dialog->IgnoreList()->Add());
  item->SetComponent(target);
  return item;
}

// The example form of fixtures/sample.form.json, built in code.
TOwned<TTestForm> BuildSampleForm() {
  TOwned<TTestForm> form(new TTestForm(nullptr));
  form->SetName("MainForm");
  form->SetTitle("Accounts");
  form->OnCreate().Set([](TObject*) {}, "FormCreate");
  auto* dialog = new TTestDialog(form.get());
  dialog->SetName("dlgPolicy");
  auto* body = new TTestControl(form.get());
  body->SetName("pnlBody");
  body->SetLayout(loGrid);
  body->SetColor(16311509);
  body->Font()->SetName("Tahoma");
  body->Font()->SetSize(10);
  body->Font()->SetBold(true);
  auto* ok = new TTestControl(form.get());
  ok->SetName("btnOK");
  ok->SetParentComponent(body);
  ok->SetCaption("OK");
  ok->SetVisible(false);
  ok->SetWidth(75);
  ok->SetOpacity(0.5);
  ok->Lines()->Add("first");
  ok->Lines()->Add("second");
  ok->OnClick().Set([](TObject*) {}, "ButtonClick");
  auto* name = new TTestControl(form.get());
  name->SetName("edName");
  name->SetParentComponent(body);
  name->SetBuddy(ok);
  ok->SetBuddy(name);
  AddRef(dialog, ok);
  dialog->IgnoreList()->Add();
  AddRef(dialog, form.get());
  return form;
}

TComponent* Component(TComponent* root, const char* name) {
  TComponent* found = root->FindComponent(name);
  EXPECT_NE(found, nullptr) << name;
  return found;
}

TComponent* IgnoredAt(TComponent* root, int index) {
  auto* dialog = As<TTestDialog>(Component(root, "dlgPolicy"));
  return As<TRefItem>(dialog->IgnoreList()->Items(index))->Component();
}

// Checks the form of sample.form.json after it was read in the running state.
void ExpectSampleForm(TComponent* root) {
  auto* form = As<TTestForm>(root);
  EXPECT_EQ(form->Name(), "MainForm");
  EXPECT_EQ(form->Title(), "Accounts");
  ASSERT_EQ(form->ComponentCount(), 4);
  auto* body = As<TTestControl>(form->Components(1));
  auto* ok = As<TTestControl>(form->Components(2));
  auto* name = As<TTestControl>(form->Components(3));
  EXPECT_EQ(form->Components(0)->Name(), "dlgPolicy");
  EXPECT_EQ(ok->Name(), "btnOK");

  // References resolve also to components written later, and to the root.
  auto* dialog = As<TTestDialog>(form->Components(0));
  ASSERT_EQ(dialog->IgnoreList()->Count(), 3);
  EXPECT_EQ(IgnoredAt(form, 0), ok);
  EXPECT_EQ(IgnoredAt(form, 1), nullptr);
  EXPECT_EQ(IgnoredAt(form, 2), form);
  EXPECT_EQ(ok->Buddy(), name);
  EXPECT_EQ(name->Buddy(), ok);
  EXPECT_EQ(ok->BuddyWhenLoaded, name) << "Loaded() ran before references were resolved";

  EXPECT_EQ(ok->GetParentComponent(), body);
  EXPECT_EQ(body->GetParentComponent(), nullptr);
  EXPECT_EQ(ok->Caption(), "OK");
  EXPECT_FALSE(ok->Visible());
  EXPECT_EQ(ok->Width(), 75);
  EXPECT_DOUBLE_EQ(ok->Opacity(), 0.5);
  EXPECT_EQ(body->Layout(), loGrid);
  EXPECT_EQ(body->Color(), RGBColor(213, 228, 248));
  EXPECT_EQ(body->Font()->Name(), "Tahoma");
  EXPECT_TRUE(body->Font()->Bold());
  EXPECT_EQ(ok->Lines()->Text(), "first\nsecond");
  for (TComponent* c : {root, form->Components(0), form->Components(2)})
    EXPECT_FALSE(c->ComponentState().Has(csLoading)) << c->Name();

  // Events are bound to the root's handlers and fire.
  ok->OnClick()(ok);
  EXPECT_EQ(form->Clicked, ok);
  EXPECT_EQ(ok->OnClick().HandlerName(), "ButtonClick");
  EXPECT_TRUE(form->OnCreate().Assigned());
}
}  // namespace

TEST_F(Streaming, WritesOneValueFormatPerPropertyKind) {
  EXPECT_EQ(WriteComponent(BuildSampleForm().get()), Fixture("SAMPLE_FORM"));
}

TEST_F(Streaming, ReadsAStoredFormBackAndWritesItUnchanged) {
  TOwned<TComponent> root = ReadRootComponent(Fixture("SAMPLE_FORM"), "sample.form.json");
  ExpectSampleForm(root.get());
  EXPECT_EQ(WriteComponent(root.get()), Fixture("SAMPLE_FORM"));
}

TEST_F(Streaming, ReadsADefinitionIntoAConstructedForm) {
  TOwned<TTestForm> form(new TTestForm(nullptr));
  ReadComponentResource(form.get(), "SAMPLE_FORM");
  ExpectSampleForm(form.get());

  TOwned<TTestDialog> notAForm(new TTestDialog(nullptr));
  try {
    ReadComponentResource(notAForm.get(), "SAMPLE_FORM");
    FAIL();
  } catch (const EStreamReadError& e) {
    EXPECT_EQ(e.Message(), "SAMPLE_FORM at /class: the root is a TTestDialog, not a TTestForm");
  }
  EXPECT_EQ(notAForm->ComponentCount(), 0);
}

namespace {
// A form that reads its definition in its constructor, as the package's forms do.
class TDefinedForm : public TTestForm {
 public:
  KAV_CLASS(TDefinedForm, TTestForm)
  TDefinedForm(TComponent* owner, std::string_view definition) : TTestForm(owner) {
    ReadComponent(this, definition, "defined.form.json");
  }
};
}  // namespace

TEST_F(Streaming, AFormWhoseDefinitionFailsIsNotConstructed) {
  TOwned<TDefinedForm> good(new TDefinedForm(nullptr, Fixture("SAMPLE_FORM")));
  ExpectSampleForm(good.get());
  good.reset();

  const char* bad = R"({"class": "TTestForm", "components": [
    {"class": "TTestControl", "name": "a"},
    {"class": "TTestControl", "name": "b", "properties": {"Buddy": "missing"}}]})";
  try {
    new TDefinedForm(nullptr, bad);
    FAIL();
  } catch (const EStreamReadError& e) {
    EXPECT_EQ(e.FileName(), "defined.form.json");
    EXPECT_EQ(e.JsonPath(), "/components/1/properties/Buddy");
  }
  // TearDown checks that the two controls were freed.
}

TEST_F(Streaming, ComponentsTheConstructorMadeAreReadIntoNotMadeTwice) {
  const char* text = R"({"class": "TFormWithHeader", "name": "F", "components": [
    {"class": "TTestControl", "name": "lbHeader", "properties": {"Caption": "Hello"}}]})";
  TOwned<TComponent> root = ReadRootComponent(text, "header.form.json");
  auto* form = As<TFormWithHeader>(root.get());
  ASSERT_EQ(form->ComponentCount(), 1);
  EXPECT_EQ(form->Header->Caption(), "Hello");
  TOwned<TComponent> again = ReadRootComponent(WriteComponent(form), "header.form.json");
  EXPECT_EQ(again->ComponentCount(), 1);

  // A failed read leaves what the constructor made.
  TOwned<TFormWithHeader> other(new TFormWithHeader(nullptr));
  const char* failing = R"({"class": "TFormWithHeader", "components": [
    {"class": "TTestControl", "name": "lbHeader"},
    {"class": "TTestControl", "name": "extra", "properties": {"Width": "wide"}}]})";
  EXPECT_THROW(ReadComponent(other.get(), failing, "header.form.json"), EStreamReadError);
  ASSERT_EQ(other->ComponentCount(), 1);
  EXPECT_EQ(other->Components(0), other->Header);
  EXPECT_FALSE(other->Header->ComponentState().Has(csLoading));

  const char* wrongClass = R"({"class": "TFormWithHeader", "components": [
    {"class": "TTestDialog", "name": "lbHeader"}]})";
  try {
    ReadRootComponent(wrongClass, "header.form.json");
    FAIL();
  } catch (const EStreamReadError& e) {
    EXPECT_EQ(e.JsonPath(), "/components/0/class");
    EXPECT_EQ(e.Reason(), "lbHeader is a TTestControl, not a TTestDialog");
  }
}

namespace {
String FormWith(const String& component) {
  return R"({"class": "TTestForm", "name": "F", "components": [)" + component + "]}";
}
String ControlWith(const String& properties) {
  return FormWith(R"({"class": "TTestControl", "name": "a", "properties": {)" + properties + "}}");
}
String DialogWith(const String& ignoreList) {
  return FormWith(R"({"class": "TTestDialog", "name": "d", "properties": {"IgnoreList": )" +
                  ignoreList + "}}");
}

struct ReadErrorCase {
  String json;
  String path;
  String reason;  // the start of the reason
};

const ReadErrorCase kReadErrors[] = {
    // malformed files
    {R"({"class": "TTestForm", )", "", "malformed JSON: parse error at line 1, column 24"},
    {"[]", "", "expected an object"},
    {R"({"name": "F"})", "", "the root has no \"class\""},
    {FormWith(R"({"class": "TTestControl", "nmae": "a"})"), "/components/0/nmae",
     "unknown key nmae"},
    {R"({"class": "TTestForm", "components": {}})", "/components",
     "expected an array of components"},
    // unknown class, property, handler
    {R"({"class": "TNoSuchForm"})", "/class", "Class TNoSuchForm not found"},
    {FormWith(R"({"class": "TNoSuchControl"})"), "/components/0/class",
     "Class TNoSuchControl not found"},
    {FormWith(R"({"class": "TRefItem"})"), "/components/0/class",
     "Class TRefItem is not a component class"},
    {ControlWith(R"("Colour": 255)"), "/components/0/properties/Colour",
     "TTestControl has no published property Colour"},
    {ControlWith(R"("Font": {"Weight": 700})"), "/components/0/properties/Font/Weight",
     "TFont has no published property Weight"},
    {ControlWith(R"("OnClick": "NoSuchClick")"), "/components/0/properties/OnClick",
     "TTestForm has no published handler NoSuchClick"},
    {ControlWith(R"("OnClick": "ItemPicked")"), "/components/0/properties/OnClick",
     "the handler ItemPicked does not fit the event OnClick"},
    // references to missing components, or to components of another class
    {ControlWith(R"("Buddy": "missing")"), "/components/0/properties/Buddy",
     "Component missing not found"},
    {DialogWith(R"([{}, {"Component": "nowhere"}])"),
     "/components/0/properties/IgnoreList/1/Component", "Component nowhere not found"},
    {FormWith(R"({"class": "TTestControl", "name": "a", "parent": "nowhere"})"),
     "/components/0/parent", "Component nowhere not found"},
    {ControlWith(R"("Buddy": "F")"), "/components/0/properties/Buddy",
     "F is a TTestForm, not a TTestControl"},
    // names
    {FormWith(R"({"class": "TTestControl", "name": "1a"})"), "/components/0/name",
     "'1a' is not a valid component name"},
    {FormWith(R"({"class": "TTestControl", "name": "a"}, {"class": "TTestControl", "name": "A"})"),
     "/components/1/name", "A component named A already exists"},
    // values of the wrong type
    {ControlWith(R"("Visible": "yes")"), "/components/0/properties/Visible",
     "expected true or false"},
    {ControlWith(R"("Width": 1.5)"), "/components/0/properties/Width", "expected an integer"},
    {ControlWith(R"("Opacity": 1e999)"), "", "malformed JSON: number overflow"},
    {ControlWith(R"("Width": 9223372036854775808)"), "/components/0/properties/Width",
     "the number is out of range"},
    // a number the property's own type cannot hold is refused, not narrowed
    {ControlWith(R"("Width": 4294967297)"), "/components/0/properties/Width",
     "the number 4294967297 is out of range -2147483648 to 2147483647"},
    {ControlWith(R"("Width": -2147483649)"), "/components/0/properties/Width",
     "the number -2147483649 is out of range"},
    {ControlWith(R"("Rank": 257)"), "/components/0/properties/Rank",
     "the number 257 is out of range 0 to 255"},
    {ControlWith(R"("Rank": -1)"), "/components/0/properties/Rank",
     "the number -1 is out of range"},
    {ControlWith(R"("Opacity": "half")"), "/components/0/properties/Opacity", "expected a number"},
    {ControlWith(R"("Caption": 3)"), "/components/0/properties/Caption", "expected a string"},
    {ControlWith(R"("Layout": "loNope")"), "/components/0/properties/Layout",
     "expected one of loFlow, loGrid, loAnchors"},
    {ControlWith(R"("Layout": 1)"), "/components/0/properties/Layout", "expected one of"},
    {ControlWith(R"("Color": "red")"), "/components/0/properties/Color",
     "expected a colour integer"},
    {ControlWith(R"("Color": 4294967296)"), "/components/0/properties/Color",
     "the colour is out of range"},
    {ControlWith(R"("Font": [])"), "/components/0/properties/Font", "expected an object"},
    {ControlWith(R"("Font": {"Bold": 1})"), "/components/0/properties/Font/Bold",
     "expected true or false"},
    {ControlWith(R"("Lines": "one")"), "/components/0/properties/Lines",
     "expected an array of strings"},
    {ControlWith(R"("Lines": ["one", 2])"), "/components/0/properties/Lines/1",
     "expected a string"},
    {DialogWith("{}"), "/components/0/properties/IgnoreList", "expected an array of items"},
    {DialogWith("[5]"), "/components/0/properties/IgnoreList/0", "expected an object"},
    {ControlWith(R"("Buddy": 5)"), "/components/0/properties/Buddy", "expected a component name"},
    {ControlWith(R"("OnClick": true)"), "/components/0/properties/OnClick",
     "expected a handler name"},
};
}  // namespace

TEST_F(Streaming, ReadErrorsNameTheFileAndTheJsonPath) {
  for (const ReadErrorCase& c : kReadErrors) {
    SCOPED_TRACE(c.json);
    // Into a fresh root made from the file, and into a constructed one.
    try {
      ReadRootComponent(c.json, "bad.form.json");
      ADD_FAILURE() << "no error";
    } catch (const EStreamReadError& e) {
      EXPECT_EQ(e.FileName(), "bad.form.json");
      EXPECT_EQ(e.JsonPath(), c.path);
      EXPECT_EQ(e.Reason().substr(0, c.reason.size()), c.reason) << e.Reason();
    }
    TOwned<TTestForm> form(new TTestForm(nullptr));
    EXPECT_THROW(ReadComponent(form.get(), c.json, "bad.form.json"), EStreamReadError);
    EXPECT_EQ(form->ComponentCount(), 0);
    EXPECT_EQ(TTestControl::Live, 0);
  }
}

TEST_F(Streaming, ReadErrorMessageReadsAsOneLine) {
  try {
    ReadRootComponent(ControlWith(R"("Colour": 255)"), "forms/bad.form.json");
    FAIL();
  } catch (const EReadError& e) {
    EXPECT_STREQ(e.what(),
                 "forms/bad.form.json at /components/0/properties/Colour: TTestControl has no "
                 "published property Colour");
  }
}

TEST_F(Streaming, DesignStateKeepsHandlerNamesAndOpensUnknownRootsAsAnAncestor) {
  const String text = Fixture("DESIGNED_FORM");
  TDesignedRoot designed = ReadDesignedComponent(text, "designed.form.json");
  TComponent* root = designed.Root.get();
  EXPECT_EQ(root->ClassType(), TTestForm::StaticClass());  // the nearest registered ancestor
  EXPECT_EQ(designed.StreamedClass.Name, "TCustomerForm");
  EXPECT_EQ(As<TTestForm>(root)->Title(), "Customers");
  auto* save = As<TTestControl>(Component(root, "btnSave"));
  EXPECT_TRUE(root->Designing());
  EXPECT_TRUE(save->Designing());
  EXPECT_FALSE(save->OnClick().Assigned());
  EXPECT_EQ(save->OnClick().HandlerName(), "btnSaveClick");
  EXPECT_EQ(WriteComponent(root, designed.StreamedClass), text);

  // The running state knows neither the class nor the handlers.
  EXPECT_THROW(ReadRootComponent(text, "designed.form.json"), EStreamReadError);

  // A known root class in design state: its handlers exist but are not bound.
  TDesignedRoot sample = ReadDesignedComponent(Fixture("SAMPLE_FORM"), "sample.form.json");
  auto* ok = As<TTestControl>(Component(sample.Root.get(), "btnOK"));
  EXPECT_FALSE(ok->OnClick().Assigned());
  EXPECT_EQ(ok->OnClick().HandlerName(), "ButtonClick");
  EXPECT_EQ(WriteComponent(sample.Root.get(), sample.StreamedClass), Fixture("SAMPLE_FORM"));

  try {
    ReadDesignedComponent(R"({"class": "TCustomerForm", "ancestors": ["TOtherBase"]})",
                          "designed.form.json");
    FAIL();
  } catch (const EStreamReadError& e) {
    EXPECT_EQ(e.JsonPath(), "/class");
    EXPECT_EQ(e.Reason(), "Class TCustomerForm not found, nor any of its ancestors");
  }
}

TEST_F(Streaming, WriteErrorsForValuesTheFormatCannotHold) {
  TOwned<TTestForm> elsewhere(new TTestForm(nullptr));
  auto* foreign = new TTestControl(elsewhere.get());
  foreign->SetName("foreign");
  struct Case {
    const char* what;
    std::function<void(TTestControl* control, TTestControl* unnamed)> spoil;
    const char* message;
  } cases[] = {
      {"reference outside the root", [&](TTestControl* c, TTestControl*) { c->SetBuddy(foreign); },
       "Cannot write a reference to foreign: it is not a named component of F"},
      {"reference to an unnamed component",
       [](TTestControl* c, TTestControl* unnamed) { c->SetBuddy(unnamed); },
       "Cannot write a reference to TTestControl: it is not a named component of F"},
      {"parent without a name",
       [](TTestControl* c, TTestControl* unnamed) { c->SetParentComponent(unnamed); },
       "Cannot write a reference to TTestControl: it is not a named component of F"},
      {"float that is not finite", [](TTestControl* c, TTestControl*) { c->SetOpacity(NAN); },
       "Cannot write Opacity: nan is not a finite number"},
      {"enumeration ordinal without a name",
       [](TTestControl* c, TTestControl*) { c->SetLayout(static_cast<TLayout>(7)); },
       "Cannot write Layout: 7 is not a value of TLayout"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TOwned<TTestForm> form(new TTestForm(nullptr));
    form->SetName("F");
    auto* control = new TTestControl(form.get());
    control->SetName("a");
    c.spoil(control, new TTestControl(form.get()));
    try {
      WriteComponent(form.get());
      ADD_FAILURE() << "no error";
    } catch (const EWriteError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
}

}  // namespace kav
