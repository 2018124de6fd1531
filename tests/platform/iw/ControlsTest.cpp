// The tree view, the tab control, the radio group and the image: their models, their HTML, and
// their events through the test client, refusals included.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>

#include <kav/platform/iw/IWComboBox.h>
#include <kav/platform/iw/IWEdit.h>
#include <kav/platform/iw/IWGrid.h>
#include <kav/platform/iw/IWImageFile.h>
#include <kav/platform/iw/IWRadioGroup.h>
#include <kav/platform/iw/IWServerInternalFiles.h>
#include <kav/platform/iw/IWTabControl.h>
#include <kav/platform/iw/IWTestClient.h>
#include <kav/platform/iw/IWTreeView.h>
#include <kav/platform/rtl/ClassBuilder.h>
#include <kav/platform/rtl/StreamReader.h>
#include "TestForms.h"

namespace kav {

using ::testing::HasSubstr;
using ::testing::Not;

void RegisterIwTestResources();  // generated from the fixtures

namespace {
// Tells when it is freed, to show that an item frees what it carries.
class TFreedFlag : public TObject {
 public:
  explicit TFreedFlag(bool& freed) : FFreed(freed) {}
  ~TFreedFlag() override { FFreed = true; }

 private:
  bool& FFreed;
};

class TControlsForm : public TIWAppForm {
 public:
  KAV_CLASS(TControlsForm, TIWAppForm)

  explicit TControlsForm(TComponent* owner) : TIWAppForm(owner) {
    tvItems = Make<TIWTreeView>("tvItems");
    tvItems->OnTreeItemClick().Set(
        [this](TObject*, TIWTreeViewItem* item) { clicked.push_back(item); });
    tabMain = Make<TIWTabControl>("tabMain");
    tabMain->SetHeight(200);
    pgFirst = Make<TIWTabPage>("pgFirst", tabMain);
    pgFirst->SetTitle("First & one");
    pgSecond = Make<TIWTabPage>("pgSecond", tabMain);
    pgSecond->SetTitle("Second");
    pgThird = Make<TIWTabPage>("pgThird", tabMain);
    pgThird->SetTitle("Third");
    btOnSecond = Make<TIWButton>("btOnSecond", pgSecond);
    btOnSecond->OnClick().Set([this](TObject*) { ++clicks; });
    rgKind = Make<TIWRadioGroup>("rgKind");
    rgKind->Items()->Add("<img src=\"/gfx/hide.gif\"> Hide");
    rgKind->Items()->Add("Show <img src=\"/gfx/on.gif\" alt=\"on\"><img src=\"/gfx/x.gif\">");
    rgKind->OnClick().Set([this](TObject*) { indexAtClick = rgKind->ItemIndex(); });
    imIcon = Make<TIWImageFile>("imIcon");
    cbKind = Make<TIWComboBox>("cbKind");
    cbKind->Items()->Add("Plain");
    cbKind->Items()->Add("Fish & <chips>");
    btPost = Make<TIWButton>("btPost");
    btPost->OnClick().Set([this](TObject*) { indexAtClick = cbKind->ItemIndex(); });
    edFind = Make<TIWEdit>("edFind");
    grRows = Make<TIWGrid>("grRows");
    grRows->Columns()->Add("Name");
    grRows->Columns()->Add("Note & <b>");
  }

  template <class T>
  T* Make(const char* name, TIWControl* parent = nullptr) {
    T* control = new T(this);
    control->SetName(name);
    control->SetParent(parent);
    return control;
  }

  TIWTreeView* tvItems;
  TIWTabControl* tabMain;
  TIWTabPage *pgFirst, *pgSecond, *pgThird;
  TIWButton* btOnSecond;
  TIWRadioGroup* rgKind;
  TIWImageFile* imIcon;
  TIWComboBox* cbKind;
  TIWButton* btPost;
  TIWEdit* edFind;
  TIWGrid* grRows;
  std::vector<TIWTreeViewItem*> clicked;
  int clicks = 0;
  int indexAtClick = -2;
};

class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseTestForms();
    RegisterIwTestResources();
    RegisterClass<TControlsForm>();
    TIWAppForm::SetAsMainForm<TControlsForm>();
    ASSERT_EQ(client.Start(), 200);
  }
  void TearDown() override { TIWAppForm::SetAsMainForm<TGreetForm>(); }
  TControlsForm* Form() const { return As<TControlsForm>(client.ActiveForm()); }
  TIWTreeViewItems* Items() const { return Form()->tvItems->Items(); }
  // Changes the form as a handler would, then renders it.
  void Change(const std::function<void(TControlsForm&)>& change) {
    client.Perform([&] { change(*Form()); });
  }

