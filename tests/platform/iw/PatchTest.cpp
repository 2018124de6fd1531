// Answers to events as patches: only what changed since the page the browser holds, tree items
// by their own ids, asynchronous key-ups, and the whole page once another form is active.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <tuple>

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
using ::testing::Not;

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
  ASSERT_EQ(client.ClickItem("tvItems", 3), 200);
  EXPECT_THAT(Summary(Operations()), ElementsAre("item tvItems-3"));
  ASSERT_EQ(client.ClickItem("tvItems", 6), 200);
  EXPECT_THAT(Summary(Operations()), ElementsAre("item tvItems-3", "item tvItems-6"));
  // An item inside a folded one was never sent: its click works, and nothing goes back.
  ASSERT_EQ(client.ClickItem("tvItems", 7), 200);
  EXPECT_EQ(Form().tvItems->Selected(), Form().Item(7));
  EXPECT_THAT(Summary(Operations()), ElementsAre("item tvItems-6"));
  // The patched page is the page a reload shows.
  const String patched = client.Html();
  client.Reload();
  EXPECT_EQ(patched.substr(patched.find("<div class")),
            client.Html().substr(client.Html().find("<div class")));
}

TEST_F(PatchTest, UnfoldingSendsTheChildrenOnceAndTheFoldStaysOnTheServer) {
  ASSERT_EQ(client.Post("tvItems", "OnTreeFold", "0:1"), 200);
  auto ops = Operations();
  EXPECT_THAT(Summary(ops), ElementsAre("replace tvItems-0"));
  EXPECT_THAT(ops[0]["replace"].get<String>(), HasSubstr("id=\"tvItems-2\""));
  EXPECT_TRUE(Form().Item(0)->Expanded());
  // The browser folds by itself and drops the children, which come again on the next unfold.
  ASSERT_EQ(client.Post("tvItems", "OnTreeFold", "0:0"), 200);
  EXPECT_TRUE(Operations().empty());
  ASSERT_EQ(client.Post("tvItems", "OnTreeFold", "0:1,3:1"), 200);
  EXPECT_THAT(Summary(Operations()), ElementsAre("replace tvItems-0", "replace tvItems-3"));
  client.Reload();
  EXPECT_THAT(client.Html(), HasSubstr("id=\"tvItems-4\""));
  EXPECT_THAT(client.Html(), Not(HasSubstr("id=\"tvItems-7\"")));

  const struct {
    const char* Parameter;
    int Status;
  } refusals[] = {{"1:1", 400}, {"99:1", 404}, {"0:2", 400}, {"0", 400}, {"", 400}, {"0:1,", 400}};
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.Parameter);
    EXPECT_EQ(client.Post("tvItems", "OnTreeFold", r.Parameter), r.Status);
  }
}

TEST_F(PatchTest, ChangesToItemsNeverSentWaitForTheirFirstUnfold) {
  EXPECT_TRUE(Act([this] { Form().Item(10)->SetCaption("renamed"); }).empty());
  ASSERT_EQ(client.Post("tvItems", "OnTreeFold", "9:1"), 200);
  EXPECT_THAT(Operations()[0]["replace"].get<String>(), HasSubstr("renamed"));
}

TEST_F(PatchTest, AddedAndRemovedItemsGoByTheirIds) {
  ASSERT_EQ(client.Post("tvItems", "OnTreeFold", "0:1"), 200);
  // A child under an unfolded item goes into it, under a folded one nowhere; under a leaf, the
  // leaf now folds and goes whole.
  auto ops = Act([this] {
    Form().tvItems->Items()->Add(Form().Item(0))->SetCaption("new under 0");
    Form().tvItems->Items()->Add(Form().Item(3))->SetCaption("new under 3");
    Form().tvItems->Items()->Add(Form().Item(1))->SetCaption("new under 1");
  });
  EXPECT_THAT(Summary(ops), ElementsAre("insert tvItems-30", "replace tvItems-1"));
  EXPECT_EQ(ops[0]["into"], "tvItems-0");
  EXPECT_THAT(ops[1]["replace"].get<String>(), HasSubstr("iw-f"));

  // Freeing an item removes its element only, when the browser has one; its parent may stop
  // folding.
  ops = Act([this] {
    Form().tvItems->Items()->FindById(32)->Free();
    Form().tvItems->Items()->FindById(31)->Free();
    Form().tvItems->Items()->FindById(2)->Free();
  });
  EXPECT_THAT(Summary(ops), ElementsAre("remove tvItems-2", "replace tvItems-1"));

  ops = Act([this] { Form().tvItems->Items()->Clear(); });
  EXPECT_EQ(ops.size(), 10u);  // the top-level items: the rest goes with them
  ops = Act([this] { Form().tvItems->Items()->Add()->SetCaption("after <clear>"); });
  EXPECT_THAT(Summary(ops), ElementsAre("insert tvItems-33"));
  EXPECT_EQ(ops[0]["into"], "tvItems");
}

