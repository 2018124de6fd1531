#include <kav/platform/iw/IWLabel.h>

#include <kav/platform/iw/IWHtml.h>

namespace kav {

void TIWLabel::SetFocusControl(TIWControl* control) {
  if (FFocusControl == control) return;
  if (FFocusControl) FFocusControl->RemoveFreeNotification(this);
  FFocusControl = control;
  if (FFocusControl) FFocusControl->FreeNotification(this);
}

void TIWLabel::RenderHTML(TIWRenderContext& context) const {
  if (!FFocusControl) {
    context.Html +=
        "<span" + ElementAttributes("white-space:nowrap;") + ">" + HtmlEscape(FCaption) + "</span>";
    return;
  }
  context.Html += "<label for=\"" + HtmlEscape(FFocusControl->Name()) + "\"" +
                  ElementAttributes("white-space:nowrap;") + ">" + HtmlEscape(FCaption) +
                  "</label>";
}

void TIWLabel::Notification(TComponent* component, TOperation operation) {
  TIWControl::Notification(component, operation);
  if (operation == opRemove && component == FFocusControl) FFocusControl = nullptr;
}

}  // namespace kav