  TIWServerController controller;
  TIWTestClient client{controller};
};
}  // namespace

TEST_F(ControlsTest, TreeItemsAppendInOneFlatCollectionAndFreeTheirDescendants) {
  bool keyFreed = false, grandchildFreed = false;
  Change([&](TControlsForm& f) {
    TIWTreeViewItems* items = f.tvItems->Items();
    TIWTreeViewItem* ann = items->Add();
    TIWTreeViewItem* bob = items->Add();
    TIWTreeViewItem* read = items->Add(ann);
    TIWTreeViewItem* deep = items->Add(read);
    ann->SetData(new TFreedFlag(keyFreed));
    deep->SetData(new TFreedFlag(grandchildFreed));
    items->Add(bob);
    EXPECT_EQ(read->Index(), 2);  // adding under a parent appends
    EXPECT_EQ(read->Parent(), ann);
    EXPECT_EQ(bob->Index(), 1);
    f.tvItems->SetSelected(deep);
    ann->Free();
  });
  EXPECT_TRUE(keyFreed);
  EXPECT_TRUE(grandchildFreed);
  EXPECT_EQ(Form()->tvItems->Selected(), nullptr);
  ASSERT_EQ(Items()->Count(), 2);
  EXPECT_EQ(Items()->Items(0)->Index(), 0);
  EXPECT_EQ(Items()->Items(1)->Parent(), Items()->Items(0));
  EXPECT_THROW(Items()->Items(2), EListError);
}

// Clearing frees every item with what it carries and the selection, also when an item was
// moved above its parent, and leaves a tree that fills again as a new one.
TEST_F(ControlsTest, ClearingFreesEveryItemInAnyOrderAndTheTreeFillsAgain) {
  for (bool childMovedFirst : {false, true}) {
    SCOPED_TRACE(childMovedFirst);
    std::array<bool, 4> freed{};
    Change([&](TControlsForm& f) {
      TIWTreeViewItems* items = f.tvItems->Items();
      items->Clear();
      TIWTreeViewItem* group = items->Add();
      std::vector<TIWTreeViewItem*> carriers{group};
      for (int i = 0; i < 3; ++i) carriers.push_back(items->Add(i == 2 ? carriers[1] : group));
      for (size_t i = 0; i < carriers.size(); ++i) carriers[i]->SetData(new TFreedFlag(freed[i]));
      if (childMovedFirst) carriers[3]->SetIndex(0);
      group->SetExpanded(true);
      f.tvItems->SetSelected(carriers[3]);
    });
    Change([](TControlsForm& f) { f.tvItems->Items()->Clear(); });
    EXPECT_EQ(freed, (std::array{true, true, true, true}));
    EXPECT_EQ(Items()->Count(), 0);
    EXPECT_EQ(Form()->tvItems->Selected(), nullptr);
    Change([](TControlsForm& f) {
      TIWTreeViewItem* again = f.tvItems->Items()->Add();
      again->SetCaption("again");
      f.tvItems->Items()->Add(again)->SetCaption("under again");
    });
    EXPECT_THAT(client.Html(), HasSubstr(">again</a>"));
    EXPECT_EQ(Items()->Items(0)->Children().size(), 1u);
  }
}

// Children keep the order they were added in whichever of them go; a key stays what it was set
// to however the caption changes, whether it reads as the caption or not.
TEST_F(ControlsTest, ChildrenKeepTheirOrderAndKeysOutliveCaptionChanges) {
  TIWTreeViewItem* parent = Items()->Add();
  std::vector<TIWTreeViewItem*> children;
  for (int i = 0; i < 5; ++i) children.push_back(Items()->Add(parent));
  auto order = [&] {
    std::vector<TIWTreeViewItem*> shown(parent->Children().begin(), parent->Children().end());
    EXPECT_EQ(shown.size(), parent->Children().size());
    return shown;
  };
  for (size_t gone : {2u, 4u, 0u}) children[gone]->Free();
  EXPECT_EQ(order(), (std::vector{children[1], children[3]}));
  Items()->Add(parent);
  EXPECT_EQ(order().size(), 3u);
  EXPECT_EQ(order()[1], children[3]);

  TIWTreeViewItem* item = children[1];
  EXPECT_EQ(item->Key(), "");
  struct {
    const char* caption;  // set in turn; the key set once, before the first
    const char* key;
  } steps[] = {{"ann", "ann"}, {"<b>ann</b>", "ann"}, {"ann", "ann"}, {"x &amp; y", "x & y"},
               {"<b>x &amp; y</b>", "x & y"}, {"x & y", "x & y"}};
  const char* key = nullptr;
  for (auto& step : steps) {
    SCOPED_TRACE(step.caption);
    item->SetCaption(step.caption);
    if (key != step.key) item->SetKey(key = step.key);
    EXPECT_EQ(item->Key(), step.key);
    EXPECT_EQ(item->Caption(), step.caption);
  }
}

