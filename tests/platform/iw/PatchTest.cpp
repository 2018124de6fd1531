// Answers to events as patches: only what changed since the page the browser holds, tree items
// by their own ids, asynchronous key-ups, and the whole page once another form is active.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <kav/platform/iw/IWHtml.h>
#include <kav/platform/iw/IWTestClient.h>
#include <kav/platform/iw/IWTreeView.h>
#include <kav/platform/iw/Iw.h>
#include <kav/platform/rtl/ClassBuilder.h>
#include "TestForms.h"

namespace kav {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {
class TPatchTestForm : public TIWAppForm {
 public:
  KAV_CLASS(TPatchTestForm, TIWAppForm)

  explicit TPatchTestForm(TComponent* owner) : TIWAppForm(owner) {
    tvItems = Make<TIWTreeView>("tvItems");
    tvItems->OnTreeItemClick().Set([this](TObject*, TIWTreeViewItem* item) {
      if (TIWTreeViewItem* previous = tvItems->Selected()) previous->SetFontColor(clBlue);
      tvItems->SetSelected(item);
      item->SetFontColor(clWhite);
    });
    for (int i = 0; i < 30; ++i) tvItems->Items()->Add(i % 3 ? Item(i - i % 3) : nullptr);
    edName = Make<TIWEdit>("edName");
    edName->OnAsyncKeyUp().Set([this](TObject*) { btAct->SetEnabled(!edName->Text().empty()); });
    btAct = Make<TIWButton>("btAct");
    btAct->OnClick().Set([this](TObject*) { Act(); });
    rgBox = Make<TIWRegion>("rgBox");
    lbInside = Make<TIWLabel>("lbInside");
    lbInside->SetParent(rgBox);
    lbAfter = Make<TIWLabel>("lbAfter");
  }

  TIWTreeViewItem* Item(int index) const { return tvItems->Items()->Items(index); }

  template <class T>
  T* Make(const char* name) {
    T* control = new T(this);
    control->SetName(name);
    return control;
  }

  TIWTreeView* tvItems;
  TIWEdit* edName;
  TIWButton* btAct;
  TIWRegion* rgBox;
  TIWLabel* lbInside;
  TIWLabel* lbAfter;
  std::function<void()> Act = [] {};
};

class PatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterIw();
    RegisterClass<TPatchTestForm>();
    TIWAppForm::SetAsMainForm<TPatchTestForm>();
    ASSERT_EQ(client.Start(), 200);
  }
  void TearDown() override { UseTestForms(); }

  TPatchTestForm& Form() const { return *As<TPatchTestForm>(client.ActiveForm()); }
  // A click of btAct running `act`; returns the answer's operations.
  nlohmann::json Act(std::function<void()> act) {
    Form().Act = std::move(act);
    EXPECT_EQ(client.Click("btAct"), 200) << client.Body();
    return Operations();
  }
  nlohmann::json Operations() const { return nlohmann::json::parse(client.Body()).at("patch"); }
  // Each operation as "<kind> <element id>".
  std::vector<String> Summary(const nlohmann::json& operations) const {
    std::vector<String> summary;
    for (const auto& op : operations.items()) {
      for (const auto& [kind, value] : op.value().items()) {
        if (kind == "into" || kind == "before") continue;
        String text = value;
        size_t id = text.find(" id=\"");
        summary.push_back(
            kind + " " +
            (kind == "remove" ? text : text.substr(id + 5, text.find('"', id + 5) - id - 5)));
      }
    }
    return summary;
  }

  TIWServerController controller;
  TIWTestClient client{controller};
};
}  // namespace

// Answers carry pages as JSON strings: whatever the text, it reads back as it was, and "</"
// never appears in it, so it cannot close a script element.
TEST(JsonQuoteTest, TextReadsBackAsItWasAndNeverClosesAScript) {
  const String cases[] = {"",
                          "plain text",
                          "say \"hi\" \\ bye",
                          "lines\nand\r\ttabs \x01\x1f",
                          "<div></div></script>",
                          "a/b and </ at the end </",
                          "caf\xc3\xa9 \xe2\x82\xac",
                          String("nul\0inside", 11)};
  for (const String& text : cases) {
    String quoted = JsonQuote(text);
    EXPECT_EQ(nlohmann::json::parse(quoted).get<String>(), text) << quoted;
    EXPECT_EQ(quoted.find("</"), String::npos) << quoted;
  }
  EXPECT_EQ(JsonQuote("a</b>\"\n"), "\"a<\\/b>\\\"\\n\"");
}

