#include <kav/platform/iw/IWDBCheckBox.h>

#include <optional>

#include <kav/platform/iw/IWHtml.h>

namespace kav {

namespace {
// The one reading of a text as a truth value: true, 1, false, 0 with A-Z folded.
std::optional<bool> TruthOf(const String& text) {
  if (SameText(text, "true") || text == "1") return true;
  if (SameText(text, "false") || text == "0") return false;
  return std::nullopt;
}

// An integer column cannot take the text "true"; it gets 1 or 0 for a truth text instead.
Variant StoredValue(const TField& field, const String& text) {
  std::optional<bool> truth = TruthOf(text);
  if (field.DataType() == ftInteger && truth) return Variant(int64_t{*truth ? 1 : 0});
  return Variant(text);
}
}  // namespace

bool TIWDBCheckBox::FieldMeansChecked(const TField& field) const {
  String text = field.AsString();
  if (SameText(text, FValueChecked)) return true;
  // A truth value means the same in any column type: "1" in a text column is as checked as true
  // in a Boolean one, as the sign-in reads it.
  if (field.IsNull()) return false;
  std::optional<bool> stored = TruthOf(text);
  return stored && stored == TruthOf(FValueChecked);
}

bool TIWDBCheckBox::IsChecked() const {
  TField* field = FLink.Field();
  return field ? FieldMeansChecked(*field) : FChecked;
}

void TIWDBCheckBox::RenderHTML(TIWRenderContext& context) const {
  String html = "<label" + ElementAttributes("white-space:nowrap;") +
                "><input type=\"checkbox\" name=\"" + HtmlEscape(Name()) + "\" data-iw-input";
  if (IsChecked()) html += " checked";
  if (!IsEnabled()) html += " disabled";
  if (IsReadOnly()) html += " readonly";
  context.Html += html + ">" + HtmlEscape(FCaption) + "</label>";
}

bool TIWDBCheckBox::ValidInputValue(const String& value) const {
  return value == "on" || value == "off";
}

void TIWDBCheckBox::SetInputValue(const String& value) {
  FChecked = value == "on";
  TField* field = FLink.EditedField();
  // Only a change is written, so an untouched box leaves the field as it was (Null included).
  if (!field || FieldMeansChecked(*field) == FChecked) return;
  field->SetValue(StoredValue(*field, FChecked ? FValueChecked : FValueUnchecked));
}

void TIWDBCheckBox::Notification(TComponent* component, TOperation operation) {
  TIWControl::Notification(component, operation);
  FLink.Notification(component, operation);
}

}  // namespace kav