TEST_F(PatchTest, ALongTreeSendsAWindowOfItsRowsThatFollowsTheScroll) {
  // 180 px hold 10 rows; a window is four boxes, here the least: 40 items.
  auto ops = Act([this] {
    Form().tvItems->SetHeight(180);
    Form().tvItems->Items()->Clear();
    for (int i = 0; i < 1000; ++i) Form().tvItems->Items()->Add()->SetCaption("u" + IntToStr(i));
  });
  auto rows = [&](const nlohmann::json& operations) {
    EXPECT_EQ(Summary(operations).back(), "replace tvItems-rows");
    return operations.back()["replace"].get<String>();
  };
  String window = rows(ops);
  EXPECT_THAT(window, HasSubstr("style=\"padding:0px 0 17280px\""));  // 960 rows of 18 px
  EXPECT_THAT(window, HasSubstr(">u39</a>"));
  EXPECT_THAT(window, Not(HasSubstr(">u40</a>")));

  // Scrolled to row 500: the window starts a box and a half above.
  ASSERT_EQ(client.Post("tvItems", "OnTreeScroll", "9000"), 200);
  window = rows(Operations());
  EXPECT_THAT(window, HasSubstr("style=\"padding:8730px 0 8550px\""));
  EXPECT_THAT(window, HasSubstr(">u485</a>"));
  EXPECT_THAT(window, HasSubstr(">u524</a>"));
  EXPECT_THAT(window, Not(HasSubstr(">u525</a>")));
  ASSERT_EQ(client.Post("tvItems", "OnTreeScroll", "9010"), 200);
  EXPECT_TRUE(Operations().empty());
  // Items outside the window are not sent; those inside are.
  EXPECT_EQ(Act([this] { Form().Item(900)->SetCaption("renamed"); }), nlohmann::json::array());
  EXPECT_THAT(Summary(Act([this] { Form().Item(500)->SetCaption("renamed"); })),
              ElementsAre("item tvItems-530"));

  // Unfolding in the window sends the children only; the rows around keep their padding.
  Act([this] { Form().tvItems->Items()->Add(Form().Item(501))->SetCaption("child"); });
  ASSERT_EQ(client.Post("tvItems", "OnTreeFold", "531:1"), 200);
  EXPECT_THAT(Summary(Operations()), ElementsAre("replace tvItems-531"));

  // A selected item outside the window is brought into it and scrolled to, once.
  window = rows(Act([this] { Form().tvItems->SetSelected(Form().Item(10)); }));
  EXPECT_THAT(window, HasSubstr("data-iw-scroll=\"126\""));
  EXPECT_THAT(window, HasSubstr(">u10</a>"));
  EXPECT_THAT(window, HasSubstr("aria-selected=\"true\" data-iw-reveal>"));
  EXPECT_TRUE(Act([] {}).empty());
  client.Reload();
  EXPECT_THAT(client.Html(), HasSubstr("data-iw-scroll=\"126\">"));
  EXPECT_THAT(client.Html(), Not(HasSubstr("data-iw-reveal")));  // told once

  for (const char* malformed : {"-1", "x", ""}) {
    SCOPED_TRACE(malformed);
    EXPECT_EQ(client.Post("tvItems", "OnTreeScroll", malformed), 400);
  }
  // A list grown short keeps its window within it.
  ASSERT_EQ(client.Post("tvItems", "OnTreeScroll", "17000"), 200);
  window = rows(Act([this] {
    Form().tvItems->Items()->Clear();
    for (int i = 0; i < 100; ++i) Form().tvItems->Items()->Add()->SetCaption("v" + IntToStr(i));
  }));
  EXPECT_THAT(window, HasSubstr("style=\"padding:1080px 0 0px\""));
  EXPECT_THAT(window, HasSubstr(">v99</a>"));
}

