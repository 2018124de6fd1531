// What the pages built in code share: controls placed by name and position, and times shown
// in UTC.
#pragma once

#include <cstdint>

#include <kav/platform/iw/IWAppForm.h>
#include <kav/platform/iw/IWButton.h>
#include <kav/platform/iw/IWLabel.h>

namespace kav {

template <class T>
T* Place(TIWAppForm* form, const char* name, int left, int top, int width = 0, int height = 0) {
  T* control = new T(form);
  control->SetName(name);
  control->SetLeft(left);
  control->SetTop(top);
  control->SetWidth(width);
  control->SetHeight(height);
  return control;
}

TIWLabel* PlaceLabel(TIWAppForm* form, const char* name, const String& caption, int left, int top);
TIWButton* PlaceButton(TIWAppForm* form, const char* name, const String& caption, int left,
                       int top);

// A time as "YYYY-MM-DD hh:mm:ss", UTC, from milliseconds since the epoch.
String UtcText(int64_t sinceEpoch);

}  // namespace kav