TEST_F(PatchTest, ATreeItemClickSendsOnlyTheItemsItChanged) {
  ASSERT_EQ(client.ClickItem("tvItems", 4), 200);
  EXPECT_THAT(Summary(Operations()), ElementsAre("item tvItems-4"));
  ASSERT_EQ(client.ClickItem("tvItems", 7), 200);
  EXPECT_THAT(Summary(Operations()), ElementsAre("item tvItems-4", "item tvItems-7"));
  // The patched page is the page a reload shows.
  const String patched = client.Html();
  client.Reload();
  EXPECT_EQ(patched.substr(patched.find("<div class")),
            client.Html().substr(client.Html().find("<div class")));
}

TEST_F(PatchTest, AddedAndRemovedItemsGoByTheirIds) {
  // A child under a folding item goes into it; under a leaf, the leaf now folds and goes whole.
  auto ops = Act([this] {
    Form().tvItems->Items()->Add(Form().Item(0))->SetCaption("new under 0");
    Form().tvItems->Items()->Add(Form().Item(1))->SetCaption("new under 1");
  });
  EXPECT_THAT(Summary(ops), ElementsAre("insert tvItems-30", "replace tvItems-1"));
  EXPECT_EQ(ops[0]["into"], "tvItems-0");
  EXPECT_THAT(ops[1]["replace"].get<String>(), HasSubstr("new under 1"));

  // Freeing an item removes its element only, children and all; its parent may stop folding.
  ops = Act([this] {
    Form().tvItems->Items()->FindById(31)->Free();
    Form().Item(3)->Free();
  });
  EXPECT_THAT(Summary(ops),
              ElementsAre("remove tvItems-31", "remove tvItems-3", "replace tvItems-1"));

  ops = Act([this] { Form().tvItems->Items()->Clear(); });
  EXPECT_EQ(ops.size(), 9u);  // the top-level items left
  ops = Act([this] { Form().tvItems->Items()->Add()->SetCaption("after <clear>"); });
  EXPECT_THAT(Summary(ops), ElementsAre("insert tvItems-32"));
  EXPECT_EQ(ops[0]["into"], "tvItems");
}

TEST_F(PatchTest, ControlsAreReplacedUpdatedInsertedAndRemoved) {
  EXPECT_TRUE(Act([] {}).empty());
  EXPECT_THAT(Summary(Act([this] { Form().rgBox->SetVisible(false); })),
              ElementsAre("remove lbInside", "remove rgBox"));
  auto ops = Act([this] { Form().rgBox->SetVisible(true); });
  EXPECT_THAT(Summary(ops), ElementsAre("insert rgBox"));
  EXPECT_EQ(ops[0]["before"], "lbAfter");
  EXPECT_THAT(ops[0]["insert"].get<String>(), HasSubstr("id=\"lbInside\""));
  // A container keeps its children: only its own element's attributes change.
  EXPECT_THAT(Summary(Act([this] { Form().rgBox->SetEnabled(false); })),
              ElementsAre("replace lbInside", "update rgBox"));
  EXPECT_THAT(Summary(Act([this] { Form().tvItems->Restrict(rsNotEnabled, true); })),
              ElementsAre("update tvItems"));
}

TEST_F(PatchTest, AnAsyncKeyUpPostsTheEditsValueAndAnswersWhatItChanged) {
  ASSERT_EQ(client.KeyUp("edName", "x"), 200);
  EXPECT_THAT(Summary(Operations()), ElementsAre("replace edName"));
  Form().btAct->SetEnabled(false);
  Form().edName->OnAsyncKeyUp().Set([this](TObject*) { Form().btAct->SetEnabled(true); });
  client.Reload();
  ASSERT_EQ(client.KeyUp("edName", "xy"), 200);
  EXPECT_THAT(Summary(Operations()), ElementsAre("replace edName", "replace btAct"));
  EXPECT_EQ(Form().edName->Text(), "xy");
  EXPECT_THAT(client.Html(), HasSubstr("data-iw-keyup"));
  // An edit without the handler takes no key-ups.
  Form().edName->OnAsyncKeyUp().Set(nullptr);
  client.Reload();
  EXPECT_EQ(client.KeyUp("edName", "xyz"), 400);
}

TEST_F(PatchTest, AFailedHandlersChangesGoWithTheNextAnswer) {
  auto ops = Act([this] {
    Form().tvItems->Items()->Add()->SetCaption("kept");
    throw Exception("half done");
  });
  EXPECT_TRUE(ops.empty());
  EXPECT_EQ(nlohmann::json::parse(client.Body()).at("error"), "half done");
  EXPECT_THAT(Summary(Act([] {})), ElementsAre("insert tvItems-30"));
}

TEST_F(PatchTest, AnotherActiveFormIsSentWhole) {
  UseTestForms();
  Form().Act = [] { TIWAppForm::Create<TSecondForm>()->Show(); };
  ASSERT_EQ(client.Click("btAct"), 200);
  EXPECT_TRUE(nlohmann::json::parse(client.Body()).contains("page"));
  EXPECT_THAT(client.Html(), HasSubstr("id=\"btBack\""));
}

}  // namespace kav
