// Strings, exceptions and the small text helpers every layer shares.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace kav {

using String = std::string;

// Base of every exception the library raises; the message is English text for people.
class Exception : public std::exception {
 public:
  explicit Exception(String message) : FMessage(std::move(message)) {}
  const String& Message() const { return FMessage; }
  const char* what() const noexcept override { return FMessage.c_str(); }

 private:
  String FMessage;
};

#define KAV_DECLARE_EXCEPTION(Name, Base) \
  class Name : public Base {              \
   public:                                \
    using Base::Base;                     \
  };

KAV_DECLARE_EXCEPTION(EInvalidCast, Exception)
KAV_DECLARE_EXCEPTION(EListError, Exception)
KAV_DECLARE_EXCEPTION(EConvertError, Exception)
KAV_DECLARE_EXCEPTION(EComponentError, Exception)
KAV_DECLARE_EXCEPTION(EVariantError, Exception)
KAV_DECLARE_EXCEPTION(EResNotFound, Exception)
KAV_DECLARE_EXCEPTION(EInvalidOperation, Exception)
KAV_DECLARE_EXCEPTION(EReadError, Exception)

// Letters A to Z folded to upper case, every other byte unchanged (no locale).
String UpperCaseAZ(std::string_view s);
// Equality with A to Z compared without case.
bool SameText(std::string_view a, std::string_view b);
// A valid identifier: a letter or underscore, then letters, digits or underscores (ASCII).
bool IsValidIdent(std::string_view s);

String IntToStr(int64_t value);
// Whole decimal text with an optional sign; anything else raises EConvertError.
int64_t StrToInt(std::string_view s);
// Decimal text ("1.5", "-2", "3e2"); anything else raises EConvertError.
double StrToFloat(std::string_view s);
// Shortest text that reads back as the same double.
String FloatToStr(double value);

}  // namespace kav
