// TBevel: a line or frame that groups a form's controls visually.
#pragma once

#include <kav/platform/forms/Controls.h>

namespace kav {

enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };

class TBevel : public TControl {
 public:
  KAV_CLASS(TBevel, TControl)

  explicit TBevel(TComponent* owner) : TControl(owner) {}

  TBevelShape Shape() const { return FShape; }
  void SetShape(TBevelShape shape) { FShape = shape; }

 private:
  TBevelShape FShape = bsBox;
};

}  // namespace kav