// Short captions are kept inside the item and long ones beside it: each reads back whole across
// the boundary either way, also when set from a part of the item's own caption.
TEST_F(ControlsTest, CaptionsOfAnyLengthReadBackAsSet) {
  TIWTreeViewItem* item = Items()->Add();
  const String fifteen(15, 'f'), sixteen = "s" + fifteen, longer(300, 'l');
  struct {
    String caption;
    bool fromOwnTail;  // set as the current caption less its first byte
  } steps[] = {{fifteen, false}, {sixteen, false}, {"", true},   {longer, false}, {"", true},
               {sixteen, false}, {"", true},       {"a", false}, {"", true},      {"", false}};
  for (auto& step : steps) {
    const String expected = step.fromOwnTail ? String(item->Caption().substr(1)) : step.caption;
    SCOPED_TRACE(expected);
    if (step.fromOwnTail)
      item->SetCaption(item->Caption().substr(1));
    else
      item->SetCaption(step.caption);
    EXPECT_EQ(item->Caption(), expected);
    EXPECT_EQ(item->Key(), "");
  }
  // A key other than the caption stays through captions of either kind.
  item->SetKey(longer);
  for (const String& caption : {fifteen, longer + "!", String("x")}) {
    item->SetCaption(caption);
    EXPECT_EQ(item->Key(), longer);
  }
}

// What few items have (font colour, tag, platform name) belongs to its item alone: set and
// cleared one at a time it reads back, and an item freed leaves none of it to the items made
// after it.
TEST_F(ControlsTest, RareItemMembersBelongToTheirItemAlone) {
  TIWTreeViewItem* plain = Items()->Add();
  TIWTreeViewItem* item = Items()->Add();
  item->SetKey("k");
  struct {
    TColor color;
    int tag;
    const char* name;  // null: left unset
  } steps[] = {{clRed, 0, nullptr},
               {clRed, 7, nullptr},
               {clNone, 7, "x"},
               {clNone, 0, "x"},
               {clBlue, -1, "x"}};
  for (auto& step : steps) {
    SCOPED_TRACE(step.tag);
    item->SetFontColor(step.color);
    item->SetTag(step.tag);
    if (step.name) item->SetItemName(step.name);
    EXPECT_EQ(item->FontColor(), step.color);
    EXPECT_EQ(item->Tag(), step.tag);
    EXPECT_EQ(item->ItemName(), step.name ? String(step.name) : "li" + IntToStr(item->Id()));
    EXPECT_EQ(item->Key(), "k");
    EXPECT_EQ(plain->FontColor(), clNone);
    EXPECT_EQ(plain->Tag(), 0);
  }
  item->Free();
  for (int i = 0; i < 8; ++i) {
    TIWTreeViewItem* added = Items()->Add();  // likely where the freed one was
    added->SetTag(1);
    EXPECT_EQ(added->FontColor(), clNone);
    EXPECT_EQ(added->ItemName(), "li" + IntToStr(added->Id()));
    EXPECT_EQ(added->Key(), "");
  }
}

