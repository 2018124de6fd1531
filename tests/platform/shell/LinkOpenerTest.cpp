#include <gtest/gtest.h>

#include <kav/platform/shell/LinkOpener.h>

namespace kav {

namespace {
// Records what OpenLink would start instead of starting it.
class LinkOpenerTest : public testing::Test {
 protected:
  void SetUp() override {
    previous =
        SetProgramStarter([this](const std::vector<String>& args) { started.push_back(args); });
  }
  void TearDown() override { SetProgramStarter(std::move(previous)); }

  std::vector<std::vector<String>> started;
  TProgramStarter previous;
};
}  // namespace

TEST_F(LinkOpenerTest, WebAndMailTargetsGoToTheOpenerAsOneArgument) {
  const String targets[] = {
      "https://www.example.com/",
      "http://example.org/a b?q=1;touch x",  // shell characters stay inside the one argument
      "mailto:support@example.com",
      "HTTPS://EXAMPLE.NET",
  };
  for (const String& target : targets) {
    started.clear();
    OpenLink(target);
    ASSERT_EQ(started.size(), 1u) << target;
    EXPECT_EQ(started[0], (std::vector<String>{"xdg-open", target}));
  }
}

TEST_F(LinkOpenerTest, OtherTargetsStartNothing) {
  for (const String target : {"", "file:///etc/passwd", "/usr/bin/xterm", "--help", "javascript:x",
                              "mailto", "https:/example.com"})
    OpenLink(target);
  EXPECT_TRUE(started.empty());
}

TEST(StartProgram, FailureIsSilent) {
  EXPECT_NO_THROW(StartProgram({"kav-no-such-program-anywhere", "x"}));
  EXPECT_NO_THROW(StartProgram({}));
}

}  // namespace kav
