#include <kav/platform/iw/IWRadioGroup.h>

#include <kav/platform/iw/IWHtml.h>

namespace kav {

void TIWRadioGroup::SetItemIndex(int index) {
  if (!InRange(index)) throw EListError("List index out of bounds (" + IntToStr(index) + ")");
  FItemIndex = index;
}

void TIWRadioGroup::RenderHTML(TIWRenderContext& context) const {
  const String name = HtmlEscape(Name());
  const bool enabled = IsEnabled() && !IsReadOnly();
  context.Html += "<div class=\"iw-radio-group\"" + ElementAttributes() + " data-iw-radio-group>";
  for (int i = 0; i < FItems->Count(); ++i) {
    context.Html += "<label class=\"iw-radio\"><input type=\"radio\" name=\"" + name +
                    "\" value=\"" + IntToStr(i) + "\" data-iw-radio";
    if (i == FItemIndex) context.Html += " checked";
    if (!enabled) context.Html += " disabled";
    context.Html += "> " + FItems->Strings(i) + "</label>";
  }
  context.Html += "</div>";
}

void TIWRadioGroup::DoEvent(std::string_view eventName) {
  if (eventName == "OnClick") FOnClick(this);
}

bool TIWRadioGroup::ValidInputValue(const String& value) const {
  try {
    return InRange(StrToInt(value));
  } catch (const EConvertError&) {
    return false;
  }
}

void TIWRadioGroup::SetInputValue(const String& value) {
  SetItemIndex(static_cast<int>(StrToInt(value)));
}

}  // namespace kav
