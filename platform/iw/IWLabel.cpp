#include "IWLabel.h"

#include "IWHtml.h"

void TIWLabel::RenderHTML(TIWRenderContext& context) const {
  context.Html +=
      "<span" + ElementAttributes("white-space:nowrap;") + ">" + HtmlEscape(FCaption) + "</span>";
}
