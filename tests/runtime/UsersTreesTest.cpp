// The Users tab's trees over shared models of the tables' rows: the same random steps against a
// page whose trees are built item by item and one whose trees show the models give the same
// answers, pages and index fields, once item ids are numbered in the order they first appear.
// And sessions reading the same rows share one model.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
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

void Seed(TSecurityDatabase& db) {
  for (int p = 0; p < kPermissions; ++p) db.AddPermission("perm" + IntToStr(p));
  for (int u = 0; u < kUsers; ++u) {
    const String user = u % 17 == 5 ? "<user & " + IntToStr(u) + ">" : "user" + IntToStr(u);
    db.AddUser(user, "");
    for (int k = 0; k < u % 4; ++k)
      db.Append(
          kavUserPermissions,
          {{"UserName", user}, {"Permission", "perm" + IntToStr((u + 5 * k) % kPermissions)}});
  }
  db.Append(kavUserPermissions, {{"UserName", "nobody"}, {"Permission", "perm1"}});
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
    for (TIWTreeView* tree : {page->tvUsers, page->tvPermissions, page->tvUserMembers})
      seen += "\n" + tree->Name() + " " + IntToStr(tree->Items()->Count()) + " " +
              (tree->Selected() ? ItemKey(tree->Selected()) : String("-"));
    seen += "\nindexes " + IntToStr(page->tvUsersIndex) + " " + IntToStr(page->tvPermissionsIndex) +
            " " + IntToStr(page->tvUserMembersIndex);
    return Renumbered(std::regex_replace(seen, std::regex("data-iw-token=\"[^\"]*\""), ""));
  }
  String Renumbered(const String& text) {
    String renamed;
    std::regex id("(tv[A-Za-z]+)-([0-9]+)");
    auto at = text.cbegin();
    for (std::sregex_iterator it(text.begin(), text.end(), id), end; it != end; ++it) {
      renamed.append(at, text.cbegin() + it->position());
      auto& numbers = Ids[(*it)[1]];
      auto [known, added] = numbers.try_emplace(std::stoll((*it)[2]), numbers.size());
      renamed += String((*it)[1]) + "-#" + IntToStr(static_cast<int64_t>(known->second));
      at = text.cbegin() + it->position() + it->length();
    }
    renamed.append(at, text.cend());
    return renamed;
  }

  // One step of the user, the same for a seed and a step number whatever the trees are made of.
  void Step(std::mt19937& random) {
    auto pick = [&](int below) {
      return below > 0 ? static_cast<int>(random() % static_cast<unsigned>(below)) : 0;
    };
    TIWSecDlgForm* page = Page();
    TIWTreeView* users = page->tvUsers;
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
      case 7: {
        const int index = pick(userCount);
        TIWTreeViewItem* item = Item(users, index);
        client.Post("tvUsers", "OnTreeFold",
                    IntToStr(item->Id()) + (item->Expanded() ? ":0" : ":1"));
        break;
      }
      case 8:
        client.Post("tvUsers", "OnTreeScroll", IntToStr(pick(kUsers * 2 * 18)));
        break;
      case 10:  // the user page saved: the trees are built again and the user selected
        if (client.Click("btEditUser") != 200 || OnAdminPage()) break;
        client.Type("edFullName", "Full name " + IntToStr(pick(100)));
        SaveUserPage();
        break;
      case 11:
        if (client.Click("btAddUser") != 200 || OnAdminPage()) break;
        client.Type("edUserName", pick(2) ? "user7" : "added" + IntToStr(pick(100)));
        SaveUserPage();
        break;
      default: {
        static const char* const typed[] = {"", "user1", "USER2", "&", "9", "perm", ""};
        client.KeyUp("edFindUsers", typed[pick(7)]);
      }
    }
  }

  bool OnAdminPage() const { return client.ActiveForm()->ClassName() == "TIWSecDlgForm"; }
  // A refused name leaves the user page open: it is cancelled.
  void SaveUserPage() {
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
    ASSERT_NE(backed.Page()->tvPermissions->Model(), nullptr);
    {
      const String seenBuilt = built.Seen(), seenBacked = backed.Seen();
      if (seenBuilt != seenBacked) {
        std::ofstream("/tmp/model40-built.txt") << seenBuilt;
        std::ofstream("/tmp/model40-backed.txt") << seenBacked;
      }
      ASSERT_EQ(seenBuilt, seenBacked);
    }
    std::mt19937 builtSteps(seed), backedSteps(seed);
    for (int step = 0; step < 150; ++step) {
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

// Sessions with tables of their own on the sessions' connection read the same rows: they share
// the users tree's model until one of them writes, which gives the next reader a model of the
// new rows.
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
}

}  // namespace kav
