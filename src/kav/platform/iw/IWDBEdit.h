// TIWDBEdit: an edit bound to a field. It shows the field's value; a posted value is written
// into the field before the event's handler runs, when the dataset is in edit or insert state
// (otherwise it stays the control's Text only). A password prompt never writes its field and
// never sends the stored or the typed value to the browser: its page decides what to store.
// Unbound, it is a plain edit.
#pragma once

#include <kav/platform/iw/IWEdit.h>
#include <kav/platform/iw/IWFieldLink.h>

namespace kav {

class TIWDBEdit : public TIWEdit {
 public:
  KAV_CLASS(TIWDBEdit, TIWEdit)

  using TIWEdit::TIWEdit;
  TDataSource* DataSource() const { return FLink.DataSource(); }
  void SetDataSource(TDataSource* source) { FLink.SetDataSource(source); }
  const String& DataField() const { return FLink.DataField(); }
  void SetDataField(const String& name) { FLink.SetDataField(name); }

  void RenderHTML(TIWRenderContext& context) const override;
  // Text() keeps what was posted last, also for a password prompt.
  void SetInputValue(const String& value) override;

  void Notification(TComponent* component, TOperation operation) override;

 private:
  TIWFieldLink FLink{this};
};

}  // namespace kav
