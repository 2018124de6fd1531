#include "IWEdit.h"

#include "IWHtml.h"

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
  context.Html += ">";
}
