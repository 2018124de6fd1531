#include <kav/platform/iw/IWRadioGroup.h>

#include <kav/platform/iw/IWHtml.h>

namespace kav {
namespace {
// An item's images only decorate its caption: screen readers skip those without an alt text.
String WithDecorativeImages(const String& caption) {
  String html;
  size_t from = 0;
  for (size_t at; (at = caption.find("<img", from)) != String::npos; from = at + 4) {
    const size_t end = caption.find('>', at);
    const bool hasAlt =
        end != String::npos && caption.substr(at, end - at).find(" alt=") != String::npos;
    html += caption.substr(from, at + 4 - from);
    if (!hasAlt) html += " alt=\"\"";
  }
  return html + caption.substr(from);
}
}  // namespace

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
    context.Html += "> " + WithDecorativeImages(FItems->Strings(i)) + "</label>";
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
