#include "IWImageFile.h"

#include "IWHtml.h"

void TIWImageFile::RenderHTML(TIWRenderContext& context) const {
  context.Html += "<img" + ElementAttributes();
  if (!FImageFile.empty()) context.Html += " src=\"" + HtmlEscape(FImageFile) + "\"";
  context.Html += " alt=\"\">";
}
