#include <kav/platform/iw/IWDBEdit.h>

namespace kav {

void TIWDBEdit::RenderHTML(TIWRenderContext& context) const {
  TField* field = PasswordPrompt() ? nullptr : FLink.Field();
  RenderInput(context, field ? field->AsString() : Text());
}

void TIWDBEdit::SetInputValue(const String& value) {
  TIWEdit::SetInputValue(value);
  TField* field = PasswordPrompt() ? nullptr : FLink.EditedField();
  // An unchanged value is not written: the row would count the field as changed, and a
  // non-text field would be asked to convert what it already holds.
  if (!field || field->AsString() == value) return;
  if (value.empty() && field->DataType() != ftString)
    field->Clear();
  else
    field->SetAsString(value);
}

void TIWDBEdit::Notification(TComponent* component, TOperation operation) {
  TIWEdit::Notification(component, operation);
  FLink.Notification(component, operation);
}

}  // namespace kav
