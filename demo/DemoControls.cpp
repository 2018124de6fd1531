#include "DemoControls.h"

namespace kav {

TIWLabel* MakeLabel(TComponent* form, const char* name, const String& caption, int left, int top) {
  auto* label = MakeControl<TIWLabel>(form, name, left, top);
  label->SetCaption(caption);
  label->Font()->SetName("Tahoma");
  label->Font()->SetSize(10);
  return label;
}

TIWButton* MakeButton(TComponent* form, const char* name, const String& caption, int left,
                      int top) {
  auto* button = MakeControl<TIWButton>(form, name, left, top, 0, 26);
  button->SetCaption(caption);
  button->Font()->SetSize(10);
  button->SetColor(clBtnFace);
  return button;
}

TIWRegion* MakeHeader(TComponent* form, const String& title) {
  auto* header = MakeControl<TIWRegion>(form, "rgHeader", 0, 0, 480, 32);
  header->SetColor(16311509);
  TIWLabel* label = MakeLabel(form, "lbTitle", title, 12, 7);
  label->Font()->SetBold(true);
  label->SetParent(header);
  return header;
}

}  // namespace kav
