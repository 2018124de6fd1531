// The page's trees over shared models of the tables' rows: the same random steps on every tab
// against a page whose trees are built item by item and one whose trees show the models give the
// same answers, pages and index fields, once item ids are numbered in the order they first
// appear. And sessions reading the same rows share one model.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <regex>

#include <nlohmann/json.hpp>

#include <kav/runtime/uIWKeyedRowsModel.h>
#include <kav/runtime/uIWKeyedTree.h>
#include <kav/runtime/uIWSecDlgForm.h>
#include "HostForm.h"

namespace kav {

namespace {
constexpr int kUsers = 120, kPermissions = 12;  // more users than a window of tvUsers holds
constexpr int kGroups = 8;

String UserName(int u) {
  return u % 17 == 5 ? "<user & " + IntToStr(u) + ">" : "user" + IntToStr(u);
}
String GroupName(int g) {
  return g == 3 ? "<group & 3>" : "group" + IntToStr(g);
}

void Seed(TSecurityDatabase& db) {
  for (int p = 0; p < kPermissions; ++p) db.AddPermission("perm" + IntToStr(p));
  for (int u = 0; u < kUsers; ++u) {
    const String user = UserName(u);
    db.AddUser(user, "");
    for (int k = 0; k < u % 4; ++k)
      db.Append(
          kavUserPermissions,
          {{"UserName", user}, {"Permission", "perm" + IntToStr((u + 5 * k) % kPermissions)}});
  }
  db.Append(kavUserPermissions, {{"UserName", "nobody"}, {"Permission", "perm1"}});
  for (int g = 0; g < kGroups; ++g) {
    db.AddGroup(GroupName(g));
    for (int k = 0; k < g % 3; ++k)
      db.Append(kavGroupPermissions,
                {{"GroupName", GroupName(g)},
                 {"Permission", "perm" + IntToStr((g + 4 * k) % kPermissions)}});
  }
  // Members listed out of the users' order, in one group or two, and rows naming no one known.
  for (int u = kUsers - 1; u >= 0; u -= 2) {
    db.Append(kavGroupMembership,
              {{"UserName", UserName(u)}, {"GroupName", GroupName(u % kGroups)}});
    if (u % 3 == 0)
      db.Append(kavGroupMembership,
                {{"UserName", UserName(u)}, {"GroupName", GroupName((u + 3) % kGroups)}});
  }
  db.Append(kavGroupMembership, {{"UserName", "nobody"}, {"GroupName", "group1"}});
  db.Append(kavGroupMembership, {{"UserName", "user4"}, {"GroupName", "no group"}});
}

// One page on its own database, and what each step showed.
struct TUsersTabRun : TPageFixture {
  explicit TUsersTabRun(bool overModels) {
    Seed(db);
    Host()->SecurityDlg->SetSecurityManager(db.Manager());
    Host()->SecurityDlg->SetProtectSignedInUser(false);
    client.Perform([&] {
      Host()->SecurityDlg->Execute();
      Page()->TreesOverModels = overModels;
    });
    client.Reload();
  }
  TIWSecDlgForm* Page() const { return As<TIWSecDlgForm>(client.ActiveForm()); }
  TIWTreeViewItem* Item(TIWTreeView* tree, int index) const { return tree->Items()->Items(index); }

  // The answer and the page, tree items' ids renumbered, the page's token left out; the index
  // fields and the selections' keys.
  String Seen() {
    String seen = IntToStr(client.Status()) + "\n";
    const String& body = client.Body();
    // A refusal names the item by its id; a new page is the page below.
    if (!body.starts_with("{"))
      seen += client.Status() == 200 ? body : std::regex_replace(body, std::regex("[0-9]+"), "#");
    else if (nlohmann::json answer = nlohmann::json::parse(body); answer.contains("patch"))
      seen += answer.at("patch").dump();
    else
      seen += "a new page";
    seen += "\n" + client.Html();
    TIWSecDlgForm* page = Page();
    for (TIWTreeView* tree : {page->tvUsers, page->tvPermissions, page->tvGroups,
                              page->tvPermGroups, page->tvGroupMembers, page->tvUserMembers})
      seen += "\n" + tree->Name() + " " + IntToStr(tree->Items()->Count()) + " " +
              (tree->Selected() ? ItemKey(tree->Selected()) : String("-"));
    seen += "\nindexes";
    for (int index : {page->tvUsersIndex, page->tvPermissionsIndex, page->tvGroupsIndex,
                      page->tvPermGroupsIndex, page->tvGroupMembersIndex, page->tvUserMembersIndex})
      seen += " " + IntToStr(index);
    return Renumbered(std::regex_replace(seen, std::regex("data-iw-token=\"[^\"]*\""), ""));
  }
  // Every "tv<letters>-<digits>" with its number replaced by its order of first appearance in
  // that tree; scanned by hand, as a regular expression over every page would take most of the
  // test's time.
  String Renumbered(const String& text) {
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    String renamed;
    size_t copied = 0;
    for (size_t at = text.find("tv"); at != String::npos; at = text.find("tv", at)) {
      size_t dash = at + 2;
      while (dash < text.size() && letter(text[dash])) ++dash;
      if (dash == at + 2 || dash + 1 >= text.size() || text[dash] != '-' ||
          !digit(text[dash + 1])) {
        ++at;
        continue;
      }
      size_t end = dash + 1;
      while (end < text.size() && digit(text[end])) ++end;
      const String tree = text.substr(at, dash - at);
      auto& numbers = Ids[tree];
      auto [known, added] =
          numbers.try_emplace(std::stoll(text.substr(dash + 1, end - dash - 1)), numbers.size());
      renamed.append(text, copied, at - copied);
      renamed += tree + "-#" + IntToStr(static_cast<int64_t>(known->second));
      copied = at = end;
    }
    renamed.append(text, copied, String::npos);
    return renamed;
  }

