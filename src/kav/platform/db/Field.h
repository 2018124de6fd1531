// TField: one column of a dataset, read and written through the dataset's current row.
#pragma once

#include <kav/platform/db/DbError.h>
#include <kav/platform/rtl/Object.h>
#include <kav/platform/rtl/Variants.h>

namespace kav {

class TDataSet;

enum TFieldType { ftString, ftInteger, ftBoolean, ftFloat, ftDate, ftTime, ftDateTime };

// The field's value in its type's own form: String, 64-bit integer, Boolean, double, or
// TDateTime (a date without time, a time without date); Null stays Null. A value that cannot
// be converted raises EConvertError naming the value and the field.
Variant ConvertToFieldType(const Variant& value, TFieldType type, const String& fieldName);

class TField : public TObject {
 public:
  KAV_CLASS(TField, TObject)

  TField(TDataSet* dataSet, int index, String fieldName, TFieldType dataType);

  TDataSet* DataSet() const { return FDataSet; }
  int Index() const { return FIndex; }
  const String& FieldName() const { return FFieldName; }
  TFieldType DataType() const { return FDataType; }

  // Reading a closed dataset raises EDatabaseError; with no current row the field is Null.
  // Null reads as "", 0, False, 0.0 and day zero.
  Variant Value() const;
  bool IsNull() const { return Value().IsNull(); }
  String AsString() const;
  int64_t AsInteger() const;
  bool AsBoolean() const;
  double AsFloat() const;
  TDateTime AsDateTime() const;

  // Writing needs the dataset in edit or insert state; the value is converted to the field's
  // type at once, so a bad value is refused before the row is posted.
  void SetValue(const Variant& value);
  void SetAsString(const String& value) { SetValue(value); }
  void SetAsInteger(int64_t value) { SetValue(value); }
  void SetAsBoolean(bool value) { SetValue(value); }
  void SetAsFloat(double value) { SetValue(value); }
  void SetAsDateTime(TDateTime value) { SetValue(value); }
  void Clear() { SetValue(Null); }

 private:
  template <class T>
  T Converted(T (Variant::*as)() const, const char* typeName) const;

  TDataSet* FDataSet;
  int FIndex;
  String FFieldName;
  TFieldType FDataType;
};

}  // namespace kav
