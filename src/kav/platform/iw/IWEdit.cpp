#include <kav/platform/iw/IWEdit.h>

#include <kav/platform/iw/IWHtml.h>
#include <kav/platform/rtl/SecureWipe.h>

namespace kav {

namespace {
constexpr std::string_view kAsyncKeyUp = "OnAsyncKeyUp";
}  // namespace

TIWEdit::~TIWEdit() {
  if (FPasswordPrompt) SecureWipe(FText);
}

void TIWEdit::SetText(const String& text) {
  if (FPasswordPrompt) SecureWipe(FText);
  FText = text;
}

void TIWEdit::RenderHTML(TIWRenderContext& context) const {
  RenderInput(context, FText);
}

void TIWEdit::RenderInput(TIWRenderContext& context, const String& text) const {
  // A typed password stays on the server: the page would otherwise carry it in clear.
  const String& shown = FPasswordPrompt ? String() : text;
  context.Html += "<input type=\"" + String(FPasswordPrompt ? "password" : "text") + "\"" +
                  ElementAttributes() + " name=\"" + HtmlEscape(Name()) + "\" value=\"" +
                  HtmlEscape(shown) + "\" data-iw-input";
  if (IsReadOnly()) context.Html += " readonly";
  if (!FHint.empty())
    context.Html += " title=\"" + HtmlEscape(FHint) + "\" aria-label=\"" + HtmlEscape(FHint) + "\"";
  if (!FPlaceholder.empty()) context.Html += " placeholder=\"" + HtmlEscape(FPlaceholder) + "\"";
  if (FOnAsyncKeyUp) context.Html += " data-iw-keyup";
  context.Html += ">";
}

bool TIWEdit::HandlesEvent(std::string_view eventName) const {
  return eventName == kAsyncKeyUp && FOnAsyncKeyUp;
}

void TIWEdit::DoEvent(std::string_view eventName) {
  if (eventName == kAsyncKeyUp) FOnAsyncKeyUp(this);
}

}  // namespace kav
