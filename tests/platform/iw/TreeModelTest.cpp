// Trees over models: the flat order a model gives, a model-backed tree that makes only the items
// it is asked for, and the same pages and answers as a tree built item by item from the same
// rows, whatever a form and its user do with it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <regex>

#include <nlohmann/json.hpp>

#include <kav/platform/iw/IWButton.h>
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
const String kFolderImage = "/gfx/folder.gif";
const String kLeafImage = "/gfx/leaf.gif";

// Rows of any depth, held as a tree of keys; it tells its views what changes.
class TListModel : public TIWTreeModel {
 public:
  struct TNode {
    String Key;
    std::vector<TNode> Children;
  };
  std::vector<TNode> Roots;

  int64_t RowCount(TIWTreePath parent) const override {
    return static_cast<int64_t>(ChildrenOf(parent).size());
  }
  std::string_view Key(TIWTreePath row) const override { return NodeOf(row).Key; }
  const String& Image(TIWTreePath row) const override {
    return row.size() == 1 ? kFolderImage : kLeafImage;
  }
  const String& ImageFolded(TIWTreePath row) const override {
    return row.size() == 1 ? kFolderImage : TIWTreeModel::ImageFolded(row);
  }

  void Insert(std::vector<int64_t> parent, int64_t at, const String& key) {
    auto& list = ChildrenOf(parent);
    list.insert(list.begin() + at, TNode{key, {}});
    NotifyRowsInserted(parent, at, 1);
  }
  void Remove(std::vector<int64_t> parent, int64_t at) {
    auto& list = ChildrenOf(parent);
    list.erase(list.begin() + at);
    NotifyRowsRemoved(parent, at, 1);
  }
  void Rename(std::vector<int64_t> row, const String& key) {
    NodeOf(row).Key = key;
    NotifyRowsChanged(TIWTreePath(row).first(row.size() - 1), row.back(), 1);
  }

 private:
  const std::vector<TNode>& ChildrenOf(TIWTreePath parent) const {
    return parent.empty() ? Roots : NodeOf(parent).Children;
  }
  std::vector<TNode>& ChildrenOf(TIWTreePath parent) {
    return const_cast<std::vector<TNode>&>(std::as_const(*this).ChildrenOf(parent));
  }
  const TNode& NodeOf(TIWTreePath row) const {
    const TNode* node = &Roots.at(static_cast<size_t>(row[0]));
    for (size_t i = 1; i < row.size(); ++i) node = &node->Children.at(static_cast<size_t>(row[i]));
    return *node;
  }
  TNode& NodeOf(TIWTreePath row) { return const_cast<TNode&>(std::as_const(*this).NodeOf(row)); }
};

// `roots` top-level rows "r<i>", the i-th with i % 4 children "r<i>.<j>".
std::shared_ptr<TListModel> MakeModel(int roots) {
  auto model = std::make_shared<TListModel>();
  for (int i = 0; i < roots; ++i) {
    TListModel::TNode root{"r" + IntToStr(i), {}};
    for (int j = 0; j < i % 4; ++j) root.Children.push_back({root.Key + "." + IntToStr(j), {}});
    model->Roots.push_back(root);
  }
  return model;
}

// What a page does to fill a tree item by item from the same rows.
void BuildItems(TIWTreeView* tree, const TIWTreeModel& model) {
  std::vector<int64_t> path;
  std::function<void(TIWTreeViewItem*)> addRows = [&](TIWTreeViewItem* parent) {
    const int64_t rows = model.RowCount(path);
    for (int64_t row = 0; row < rows; ++row) {
      path.push_back(row);
      TIWTreeViewItem* item = tree->Items()->Add(parent);
      item->SetCaption(model.Caption(path));
      item->SetKey(model.Key(path));
      item->SetImage(model.Image(path));
      item->SetImageFolded(model.ImageFolded(path));
      item->SetImageUnfolded(model.ImageUnfolded(path));
      addRows(item);
      path.pop_back();
    }
  };
  addRows(nullptr);
}

class TModelTreeForm : public TIWAppForm {
 public:
  KAV_CLASS(TModelTreeForm, TIWAppForm)

