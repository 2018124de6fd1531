#include <kav/platform/iw/IWLabel.h>

#include <kav/platform/iw/IWHtml.h>

namespace kav {

void TIWLabel::RenderHTML(TIWRenderContext& context) const {
  context.Html +=
      "<span" + ElementAttributes("white-space:nowrap;") + ">" + HtmlEscape(FCaption) + "</span>";
}

}  // namespace kav
