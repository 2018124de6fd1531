#include <kav/platform/iw/IWRegion.h>

namespace kav {

void TIWRegion::RenderHTML(TIWRenderContext& context) const {
  String background = FColor == clNone ? String() : "background-color:" + ColorToCSS(FColor) + ";";
  context.Html += "<div" + ElementAttributes(background) + " data-iw-slot>";
  RenderChildren(context);
  context.Html += "</div>";
}

}  // namespace kav
