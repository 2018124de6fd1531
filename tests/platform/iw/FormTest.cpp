// Forms driven in-process through the test client: life cycle, events, rendering.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <kav/platform/iw/IWTestClient.h>
#include <kav/platform/iw/Iw.h>
#include "TestForms.h"

namespace kav {

using ::testing::HasSubstr;
using ::testing::Not;

namespace {
class FormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseTestForms();
    ASSERT_EQ(client.Start(), 200);
  }
  TGreetForm* Greet() const { return As<TGreetForm>(client.ActiveForm()); }

  TIWServerController controller;
  TIWTestClient client{controller};
};
}  // namespace

TEST_F(FormTest, FirstLoadCreatesAndRendersTheMainForm) {
  EXPECT_EQ(Counters().Creates, 1);
  EXPECT_EQ(Counters().Renders, 1);
  EXPECT_EQ(client.ActiveForm()->ClassName(), "TGreetForm");
  EXPECT_THAT(client.Html(), HasSubstr("id=\"btGreet\""));
  EXPECT_THAT(client.Html(), HasSubstr("background-color:rgb(213, 228, 248)"));
  // The label sits inside its region.
  size_t region = client.Html().find("id=\"rgMain\"");
  size_t label = client.Html().find("id=\"lbHello\"");
  EXPECT_LT(region, label);
  client.Reload();
  EXPECT_EQ(Counters().Creates, 1);
  EXPECT_EQ(Counters().Renders, 2);
}

TEST_F(FormTest, ClickRunsTheHandlerWithTheTypedValue) {
  client.Type("edName", "Ann <3");
  EXPECT_EQ(client.Click("btGreet"), 200);
  EXPECT_EQ(Greet()->edName->Text(), "Ann <3");
  EXPECT_EQ(Greet()->lbHello->Caption(), "Hello, Ann <3");
  EXPECT_THAT(client.Html(), HasSubstr("Hello, Ann &lt;3"));
  EXPECT_THAT(client.Html(), HasSubstr("value=\"Ann &lt;3\""));
  EXPECT_EQ(Counters().Renders, 2);
}

TEST_F(FormTest, PasswordPromptNeverSendsItsText) {
  client.Type("edSecret", "s3cret");
  client.Click("btGreet");
  EXPECT_EQ(Greet()->edSecret->Text(), "s3cret");
  EXPECT_THAT(client.Html(), Not(HasSubstr("s3cret")));
  EXPECT_THAT(client.Html(), HasSubstr("type=\"password\""));
}

TEST_F(FormTest, ReleasingTheActiveFormShowsThePreviousOne) {
  client.Click("btOpen");
  EXPECT_EQ(client.ActiveForm()->ClassName(), "TSecondForm");
  EXPECT_THAT(client.Html(), HasSubstr("id=\"btBack\""));
  TIWAppForm* greet = client.Application().Forms(0);
  client.Click("btBack");
  EXPECT_EQ(client.ActiveForm(), greet);
  EXPECT_EQ(client.Application().FormCount(), 1);
  EXPECT_THAT(client.Html(), HasSubstr("id=\"btGreet\""));
}

TEST_F(FormTest, ReleasingTheOnlyFormStartsAFreshMainForm) {
  int64_t first = client.ActiveForm()->Serial();
  Greet()->lbHello->SetCaption("changed");
  client.Click("btClose");
  EXPECT_EQ(client.Application().FormCount(), 1);
  EXPECT_NE(client.ActiveForm()->Serial(), first);
  EXPECT_EQ(Greet()->lbHello->Caption(), "Who are you?");
  EXPECT_EQ(Counters().Creates, 2);
}

TEST_F(FormTest, HandlerErrorIsShownEscapedAboveTheLastPage) {
  client.Type("edName", "Bo");
  client.Click("btGreet");
  String before = client.Html();
  EXPECT_EQ(client.Click("btFail"), 200);
  EXPECT_EQ(client.Error(), "&lt;b&gt;broken&lt;/b&gt; &amp; gone");
  EXPECT_THAT(client.Html(), HasSubstr("Hello, Bo"));
  EXPECT_THAT(client.Html(), HasSubstr("id=\"btGreet\""));
  // The session goes on: the page is live and the error is gone after the next event.
  client.Type("edName", "Cy");
  EXPECT_EQ(client.Click("btGreet"), 200);
  EXPECT_EQ(client.Error(), "");
  EXPECT_THAT(client.Html(), HasSubstr("Hello, Cy"));
}

TEST_F(FormTest, RenderErrorKeepsTheLastGoodPage) {
  Greet()->OnRender().Set([](TObject*) { throw Exception("render failed"); });
  EXPECT_EQ(client.Click("btGreet"), 200);
  EXPECT_EQ(client.Error(), "render failed");
  EXPECT_THAT(client.Html(), HasSubstr("id=\"btGreet\""));
  Greet()->OnRender().Clear();
  EXPECT_EQ(client.Click("btGreet"), 200);
  EXPECT_EQ(client.Error(), "");
}

