#include <gtest/gtest.h>

#include <kav/platform/db/PackedRow.h>

namespace kav {

// Every kind of value comes back as it went in, and gives the locate key its Variant gives;
// text lengths around the one-byte limit of the length prefix, and bytes that look like one.
TEST(PackedRowTest, EveryKindOfValueComesBackAndKeysAsItsVariantDoes) {
  std::vector<Variant> values = {Variant(),
                                 Null,
                                 false,
                                 true,
                                 int64_t{0},
                                 int64_t{-1},
                                 int64_t{INT64_MIN},
                                 0.1,
                                 -2.5e300,
                                 TDateTime{45000.25},
                                 String(),
                                 String("bob"),
                                 String(127, 'x'),
                                 String(128, 'y'),
                                 String(20000, 'z'),
                                 String("a\0\x80\xff", 4),
                                 VarArrayOf({int64_t{1}, String("two"), Null})};
  TDataRow row{-42, values};
  String bytes = PackRow(row);
  const auto* packed = reinterpret_cast<const unsigned char*>(bytes.data());
  EXPECT_EQ(PackedRowId(packed), -42);
  TDataRow back = UnpackRow(packed);
  ASSERT_EQ(back.Values.size(), values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    const Variant& v = values[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(back.Values[i].VarType(), v.VarType());
    Variant one = PackedValue(packed, static_cast<int>(i));
    EXPECT_EQ(one.VarType(), v.VarType());
    if (!v.IsArray() && !v.IsEmpty()) {
      EXPECT_TRUE(back.Values[i] == v);
      EXPECT_TRUE(one == v);
    }
    TLocateIndex index({static_cast<int>(i)});
    String key;
    AppendPackedKey(key, packed, {static_cast<int>(i)});
    EXPECT_EQ(key, index.KeyOf(values));
  }
  EXPECT_EQ(back.Values[16].Items().size(), 3u);
  EXPECT_EQ(back.Values[16][1].AsString(), "two");
  String twoFields;
  AppendPackedKey(twoFields, packed, {11, 4});
  EXPECT_EQ(twoFields, TLocateIndex({11, 4}).KeyOf(values));
}

}  // namespace kav
