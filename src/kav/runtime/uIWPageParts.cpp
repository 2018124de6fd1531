#include <kav/runtime/uIWPageParts.h>

#include <chrono>
#include <cstdio>

namespace kav {

TIWLabel* PlaceLabel(TIWAppForm* form, const char* name, const String& caption, int left, int top) {
  auto* label = Place<TIWLabel>(form, name, left, top);
  label->SetCaption(caption);
  return label;
}

TIWButton* PlaceButton(TIWAppForm* form, const char* name, const String& caption, int left,
                       int top) {
  auto* button = Place<TIWButton>(form, name, left, top, 0, 26);
  button->SetCaption(caption);
  return button;
}

String UtcText(int64_t sinceEpoch) {
  using namespace std::chrono;
  sys_time<milliseconds> at{milliseconds{sinceEpoch}};
  sys_days day = floor<days>(at);
  year_month_day date{day};
  hh_mm_ss time{floor<seconds>(at - day)};
  char text[64];  // room for any year the compiler thinks of
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02ld:%02ld:%02ld", int(date.year()),
                unsigned(date.month()), unsigned(date.day()), long(time.hours().count()),
                long(time.minutes().count()), long(time.seconds().count()));
  return text;
}

}  // namespace kav
