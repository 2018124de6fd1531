// Variant: a value of one of a few kinds, or an array of variants.
#pragma once

#include <variant>
#include <vector>

#include <kav/platform/rtl/DateUtils.h>
#include <kav/platform/rtl/SysUtils.h>

namespace kav {

enum TVarType { varEmpty, varNull, varBoolean, varInteger, varFloat, varString, varDate, varArray };

class Variant {
 public:
  struct NullTag {};

  Variant() = default;
  Variant(NullTag) : FValue(NullTag{}) {}
  Variant(bool v) : FValue(v) {}
  Variant(int v) : FValue(static_cast<int64_t>(v)) {}
  Variant(int64_t v) : FValue(v) {}
  Variant(double v) : FValue(v) {}
  Variant(const char* v) : FValue(String(v)) {}
  Variant(String v) : FValue(std::move(v)) {}
  Variant(TDateTime v) : FValue(v) {}
  Variant(std::vector<Variant> items) : FValue(std::move(items)) {}

  TVarType VarType() const { return static_cast<TVarType>(FValue.index()); }
  bool IsEmpty() const { return VarType() == varEmpty; }
  bool IsNull() const { return VarType() == varNull; }
  bool IsArray() const { return VarType() == varArray; }

  // Conversions; one that cannot be made raises EVariantError naming the value.
  bool AsBoolean() const;
  int64_t AsInteger() const;
  double AsFloat() const;
  String AsString() const;  // Null and Empty give ""
  TDateTime AsDateTime() const;

  const std::vector<Variant>& Items() const;
  size_t ArrayLength() const { return Items().size(); }
  const Variant& operator[](size_t i) const;

  // Same kind and same value; an integer and a float of equal value are equal.
  bool operator==(const Variant& other) const;

 private:
  std::variant<std::monostate, NullTag, bool, int64_t, double, String, TDateTime,
               std::vector<Variant>>
      FValue;
};

inline const Variant Null = Variant(Variant::NullTag{});
inline Variant VarArrayOf(std::vector<Variant> items) {
  return Variant(std::move(items));
}
inline bool VarIsNull(const Variant& v) {
  return v.IsNull();
}
inline bool VarIsEmpty(const Variant& v) {
  return v.IsEmpty();
}
inline bool VarIsArray(const Variant& v) {
  return v.IsArray();
}

}  // namespace kav