TEST_F(ControlsTest, ItemIdsAreNeverReusedAndFindTheLivingItem) {
  int64_t firstId = -1;
  Change([&](TControlsForm& f) {
    firstId = f.tvItems->Items()->Add()->Id();
    f.tvItems->Items()->Clear();
  });
  TIWTreeViewItem* next = Items()->Add();
  EXPECT_GT(next->Id(), firstId);
  EXPECT_EQ(Items()->FindById(firstId), nullptr);
  EXPECT_EQ(Items()->FindById(next->Id()), next);
  EXPECT_EQ(next->ItemName(), "li" + IntToStr(next->Id()));

  // Freeing items in any order, past half of them, leaves each id finding what it did.
  std::vector<TIWTreeViewItem*> items;
  for (int i = 0; i < 30; ++i) items.push_back(Items()->Add());
  std::vector<bool> freed(items.size());
  for (size_t i : {3u, 29u, 0u, 17u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 14u, 15u, 20u}) {
    items[i]->Free();
    freed[i] = true;
    for (size_t j = 0; j < items.size(); ++j)
      EXPECT_EQ(Items()->FindById(next->Id() + 1 + static_cast<int64_t>(j)),
                freed[j] ? nullptr : items[j]);
  }
  EXPECT_EQ(Items()->FindById(next->Id()), next);
  EXPECT_EQ(Items()->FindById(next->Id() + 31), nullptr);
}

TEST_F(ControlsTest, TreeRendersShownChildrenInsideTheirParentWithImagesAndColours) {
  TIWServerInternalFiles::Add("TEST_DOT_GIF", "/test/user.gif");
  TIWServerInternalFiles::Add("TEST_DOT_GIF", "/test/groups.gif");
  const String user = TIWServerInternalFiles::ImageClass("/test/user.gif");
  const String groups = TIWServerInternalFiles::ImageClass("/test/groups.gif");
  ASSERT_NE(user, groups);
  Change([](TControlsForm& f) {
    TIWTreeViewItems* items = f.tvItems->Items();
    TIWTreeViewItem* ann = items->Add();
    ann->SetCaption("<span style=\"background-color:blue\">Ann</span>");
    ann->SetFontColor(RGBColor(255, 255, 255));
    ann->SetImageFolded("/test/user.gif");
    ann->SetImageUnfolded("/test/groups.gif");
    items->Add()->SetCaption("Bob");
    TIWTreeViewItem* read = items->Add(ann);
    read->SetCaption("Read");
    read->SetImage("/elsewhere/read.gif");
  });
  // Folded: the child is not written.
  EXPECT_THAT(client.Html(), HasSubstr("<li id=\"tvItems-0\" class=\"iw-f " + user +
                                       "\"><a style=\"color:rgb(255, 255, 255)\"><span "
                                       "style=\"background-color:blue\">Ann</span></a></li>"));
  EXPECT_THAT(client.Html(), HasSubstr("<li id=\"tvItems-1\"><a>Bob</a></li>"));
  EXPECT_THAT(client.Html(), Not(HasSubstr("Read")));
  EXPECT_THAT(client.Html(), HasSubstr("." + user +
                                       ">a::before{content:\"\";background-image:url("
                                       "\"/test/user.gif\")}"));

  Change([](TControlsForm& f) { f.tvItems->Items()->Items(0)->SetExpanded(true); });
  const String& html = client.Html();
  size_t ann = html.find("id=\"tvItems-0\"");
  size_t read = html.find("id=\"tvItems-2\"");
  size_t bob = html.find("id=\"tvItems-1\"");
  ASSERT_NE(read, String::npos);
  EXPECT_LT(ann, read);  // the child is written inside its parent, before the next top item
  EXPECT_LT(read, bob);
  EXPECT_THAT(html, HasSubstr("class=\"iw-u " + groups + "\""));
  // An image the server does not serve goes as an element.
  EXPECT_THAT(html, HasSubstr("<li id=\"tvItems-2\"><a><img src=\"/elsewhere/read.gif\" "
                              "alt=\"\">Read</a></li>"));
}

TEST_F(ControlsTest, TreeItemsCostAFewDozenBytesBesideTheirCaptions) {
  TIWServerInternalFiles::Add("TEST_DOT_GIF", "/test/user.gif");
  const String before = client.Html();
  Change([](TControlsForm& f) {
    for (int i = 0; i < 1000; ++i) {
      TIWTreeViewItem* user = f.tvItems->Items()->Add();
      user->SetCaption("user" + IntToStr(i));
      user->SetImage("/test/user.gif");
      f.tvItems->Items()->Add(user)->SetCaption("right" + IntToStr(i));  // folded away
    }
  });
  const size_t captions = 1000 * String("user999").size();
  EXPECT_LE(client.Html().size() - before.size(), captions + 1000 * 60);
}