  // One step of the user on the tab shown, the same for a seed and a step number whatever the
  // trees are made of.
  void Step(std::mt19937& random) {
    auto pick = [&](int below) {
      return below > 0 ? static_cast<int>(random() % static_cast<unsigned>(below)) : 0;
    };
    if (pick(12) == 0) {
      client.ShowTab("tabPermissions", pick(3));
      return;
    }
    switch (Page()->tabPermissions->ActivePage()) {
      case 0:
        return UsersStep(pick);
      case 1:
        return GroupsStep(pick);
      default:
        return MembershipStep(pick);
    }
  }

  // An unfold of a folded item, or a fold of an unfolded one.
  void Fold(const String& treeName, TIWTreeView* tree, int index) {
    TIWTreeViewItem* item = Item(tree, index);
    client.Post(treeName, "OnTreeFold", IntToStr(item->Id()) + (item->Expanded() ? ":0" : ":1"));
  }
  void Find(const String& editName, int choice) {
    static const char* const typed[] = {"", "user1", "USER2", "&", "9", "perm", "GROUP", ""};
    client.KeyUp(editName, typed[choice % 8]);
  }

  template <typename Pick>
  void UsersStep(Pick& pick) {
    TIWTreeView* users = Page()->tvUsers;
    const int userCount = users->Items()->Count();
    switch (pick(12)) {
      case 0:
      case 1:
      case 2:
        client.ClickItem("tvUsers", pick(userCount));
        break;
      case 3:
        client.ClickItem("tvPermissions", pick(kPermissions));
        break;
      case 4:
        client.Click("btAddPermisson");
        break;
      case 5:
        client.Click("btRemovePermission");
        break;
      case 6:
        client.Click(pick(3) == 0 ? "btRemove" : "btRemoveMembers");
        break;
      case 7:
        Fold("tvUsers", users, pick(userCount));
        break;
      case 8:
        client.Post("tvUsers", "OnTreeScroll", IntToStr(pick(kUsers * 2 * 18)));
        break;
      case 10:  // the user page saved: the trees are built again and the user selected
        if (client.Click("btEditUser") != 200 || OnAdminPage()) break;
        client.Type("edFullName", "Full name " + IntToStr(pick(100)));
        SavePage();
        break;
      case 11:
        if (client.Click("btAddUser") != 200 || OnAdminPage()) break;
        client.Type("edUserName", pick(2) ? "user7" : "added" + IntToStr(pick(100)));
        SavePage();
        break;
      default:
        Find(pick(4) ? "edFindUsers" : "edFindPermissions", pick(8));
    }
  }

  template <typename Pick>
  void GroupsStep(Pick& pick) {
    TIWTreeView* groups = Page()->tvGroups;
    const int groupCount = groups->Items()->Count();
    switch (pick(11)) {
      case 0:
      case 1:
        client.ClickItem("tvGroups", pick(groupCount));
        break;
      case 2:
        client.ClickItem("tvPermGroups", pick(kPermissions));
        break;
      case 3:
        client.Click("btAddPermGroup");
        break;
      case 4:
        client.Click(pick(4) == 0 ? "btRemoveGroup" : "btRemovePermGroup");
        break;
      case 5:
        Fold("tvGroups", groups, pick(groupCount));
        break;
      case 6:  // the group page saved: the trees are built again and the group selected
        if (client.Click("btEditGroup") != 200 || OnAdminPage()) break;
        client.Type("edGroupDescription", "About " + IntToStr(pick(100)));
        if (pick(3) == 0) client.Type("edGroupName", "renamed" + IntToStr(pick(100)));
        SavePage();
        break;
      case 7:
        if (client.Click("btAddGroup") != 200 || OnAdminPage()) break;
        client.Type("edGroupName", pick(2) ? "group2" : "added" + IntToStr(pick(100)));
        SavePage();
        break;
      default:
        Find(pick(3) ? "edFindGroups" : "edFindPermGroups", pick(8));
    }
  }

