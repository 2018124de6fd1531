#include <kav/platform/iw/IWComboBox.h>

#include <kav/platform/iw/IWHtml.h>

namespace kav {

void TIWComboBox::SetItemIndex(int index) {
  if (!InRange(index)) throw EListError("List index out of bounds (" + IntToStr(index) + ")");
  FItemIndex = index;
}

// The choice -1 is an empty first option, so "none" can be chosen again in the browser.
void TIWComboBox::RenderHTML(TIWRenderContext& context) const {
  context.Html += "<select" + ElementAttributes() + " name=\"" + HtmlEscape(Name()) +
                  "\" data-iw-input><option value=\"-1\"" + (FItemIndex == -1 ? " selected" : "") +
                  "></option>";
  for (int i = 0; i < FItems->Count(); ++i)
    context.Html += "<option value=\"" + IntToStr(i) + "\"" + (i == FItemIndex ? " selected" : "") +
                    ">" + HtmlEscape(FItems->Strings(i)) + "</option>";
  context.Html += "</select>";
}

bool TIWComboBox::ValidInputValue(const String& value) const {
  try {
    return InRange(StrToInt(value));
  } catch (const EConvertError&) {
    return false;
  }
}

void TIWComboBox::SetInputValue(const String& value) {
  SetItemIndex(static_cast<int>(StrToInt(value)));
}

}  // namespace kav