TEST_F(ControlsTest, TheTreeTellsScreenReadersWhichItemTheFormSelected) {
  Change([](TControlsForm& f) {
    TIWTreeViewItem* top = f.tvItems->Items()->Add();
    f.tvItems->SetSelected(f.tvItems->Items()->Add(top));
    top->SetExpanded(true);
  });
  EXPECT_THAT(client.Html(), HasSubstr("<ul id=\"tvItems-rows\" role=\"tree\""));
  // Newly selected, it is scrolled into view in the browser.
  EXPECT_THAT(client.Html(),
              HasSubstr("<li id=\"tvItems-1\" aria-selected=\"true\" data-iw-reveal>"));
  EXPECT_THAT(client.Html(), HasSubstr("<li id=\"tvItems-0\" class=\"iw-u\">"));
  Change([](TControlsForm& f) { f.tvItems->SetSelected(nullptr); });
  EXPECT_THAT(client.Html(), HasSubstr("<li id=\"tvItems-1\"><a>"));
}

TEST_F(ControlsTest, ItemClickReportsTheItemAndLeavesTheSelectionToTheForm) {
  Change([](TControlsForm& f) {
    TIWTreeViewItem* top = f.tvItems->Items()->Add();
    f.tvItems->Items()->Add(top);
  });
  EXPECT_EQ(client.ClickItem("tvItems", 1), 200);
  ASSERT_EQ(Form()->clicked.size(), 1u);
  EXPECT_EQ(Form()->clicked[0], Items()->Items(1));
  EXPECT_EQ(Form()->tvItems->Selected(), nullptr);
}

TEST_F(ControlsTest, ItemClicksThatNameNoLivingItemAreRefused) {
  int64_t goneId = -1;
  Change([&](TControlsForm& f) {
    TIWTreeViewItem* gone = f.tvItems->Items()->Add();
    goneId = gone->Id();
    f.tvItems->Items()->Add();
    gone->Free();
  });
  const struct {
    const char* What;
    const char* Control;
    String Parameter;
    int Status;
  } refusals[] = {
      {"a freed item", "tvItems", IntToStr(goneId), 404},
      {"an id never given", "tvItems", "77", 404},
      {"no item at all", "tvItems", "", 400},
      {"not a number", "tvItems", "1;drop", 400},
      {"a parameter for a button", "btOnSecond", "1", 400},
  };
  client.ShowTab("tabMain", 1);
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.What);
    String event = String(r.Control) == "tvItems" ? "OnTreeItemClick" : "OnClick";
    EXPECT_EQ(client.Post(r.Control, event, r.Parameter), r.Status);
  }
  EXPECT_TRUE(Form()->clicked.empty());
  EXPECT_EQ(Form()->clicks, 0);
}

TEST_F(ControlsTest, TabsShowTheActivePageAndHideHiddenPages) {
  EXPECT_EQ(Form()->tabMain->PageCount(), 3);
  EXPECT_EQ(Form()->tabMain->Pages(1), Form()->pgSecond);
  EXPECT_THROW(Form()->tabMain->Pages(3), EListError);
  EXPECT_THAT(client.Html(), HasSubstr(">First &amp; one</button>"));
  EXPECT_THAT(client.Html(), HasSubstr("data-iw-active=\"0\""));
  Change([](TControlsForm& f) {
    f.pgSecond->SetVisible(false);
    f.tabMain->SetActivePage(1);  // hidden: the first visible page shows instead
  });
  EXPECT_EQ(Form()->tabMain->ShownPage(), 0);
  EXPECT_THAT(client.Html(), Not(HasSubstr(">Second</button>")));
  EXPECT_THAT(client.Html(), Not(HasSubstr("id=\"btOnSecond\"")));
  Change([](TControlsForm& f) { f.tabMain->SetActivePage(9); });
  EXPECT_EQ(Form()->tabMain->ShownPage(), 0);
  Change([](TControlsForm& f) { f.tabMain->SetActivePage(2); });
  EXPECT_THAT(client.Html(), HasSubstr("data-iw-active=\"2\""));
  EXPECT_THAT(client.Html(), HasSubstr("id=\"pgFirst\" style=\"position:absolute;left:0px;top:0px;"
                                       "right:0;bottom:0;display:none;\""));
}

