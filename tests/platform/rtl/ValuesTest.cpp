#include <gtest/gtest.h>

#include <kav/platform/rtl/DateUtils.h>
#include <kav/platform/rtl/Variants.h>

namespace kav {

TEST(Variant, ConversionsAndTheirErrors) {
  EXPECT_EQ(Variant("42").AsInteger(), 42);
  EXPECT_TRUE(Variant("TRUE").AsBoolean());
  EXPECT_FALSE(Variant(0).AsBoolean());
  EXPECT_DOUBLE_EQ(Variant("1.5").AsFloat(), 1.5);
  EXPECT_EQ(Variant(int64_t{7}).AsString(), "7");
  EXPECT_EQ(Null.AsString(), "");
  EXPECT_TRUE(VarIsNull(Null));
  EXPECT_TRUE(VarIsEmpty(Variant()));
  try {
    Variant("abc").AsInteger();
    FAIL();
  } catch (const EVariantError& e) {
    EXPECT_NE(e.Message().find("'abc'"), String::npos);
  }
  EXPECT_THROW(Null.AsInteger(), EVariantError);
  EXPECT_THROW(Variant("yes").AsBoolean(), EVariantError);
}

TEST(Variant, ArraysAndEquality) {
  Variant pair = VarArrayOf({"alice", "Admins"});
  ASSERT_TRUE(VarIsArray(pair));
  EXPECT_EQ(pair.ArrayLength(), 2u);
  EXPECT_EQ(pair[1].AsString(), "Admins");
  EXPECT_THROW(pair[2], EVariantError);
  EXPECT_EQ(pair, VarArrayOf({"alice", "Admins"}));
  EXPECT_FALSE(pair == VarArrayOf({"alice", "admins"}));
  EXPECT_EQ(Variant(1), Variant(1.0));
  EXPECT_FALSE(Variant("1") == Variant(1));
  EXPECT_FALSE(Null == Variant());
}

TEST(DateTime, EpochEncodingAndIsoText) {
  EXPECT_EQ(EncodeDate(1899, 12, 30).Value, 0);
  EXPECT_EQ(EncodeDate(2000, 1, 1).Value, 36526);
  TDateTime t{EncodeDate(2026, 12, 24).Value + EncodeTime(13, 5, 9, 250).Value};
  EXPECT_EQ(DateTimeToISO(t), "2026-12-24T13:05:09.250");
  EXPECT_EQ(DateToISO(t), "2026-12-24");
  EXPECT_EQ(TimeToISO(EncodeTime(8, 0, 0)), "08:00:00");
  EXPECT_EQ(ISOToDateTime("2026-12-24T13:05:09.250"), t);
  EXPECT_EQ(ISOToDateTime("2026-12-24 13:05:09.250"), t);
  EXPECT_EQ(ISOToDateTime("13:05").Value, EncodeTime(13, 5, 0).Value);
  for (const char* bad : {"", "2026-02-30", "2026-1-1", "25:00:00", "2026-12-24T", "x"})
    EXPECT_THROW(ISOToDateTime(bad), EConvertError) << bad;
  EXPECT_THROW(EncodeDate(2026, 13, 1), EConvertError);
}

TEST(DateTime, NowSplitsIntoDateAndTime) {
  TDateTime d = Date(), now = Now();
  EXPECT_EQ(d.Value, static_cast<double>(static_cast<int64_t>(d.Value)));
  EXPECT_GE(now.Value, d.Value);
  EXPECT_LT(now.Value - d.Value, 1.0 + 1e-9);  // unless midnight passed in between
  EXPECT_GE(Time().Value, 0.0);
  EXPECT_LT(Time().Value, 1.0);
}

}  // namespace kav
