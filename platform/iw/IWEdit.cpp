#include "IWEdit.h"

#include "IWHtml.h"

void TIWEdit::RenderHTML(TIWRenderContext& context) const {
  // A typed password stays on the server: the page would otherwise carry it in clear.
  const String& shown = FPasswordPrompt ? String() : FText;
  context.Html += "<input type=\"" + String(FPasswordPrompt ? "password" : "text") + "\"" +
                  ElementAttributes() + " name=\"" + HtmlEscape(Name()) + "\" value=\"" +
                  HtmlEscape(shown) + "\" data-iw-input";
  if (FReadOnly) context.Html += " readonly";
  context.Html += ">";
}
