// A form read from its definition, driven through the test client: its controls, handlers
// and settings come from the file; the page shows positions, fonts, colours and states as
// given; data-aware controls read and write the table.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <kav/platform/iw/IWTestClient.h>
#include "PeopleForm.h"

namespace kav {

using ::testing::HasSubstr;
using ::testing::Not;

namespace {
class DefinitionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UsePeopleForm();
    ASSERT_EQ(client.Start(), 200);
    ASSERT_EQ(client.Error(), "");
  }
  TPeopleForm* Form() const { return As<TPeopleForm>(client.ActiveForm()); }
  TField* Field(const char* name) const { return Form()->People->FieldByName(name); }
  // The opening tag of the element with that id.
  String Tag(const String& id) const {
    const String& html = client.Html();
    size_t at = html.find("id=\"" + id + "\"");
    if (at == String::npos) return String();
    size_t from = html.rfind('<', at);
    return html.substr(from, html.find('>', at) - from + 1);
  }

  TIWServerController controller;
  TIWTestClient client{controller};
};
}  // namespace

TEST_F(DefinitionTest, TheDefinitionMakesTheControlsAndBindsHandlersBeforeOnCreate) {
  EXPECT_TRUE(Form()->ControlsSeenAtCreate);
  EXPECT_EQ(Form()->Title(), "People");
  EXPECT_EQ(Form()->OnRender().HandlerName(), "PeopleFormRender");
  EXPECT_EQ(Form()->Renders, 1);
  EXPECT_EQ(client.Click("btSave"), 200);
  EXPECT_EQ(Form()->People->State(), dsBrowse);
  EXPECT_EQ(Form()->Renders, 2);
}

TEST_F(DefinitionTest, APageShowsPositionsFontsColoursAndStatesAsGiven) {
  EXPECT_THAT(Tag("IWRegion2"),
              HasSubstr("left:0px;top:0px;box-sizing:border-box;width:480px;height:28px;"));
  EXPECT_THAT(Tag("IWRegion2"), HasSubstr("background-color:rgb(213, 228, 248)"));
  EXPECT_THAT(
      Tag("lbFormPolicy"),
      HasSubstr("font-family:&#39;Tahoma&#39;,sans-serif;font-size:10pt;font-weight:bold;"));
  EXPECT_THAT(client.Html(), HasSubstr(">Edit &lt;People&gt;</span>"));
  EXPECT_THAT(Tag("lbVisits"), HasSubstr("color:rgb(255, 0, 0)"));
  EXPECT_THAT(Tag("btSave"), HasSubstr("background-color:rgb(240, 240, 240)"));
  EXPECT_THAT(Tag("btSave"), Not(HasSubstr(" disabled")));
  EXPECT_THAT(Tag("btOff"), HasSubstr(" disabled"));
  // Invisible controls are left out of the page when the form says so.
  EXPECT_EQ(Tag("btHidden"), "");
  EXPECT_EQ(client.Click("btHidden"), 404);
  // Else they are written hidden and marked, so the page posts no value from them.
  client.Perform([this] {
    Form()->SetRenderInvisibleControls(true);
    Form()->edName->SetVisible(false);
  });
  EXPECT_THAT(Tag("btHidden"), HasSubstr(" data-iw-hidden style="));
  EXPECT_THAT(Tag("btHidden"), HasSubstr("display:none;"));
  EXPECT_THAT(Tag("edName"), HasSubstr(" data-iw-hidden"));
}

TEST_F(DefinitionTest, ThePageIsVeiledUntilLoadedAndWhileASubmitRuns) {
  EXPECT_THAT(client.Html(), HasSubstr("data-iw-lock-on-submit"));
  // The whole document: the body starts veiled.
  EXPECT_THAT(client.Body(), HasSubstr("<body class=\"iw-loading\">"));
  client.Perform([this] {
    Form()->SetLockUntilLoaded(false);
    Form()->SetLockOnSubmit(false);
  });
  client.Reload();
  EXPECT_THAT(client.Body(), HasSubstr("<body>"));
  EXPECT_THAT(client.Html(), Not(HasSubstr("data-iw-lock-on-submit")));
}

TEST_F(DefinitionTest, ABoundEditShowsItsFieldAndWritesThePostedValueBeforeTheHandler) {
  EXPECT_THAT(Tag("edName"), HasSubstr("value=\"Ann &lt;b&gt;\""));
  client.Type("edName", "Bob & co");
  ASSERT_EQ(client.Click("btSave"), 200);
  EXPECT_EQ(Form()->NameSeen, "Bob & co");
  EXPECT_EQ(Field("Name")->AsString(), "Bob & co");
  EXPECT_EQ(Form()->edName->Text(), "Bob & co");
  EXPECT_THAT(Tag("edName"), HasSubstr("value=\"Bob &amp; co\""));
}

TEST_F(DefinitionTest, OutsideEditStateThePostedValueStaysTheControlsTextOnly) {
  client.Click("btSave");  // posts the row: browse state now
  client.Type("edName", "Carl");
  ASSERT_EQ(client.Click("btSave"), 200);
  EXPECT_EQ(client.Error(), "");
  EXPECT_EQ(Field("Name")->AsString(), "Ann <b>");
  EXPECT_EQ(Form()->edName->Text(), "Carl");
  EXPECT_THAT(Tag("edName"), HasSubstr("value=\"Ann &lt;b&gt;\""));
}

TEST_F(DefinitionTest, APasswordPromptNeverWritesItsFieldNorSendsAValue) {
  client.Type("edPassword", "n3w-secret");
  client.Type("edVerify", "n3w-secret");
  ASSERT_EQ(client.Click("btSave"), 200);
  EXPECT_EQ(Field("Password")->AsString(), "$y$stored-hash");
  EXPECT_EQ(Form()->edPassword->Text(), "n3w-secret");
  EXPECT_EQ(Form()->edVerify->Text(), "n3w-secret");
  EXPECT_THAT(client.Html(), Not(HasSubstr("stored-hash")));
  EXPECT_THAT(client.Html(), Not(HasSubstr("n3w-secret")));
  EXPECT_THAT(Tag("edPassword"), HasSubstr("type=\"password\""));
}

TEST_F(DefinitionTest, ALabelShowsItsFieldAndACheckBoxPostsItsStateEvenUnticked) {
  EXPECT_THAT(client.Html(), HasSubstr(">3</span>"));
  EXPECT_THAT(client.Html(), HasSubstr("name=\"cbEnabled\" data-iw-input checked>Enabled"));
  client.Type("cbEnabled", "yes");
  EXPECT_EQ(client.Click("btSave"), 400);
  EXPECT_EQ(Form()->NameSeen, "");
  client.Type("cbEnabled", "off");
  ASSERT_EQ(client.Click("btSave"), 200);
  EXPECT_FALSE(Form()->EnabledSeen);
  EXPECT_FALSE(Field("Enabled")->AsBoolean());
  EXPECT_FALSE(Form()->cbEnabled->Checked());
  EXPECT_THAT(client.Html(), HasSubstr("name=\"cbEnabled\" data-iw-input>Enabled"));
}

TEST_F(DefinitionTest, AFieldNameTheTableLacksIsReportedOnThePage) {
  client.Perform([this] { Form()->lbVisits->SetDataField("Vists"); });
  EXPECT_THAT(client.Error(), HasSubstr("Vists"));
  // The last good page stays live.
  EXPECT_THAT(client.Html(), HasSubstr("id=\"btSave\""));
}

}  // namespace kav
