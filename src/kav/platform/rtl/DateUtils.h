// TDateTime: days since 1899-12-30 as a double; the fraction is the time of day.
#pragma once

#include <compare>

#include <kav/platform/rtl/SysUtils.h>

namespace kav {

struct TDateTime {
  double Value = 0;
  auto operator<=>(const TDateTime&) const = default;
};

// Today at midnight, the current time of day (date part zero), and both, in local time.
TDateTime Date();
TDateTime Time();
TDateTime Now();

// Raises EConvertError for a date or time that does not exist.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int millisecond = 0);
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& millisecond);

// ISO-8601 text as stored in tables: "YYYY-MM-DD", "HH:MM:SS[.mmm]", "YYYY-MM-DDTHH:MM:SS[.mmm]".
String DateToISO(TDateTime value);
String TimeToISO(TDateTime value);
String DateTimeToISO(TDateTime value);
// Reads any of the three forms (a space may stand for the T); raises EConvertError otherwise.
TDateTime ISOToDateTime(std::string_view text);

}  // namespace kav
