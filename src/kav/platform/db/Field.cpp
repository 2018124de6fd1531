#include <kav/platform/db/Field.h>

#include <cmath>

#include <kav/platform/db/DataSet.h>

namespace kav {

namespace {
const char* TypeName(TFieldType type) {
  switch (type) {
    case ftString:
      return "String";
    case ftInteger:
      return "Integer";
    case ftBoolean:
      return "Boolean";
    case ftFloat:
      return "Float";
    case ftDate:
      return "Date";
    case ftTime:
      return "Time";
    case ftDateTime:
      return "DateTime";
  }
  return "?";
}

[[noreturn]] void CannotConvert(const Variant& value, const char* typeName,
                                const String& fieldName) {
  String shown = value.IsArray() ? String("array") : value.AsString();
  throw EConvertError("'" + shown + "' is not a valid " + typeName + " value for field '" +
                      fieldName + "'");
}

// The fraction of a date-time, rounded to the millisecond and composed as EncodeTime does, so a
// time taken from a date-time equals the same time encoded directly.
TDateTime TimeOfDay(TDateTime value) {
  constexpr double kMsPerDay = 86400000.0;
  double fraction = value.Value - std::floor(value.Value);
  int64_t ms = std::llround(fraction * kMsPerDay) % static_cast<int64_t>(kMsPerDay);
  return TDateTime{static_cast<double>(ms - ms % 1000) / kMsPerDay +
                   static_cast<double>(ms % 1000) / kMsPerDay};
}

Variant ConvertOrThrow(const Variant& value, TFieldType type) {
  switch (type) {
    case ftString:
      return value.AsString();
    case ftInteger:
      return value.AsInteger();
    case ftBoolean:
      return value.AsBoolean();
    case ftFloat:
      return value.AsFloat();
    case ftDate:
      return TDateTime{std::floor(value.AsDateTime().Value)};
    case ftTime:
      return TimeOfDay(value.AsDateTime());
    case ftDateTime:
      return value.AsDateTime();
  }
  return value;
}
}  // namespace

Variant ConvertToFieldType(const Variant& value, TFieldType type, const String& fieldName) {
  if (value.IsNull() || value.IsEmpty()) return Null;
  try {
    if (value.IsArray()) CannotConvert(value, TypeName(type), fieldName);
    return ConvertOrThrow(value, type);
  } catch (const EVariantError&) {
  } catch (const EConvertError&) {
  }
  CannotConvert(value, TypeName(type), fieldName);
}

TField::TField(TDataSet* dataSet, int index, String fieldName, TFieldType dataType)
    : FDataSet(dataSet), FIndex(index), FFieldName(std::move(fieldName)), FDataType(dataType) {}

Variant TField::Value() const {
  return FDataSet->CurrentValue(FIndex);
}

template <class T>
T TField::Converted(T (Variant::*as)() const, const char* typeName) const {
  Variant v = Value();
  if (v.IsNull()) return T{};
  try {
    return (v.*as)();
  } catch (const EVariantError&) {
  } catch (const EConvertError&) {
  }
  CannotConvert(v, typeName, FFieldName);
}

String TField::AsString() const {
  Variant v = Value();
  if (v.VarType() == varDate && FDataType == ftDate) return DateToISO(v.AsDateTime());
  if (v.VarType() == varDate && FDataType == ftTime) return TimeToISO(v.AsDateTime());
  return v.AsString();
}

int64_t TField::AsInteger() const {
  return Converted(&Variant::AsInteger, "Integer");
}
bool TField::AsBoolean() const {
  return Converted(&Variant::AsBoolean, "Boolean");
}
double TField::AsFloat() const {
  return Converted(&Variant::AsFloat, "Float");
}
TDateTime TField::AsDateTime() const {
  return Converted(&Variant::AsDateTime, "DateTime");
}

void TField::SetValue(const Variant& value) {
  FDataSet->SetCurrentValue(FIndex, value);
}

}  // namespace kav
