#include <gtest/gtest.h>

#include <kav/platform/db/MemDataSet.h>

namespace kav {

namespace {
class FieldTest : public testing::Test {
 protected:
  void SetUp() override {
    for (auto [name, type] : std::vector<std::pair<const char*, TFieldType>>{{"S", ftString},
                                                                             {"I", ftInteger},
                                                                             {"B", ftBoolean},
                                                                             {"F", ftFloat},
                                                                             {"D", ftDate},
                                                                             {"T", ftTime},
                                                                             {"DT", ftDateTime}})
      Data->AddField(name, type);
    Data->Open();
    Data->Append();
  }
  TField* F(const char* name) { return Data->FieldByName(name); }

  TOwned<TMemDataSet> Data{new TMemDataSet(nullptr)};
};
}  // namespace

TEST_F(FieldTest, ValuesAreConvertedToTheFieldTypeWhenSet) {
  struct {
    const char* field;
    Variant set;
    Variant stored;
    const char* text;
  } cases[] = {
      {"S", 42, "42", "42"},
      {"I", "-12", int64_t{-12}, "-12"},
      {"I", true, int64_t{1}, "1"},
      {"B", "TRUE", true, "True"},
      {"B", 0, false, "False"},
      {"F", "2.5", 2.5, "2.5"},
      {"D", "2024-02-29", EncodeDate(2024, 2, 29), "2024-02-29"},
      {"D", "2024-02-29T18:30:00", EncodeDate(2024, 2, 29), "2024-02-29"},  // time dropped
      {"T", "2024-02-29T18:30:00", EncodeTime(18, 30, 0), "18:30:00"},      // date dropped
      {"DT", "2024-02-29 18:30:00",
       TDateTime{EncodeDate(2024, 2, 29).Value + EncodeTime(18, 30, 0).Value},
       "2024-02-29T18:30:00"},
  };
  for (auto& c : cases) {
    F(c.field)->SetValue(c.set);
    EXPECT_EQ(F(c.field)->Value(), c.stored) << c.field << " " << c.text;
    EXPECT_EQ(F(c.field)->AsString(), c.text) << c.field;
  }
  F("S")->SetAsString("12");
  EXPECT_EQ(F("S")->AsInteger(), 12);
  F("D")->SetAsDateTime(EncodeDate(2000, 1, 2));
  EXPECT_EQ(F("D")->AsDateTime(), EncodeDate(2000, 1, 2));
}

TEST_F(FieldTest, NullReadsAsEmptyValues) {
  for (const char* name : {"S", "I", "B", "F", "D", "T", "DT"}) {
    EXPECT_TRUE(F(name)->IsNull()) << name;
    EXPECT_EQ(F(name)->AsString(), "") << name;
    EXPECT_EQ(F(name)->AsInteger(), 0) << name;
    EXPECT_FALSE(F(name)->AsBoolean()) << name;
  }
  F("I")->SetAsInteger(5);
  F("I")->Clear();
  EXPECT_TRUE(F("I")->IsNull());
}

TEST_F(FieldTest, AConversionThatCannotBeMadeNamesTheValueAndTheField) {
  struct {
    const char* field;
    Variant set;
    const char* message;
  } refused[] = {
      {"I", "twelve", "'twelve' is not a valid Integer value for field 'I'"},
      {"B", "maybe", "'maybe' is not a valid Boolean value for field 'B'"},
      {"F", "1,5", "'1,5' is not a valid Float value for field 'F'"},
      {"D", "2023-02-29", "'2023-02-29' is not a valid Date value for field 'D'"},
      {"S", VarArrayOf({1, 2}), "'array' is not a valid String value for field 'S'"},
  };
  for (auto& c : refused) {
    try {
      F(c.field)->SetValue(c.set);
      ADD_FAILURE() << c.message;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
    EXPECT_TRUE(F(c.field)->IsNull()) << "refused value kept in " << c.field;
  }
  F("S")->SetAsString("abc");
  try {
    F("S")->AsInteger();
    ADD_FAILURE();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'abc' is not a valid Integer value for field 'S'");
  }
  EXPECT_THROW(F("S")->AsDateTime(), EConvertError);
}

TEST_F(FieldTest, MemoryFieldDefinitionsAreFixedWhileOpen) {
  EXPECT_THROW(Data->AddField("X", ftString), EDatabaseError);
  Data->Cancel();
  Data->Close();
  EXPECT_THROW(Data->AddField("s", ftString), EDatabaseError);  // A-Z folded duplicate
  Data->Open();
  Data->AppendRecord({"row"});
  Data->Close();
  Data->AddField("Extra", ftInteger);
  Data->Open();
  EXPECT_EQ(Data->RecordCount(), 1);  // rows survive Close
  EXPECT_EQ(Data->FieldByName("S")->AsString(), "row");
  EXPECT_TRUE(Data->FieldByName("Extra")->IsNull());
}

}  // namespace kav
