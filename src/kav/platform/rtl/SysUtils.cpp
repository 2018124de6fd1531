#include <kav/platform/rtl/SysUtils.h>

#include <charconv>
#include <cstdio>
#include <system_error>

namespace kav {

namespace {
char UpperAZ(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
}  // namespace

String UpperCaseAZ(std::string_view s) {
  String out(s);
  for (char& c : out) c = UpperAZ(c);
  return out;
}

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (UpperAZ(a[i]) != UpperAZ(b[i])) return false;
  return true;
}

bool IsValidIdent(std::string_view s) {
  if (s.empty() || !IsLetter(s[0])) return false;
  for (char c : s)
    if (!IsLetter(c) && !IsDigit(c)) return false;
  return true;
}

String IntToStr(int64_t value) {
  return std::to_string(value);
}

int64_t StrToInt(std::string_view s) {
  int64_t value = 0;
  std::string_view digits = s;
  if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size())
    throw EConvertError("'" + String(s) + "' is not a valid integer value");
  return value;
}

double StrToFloat(std::string_view s) {
  double value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size())
    throw EConvertError("'" + String(s) + "' is not a valid floating point value");
  return value;
}

String FloatToStr(double value) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  return String(buf, ec == std::errc() ? end : buf);
}

}  // namespace kav