  explicit TModelTreeForm(TComponent* owner) : TIWAppForm(owner) {
    tvItems = new TIWTreeView(this);
    tvItems->SetName("tvItems");
    tvItems->SetHeight(180);  // 10 rows: a window of 40 top-level items
    // As the package's pages select: the previous item goes back to its key in blue.
    tvItems->OnTreeItemClick().Set([this](TObject*, TIWTreeViewItem* item) {
      if (TIWTreeViewItem* previous = tvItems->Selected()) {
        previous->SetFontColor(clBlue);
        previous->SetCaption(HtmlEscape(previous->Key()));
      }
      tvItems->SetSelected(item);
      SelectedIndex = item->Index();
      item->SetFontColor(clWhite);
      item->SetCaption("<b>" + HtmlEscape(item->Key()) + "</b>");
    });
    btAct = new TIWButton(this);
    btAct->SetName("btAct");
    btAct->OnClick().Set([this](TObject*) { Act(); });
  }

  TIWTreeView* tvItems;
  TIWButton* btAct;
  int SelectedIndex = -1;
  std::function<void()> Act = [] {};
};

// One browser session with the form.
struct TSession {
  explicit TSession(TIWServerController& controller) : Client(controller) {
    EXPECT_EQ(Client.Start(), 200);
  }
  TModelTreeForm& Form() const { return *As<TModelTreeForm>(Client.ActiveForm()); }
  TIWTreeView* Tree() const { return Form().tvItems; }
  TIWTreeViewItem* Item(int index) const { return Tree()->Items()->Items(index); }
  int Act(std::function<void()> act) {
    Form().Act = std::move(act);
    return Client.Click("btAct");
  }
  // The answer's operations and the tree as the whole page has it, with the items' ids
  // numbered in the order they first appear.
  String Seen() {
    String seen = Client.Status() == 200 && Client.Body().starts_with("{")
                      ? nlohmann::json::parse(Client.Body()).at("patch").dump()
                      : Client.Body();
    const String& html = Client.Html();
    const size_t tree = html.find("id=\"tvItems-rows\"");
    seen += "\n" + html.substr(tree, html.find("</ul></div>", tree) - tree);
    String renamed;
    std::regex id("tvItems-([0-9]+)");
    auto at = seen.cbegin();
    for (std::sregex_iterator it(seen.begin(), seen.end(), id), end; it != end; ++it) {
      renamed.append(at, seen.cbegin() + it->position());
      auto [known, added] = Renamed.try_emplace(std::stoll((*it)[1]), Renamed.size());
      renamed += "tvItems-#" + IntToStr(static_cast<int64_t>(known->second));
      at = seen.cbegin() + it->position() + it->length();
    }
    renamed.append(at, seen.cend());
    return renamed;
  }

  TIWTestClient Client;
  std::map<int64_t, size_t> Renamed;
};

class TreeModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterIw();
    RegisterClass<TModelTreeForm>();
    TIWAppForm::SetAsMainForm<TModelTreeForm>();
  }
  void TearDown() override { UseTestForms(); }

  TIWServerController controller;
};
}  // namespace

// The flat order a model gives without an index of its own: each row, its descendants, then its
// next sibling.
TEST(TreeModelFlatOrder, EveryRowHasTheIndexAnItemBuiltTreeGivesIt) {
  TListModel model;
  model.Roots = {{"a", {{"a0", {{"a00", {}}}}, {"a1", {}}}}, {"b", {}}, {"c", {{"c0", {}}}}};
  const struct {
    std::vector<int64_t> Path;
    int64_t Flat, Size;
  } rows[] = {{{0}, 0, 4}, {{0, 0}, 1, 2}, {{0, 0, 0}, 2, 1}, {{0, 1}, 3, 1},
              {{1}, 4, 1}, {{2}, 5, 2},    {{2, 0}, 6, 1}};
  EXPECT_EQ(model.FlatCount(), 7);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Flat);
    EXPECT_EQ(model.FlatIndex(row.Path), row.Flat);
    EXPECT_EQ(model.FlatSize(row.Path), row.Size);
    EXPECT_EQ(model.PathAtFlatIndex(row.Flat), row.Path);
  }
  EXPECT_THROW(model.PathAtFlatIndex(7), EListError);
  EXPECT_THROW(model.PathAtFlatIndex(-1), EListError);
}

