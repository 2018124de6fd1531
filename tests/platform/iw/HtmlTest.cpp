// Escaping for JSON answers: whatever bytes a handler puts into a control, the answer is JSON
// that a strict parser reads.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <kav/platform/iw/IWHtml.h>

namespace kav {

TEST(JsonQuote, WritesWellFormedJsonForAnyBytes) {
  const struct {
    const char* What;
    String Text;
    String Quoted;
  } cases[] = {
      {"UTF-8 kept", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x99\x82",
       "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x99\x82\""},
      {"a stray byte",
       "a\xFF"
       "b",
       "\"a\\ufffdb\""},
      {"a sequence cut short", "a\xC3", "\"a\\ufffd\""},
      {"the start of a sequence, once", "\xE2\x82x", "\"\\ufffdx\""},
      {"an overlong form", "\xC0\xAF", "\"\\ufffd\\ufffd\""},
      {"a surrogate", "\xED\xA0\x80", "\"\\ufffd\\ufffd\\ufffd\""},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},
      {"a script end and controls", "</script>\x01\n", "\"<\\/script>\\u0001\\n\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    String quoted = JsonQuote(c.Text);
    EXPECT_EQ(quoted, c.Quoted);
    EXPECT_NO_THROW(nlohmann::json::parse(quoted));
  }
}

}  // namespace kav
