#include <kav/platform/rtl/DateUtils.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace kav {

namespace {
using namespace std::chrono;

constexpr double kMsPerDay = 86400000.0;
// Days from 1899-12-30 to 1970-01-01.
constexpr int kUnixEpochDays = 25569;

int64_t DaysFromCivil(int y, int m, int d) {
  return sys_days(year{y} / month{static_cast<unsigned>(m)} / day{static_cast<unsigned>(d)})
      .time_since_epoch()
      .count();
}

int64_t RoundedMs(double value) {
  return static_cast<int64_t>(std::llround(value * kMsPerDay));
}

String Pad(int value, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*d", width, value);
  return buf;
}

bool ReadNumber(std::string_view& s, size_t digits, int& out) {
  if (s.size() < digits) return false;
  out = 0;
  for (size_t i = 0; i < digits; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  s.remove_prefix(digits);
  return true;
}

bool Expect(std::string_view& s, char c) {
  if (s.empty() || s[0] != c) return false;
  s.remove_prefix(1);
  return true;
}

bool ReadTime(std::string_view& s, TDateTime& out) {
  int h, mi, sec = 0, ms = 0;
  if (!ReadNumber(s, 2, h) || !Expect(s, ':') || !ReadNumber(s, 2, mi)) return false;
  if (Expect(s, ':')) {
    if (!ReadNumber(s, 2, sec)) return false;
    if (Expect(s, '.') && !ReadNumber(s, 3, ms)) return false;
  }
  if (h > 23 || mi > 59 || sec > 59) return false;
  out = EncodeTime(h, mi, sec, ms);
  return true;
}
}  // namespace

TDateTime Now() {
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  return TDateTime{EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday).Value +
                   EncodeTime(local.tm_hour, local.tm_min, local.tm_sec, ms).Value};
}

TDateTime Date() {
  return TDateTime{std::floor(Now().Value)};
}

TDateTime Time() {
  TDateTime now = Now();
  return TDateTime{now.Value - std::floor(now.Value)};
}

TDateTime EncodeDate(int y, int m, int d) {
  year_month_day ymd{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}};
  if (!ymd.ok() || y < 1 || y > 9999 || m < 1 || d < 1)
    throw EConvertError("Invalid argument to date encode");
  return TDateTime{static_cast<double>(DaysFromCivil(y, m, d) + kUnixEpochDays)};
}

TDateTime EncodeTime(int h, int mi, int s, int ms) {
  if (h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59 || ms < 0 || ms > 999)
    throw EConvertError("Invalid argument to time encode");
  return TDateTime{((h * 60 + mi) * 60 + s) * 1000.0 / kMsPerDay + ms / kMsPerDay};
}

void DecodeDate(TDateTime value, int& y, int& m, int& d) {
  int64_t ms = RoundedMs(value.Value);
  int64_t days = ms / 86400000 - (ms % 86400000 < 0 ? 1 : 0);
  year_month_day ymd{sys_days{std::chrono::days{days - kUnixEpochDays}}};
  y = static_cast<int>(ymd.year());
  m = static_cast<int>(static_cast<unsigned>(ymd.month()));
  d = static_cast<int>(static_cast<unsigned>(ymd.day()));
}

void DecodeTime(TDateTime value, int& h, int& mi, int& s, int& ms) {
  int64_t total = RoundedMs(value.Value) % 86400000;
  if (total < 0) total += 86400000;
  ms = static_cast<int>(total % 1000);
  total /= 1000;
  s = static_cast<int>(total % 60);
  total /= 60;
  mi = static_cast<int>(total % 60);
  h = static_cast<int>(total / 60);
}

String DateToISO(TDateTime value) {
  int y, m, d;
  DecodeDate(value, y, m, d);
  return Pad(y, 4) + "-" + Pad(m, 2) + "-" + Pad(d, 2);
}

String TimeToISO(TDateTime value) {
  int h, mi, s, ms;
  DecodeTime(value, h, mi, s, ms);
  String text = Pad(h, 2) + ":" + Pad(mi, 2) + ":" + Pad(s, 2);
  if (ms) text += "." + Pad(ms, 3);
  return text;
}

String DateTimeToISO(TDateTime value) {
  return DateToISO(value) + "T" + TimeToISO(value);
}

TDateTime ISOToDateTime(std::string_view text) {
  std::string_view s = text;
  TDateTime result;
  bool ok;
  if (s.size() >= 3 && s[2] == ':') {
    ok = ReadTime(s, result);
  } else {
    int y, m, d;
    ok = ReadNumber(s, 4, y) && Expect(s, '-') && ReadNumber(s, 2, m) && Expect(s, '-') &&
         ReadNumber(s, 2, d);
    if (ok) {
      try {
        result = EncodeDate(y, m, d);
      } catch (const EConvertError&) {
        ok = false;
      }
    }
    if (ok && !s.empty()) {
      TDateTime time;
      ok = (Expect(s, 'T') || Expect(s, ' ')) && ReadTime(s, time);
      result.Value += time.Value;
    }
  }
  if (!ok || !s.empty()) throw EConvertError("'" + String(text) + "' is not a valid date and time");
  return result;
}

}  // namespace kav
