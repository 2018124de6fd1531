#include <kav/platform/iw/IWButton.h>

#include <kav/platform/iw/IWHtml.h>

namespace kav {

void TIWButton::RenderHTML(TIWRenderContext& context) const {
  String background = FColor == clNone ? String() : "background-color:" + ColorToCSS(FColor) + ";";
  context.Html += "<button type=\"button\"";
  context.Html += ElementAttributes(background);
  context.Html += " data-iw-click";
  if (FDefault) context.Html += " data-iw-default";
  if (FCancel) context.Html += " data-iw-cancel";
  String question;
  if (ConfirmQuestion(FScriptEvents->Script("OnClick"), question)) {
    context.Html += " data-iw-confirm=\"";
    context.Html += HtmlEscape(question);
    context.Html += '"';
  }
  context.Html += '>';
  context.Html += HtmlEscape(FCaption);
  context.Html += "</button>";
}

bool TIWButton::HandlesEvent(std::string_view eventName) const {
  return eventName == "OnClick";
}

void TIWButton::DoEvent(std::string_view eventName) {
  if (eventName == "OnClick") FOnClick(this);
}

}  // namespace kav
