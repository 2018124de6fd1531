// TIWDBLabel: shows the text of a field of the current row in the control's font.
#pragma once

#include <kav/platform/iw/IWControl.h>
#include <kav/platform/iw/IWFieldLink.h>

namespace kav {

class TIWDBLabel : public TIWControl {
 public:
  KAV_CLASS(TIWDBLabel, TIWControl)

  using TIWControl::TIWControl;
  TDataSource* DataSource() const { return FLink.DataSource(); }
  void SetDataSource(TDataSource* source) { FLink.SetDataSource(source); }
  const String& DataField() const { return FLink.DataField(); }
  void SetDataField(const String& name) { FLink.SetDataField(name); }

  // The field's text; empty while unbound or closed.
  String Text() const;
  void RenderHTML(TIWRenderContext& context) const override;
  void Notification(TComponent* component, TOperation operation) override;

 private:
  TIWFieldLink FLink{this};
};

}  // namespace kav