TEST_F(ControlsTest, TabsAreATabListWhosePagesTheirTabsLabel) {
  EXPECT_THAT(client.Html(), HasSubstr("class=\"iw-tab-bar\" role=\"tablist\""));
  // Only the shown tab is a tab stop; the arrow keys reach the others.
  EXPECT_THAT(client.Html(), HasSubstr("role=\"tab\" id=\"pgFirst-tab\" aria-controls=\"pgFirst\" "
                                       "aria-selected=\"true\" class"));
  EXPECT_THAT(client.Html(), HasSubstr("role=\"tab\" id=\"pgThird-tab\" aria-controls=\"pgThird\" "
                                       "aria-selected=\"false\" tabindex=\"-1\" class"));
  EXPECT_THAT(client.Html(), HasSubstr("role=\"tabpanel\" aria-labelledby=\"pgSecond-tab\" "
                                       "id=\"pgSecond\""));
}

TEST_F(ControlsTest, APageNotShownIsWrittenWhenFirstShown) {
  EXPECT_THAT(client.Html(), Not(HasSubstr("id=\"btOnSecond\"")));
  EXPECT_THAT(client.Html(), HasSubstr("data-iw-page=\"1\" data-iw-slot data-iw-unwritten>"));
  EXPECT_EQ(client.Post("btOnSecond", "OnClick"), 404);  // not on the page yet
  ASSERT_EQ(client.ShowTab("tabMain", 1), 200);
  EXPECT_THAT(client.Body(), HasSubstr("\"insert\":\"<button"));
  EXPECT_EQ(Form()->tabMain->ActivePage(), 1);
  // Shown once, the page stays written: switching back and forth asks nothing more.
  ASSERT_EQ(client.ShowTab("tabMain", 0), 200);
  ASSERT_EQ(client.ShowTab("tabMain", 1), 200);
  EXPECT_THAT(client.Html(), Not(HasSubstr("data-iw-page=\"1\" data-iw-slot data-iw-unwritten")));
  const String seq = client.Html().substr(client.Html().find("data-iw-seq"), 20);
  ASSERT_EQ(client.ShowTab("tabMain", 0), 200);
  EXPECT_EQ(client.Html().substr(client.Html().find("data-iw-seq"), 20), seq);
  EXPECT_EQ(client.Click("btOnSecond"), 200);
  EXPECT_EQ(Form()->clicks, 1);
}

TEST_F(ControlsTest, ActiveAndInactiveTabsCarryTheirColoursAndFonts) {
  Change([](TControlsForm& f) {
    f.tabMain->SetActiveTabColor(RGBColor(119, 152, 196));
    f.tabMain->SetInactiveTabColor(RGBColor(187, 212, 245));
    f.tabMain->ActiveTabFont()->SetBold(true);
    f.tabMain->ActiveTabFont()->SetColor(clWhite);
  });
  EXPECT_THAT(client.Html(),
              HasSubstr("class=\"iw-tab iw-tab-active\" data-iw-tab=\"0\" style=\"background-color:"
                        "rgb(119, 152, 196);font-weight:bold;color:rgb(255, 255, 255);\""));
  EXPECT_THAT(client.Html(),
              HasSubstr("class=\"iw-tab\" data-iw-tab=\"1\" style=\"background-color:"
                        "rgb(187, 212, 245);\""));
}

TEST_F(ControlsTest, TheShownTabIsKeptSoAFullRenderShowsIt) {
  client.ShowTab("tabMain", 1);
  EXPECT_EQ(client.Click("btOnSecond"), 200);
  EXPECT_EQ(Form()->clicks, 1);
  EXPECT_EQ(Form()->tabMain->ActivePage(), 1);
  client.Reload();
  EXPECT_THAT(client.Html(), HasSubstr("data-iw-active=\"1\""));
}

TEST_F(ControlsTest, ShownTabsThatCannotBeShownAreRefused) {
  const struct {
    const char* What;
    const char* Control;
    int Page;
    std::function<void(TControlsForm&)> Change;
    int Status;
  } refusals[] = {
      {"a page past the last", "tabMain", 3, nullptr, 400},
      {"a negative page", "tabMain", -1, nullptr, 400},
      {"a hidden page", "tabMain", 2, [](auto& f) { f.pgThird->SetVisible(false); }, 400},
      {"a disabled tab control", "tabMain", 1, [](auto& f) { f.tabMain->SetEnabled(false); }, 403},
      {"not a tab control", "rgKind", 0, nullptr, 404},  // last: the client keeps posting it
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.What);
    if (r.Change) r.Change(*Form());
    client.ShowTab(r.Control, r.Page);
    EXPECT_EQ(client.Post("rgKind", "OnClick"), r.Status);
    client.Reload();
  }
  EXPECT_EQ(Form()->tabMain->ActivePage(), 0);
  EXPECT_EQ(Form()->indexAtClick, -2);
}