// Top-level items freed before the window and inside it: the window keeps its place among those
// left, in their order, with the padding of the rows around it, and a selection far below is
// still brought into it.
TEST_F(PatchTest, FreeingTopLevelItemsKeepsTheWindowInTheirOrder) {
  Act([this] {
    Form().tvItems->SetHeight(180);
    Form().tvItems->Items()->Clear();
    for (int i = 0; i < 100; ++i) Form().tvItems->Items()->Add()->SetCaption("u" + IntToStr(i));
  });
  ASSERT_EQ(client.Post("tvItems", "OnTreeScroll", "900"), 200);  // row 50: the window from 35
  std::vector<TIWTreeViewItem*> roots;
  for (int i = 0; i < 100; ++i) roots.push_back(Form().Item(i));
  auto ops = Act([&] {
    roots[10]->Free();
    roots[40]->Free();
  });
  ASSERT_FALSE(ops.empty());
  String window = ops.back()["replace"].get<String>();
  EXPECT_THAT(window, HasSubstr("style=\"padding:630px 0 414px\""));  // 35 rows above, 23 below
  for (const char* shown : {">u36</a>", ">u39</a>", ">u41</a>", ">u76</a>"})
    EXPECT_THAT(window, HasSubstr(shown)) << shown;
  for (const char* gone : {">u35</a>", ">u40</a>", ">u77</a>"})
    EXPECT_THAT(window, Not(HasSubstr(gone))) << gone;
  // With u20 gone too, u95 is the 93rd left: scrolled to show it a third of the box down.
  window = Act([&] {
             roots[20]->Free();
             Form().tvItems->SetSelected(roots[95]);
           })
               .back()["replace"]
               .get<String>();
  EXPECT_THAT(window, HasSubstr(">u95</a>"));
  EXPECT_THAT(window, HasSubstr("data-iw-scroll=\"1602\""));
}