  template <typename Pick>
  void MembershipStep(Pick& pick) {
    TIWTreeView* members = Page()->tvGroupMembers;
    const int memberCount = members->Items()->Count();
    switch (pick(11)) {
      case 0:
      case 1:
        client.ClickItem("tvGroupMembers", pick(memberCount));
        break;
      case 2:
      case 3:
        client.ClickItem("tvUserMembers", pick(Page()->tvUserMembers->Items()->Count()));
        break;
      case 4:
        client.Click("btAddPermMembers");
        break;
      case 5:
        client.Click("btRemovePermMembers");
        break;
      case 6:
        if (pick(3) == 0) client.Click("btRemoveMembers");
        break;
      case 7:
        Fold("tvGroupMembers", members, pick(memberCount));
        break;
      case 8:
        client.Post("tvUserMembers", "OnTreeScroll", IntToStr(pick(kUsers * 18)));
        break;
      default:
        Find(pick(2) ? "edFindGroupMembers" : "edFindUserMembers", pick(8));
    }
  }

  bool OnAdminPage() const { return client.ActiveForm()->ClassName() == "TIWSecDlgForm"; }
  // A refused name leaves the editing page open: it is cancelled.
  void SavePage() {
    client.Click("cbOK");
    if (!OnAdminPage()) client.Click("btCancel");
  }