TEST_F(ControlsTest, RadioClickRunsAfterTheIndexTookTheClickedItem) {
  // The image decorates the caption: screen readers skip it.
  EXPECT_THAT(client.Html(),
              HasSubstr("data-iw-radio> <img alt=\"\" src=\"/gfx/hide.gif\"> Hide</label>"));
  // One with a text of its own keeps it.
  EXPECT_THAT(client.Html(), HasSubstr("> Show <img src=\"/gfx/on.gif\" alt=\"on\">"
                                       "<img alt=\"\" src=\"/gfx/x.gif\"></label>"));
  client.Type("rgKind", "1");
  EXPECT_EQ(client.Click("rgKind"), 200);
  EXPECT_EQ(Form()->indexAtClick, 1);
  EXPECT_THAT(client.Html(), HasSubstr("value=\"1\" data-iw-radio checked>"));
  client.Type("rgKind", "-1");
  client.Click("rgKind");
  EXPECT_EQ(Form()->indexAtClick, -1);
}

TEST_F(ControlsTest, RadioIndexOutOfRangeIsRefused) {
  for (const char* value : {"2", "-2", "one", ""}) {
    SCOPED_TRACE(value);
    client.Type("rgKind", value);
    EXPECT_EQ(client.Click("rgKind"), 400);
  }
  EXPECT_EQ(Form()->indexAtClick, -2);
  EXPECT_THROW(Form()->rgKind->SetItemIndex(2), EListError);
  EXPECT_THROW(Form()->rgKind->SetItemIndex(-2), EListError);
  Form()->rgKind->SetItemIndex(1);
  EXPECT_EQ(Form()->rgKind->ItemIndex(), 1);
}

TEST_F(ControlsTest, ComboBoxPostsTheChosenIndexAndShowsItsChoicesAsText) {
  EXPECT_THAT(client.Html(), HasSubstr("<option value=\"-1\" selected></option>"
                                       "<option value=\"0\">Plain</option>"
                                       "<option value=\"1\">Fish &amp; &lt;chips&gt;</option>"));
  client.Type("cbKind", "1");
  EXPECT_EQ(client.Click("btPost"), 200);
  EXPECT_EQ(Form()->indexAtClick, 1);
  EXPECT_THAT(client.Html(), HasSubstr("<option value=\"1\" selected>Fish"));
  for (const char* value : {"2", "-2", "one", ""}) {
    SCOPED_TRACE(value);
    client.Type("cbKind", value);
    EXPECT_EQ(client.Click("btPost"), 400);
  }
  EXPECT_EQ(Form()->cbKind->ItemIndex(), 1);
  EXPECT_THROW(Form()->cbKind->SetItemIndex(2), EListError);
}

TEST_F(ControlsTest, GridHeadsItsColumnsAndShowsItsCellsAsText) {
  Change([](TControlsForm& f) {
    f.grRows->SetCaption("People");
    f.grRows->SetRowCount(2);
    f.grRows->SetCell(0, 0, "ann");
    f.grRows->SetCell(1, 1, "<script>");
  });
  EXPECT_THAT(client.Html(),
              HasSubstr("<caption>People</caption><thead><tr><th scope=\"col\">Name</th>"
                        "<th scope=\"col\">Note &amp; &lt;b&gt;</th></tr></thead><tbody>"
                        "<tr><td>ann</td><td></td></tr><tr><td></td><td>&lt;script&gt;</td></tr>"
                        "</tbody></table>"));
  EXPECT_THROW(Form()->grRows->SetCell(2, 0, "x"), EListError);
  EXPECT_THROW(Form()->grRows->Cell(0, 2), EListError);
  Change([](TControlsForm& f) { f.grRows->SetRowCount(1); });
  EXPECT_THAT(client.Html(), HasSubstr("<tbody><tr><td>ann</td><td></td></tr></tbody>"));
}

// A placeholder is only a hint on sight: the accessible name stays the edit's own.
TEST_F(ControlsTest, EditShowsItsPlaceholderEscapedBesideItsAccessibleName) {
  EXPECT_THAT(client.Html(), Not(HasSubstr("placeholder=")));
  Change([](TControlsForm& f) {
    f.edFind->SetHint("Find people");
    f.edFind->SetPlaceholder("Find \"people\"");
  });
  EXPECT_THAT(client.Html(), HasSubstr("aria-label=\"Find people\" "
                                       "placeholder=\"Find &quot;people&quot;\""));
}

