// Escaping for the three languages a page is written in: HTML, CSS values and JSON.
#pragma once

#include <kav/platform/rtl/Graphics.h>

namespace kav {

// Text for an element's content or a quoted attribute value.
String HtmlEscape(std::string_view text);
// A JSON string literal; "</" is written "<\/" so the text can sit inside a script element, and
// bytes that are not well-formed UTF-8 are written as U+FFFD, as a browser decodes them.
String JsonQuote(std::string_view text);
// CSS declarations for a font ("font-family:'Tahoma',sans-serif;font-size:10pt;..."); only
// what is set.
// The family keeps letters, digits, spaces and hyphens, so it cannot end the declaration.
String FontCSS(const TFont& font);

}  // namespace kav
