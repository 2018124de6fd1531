#include <kav/platform/iw/IWImageFile.h>

#include <kav/platform/iw/IWHtml.h>

namespace kav {

void TIWImageFile::RenderHTML(TIWRenderContext& context) const {
  context.Html += "<img" + ElementAttributes();
  if (!FImageFile.empty()) context.Html += " src=\"" + HtmlEscape(FImageFile) + "\"";
  context.Html += " alt=\"\">";
}

}  // namespace kav