// A tree of 100,000 rows makes the items of the window it sends, of what the form asks for by
// index, and keeps them: a pointer stays valid, and asking again gives the same item.
TEST_F(TreeModelTest, OnlyTheRowsShownOrAskedForGetItems) {
  TSession session(controller);
  auto model = MakeModel(100000);
  ASSERT_EQ(session.Act([&] { session.Tree()->SetModel(model); }), 200);
  const int madeForWindow = session.Tree()->Items()->TCollection::Count();
  EXPECT_GE(madeForWindow, 40);
  EXPECT_LE(madeForWindow, 40 * 4);  // the window's rows with their children
  EXPECT_EQ(session.Tree()->Items()->Count(), model->FlatCount());

  const int farIndex = static_cast<int>(model->FlatIndex(std::vector<int64_t>{99999, 0}));
  TIWTreeViewItem* far = session.Item(farIndex);
  EXPECT_EQ(far->Key(), "r99999.0");
  EXPECT_EQ(far->Parent()->Key(), "r99999");
  EXPECT_EQ(far->Index(), farIndex);
  EXPECT_EQ(session.Item(farIndex), far);
  EXPECT_LE(session.Tree()->Items()->TCollection::Count(), madeForWindow + 4);
  // Not in the window: nothing goes to the browser; clicked, it is selected and brought there.
  EXPECT_EQ(session.Act([&] { far->SetCaption("renamed"); }), 200);
  EXPECT_EQ(nlohmann::json::parse(session.Client.Body()).at("patch").size(), 0u);
  ASSERT_EQ(session.Client.Post("tvItems", "OnTreeItemClick", IntToStr(far->Id())), 200);
  EXPECT_EQ(session.Tree()->Selected(), far);
  EXPECT_EQ(session.Form().SelectedIndex, farIndex);
  EXPECT_THAT(session.Client.Html(), HasSubstr(">r99999</a>"));
  // Clearing lets the model go; the tree is built item by item again.
  ASSERT_EQ(session.Act([&] { session.Tree()->Items()->Clear(); }), 200);
  EXPECT_EQ(session.Tree()->Model(), nullptr);
  EXPECT_EQ(session.Tree()->Items()->Count(), 0);
  EXPECT_EQ(model.use_count(), 1);
}

// Rows the model inserts, removes or changes: the items made so far follow their rows, a
// removed row's item is freed (and the selection with it), and the tree shows the rows as the
// model has them now.
TEST_F(TreeModelTest, TheItemsFollowTheModelsChanges) {
  TSession session(controller);
  auto model = MakeModel(6);  // r3 has three children
  ASSERT_EQ(session.Act([&] { session.Tree()->SetModel(model); }), 200);
  TIWTreeViewItem* r3 = session.Item(6);
  TIWTreeViewItem* r5 = session.Item(11);
  ASSERT_EQ(r5->Key(), "r5");
  TIWTreeViewItem* own = nullptr;
  ASSERT_EQ(session.Act([&] {
    own = session.Tree()->Items()->Add(r3);
    own->SetCaption("own");
    session.Tree()->SetSelected(session.Item(8));  // r3.1
    r3->SetExpanded(true);
  }),
            200);
  EXPECT_EQ(own->Index(), 13);  // after the model's 13 rows

  ASSERT_EQ(session.Act([&] {
    model->Insert({}, 0, "first");
    model->Insert({4}, 0, "r3.new");
  }),
            200);
  EXPECT_EQ(r3->Index(), 7);
  EXPECT_EQ(r5->Index(), 13);
  EXPECT_EQ(own->Index(), 15);
  std::vector<String> children;
  for (const TIWTreeViewItem* child : r3->Children()) children.push_back(String(child->Key()));
  EXPECT_THAT(children, ElementsAre("r3.new", "r3.0", "r3.1", "r3.2", ""));
  EXPECT_THAT(session.Client.Html(), HasSubstr(">first</a>"));
  EXPECT_THAT(session.Client.Html(), HasSubstr(">r3.new</a>"));

  ASSERT_EQ(session.Act([&] {
    model->Remove({4}, 2);  // r3.1, the selection
    model->Rename({6}, "five & more");
  }),
            200);
  EXPECT_EQ(session.Tree()->Selected(), nullptr);
  EXPECT_EQ(session.Tree()->Items()->ItemOfRow(std::vector<int64_t>{4, 2})->Key(), "r3.2");
  EXPECT_EQ(r5->Key(), "five & more");
  EXPECT_THAT(session.Client.Html(), HasSubstr(">five &amp; more</a>"));
  EXPECT_THAT(session.Client.Html(), Not(HasSubstr(">r3.1</a>")));
  EXPECT_EQ(session.Tree()->Items()->Count(), 15);  // 14 rows and the form's own
  EXPECT_EQ(own->Index(), 14);
  // A row whose item the form freed has none, and no index.
  ASSERT_EQ(session.Act([&] { session.Item(1)->Free(); }), 200);  // r0
  EXPECT_EQ(session.Tree()->Items()->ItemOfRow(std::vector<int64_t>{1}), nullptr);
  EXPECT_EQ(session.Item(1)->Key(), "r1");
  EXPECT_THROW(session.Tree()->Items()->ItemOfRow(std::vector<int64_t>{99}), EListError);
}

