#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include <kav/core-contract/uKavFirstAdministrator.h>
#include "SecurityDatabase.h"

namespace kav {

namespace {
struct FirstAdministrator : ::testing::Test {
  TSecurityDatabase db;
  TTempFolder folder;
  TkavFirstAdministratorSettings settings;
  void SetUp() override {
    unsetenv("KAV_ADMIN_PASSWORD");
    settings.Permissions = {"SecurityAdmin", "PolicyAdmin"};
    settings.PasswordFile = folder.File("admin-password");
  }
};
}  // namespace

TEST_F(FirstAdministrator, GeneratedPasswordGoesToAnOwnerOnlyFile) {
  TkavFirstAdministrator made = EnsureFirstAdministrator(db.Manager(), settings);
  ASSERT_TRUE(made.Created);
  EXPECT_EQ(made.GeneratedPasswordFile, settings.PasswordFile);
  struct stat st {};
  ASSERT_EQ(stat(settings.PasswordFile.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::string password;
  std::getline(std::ifstream(settings.PasswordFile), password);
  EXPECT_GE(password.size(), 16u);

  TkavSecurityManager* m = db.Manager();
  ASSERT_TRUE(m->SignIn("admin", password));
  EXPECT_TRUE(m->HasPermission("SecurityAdmin"));
  EXPECT_TRUE(m->HasPermission("PolicyAdmin"));
  ASSERT_TRUE(m->UserBindary()->Locate("admin"));
  EXPECT_TRUE(IsPasswordHash(db.Table(kavUsers)->FieldByName("Password")->AsString()));

  // A second start finds users and changes nothing.
  EXPECT_FALSE(EnsureFirstAdministrator(m, settings).Created);
  EXPECT_EQ(db.Count(kavUsers), 1);
}

// A file already there (an older password, or a link someone put in its place) is neither
// written nor followed, and no administrator is made without a password to hand over.
TEST_F(FirstAdministrator, AnExistingPasswordFileIsRefusedAndLeftAsItWas) {
  const String other = folder.File("other");
  std::ofstream(other) << "someone else's\n";
  const struct {
    const char* Case;
    std::function<void()> Place;
  } cases[] = {
      {"a file", [&] { std::ofstream(settings.PasswordFile) << "old\n"; }},
      {"a hard link", [&] { std::filesystem::create_hard_link(other, settings.PasswordFile); }},
      {"a symbolic link", [&] { std::filesystem::create_symlink(other, settings.PasswordFile); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    std::filesystem::remove(settings.PasswordFile);
    c.Place();
    std::string before;
    std::getline(std::ifstream(settings.PasswordFile), before);
    try {
      EnsureFirstAdministrator(db.Manager(), settings);
      ADD_FAILURE() << "not refused";
    } catch (const EkavSecurityError& e) {
      EXPECT_NE(e.Message().find(settings.PasswordFile), String::npos) << e.Message();
    }
    std::string after;
    std::getline(std::ifstream(settings.PasswordFile), after);
    EXPECT_EQ(after, before);
    EXPECT_EQ(db.Count(kavUsers), 0);
  }
  struct stat st {};
  ASSERT_EQ(stat(other.c_str(), &st), 0);
  EXPECT_NE(st.st_mode & 0777, 0600u);  // the linked file's mode is untouched
}

TEST_F(FirstAdministrator, PasswordFromTheEnvironmentWritesNoFile) {
  setenv("KAV_ADMIN_PASSWORD", "from-env", 1);
  TkavFirstAdministrator made = EnsureFirstAdministrator(db.Manager(), settings);
  unsetenv("KAV_ADMIN_PASSWORD");
  EXPECT_TRUE(made.Created);
  EXPECT_EQ(made.GeneratedPasswordFile, "");
  EXPECT_FALSE(std::filesystem::exists(settings.PasswordFile));
  EXPECT_TRUE(db.Manager()->SignIn("admin", "from-env"));
}

TEST_F(FirstAdministrator, NothingHappensWhenUsersExist) {
  db.AddUser("someone");
  settings.Password = "given";
  EXPECT_FALSE(EnsureFirstAdministrator(db.Manager(), settings).Created);
  EXPECT_FALSE(db.Manager()->UserBindary()->Locate("admin"));
}

}  // namespace kav
