#include <kav/platform/db/PackedRow.h>

#include <charconv>
#include <cstring>

namespace kav {

namespace {
enum TPackedKind : unsigned char {
  pkEmpty,
  pkNull,
  pkFalse,
  pkTrue,
  pkInteger,
  pkFloat,
  pkString,
  pkDate,
  pkArray
};

void PutBytes(String& out, const void* bytes, size_t size) {
  out.append(static_cast<const char*>(bytes), size);
}

// Lengths take one byte up to 127.
void PutLength(String& out, size_t length) {
  while (length >= 0x80) {
    out += static_cast<char>((length & 0x7f) | 0x80);
    length >>= 7;
  }
  out += static_cast<char>(length);
}

void PutValue(String& out, const Variant& v) {
  switch (v.VarType()) {
    case varEmpty:
      out += static_cast<char>(pkEmpty);
      break;
    case varNull:
      out += static_cast<char>(pkNull);
      break;
    case varBoolean:
      out += static_cast<char>(v.AsBoolean() ? pkTrue : pkFalse);
      break;
    case varInteger: {
      out += static_cast<char>(pkInteger);
      int64_t i = v.AsInteger();
      PutBytes(out, &i, sizeof i);
      break;
    }
    case varFloat: {
      out += static_cast<char>(pkFloat);
      double d = v.AsFloat();
      PutBytes(out, &d, sizeof d);
      break;
    }
    case varDate: {
      out += static_cast<char>(pkDate);
      double d = v.AsDateTime().Value;
      PutBytes(out, &d, sizeof d);
      break;
    }
    case varString: {
      out += static_cast<char>(pkString);
      String s = v.AsString();
      PutLength(out, s.size());
      out += s;
      break;
    }
    case varArray:
      out += static_cast<char>(pkArray);
      PutLength(out, v.Items().size());
      for (const Variant& item : v.Items()) PutValue(out, item);
      break;
  }
}

// As IntToStr writes it, straight into `out`: keys are made for every row an index takes in.
void AppendDecimal(String& out, int64_t value) {
  char digits[24];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// Reads values from a packed block, front to back.
class TPackedReader {
 public:
  explicit TPackedReader(const unsigned char* at) : FAt(at) {}

  template <class T>
  T Fixed() {
    T value;
    std::memcpy(&value, FAt, sizeof value);
    FAt += sizeof value;
    return value;
  }
  size_t Length() {
    size_t length = 0;
    for (int shift = 0;; shift += 7) {
      unsigned char byte = *FAt++;
      length |= static_cast<size_t>(byte & 0x7f) << shift;
      if (!(byte & 0x80)) return length;
    }
  }
  std::string_view Text() {
    size_t length = Length();
    std::string_view text(reinterpret_cast<const char*>(FAt), length);
    FAt += length;
    return text;
  }
  TPackedKind Kind() { return static_cast<TPackedKind>(*FAt++); }

  Variant Value() {
    switch (Kind()) {
      case pkEmpty:
        return Variant();
      case pkNull:
        return Null;
      case pkFalse:
        return false;
      case pkTrue:
        return true;
      case pkInteger:
        return Fixed<int64_t>();
      case pkFloat:
        return Fixed<double>();
      case pkDate:
        return TDateTime{Fixed<double>()};
      case pkString:
        return String(Text());
      case pkArray: {
        std::vector<Variant> items(Length());
        for (Variant& item : items) item = Value();
        return VarArrayOf(std::move(items));
      }
    }
    return Variant();
  }

  void Skip() {
    switch (Kind()) {
      case pkInteger:
      case pkFloat:
      case pkDate:
        FAt += 8;
        break;
      case pkString:
        Text();
        break;
      case pkArray:
        for (size_t n = Length(); n > 0; --n) Skip();
        break;
      default:
        break;
    }
  }

  // As AppendLocateKeyPart writes the value, without making a Variant of it first.
  void AppendKeyPart(String& key) {
    const unsigned char* start = FAt;
    switch (Kind()) {
      case pkEmpty:
      case pkNull:
        key += 'N';
        return;
      case pkFalse:
        key += "B0";
        return;
      case pkTrue:
        key += "B1";
        return;
      case pkInteger:
        key += 'I';
        AppendDecimal(key, Fixed<int64_t>());
        key += ';';
        return;
      case pkString: {
        std::string_view text = Text();
        key += 'S';
        AppendDecimal(key, static_cast<int64_t>(text.size()));
        key += ':';
        key += text;
        return;
      }
      default:
        FAt = start;
        AppendLocateKeyPart(key, Value());
    }
  }

 private:
  const unsigned char* FAt;
};

// The block: row id, value count, values.
TPackedReader AtValue(const unsigned char* packed, int index) {
  TPackedReader reader(packed);
  reader.Fixed<int64_t>();
  reader.Length();
  for (int i = 0; i < index; ++i) reader.Skip();
  return reader;
}
}  // namespace

String PackRow(const TDataRow& row) {
  String bytes;
  PutBytes(bytes, &row.RowId, sizeof row.RowId);
  PutLength(bytes, row.Values.size());
  for (const Variant& v : row.Values) PutValue(bytes, v);
  return bytes;
}

TDataRow UnpackRow(const unsigned char* packed) {
  TPackedReader reader(packed);
  TDataRow row;
  row.RowId = reader.Fixed<int64_t>();
  row.Values.resize(reader.Length());
  for (Variant& v : row.Values) v = reader.Value();
  return row;
}

int64_t PackedRowId(const unsigned char* packed) {
  return TPackedReader(packed).Fixed<int64_t>();
}

Variant PackedValue(const unsigned char* packed, int index) {
  return AtValue(packed, index).Value();
}

void AppendPackedKey(String& key, const unsigned char* packed, const std::vector<int>& fields) {
  for (int field : fields) AtValue(packed, field).AppendKeyPart(key);
}

}  // namespace kav