// The differential check: the same random steps against a tree built item by item and one over
// the model give the same answers and pages, ids renamed in the order they appear, and the same
// indexes and keys to the form.
TEST_F(TreeModelTest, AModelBackedTreeAnswersAsTheItemBuiltOne) {
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    auto model = MakeModel(seed % 2 ? 30 : 300);  // below and above one window
    TSession built(controller), backed(controller);
    ASSERT_EQ(built.Act([&] { BuildItems(built.Tree(), *model); }), 200);
    ASSERT_EQ(backed.Act([&] { backed.Tree()->SetModel(model); }), 200);
    ASSERT_EQ(built.Seen(), backed.Seen());
    auto pick = [&](int below) {
      return static_cast<int>(random() % static_cast<unsigned>(below));
    };
    for (int step = 0; step < 120; ++step) {
      SCOPED_TRACE("step " + std::to_string(step));
      const int count = built.Tree()->Items()->Count();
      ASSERT_EQ(backed.Tree()->Items()->Count(), count);
      const int index = count > 0 ? pick(count) : 0;
      // Both sessions run the same step on the item at the same index.
      std::function<int(TSession&)> act;
      switch (pick(8)) {
        case 0:
        case 1:
          if (count == 0) continue;
          act = [&](TSession& s) {
            return s.Client.Post("tvItems", "OnTreeItemClick", IntToStr(s.Item(index)->Id()));
          };
          break;
        case 2: {
          if (count == 0 || built.Item(index)->Children().empty()) continue;
          const String state = built.Item(index)->Expanded() ? ":0" : ":1";
          act = [&, state](TSession& s) {
            return s.Client.Post("tvItems", "OnTreeFold", IntToStr(s.Item(index)->Id()) + state);
          };
          break;
        }
        case 3: {
          const String top = IntToStr(pick(300 * 18));
          act = [top](TSession& s) { return s.Client.Post("tvItems", "OnTreeScroll", top); };
          break;
        }
        case 4:  // a grant: a new child under the selection's top-level item
          act = [](TSession& s) {
            return s.Act([&s] {
              TIWTreeViewItem* at = s.Tree()->Selected();
              if (!at) return;
              while (at->Parent()) at = at->Parent();
              s.Tree()->Items()->Add(at)->SetCaption("added");
            });
          };
          break;
        case 5:  // a revoke: the selection freed
          act = [](TSession& s) {
            return s.Act([&s] {
              if (TIWTreeViewItem* selected = s.Tree()->Selected()) selected->Free();
            });
          };
          break;
        case 6:
          if (count == 0) continue;
          act = [&](TSession& s) {
            return s.Act([&] { s.Item(index)->SetHidden(!s.Item(index)->Hidden()); });
          };
          break;
        default:
          if (count == 0) continue;
          act = [&](TSession& s) {
            return s.Act([&] { s.Item(index)->SetCaption("renamed " + IntToStr(step)); });
          };
      }
      ASSERT_EQ(act(built), act(backed));
      ASSERT_EQ(built.Seen(), backed.Seen());
      ASSERT_EQ(built.Form().SelectedIndex, backed.Form().SelectedIndex);
      if (const int now = built.Tree()->Items()->Count(); now > 0) {
        ASSERT_EQ(built.Item(index % now)->Key(), backed.Item(index % now)->Key());
      }
    }
  }
}

}  // namespace kav

