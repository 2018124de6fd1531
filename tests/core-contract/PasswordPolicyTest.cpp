// The password policy: which new passwords are accepted, and why the others are not.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include <kav/core-contract/uKavPasswordPolicy.h>

namespace kav {

namespace {
struct TCase {
  const char* what;
  String password;
  TkavPasswordRule rule;
};

// `bytes` characters from a fixed pseudo-random sequence over letters, digits and signs.
String RandomText(size_t bytes) {
  const char alphabet[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789#!%&*+=?";
  String text;
  uint32_t state = 12345;
  while (text.size() < bytes) {
    state = state * 1103515245u + 12345u;
    text += alphabet[(state >> 16) % (sizeof alphabet - 1)];
  }
  return text;
}

const char* const kUser = "alice";
const char* const kFullName = "Alice Wonderland";

std::vector<TCase> Cases() {
  return {
      {"empty", "", prTooShort},
      {"one letter", "a", prTooShort},
      {"one character short", "zebra-quilt", prTooShort},
      {"exactly the minimum", "zebra-quilt7", prAccepted},
      {"eleven two-byte letters are eleven characters",
       "\xc3\xa9\xc3\xa0\xc3\xbc\xc3\xb6\xc3\xa7"
       "\xc3\xb1\xc3\xa5\xc3\xb8\xc3\xa6\xc3\xad"
       "\xc3\xb3",
       prTooShort},
      {"non-ASCII pass phrase", "Z\xc3\xbcrich-B\xc3\xa4rengraben-F\xc3\xb6hn", prAccepted},
      {"exactly the maximum bytes", RandomText(256), prAccepted},
      {"one byte over the maximum", RandomText(257), prTooLong},
      {"common", "password1234", prCommon},
      {"common word repeated", "passwordpassword", prGuessable},
      {"common with a capital", "Password1234", prCommon},
      {"one character repeated", "aaaaaaaaaaaaaaaa", prGuessable},
      {"a keyboard row", "qwertyuiop12", prGuessable},
      {"a sequence", "abcdefghijklmnop", prGuessable},
      {"a word and a date", "Summer2024!!", prGuessable},
      {"the user name", "alice", prTooShort},
      {"contains the user name", "zebra-alice-quilt", prContainsName},
      {"contains the user name in capitals", "zebra-ALICE-quilt", prContainsName},
      {"contains the full name", "xx alice wonderland xx", prContainsName},
      {"a word of the full name makes it weak", "wonderland2024", prContainsName},
      {"a few unrelated words", "sunflower-harbor-nine", prAccepted},
      {"a random string", "xk9#mQ2!vLp7", prAccepted},
  };
}
}  // namespace

TEST(PasswordPolicy, EachPasswordMeetsItsRule) {
  TkavPasswordPolicy policy(nullptr);
  for (const TCase& c : Cases()) {
    TkavPasswordVerdict verdict = policy.Check(c.password, kUser, kFullName);
    EXPECT_EQ(verdict.Rule, c.rule) << c.what << ": " << verdict.Text;
    EXPECT_EQ(verdict.Text.empty(), c.rule == prAccepted) << c.what;
  }
}

TEST(PasswordPolicy, MessagesNameTheRule) {
  TkavPasswordPolicy policy(nullptr);
  EXPECT_EQ(policy.Check("short", "", "").Text,
            "Choose a longer password: at least 12 characters.");
  EXPECT_EQ(policy.Check("password1234", "", "").Text,
            "This password is too common; choose another.");
  EXPECT_EQ(policy.Check("zebra-alice-quilt", kUser, "").Text,
            "Choose a password without the user name or full name.");
  EXPECT_EQ(policy.Check(String(257, 'x'), "", "").Text,
            "Choose a shorter password: at most 256 bytes.");
  EXPECT_EQ(policy.Check("qwertyuiop12", "", "").Text,
            "This password is too easy to guess; try a few unrelated words.");
  policy.SetMinimumLength(16);
  EXPECT_EQ(policy.Check("zebra-quilt7", "", "").Text,
            "Choose a longer password: at least 16 characters.");
}

// A name shorter than three characters is inside too many good passwords to refuse them.
TEST(PasswordPolicy, ShortNamesAndEmptyNamesRefuseNothing) {
  TkavPasswordPolicy policy(nullptr);
  EXPECT_TRUE(policy.Check("sunflower-harbor-nine", "al", "Al B").Accepted());
  EXPECT_TRUE(policy.Check("sunflower-harbor-nine", "", "").Accepted());
}

// Sessions run side by side, each checking the passwords its user types.
TEST(PasswordPolicy, ChecksFromSeveralThreadsAtOnceAgreeWithOneThread) {
  TkavPasswordPolicy policy(nullptr);
  std::vector<TCase> cases = Cases();
  std::vector<std::thread> threads;
  std::vector<std::vector<TkavPasswordRule>> seen(8);
  for (auto& rules : seen)
    threads.emplace_back([&policy, &cases, &rules] {
      for (int round = 0; round < 20; ++round)
        for (const TCase& c : cases)
          rules.push_back(policy.Check(c.password, kUser, kFullName).Rule);
    });
  for (std::thread& t : threads) t.join();
  for (const auto& rules : seen)
    for (size_t i = 0; i < rules.size(); ++i)
      ASSERT_EQ(rules[i], cases[i % cases.size()].rule) << cases[i % cases.size()].what;
}

}  // namespace kav