  std::map<String, std::map<int64_t, size_t>> Ids;
};
}  // namespace

TEST(UsersTrees, ModelBackedTreesShowWhatItemBuiltTreesShow) {
  for (unsigned seed : {11u, 12u, 13u, 14u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    TUsersTabRun built(false), backed(true);
    ASSERT_EQ(built.Page()->tvUsers->Model(), nullptr);
    ASSERT_NE(backed.Page()->tvUsers->Model(), nullptr);
    for (TIWTreeView* tree :
         {backed.Page()->tvPermissions, backed.Page()->tvGroups, backed.Page()->tvPermGroups,
          backed.Page()->tvGroupMembers, backed.Page()->tvUserMembers})
      ASSERT_NE(tree->Model(), nullptr) << tree->Name();
    {
      const String seenBuilt = built.Seen(), seenBacked = backed.Seen();
      if (seenBuilt != seenBacked) {
        std::ofstream("/tmp/model40-built.txt") << seenBuilt;
        std::ofstream("/tmp/model40-backed.txt") << seenBacked;
      }
      ASSERT_EQ(seenBuilt, seenBacked);
    }
    std::mt19937 builtSteps(seed), backedSteps(seed);
    for (int step = 0; step < 300; ++step) {
      SCOPED_TRACE("step " + std::to_string(step));
      built.Step(builtSteps);
      backed.Step(backedSteps);
      const String seenBuilt = built.Seen(), seenBacked = backed.Seen();
      if (seenBuilt != seenBacked) {
        std::ofstream("/tmp/model40-built.txt") << seenBuilt;
        std::ofstream("/tmp/model40-backed.txt") << seenBacked;
      }
      ASSERT_EQ(seenBuilt, seenBacked);
    }
  }
}

// One row written (renamed in place, deleted, appended): the model derived for it holds what a
// model read from the tables after the write holds, and the model it came from, which other
// sessions may be showing, stays as it was.
TEST(UsersTrees, AModelDerivedForAWrittenRowHoldsWhatTheTablesDo) {
  TSecurityDatabase db;
  Seed(db);
  TkavUserBindary* users = db.Manager()->UserBindary();
  TkavUserAccessBindary* grants = users->UserPermissions();
  TDataSet* ds = users->RequireDataSet();
  const TkavKeyedRows source{.Table = ds,
                             .KeyField = users->UserNameField(),
                             .FindTextField = users->FullNameField(),
                             .Image = "/gfx/user.gif",
                             .FoldImages = true,
                             .Links = grants->RequireDataSet(),
                             .HolderField = grants->UserNameField(),
                             .ValueField = grants->PermissionField(),
                             .LinkImage = "/gfx/permission.gif"};
  auto shown = [](const TkavKeyedRowsModel& model) {
    std::vector<String> rows;
    for (int64_t root = 0; root < model.RowCount({}); ++root) {
      String row = String(model.Key(std::vector<int64_t>{root})) + " | " +
                   String(model.FindText(root)) + " |";
      for (int64_t child = 0; child < model.RowCount(std::vector<int64_t>{root}); ++child)
        row += " " + String(model.Key(std::vector<int64_t>{root, child}));
      rows.push_back(row);
    }
    return rows;
  };
  auto setName = [&](const String& name, const String& fullName) {
    ds->FieldByName(users->UserNameField())->SetValue(name);
    ds->FieldByName(users->FullNameField())->SetValue(fullName);
    ds->Post();
  };
  struct {
    std::function<void()> write;
    TkavRootChange change;
  } cases[] = {
      {[&] {
         ASSERT_TRUE(users->Locate("user7"));
         ds->Edit();
         setName("renamed", "Re Named");
       },
       {.Removed = 7, .Inserted = 7, .Key = "renamed", .OtherText = "Re Named"}},
      {[&] {
         ASSERT_TRUE(users->Locate("user3"));
         ds->Delete();
       },
       {.Removed = 3}},
      {[&] {
         ds->Append();
         setName("added", "");
         ASSERT_TRUE(grants->Grant("added", "perm2"));
       },
       {.Inserted = kUsers - 1, .Key = "added", .OtherText = "", .Children = {"perm2"}}},
      {[&] {
         ASSERT_TRUE(users->Locate("user1"));
         ds->Edit();
         setName("user1", "First");
       },
       {.Removed = 1, .Inserted = 1, .Key = "user1", .OtherText = "First", .Children = {"perm1"}}},
  };
  std::shared_ptr<const TkavKeyedRowsModel> model = SharedKeyedRowsModel(source);
  for (auto& c : cases) {
    SCOPED_TRACE(c.change.Key + " " + IntToStr(c.change.Removed));
    const std::vector<String> before = shown(*model);
    c.write();
    if (HasFatalFailure()) return;
    std::shared_ptr<const TkavKeyedRowsModel> derived = model->WithRootChanged(c.change);
    EXPECT_EQ(shown(*derived), shown(*SharedKeyedRowsModel(source)));
    EXPECT_EQ(shown(*model), before);
    model = derived;
  }
}

// Sessions with tables of their own on the sessions' connection read the same rows: they share
// the users tree's model until one of them writes, which gives the next reader a model of the
// new rows. A model outlives its trees as long as its rows do.
TEST(UsersTrees, SessionsReadingTheSameRowsShareOneModel) {
  TSecurityDatabase db;
  Seed(db);
  TOwned<TComponent> owner(new TComponent(nullptr));
  auto modelOf = [](TkavSecurityManager* manager) {
    TkavUserBindary* users = manager->UserBindary();
    return SharedKeyedRowsModel({.Table = users->RequireDataSet(),
                                 .KeyField = users->UserNameField(),
                                 .Image = "/gfx/user.gif",
                                 .FoldImages = true,
                                 .Links = users->UserPermissions()->RequireDataSet(),
                                 .HolderField = users->UserPermissions()->UserNameField(),
                                 .ValueField = users->UserPermissions()->PermissionField(),
                                 .LinkImage = "/gfx/permission.gif"});
  };
  auto open = [&] {
    auto* security = new TkavSQLiteSecurity(owner.get(), db.Security()->Connection());
    security->OpenTables();
    return security->SecurityManager();
  };
  TkavSecurityManager* first = open();
  TkavSecurityManager* second = open();
  auto model = modelOf(first);
  EXPECT_EQ(modelOf(second), model);
  EXPECT_EQ(model->RowCount({}), kUsers);
  EXPECT_EQ(model->Key(std::vector<int64_t>{3}), "user3");
  EXPECT_EQ(model->RowCount(std::vector<int64_t>{3}), 3);
  EXPECT_EQ(model->Key(std::vector<int64_t>{3, 1}), "perm8");

  ASSERT_TRUE(first->UserBindary()->UserPermissions()->Grant("user3", "perm0"));
  auto after = modelOf(second);
  EXPECT_NE(after, model);
  EXPECT_EQ(after->RowCount(std::vector<int64_t>{3}), 4);
  EXPECT_EQ(modelOf(first), after);
  EXPECT_EQ(model->RowCount(std::vector<int64_t>{3}), 3);  // the earlier rows, as they were

  // Kept while its rows are: a page opened again, after every tree let it go, finds it.
  std::weak_ptr<const TkavKeyedRowsModel> kept = after;
  model.reset();
  after.reset();
  EXPECT_EQ(modelOf(first), kept.lock());
  // With the tables that held its rows gone, it goes too.
  std::weak_ptr<const TkavKeyedRowsModel> gone;
  {
    TSecurityDatabase closed;
    Seed(closed);
    gone = modelOf(closed.Manager());
    ASSERT_FALSE(gone.expired());
  }
  TSecurityDatabase other;
  modelOf(other.Manager());
  EXPECT_TRUE(gone.expired());
}

}  // namespace kav
