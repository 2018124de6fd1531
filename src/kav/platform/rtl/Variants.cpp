#include <kav/platform/rtl/Variants.h>

namespace kav {

namespace {
const char* TypeName(TVarType t) {
  switch (t) {
    case varEmpty:
      return "Empty";
    case varNull:
      return "Null";
    case varBoolean:
      return "Boolean";
    case varInteger:
      return "Integer";
    case varFloat:
      return "Double";
    case varString:
      return "String";
    case varDate:
      return "Date";
    case varArray:
      return "Array";
  }
  return "?";
}

[[noreturn]] void CannotConvert(const Variant& v, const char* to) {
  String shown = v.IsArray() ? String("array") : v.AsString();
  throw EVariantError("Could not convert variant of type (" + String(TypeName(v.VarType())) +
                      ") value '" + shown + "' into type (" + to + ")");
}
}  // namespace

bool Variant::AsBoolean() const {
  switch (VarType()) {
    case varBoolean:
      return std::get<bool>(FValue);
    case varInteger:
      return std::get<int64_t>(FValue) != 0;
    case varFloat:
      return std::get<double>(FValue) != 0;
    case varString: {
      const String& s = std::get<String>(FValue);
      if (SameText(s, "true")) return true;
      if (SameText(s, "false")) return false;
      try {
        return StrToInt(s) != 0;
      } catch (const EConvertError&) {
      }
      break;
    }
    default:
      break;
  }
  CannotConvert(*this, "Boolean");
}

int64_t Variant::AsInteger() const {
  switch (VarType()) {
    case varBoolean:
      return std::get<bool>(FValue) ? 1 : 0;
    case varInteger:
      return std::get<int64_t>(FValue);
    case varFloat:
      return static_cast<int64_t>(std::get<double>(FValue));
    case varString:
      try {
        return StrToInt(std::get<String>(FValue));
      } catch (const EConvertError&) {
      }
      break;
    default:
      break;
  }
  CannotConvert(*this, "Integer");
}

double Variant::AsFloat() const {
  switch (VarType()) {
    case varBoolean:
      return std::get<bool>(FValue) ? 1 : 0;
    case varInteger:
      return static_cast<double>(std::get<int64_t>(FValue));
    case varFloat:
      return std::get<double>(FValue);
    case varDate:
      return std::get<TDateTime>(FValue).Value;
    case varString:
      try {
        return StrToFloat(std::get<String>(FValue));
      } catch (const EConvertError&) {
      }
      break;
    default:
      break;
  }
  CannotConvert(*this, "Double");
}

String Variant::AsString() const {
  switch (VarType()) {
    case varEmpty:
    case varNull:
      return "";
    case varBoolean:
      return std::get<bool>(FValue) ? "True" : "False";
    case varInteger:
      return IntToStr(std::get<int64_t>(FValue));
    case varFloat:
      return FloatToStr(std::get<double>(FValue));
    case varString:
      return std::get<String>(FValue);
    case varDate:
      return DateTimeToISO(std::get<TDateTime>(FValue));
    case varArray:
      break;
  }
  CannotConvert(*this, "String");
}

TDateTime Variant::AsDateTime() const {
  switch (VarType()) {
    case varDate:
      return std::get<TDateTime>(FValue);
    case varInteger:
    case varFloat:
      return TDateTime{AsFloat()};
    case varString:
      try {
        return ISOToDateTime(std::get<String>(FValue));
      } catch (const EConvertError&) {
      }
      break;
    default:
      break;
  }
  CannotConvert(*this, "Date");
}

const std::vector<Variant>& Variant::Items() const {
  if (!IsArray()) CannotConvert(*this, "Array");
  return std::get<std::vector<Variant>>(FValue);
}

const Variant& Variant::operator[](size_t i) const {
  const auto& items = Items();
  if (i >= items.size()) throw EVariantError("Variant array index out of bounds");
  return items[i];
}

bool Variant::operator==(const Variant& other) const {
  TVarType a = VarType(), b = other.VarType();
  bool numeric_a = a == varInteger || a == varFloat;
  bool numeric_b = b == varInteger || b == varFloat;
  if (numeric_a && numeric_b && a != b) return AsFloat() == other.AsFloat();
  if (a != b) return false;
  switch (a) {
    case varEmpty:
    case varNull:
      return true;
    case varBoolean:
      return std::get<bool>(FValue) == std::get<bool>(other.FValue);
    case varInteger:
      return std::get<int64_t>(FValue) == std::get<int64_t>(other.FValue);
    case varFloat:
      return std::get<double>(FValue) == std::get<double>(other.FValue);
    case varString:
      return std::get<String>(FValue) == std::get<String>(other.FValue);
    case varDate:
      return std::get<TDateTime>(FValue) == std::get<TDateTime>(other.FValue);
    case varArray:
      return std::get<std::vector<Variant>>(FValue) == std::get<std::vector<Variant>>(other.FValue);
  }
  return false;
}

}  // namespace kav
