// Small helpers the demo's forms share to place their controls.
#pragma once

#include <kav/platform/iw/IWButton.h>
#include <kav/platform/iw/IWLabel.h>
#include <kav/platform/iw/IWRegion.h>

namespace kav {

template <class T>
T* MakeControl(TComponent* form, const char* name, int left, int top, int width = 0,
               int height = 0) {
  T* control = new T(form);
  control->SetName(name);
  control->SetLeft(left);
  control->SetTop(top);
  control->SetWidth(width);
  control->SetHeight(height);
  return control;
}

TIWLabel* MakeLabel(TComponent* form, const char* name, const String& caption, int left, int top);
TIWButton* MakeButton(TComponent* form, const char* name, const String& caption, int left, int top);
// The band across the top of every page: a light blue region with a bold title (lbTitle).
TIWRegion* MakeHeader(TComponent* form, const String& title);

}  // namespace kav
