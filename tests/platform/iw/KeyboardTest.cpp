// What the page tells the keyboard and screen readers: labels tied to their controls, default
// and cancel buttons, the control that starts with the focus, the order controls are written
// in, and the tree and tab patterns' attributes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <kav/platform/iw/IWTestClient.h>
#include "TestForms.h"

namespace kav {

using ::testing::HasSubstr;
using ::testing::Not;

namespace {
class KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseTestForms();
    ASSERT_EQ(client.Start(), 200);
  }
  TGreetForm* Form() const { return As<TGreetForm>(client.ActiveForm()); }
  void Change(const std::function<void(TGreetForm&)>& change) {
    client.Perform([&] { change(*Form()); });
  }
  // Where `what` is in the page; npos fails the comparison that uses it.
  size_t At(const String& what) const {
    size_t at = client.Html().find(what);
    EXPECT_NE(at, String::npos) << what;
    return at;
  }

  TIWServerController controller;
  TIWTestClient client{controller};
};
}  // namespace

TEST_F(KeyboardTest, ALabelWithAFocusControlIsThatControlsLabelUntilTheControlGoes) {
  EXPECT_THAT(client.Html(), HasSubstr("<span id=\"lbHello\""));
  Change([](TGreetForm& f) { f.lbHello->SetFocusControl(f.edName); });
  EXPECT_THAT(client.Html(), HasSubstr("<label for=\"edName\" id=\"lbHello\""));
  EXPECT_THAT(client.Html(), HasSubstr(">Who are you?</label>"));
  Change([](TGreetForm& f) { delete f.edName; });
  EXPECT_EQ(Form()->lbHello->FocusControl(), nullptr);
  EXPECT_THAT(client.Html(), HasSubstr("<span id=\"lbHello\""));
}

TEST_F(KeyboardTest, ButtonsAndEditsCarryWhatTheKeyboardAndScreenReadersNeed) {
  Change([](TGreetForm& f) {
    f.btGreet->SetDefault(true);
    f.btClose->SetCancel(true);
    f.edSecret->SetHint("Secret & code");
  });
  const struct {
    const char* Control;
    const char* Attribute;
  } marked[] = {
      {"btGreet", " data-iw-default"},
      {"btClose", " data-iw-cancel"},
      {"edSecret", " title=\"Secret &amp; code\""},
  };
  for (const auto& m : marked) {
    SCOPED_TRACE(m.Control);
    const String& html = client.Html();
    const size_t start = At("id=\"" + String(m.Control) + "\"");
    const String element = html.substr(start, html.find('>', start) - start);
    EXPECT_THAT(element, HasSubstr(m.Attribute));
  }
  // Only the buttons set so.
  EXPECT_EQ(client.Html().find(" data-iw-default"), client.Html().rfind(" data-iw-default"));
}

TEST_F(KeyboardTest, ThePageNamesTheActiveControlUntilItGoes) {
  EXPECT_THAT(client.Html(), Not(HasSubstr("data-iw-focus")));
  Change([](TGreetForm& f) { f.SetActiveControl(f.edName); });
  EXPECT_THAT(client.Html(), HasSubstr("data-iw-focus=\"edName\""));
  Change([](TGreetForm& f) { delete f.edName; });
  EXPECT_EQ(Form()->ActiveControl(), nullptr);
  EXPECT_THAT(client.Html(), Not(HasSubstr("data-iw-focus")));
}

TEST_F(KeyboardTest, ControlsAreWrittenInTabOrderWithinTheirParent) {
  // Form order first: edName, edCode, edSecret, btGreet.
  EXPECT_LT(At("id=\"edName\""), At("id=\"edSecret\""));
  Change([](TGreetForm& f) {
    f.btGreet->SetTabOrder(1);
    f.edSecret->SetTabOrder(2);
    f.edName->SetTabOrder(3);
    f.btInside->SetTabOrder(-1);  // inside the region: ordered among its own siblings only
  });
  EXPECT_LT(At("id=\"btGreet\""), At("id=\"edSecret\""));
  EXPECT_LT(At("id=\"edSecret\""), At("id=\"edName\""));
  EXPECT_LT(At("id=\"rgMain\""), At("id=\"btInside\""));
  EXPECT_LT(At("id=\"btInside\""), At("id=\"lbHello\""));
  EXPECT_LT(At("id=\"lbHello\""), At("id=\"edCode\""));  // still the region's, as before
}

}  // namespace kav
