#include <kav/platform/iw/IWPatch.h>

#include <kav/platform/iw/IWHtml.h>

namespace kav {

void TIWPatch::Add(const String& op) {
  if (!FOps.empty()) FOps += ',';
  FOps += op;
}

void TIWPatch::Remove(const String& id) {
  Add("{\"remove\":" + JsonQuote(id) + "}");
}

void TIWPatch::Replace(const String& html) {
  Add("{\"replace\":" + JsonQuote(html) + "}");
}

void TIWPatch::Update(const String& html) {
  Add("{\"update\":" + JsonQuote(html) + "}");
}

void TIWPatch::Insert(const String& html, const String& into, const String& before) {
  Add("{\"insert\":" + JsonQuote(html) + ",\"into\":" + JsonQuote(into) +
      ",\"before\":" + (before.empty() ? String("null") : JsonQuote(before)) + "}");
}

void TIWPatch::UpdateItem(const String& html) {
  Add("{\"item\":" + JsonQuote(html) + "}");
}

}  // namespace kav
