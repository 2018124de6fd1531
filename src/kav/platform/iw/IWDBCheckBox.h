// TIWDBCheckBox: a check box bound to a field. It shows checked when the field's value means
// the same as ValueChecked (the texts equal with A-Z folded, or for a Boolean or integer field
// both true or both false: true, 1, false, 0); a posted state writes ValueChecked or
// ValueUnchecked into the field before the event's handler runs, when the dataset is in edit
// or insert state. Unbound, it is a plain check box.
//
// Browsers leave unticked boxes out of a form, so the page posts every box's state
// explicitly: "on" or "off".
#pragma once

#include <kav/platform/iw/IWControl.h>
#include <kav/platform/iw/IWFieldLink.h>

namespace kav {

class TIWDBCheckBox : public TIWControl {
 public:
  KAV_CLASS(TIWDBCheckBox, TIWControl)

  using TIWControl::TIWControl;
  TDataSource* DataSource() const { return FLink.DataSource(); }
  void SetDataSource(TDataSource* source) { FLink.SetDataSource(source); }
  const String& DataField() const { return FLink.DataField(); }
  void SetDataField(const String& name) { FLink.SetDataField(name); }
  const String& Caption() const { return FCaption; }
  void SetCaption(const String& caption) { FCaption = caption; }
  const String& ValueChecked() const { return FValueChecked; }
  void SetValueChecked(const String& value) { FValueChecked = value; }
  const String& ValueUnchecked() const { return FValueUnchecked; }
  void SetValueUnchecked(const String& value) { FValueUnchecked = value; }
  // The state set or posted last.
  bool Checked() const { return FChecked; }
  void SetChecked(bool checked) { FChecked = checked; }

  // What the page shows: the field's state when bound, else Checked().
  bool IsChecked() const;

  void RenderHTML(TIWRenderContext& context) const override;
  bool IsInput() const override { return true; }
  bool ValidInputValue(const String& value) const override;
  void SetInputValue(const String& value) override;
  void Notification(TComponent* component, TOperation operation) override;

 private:
  bool FieldMeansChecked(const TField& field) const;

  TIWFieldLink FLink{this};
  String FCaption;
  String FValueChecked = "true";
  String FValueUnchecked = "false";
  bool FChecked = false;
};

}  // namespace kav
