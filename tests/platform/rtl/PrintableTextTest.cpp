#include <gtest/gtest.h>

#include <kav/platform/rtl/PrintableText.h>

namespace kav {

TEST(PrintableText, EscapesControlAndBidirectionalCharactersAndKeepsTheRest) {
  const struct {
    std::string_view Typed;
    const char* Shown;
  } cases[] = {
      {"alice", "alice"},
      {"Zoë 山田 😀", "Zoë 山田 😀"},
      {"admin\u202Egnp.exe", "admin\\u202Egnp.exe"},  // right-to-left override
      {"\u2066a\u2069\u200E\u200F\u061C", "\\u2066a\\u2069\\u200E\\u200F\\u061C"},
      {"\u202A\u202B\u202C\u202D", "\\u202A\\u202B\\u202C\\u202D"},
      {"a\nb\rc\td", "a\\u000Ab\\u000Dc\\u0009d"},  // a line of its own
      {std::string_view("nul\0x", 5), "nul\\u0000x"},
      {"\x1b[31mred\x7f", "\\u001B[31mred\\u007F"},         // terminal escapes, DEL
      {"\u0085\u009F", "\\u0085\\u009F"},                   // C1 controls
      {"\u2028\u2029", "\\u2028\\u2029"},                   // line and paragraph breaks
      {"\u200B\u2030", "\u200B\u2030"},                     // neighbours stay
      {"\\u202E", "\\u202E"},                               // already printable
      {"bad\xc0\xaf\xe2\x80", "bad\xc0\xaf\xe2\x80"},       // invalid UTF-8 kept
      {"\xe2\x80\xae\xed\xa0\x80", "\\u202E\xed\xa0\x80"},  // a surrogate is not decoded
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Shown);
    String shown = PrintableText(c.Typed);
    EXPECT_EQ(shown, c.Shown);
    EXPECT_EQ(PrintableText(shown), shown);
  }
}

}  // namespace kav