// An action that fails after showing another form still shows that form, and of the errors met
// on the way the first is shown: the rest follow from it.
TEST_F(FormTest, TheFirstErrorOfARequestIsTheOneShown) {
  const struct {
    const char* Case;
    bool ActionFails;
    bool RenderFails;
    const char* Shown;
  } cases[] = {
      {"both fail", true, true, "action failed"},
      {"the action fails", true, false, "action failed"},
      {"the render fails", false, true, "render failed"},
      {"neither", false, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    client.Perform([&] {
      auto* second = TIWAppForm::Create<TSecondForm>();
      if (c.RenderFails) second->OnRender().Set([](TObject*) { throw Exception("render failed"); });
      second->Show();
      if (c.ActionFails) throw Exception("action failed");
    });
    EXPECT_EQ(client.Error(), c.Shown);
    EXPECT_EQ(client.ActiveForm()->ClassName(), "TSecondForm");
    EXPECT_THAT(client.Html(), HasSubstr("id=\"btBack\""));
    client.Perform([&] { client.ActiveForm()->Release(); });
  }
}

TEST_F(FormTest, InvisibleControlsAreLeftOutUnlessAsked) {
  EXPECT_THAT(client.Html(), Not(HasSubstr("id=\"btHidden\"")));
  Greet()->rgMain->SetVisible(false);
  client.Reload();
  EXPECT_THAT(client.Html(), Not(HasSubstr("id=\"btInside\"")));
  Greet()->SetRenderInvisibleControls(true);
  client.Reload();
  EXPECT_THAT(client.Html(), HasSubstr("id=\"btHidden\""));
  EXPECT_THAT(client.Html(), HasSubstr("display:none"));
}

TEST_F(FormTest, DisabledControlsCarryTheAttribute) {
  EXPECT_THAT(client.Html(), HasSubstr("id=\"btOff\" disabled"));
  Greet()->rgMain->SetEnabled(false);
  EXPECT_FALSE(Greet()->btInside->IsEnabled());
  client.Reload();
  EXPECT_THAT(client.Html(), HasSubstr("id=\"btInside\" disabled"));
}

// Only a confirm's question reaches the browser, as data: the page runs no script of its own.
TEST_F(FormTest, AConfirmScriptReachesTheBrowserAsItsQuestion) {
  const struct {
    const char* Script;
    const char* Attribute;  // null: none
  } cases[] = {
      {"return confirm(\"Sure?\");", "data-iw-confirm=\"Sure?\""},
      {"  return confirm( 'It\\'s \"gone\" <b>' )  ",
       "data-iw-confirm=\"It&#39;s &quot;gone&quot; &lt;b&gt;\""},
      {"return confirm(\"a\\nb\")", "data-iw-confirm=\"a\nb\""},
      {"alert(1); return confirm(\"Sure?\");", nullptr},
      {"return confirm(\"Sure?\"); alert(1)", nullptr},
      {"return confirm(\"unterminated);", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Script);
    Greet()->btGreet->ScriptEvents()->HookEvent("OnClick", c.Script);
    client.Reload();
    if (c.Attribute)
      EXPECT_THAT(client.Html(), HasSubstr(c.Attribute));
    else
      EXPECT_THAT(client.Html(), Not(HasSubstr("data-iw-confirm")));
    EXPECT_THAT(client.Html(), Not(HasSubstr("alert")));
  }
}

TEST_F(FormTest, PerformRunsCodeInTheSession) {
  client.Perform([] {
    EXPECT_NE(WebApplication(), nullptr);
    TIWAppForm::Create<TSecondForm>()->Show();
  });
  EXPECT_EQ(client.ActiveForm()->ClassName(), "TSecondForm");
  EXPECT_THAT(client.Html(), HasSubstr("id=\"btBack\""));
  EXPECT_EQ(WebApplication(), nullptr);
}

TEST_F(FormTest, TerminateEndsTheSession) {
  client.Click("btQuit");
  EXPECT_THAT(client.Html(), HasSubstr("The session has ended."));
  EXPECT_THAT(client.Html(), HasSubstr("<h1 class=\"iw-title\">Session ended</h1>"));
  EXPECT_EQ(controller.SessionCount(), 0);
  EXPECT_EQ(client.Start(), 200);  // a fresh session
  EXPECT_EQ(controller.SessionCount(), 1);
  EXPECT_EQ(Counters().Creates, 2);
}

TEST_F(FormTest, ControlsFollowTheirParentWhenItIsFreed) {
  TGreetForm* form = Greet();
  form->rgMain->Free();
  EXPECT_EQ(form->btInside->Parent(), nullptr);
  EXPECT_THROW(form->btInside->SetParent(form->btGreet), EInvalidOperation);
  client.Reload();
  EXPECT_THAT(client.Html(), HasSubstr("id=\"btInside\""));
}

TEST(FormOutsideSession, CreatingAFormNeedsAWebApplication) {
  RegisterIw();
  EXPECT_THROW(TIWAppForm::Create<TSecondForm>(), EInvalidOperation);
}

}  // namespace kav
