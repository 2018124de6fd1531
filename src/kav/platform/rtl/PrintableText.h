// What of a text someone typed may be recorded and shown as it is. Control characters (C0, DEL,
// C1, the line and paragraph separators) break a line or hide what follows; the bidirectional
// controls reorder the text around them, so one name can look like another.
#pragma once

#include <string_view>

#include <kav/platform/rtl/SysUtils.h>

namespace kav {

// Decodes the UTF-8 sequence at `at` into `cp` and moves `at` past it; false, leaving both, for
// an invalid, overlong or surrogate sequence.
bool NextCodePoint(std::string_view text, size_t& at, char32_t& cp);
bool IsControlCharacter(char32_t cp);
// The marks, embeddings, overrides and isolates.
bool IsBidiControl(char32_t cp);

// `text` with each control and bidirectional control written as \uXXXX; everything else,
// invalid UTF-8 included, kept as it is. The result is its own PrintableText.
String PrintableText(std::string_view text);

}  // namespace kav