// A top-level item unfolded just outside the window or at its very edge: the padding above the
// window is the rows before its first item, the padding below the rows after its last, children
// of unfolded items included, both as the answer sends them and as a fresh page shows them.
TEST_F(PatchTest, AnItemUnfoldedAtTheWindowsEdgeKeepsThePaddingRowsTimesTheirHeight) {
  std::vector<TIWTreeViewItem*> roots;
  Act([&] {
    Form().tvItems->SetHeight(180);
    Form().tvItems->Items()->Clear();
    for (int i = 0; i < 100; ++i) {
      roots.push_back(Form().tvItems->Items()->Add());
      roots.back()->SetCaption("u" + IntToStr(i));
      for (int c = 0; c < 3; ++c) Form().tvItems->Items()->Add(roots.back());
    }
  });
  ASSERT_EQ(client.Post("tvItems", "OnTreeScroll", "900"), 200);  // the window holds u35 to u74
  auto padding = [](const String& html) {
    int64_t above = -1, below = -1;
    const size_t at = html.find("padding:", html.find("id=\"tvItems-rows\""));
    if (at != String::npos) std::sscanf(html.c_str() + at, "padding:%ldpx 0 %ldpx", &above, &below);
    return std::pair{above, below};
  };
  const struct {
    int Unfolded;
    int64_t RowsAbove, RowsBelow;
  } cases[] = {{34, 35 + 3, 25}, {35, 35, 25}, {74, 35, 25}, {75, 35, 25 + 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE("u" + IntToStr(c.Unfolded));
    const std::pair expected{c.RowsAbove * 18, c.RowsBelow * 18};
    const String id = IntToStr(roots[static_cast<size_t>(c.Unfolded)]->Id());
    ASSERT_EQ(client.Post("tvItems", "OnTreeFold", id + ":1"), 200);
    // Rows outside the window change its padding, which comes again; inside, only the item.
    bool rowsSent = false;
    for (const auto& op : Operations())
      if (op.contains("replace") &&
          op["replace"].get<String>().find("tvItems-rows") != String::npos) {
        rowsSent = true;
        EXPECT_EQ(padding(op["replace"].get<String>()), expected);
      }
    EXPECT_EQ(rowsSent, c.Unfolded < 35 || c.Unfolded >= 75);
    client.Reload();
    EXPECT_EQ(padding(client.Html()), expected);
    ASSERT_EQ(client.Post("tvItems", "OnTreeFold", id + ":0"), 200);
    client.Reload();
    EXPECT_EQ(padding(client.Html()), (std::pair<int64_t, int64_t>{35 * 18, 25 * 18}));
  }
}

// Hidden items stay in the model: the window and its padding count only the shown ones, a
// hidden item takes no clicks, and showing them again needs no new items and keeps the
// selection in the window.
TEST_F(PatchTest, HiddenItemsAreNeitherSentNorCountedAndComeBackAsTheyWere) {
  Act([this] {
    Form().tvItems->SetHeight(180);
    Form().tvItems->Items()->Clear();
    for (int i = 0; i < 1000; ++i) Form().tvItems->Items()->Add()->SetCaption("u" + IntToStr(i));
    Form().tvItems->SetSelected(Form().Item(500));
  });
  auto padding = [](const nlohmann::json& operations) {
    const String rows = operations.back()["replace"].get<String>();
    int64_t above = -1, below = -1;
    std::sscanf(rows.c_str() + rows.find("padding:"), "padding:%ldpx 0 %ldpx", &above, &below);
    return std::tuple{rows, above + below};
  };
  auto [rows, pad] = padding(Act([this] {
    for (int i = 0; i < 1000; ++i) Form().Item(i)->SetHidden(i % 10 != 0);
  }));
  EXPECT_EQ(pad, (100 - 40) * 18);  // 100 shown, 40 of them in the window
  EXPECT_THAT(rows, HasSubstr("data-iw-reveal><a>u500</a>"));  // the selection, in view
  EXPECT_THAT(rows, Not(HasSubstr(">u501</a>")));
  EXPECT_EQ(client.Post("tvItems", "OnTreeItemClick", IntToStr(Form().Item(501)->Id())), 404);

  const int64_t lastId = Form().Item(999)->Id();
  std::tie(rows, pad) = padding(Act([this] {
    Form().tvItems->SetSelected(Form().Item(10));
    for (int i = 0; i < 1000; ++i) Form().Item(i)->SetHidden(false);
  }));
  EXPECT_EQ(pad, (1000 - 40) * 18);
  EXPECT_THAT(rows, HasSubstr(">u10</a>"));
  EXPECT_EQ(Form().Item(999)->Id(), lastId);
  EXPECT_EQ(Form().tvItems->Selected(), Form().Item(10));

  // A hidden child is not written under its unfolded parent, nor are a hidden item's children.
  Act([this] {
    Form().tvItems->SetHeight(0);
    Form().tvItems->Items()->Clear();
    TIWTreeViewItem* top = Form().tvItems->Items()->Add();
    for (int i = 0; i < 2; ++i) Form().tvItems->Items()->Add(top)->SetCaption("c" + IntToStr(i));
    top->SetExpanded(true);
  });
  String html = Act([this] { Form().Item(1)->SetHidden(true); }).back()["replace"];
  EXPECT_THAT(html, Not(HasSubstr(">c0</a>")));
  EXPECT_THAT(html, HasSubstr(">c1</a>"));
  EXPECT_FALSE(Form().Item(1)->Shown());
  html = Act([this] { Form().Item(0)->SetHidden(true); }).back()["replace"];
  EXPECT_THAT(html, Not(HasSubstr(">c1</a>")));
  EXPECT_FALSE(Form().Item(2)->Shown());
  // What changes in a hidden item waits until it shows.
  EXPECT_EQ(Act([this] { Form().Item(0)->SetCaption("renamed"); }), nlohmann::json::array());
  html = Act([this] { Form().Item(0)->SetHidden(false); }).back()["replace"];
  EXPECT_THAT(html, HasSubstr(">renamed</a>"));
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
