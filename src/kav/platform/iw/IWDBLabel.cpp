#include <kav/platform/iw/IWDBLabel.h>

#include <kav/platform/iw/IWHtml.h>

namespace kav {

String TIWDBLabel::Text() const {
  TField* field = FLink.Field();
  return field ? field->AsString() : String();
}

void TIWDBLabel::RenderHTML(TIWRenderContext& context) const {
  context.Html +=
      "<span" + ElementAttributes("white-space:nowrap;") + ">" + HtmlEscape(Text()) + "</span>";
}

void TIWDBLabel::Notification(TComponent* component, TOperation operation) {
  TIWControl::Notification(component, operation);
  FLink.Notification(component, operation);
}

}  // namespace kav