TEST_F(ControlsTest, DisabledControlsTakeNoClicks) {
  Change([](TControlsForm& f) {
    f.tvItems->Items()->Add();
    f.tvItems->SetEnabled(false);
    f.rgKind->SetEnabled(false);
  });
  EXPECT_THAT(client.Html(), HasSubstr("value=\"0\" data-iw-radio disabled>"));
  EXPECT_EQ(client.ClickItem("tvItems", 0), 403);
  EXPECT_EQ(client.Click("rgKind"), 403);
  EXPECT_TRUE(Form()->clicked.empty());
}

TEST_F(ControlsTest, ImageFileShowsItsUrlEscaped) {
  Change([](TControlsForm& f) { f.imIcon->SetImageFile("/gfx/user.gif?a=1&b=\"2\""); });
  EXPECT_THAT(client.Html(), HasSubstr("src=\"/gfx/user.gif?a=1&amp;b=&quot;2&quot;\" alt=\"\">"));
}

namespace {
class TDefinedForm : public TIWAppForm {
 public:
  KAV_CLASS(TDefinedForm, TIWAppForm)

  using TIWAppForm::TIWAppForm;
  void tvListTreeItemClick(TObject*, TIWTreeViewItem* item) { clickedItem = item; }
  void rgTypeClick(TObject*) { ++radioClicks; }
  TIWTreeViewItem* clickedItem = nullptr;
  int radioClicks = 0;
};

const char* kDefinition = R"({"class": "TDefinedForm", "name": "DefinedForm",
  "components": [
    {"class": "TIWTreeView", "name": "tvList", "properties": {"UseFrame": true,
      "TreeViewImagesHeigth": 16, "DoServerSidePlusMinus": false,
      "OnTreeItemClick": "tvListTreeItemClick"}},
    {"class": "TIWTabControl", "name": "tabPages", "properties": {"ActivePage": 1,
      "ActiveTabColor": 12949623, "ActiveTabFont": {"Bold": true}}},
    {"class": "TIWTabPage", "name": "pgA", "parent": "tabPages", "properties": {"Title": "A"}},
    {"class": "TIWTabPage", "name": "pgB", "parent": "tabPages", "properties": {"Title": "B"}},
    {"class": "TIWRadioGroup", "name": "rgType", "parent": "pgB", "properties": {
      "Items": ["one", "two"], "ItemIndex": 1, "OnClick": "rgTypeClick"}},
    {"class": "TIWImageFile", "name": "imLogo", "properties": {"ImageFile": "/gfx/policy.gif"}}]})";
}  // namespace

TEST(IwControlsDefinition, AFormDefinitionCreatesTheControlsAndBindsTheirHandlers) {
  UseTestForms();
  RegisterClass<TDefinedForm>()
      .Handler("tvListTreeItemClick", &TDefinedForm::tvListTreeItemClick)
      .Handler("rgTypeClick", &TDefinedForm::rgTypeClick);
  TIWServerController controller;
  TIWTestClient client(controller);
  client.Start();
  client.Perform([] {
    TIWAppForm* form = TIWAppForm::Create<TDefinedForm>();
    ReadComponent(form, kDefinition, "defined.json");
    As<TIWTreeView>(form->FindComponent("tvList"))->Items()->Add();
    form->Show();
  });
  auto* form = As<TDefinedForm>(client.ActiveForm());
  auto* tabs = client.Control<TIWTabControl>("tabPages");
  EXPECT_EQ(tabs->ShownPage(), 1);
  EXPECT_EQ(tabs->ActiveTabColor(), 12949623);
  EXPECT_EQ(client.Control<TIWRadioGroup>("rgType")->Parent(), tabs->Pages(1));
  EXPECT_EQ(client.Control<TIWRadioGroup>("rgType")->ItemIndex(), 1);
  EXPECT_EQ(client.Control<TIWImageFile>("imLogo")->ImageFile(), "/gfx/policy.gif");
  EXPECT_EQ(client.ClickItem("tvList", 0), 200);
  EXPECT_EQ(form->clickedItem, client.Control<TIWTreeView>("tvList")->Items()->Items(0));
  client.Type("rgType", "0");
  EXPECT_EQ(client.Click("rgType"), 200);
  EXPECT_EQ(form->radioClicks, 1);
}

}  // namespace kav