namespace kav {
namespace {
// Two levels numbered level by level, as a tree whose children were added after every
// top-level item.
class TLevelModel : public TListModel {
 public:
  bool FlatNested() const override { return false; }
  int64_t FlatIndex(TIWTreePath row) const override {
    if (row.size() == 1) return row[0];
    int64_t index = RowCount({});
    for (int64_t root = 0; root < row[0]; ++root) index += RowCount(std::vector<int64_t>{root});
    return index + row[1];
  }
  std::vector<int64_t> PathAtFlatIndex(int64_t index) const override {
    if (index < 0 || index >= FlatCount()) throw EListError("out of bounds");
    if (index < RowCount({})) return {index};
    index -= RowCount({});
    for (int64_t root = 0;; ++root) {
      const int64_t children = RowCount(std::vector<int64_t>{root});
      if (index < children) return {root, index};
      index -= children;
    }
  }
};

std::vector<String> KeysByIndex(TIWTreeView* tree) {
  std::vector<String> keys;
  for (int i = 0; i < tree->Items()->Count(); ++i) {
    TIWTreeViewItem* item = tree->Items()->Items(i);
    EXPECT_EQ(item->Index(), i);
    keys.push_back(String(item->Key()));
  }
  return keys;
}
}  // namespace

// Freeing a top-level row and a child of a level-ordered model takes each of their rows out of
// the indexes, wherever they lie, as freeing the same items of the tree built that way does.
TEST_F(TreeModelTest, FreedRowsOfALevelOrderedModelLeaveTheIndexesAsItemsDo) {
  auto model = std::make_shared<TLevelModel>();
  for (int i = 0; i < 6; ++i) {
    TListModel::TNode root{"r" + IntToStr(i), {}};
    for (int j = 0; j < i % 4; ++j) root.Children.push_back({root.Key + "." + IntToStr(j), {}});
    model->Roots.push_back(root);
  }
  TSession built(controller), backed(controller);
  auto add = [](TIWTreeView* tree, TIWTreeViewItem* parent, std::string_view key) {
    TIWTreeViewItem* item = tree->Items()->Add(parent);
    item->SetCaption(HtmlEscape(key));
    item->SetKey(key);
    return item;
  };
  ASSERT_EQ(built.Act([&] {
    std::vector<TIWTreeViewItem*> roots;
    for (int64_t r = 0; r < model->RowCount({}); ++r)
      roots.push_back(add(built.Tree(), nullptr, model->Key(std::vector<int64_t>{r})));
    for (int64_t r = 0; r < model->RowCount({}); ++r)
      for (int64_t c = 0; c < model->RowCount(std::vector<int64_t>{r}); ++c)
        add(built.Tree(), roots[static_cast<size_t>(r)], model->Key(std::vector<int64_t>{r, c}));
  }),
            200);
  ASSERT_EQ(backed.Act([&] { backed.Tree()->SetModel(model); }), 200);
  EXPECT_EQ(KeysByIndex(built.Tree()), KeysByIndex(backed.Tree()));
  for (TSession* session : {&built, &backed})
    ASSERT_EQ(session->Act([&] {
      session->Item(2)->Free();  // r2, with its children r2.0 and r2.1
      session->Item(8)->Free();  // then r3.2
    }),
              200);
  EXPECT_THAT(KeysByIndex(backed.Tree()),
              ElementsAre("r0", "r1", "r3", "r4", "r5", "r1.0", "r3.0", "r3.1", "r5.0"));
  EXPECT_EQ(KeysByIndex(built.Tree()), KeysByIndex(backed.Tree()));
}

}  // namespace kav

namespace kav {
// Hiding and showing rows of a model makes no items for them: the window shows the rows left,
// a hidden row's item is hidden when one is made, and a click on it is refused.
TEST_F(TreeModelTest, HiddenRowsOfAModelGetNoItems) {
  TSession session(controller);
  auto model = MakeModel(100000);
  ASSERT_EQ(session.Act([&] { session.Tree()->SetModel(model); }), 200);
  ASSERT_EQ(session.Act([&] {
    for (int64_t row = 0; row < 100000; ++row)
      if (row % 1000 != 7) session.Tree()->Items()->SetRootRowHidden(row, true);
  }),
            200);
  EXPECT_THAT(session.Client.Html(), HasSubstr(">r7</a>"));
  EXPECT_THAT(session.Client.Html(), HasSubstr(">r1007</a>"));
  EXPECT_THAT(session.Client.Html(), Not(HasSubstr(">r8</a>")));
  TIWTreeViewItem* hidden = session.Tree()->Items()->ItemOfRow(std::vector<int64_t>{8});
  EXPECT_TRUE(hidden->Hidden());
  EXPECT_EQ(session.Client.Post("tvItems", "OnTreeItemClick", IntToStr(hidden->Id())), 404);
  ASSERT_EQ(session.Act([&] {
    for (int64_t row = 0; row < 100000; ++row)
      session.Tree()->Items()->SetRootRowHidden(row, false);
  }),
            200);
  EXPECT_THAT(session.Client.Html(), HasSubstr(">r8</a>"));
  EXPECT_FALSE(hidden->Hidden());
  // The items of the rows the two windows showed, not of the rows hidden and shown again.
  EXPECT_LT(session.Tree()->Items()->TCollection::Count(), 1000);
}
}  // namespace kav
