#include <gtest/gtest.h>

#include <kav/core-contract/EnabledFlag.h>
#include <kav/core-contract/PasswordHash.h>

namespace kav {

TEST(Password, HashesVerifyAndNothingElseMatches) {
  String hash = HashPassword("correct horse", 1);
  EXPECT_TRUE(IsPasswordHash(hash));
  EXPECT_NE(hash, HashPassword("correct horse", 1));  // salted
  EXPECT_TRUE(VerifyPassword("correct horse", hash));
  EXPECT_FALSE(VerifyPassword("correct horsE", hash));
  EXPECT_FALSE(VerifyPassword("", hash));
  // Stored values that are not yescrypt hashes never match, even the same text.
  for (const char* stored : {"", "correct horse", "abDES1234", "$1$salt$x", "$y$"})
    EXPECT_FALSE(VerifyPassword("correct horse", stored)) << stored;
  EXPECT_TRUE(VerifyPassword("", HashPassword("", 1)));
  EXPECT_THROW(HashPassword(std::string("a\0b", 3), 1), EPasswordHash);
}

TEST(EnabledFlag, OneTruthTable) {
  struct {
    Variant value;
    bool enabled;
  } cases[] = {{true, true}, {false, false}, {1, true},          {0, false},   {2, false},
               {"1", true},  {"true", true}, {"TRUE", true},     {"0", false}, {"yes", false},
               {"", false},  {Null, false},  {Variant(), false}, {1.0, true}};
  for (auto& c : cases) EXPECT_EQ(IsEnabledValue(c.value), c.enabled) << c.value.AsString();
}

}  // namespace kav
