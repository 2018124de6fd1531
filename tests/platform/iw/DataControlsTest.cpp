// The data-aware controls against a one-row table: what a check box shows for each field type
// and value, what a posted state or text writes, and the binding's removal notice.
#include <gtest/gtest.h>

#include <kav/platform/db/MemDataSet.h>
#include <kav/platform/iw/IWDBCheckBox.h>
#include <kav/platform/iw/IWDBEdit.h>
#include <kav/platform/iw/IWDBLabel.h>
#include <kav/platform/iw/Iw.h>

namespace kav {

namespace {
class DataControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterIw();
    table->AddField("Text", ftString);
    table->AddField("Flag", ftBoolean);
    table->AddField("Number", ftInteger);
    table->Open();
    table->AppendRecord({Null, Null, Null});
    table->Edit();
    source->SetDataSet(table.get());
  }
  TField* Field(const char* name) const { return table->FieldByName(name); }

  TOwned<TMemDataSet> table{new TMemDataSet(nullptr)};
  TOwned<TDataSource> source{new TDataSource(nullptr)};
};

struct TShownCase {
  const char* FieldName;
  Variant Stored;
  const char* ValueChecked;
  bool Shown;
};
}  // namespace

TEST_F(DataControlsTest, ACheckBoxShowsCheckedWhenTheFieldMeansValueChecked) {
  const std::vector<TShownCase> cases = {
      {"Text", "true", "true", true},
      {"Text", "TRUE", "true", true},
      {"Text", "1", "true", true},
      {"Text", "0", "true", false},
      {"Text", "Y", "y", true},
      {"Text", "N", "Y", false},
      {"Text", Null, "true", false},
      {"Flag", true, "true", true},
      {"Flag", false, "true", false},
      {"Flag", true, "1", true},
      {"Flag", false, "false", true},
      {"Flag", Null, "false", false},
      {"Number", int64_t{1}, "true", true},
      {"Number", int64_t{0}, "true", false},
      {"Number", int64_t{0}, "FALSE", true},
      {"Number", int64_t{5}, "true", false},
      {"Number", Null, "false", false},
  };
  TOwned<TIWDBCheckBox> box(new TIWDBCheckBox(nullptr));
  box->SetDataSource(source.get());
  for (const TShownCase& c : cases) {
    SCOPED_TRACE(String(c.FieldName) + " " + c.Stored.AsString() + " " + c.ValueChecked);
    Field(c.FieldName)->SetValue(c.Stored);
    box->SetDataField(c.FieldName);
    box->SetValueChecked(c.ValueChecked);
    EXPECT_EQ(box->IsChecked(), c.Shown);
  }
}

TEST_F(DataControlsTest, APostedStateWritesValueCheckedOrValueUncheckedInTheFieldsType) {
  TOwned<TIWDBCheckBox> box(new TIWDBCheckBox(nullptr));
  box->SetDataSource(source.get());
  box->SetDataField("Flag");
  box->SetInputValue("on");
  EXPECT_EQ(Field("Flag")->Value(), Variant(true));
  box->SetInputValue("off");
  EXPECT_EQ(Field("Flag")->Value(), Variant(false));
  // An integer column takes 1 and 0 for the default texts "true" and "false".
  box->SetDataField("Number");
  box->SetInputValue("on");
  EXPECT_EQ(Field("Number")->Value(), Variant(int64_t{1}));
  box->SetInputValue("off");
  EXPECT_EQ(Field("Number")->Value(), Variant(int64_t{0}));
  box->SetDataField("Text");
  box->SetValueChecked("Y");
  box->SetValueUnchecked("N");
  box->SetInputValue("on");
  EXPECT_EQ(Field("Text")->AsString(), "Y");
  // A state equal to what the field shows writes nothing: Null stays Null.
  Field("Flag")->Clear();
  box->SetDataField("Flag");
  box->SetInputValue("off");
  EXPECT_TRUE(Field("Flag")->IsNull());
  EXPECT_FALSE(box->Checked());
}

TEST_F(DataControlsTest, NothingIsWrittenOutsideEditOrInsertState) {
  table->Post();
  TOwned<TIWDBCheckBox> box(new TIWDBCheckBox(nullptr));
  box->SetDataSource(source.get());
  box->SetDataField("Flag");
  box->SetInputValue("on");
  EXPECT_TRUE(box->Checked());
  EXPECT_TRUE(Field("Flag")->IsNull());
  EXPECT_FALSE(box->IsChecked());  // the page shows the table
  TOwned<TIWDBEdit> edit(new TIWDBEdit(nullptr));
  edit->SetDataSource(source.get());
  edit->SetDataField("Text");
  edit->SetInputValue("typed");
  EXPECT_EQ(edit->Text(), "typed");
  EXPECT_TRUE(Field("Text")->IsNull());
}

TEST_F(DataControlsTest, AnEditWritesNumbersAndAnEmptyTextAsNull) {
  TOwned<TIWDBEdit> edit(new TIWDBEdit(nullptr));
  edit->SetDataSource(source.get());
  edit->SetDataField("Number");
  edit->SetInputValue("42");
  EXPECT_EQ(Field("Number")->Value(), Variant(int64_t{42}));
  edit->SetInputValue("");
  EXPECT_TRUE(Field("Number")->IsNull());
  EXPECT_THROW(edit->SetInputValue("forty"), EConvertError);
}

TEST_F(DataControlsTest, ADestroyedDataSourceUnbindsTheControls) {
  TOwned<TIWDBEdit> edit(new TIWDBEdit(nullptr));
  TOwned<TIWDBLabel> label(new TIWDBLabel(nullptr));
  TOwned<TIWDBCheckBox> box(new TIWDBCheckBox(nullptr));
  edit->SetDataSource(source.get());
  label->SetDataSource(source.get());
  box->SetDataSource(source.get());
  source.reset();
  EXPECT_EQ(edit->DataSource(), nullptr);
  EXPECT_EQ(label->DataSource(), nullptr);
  EXPECT_EQ(box->DataSource(), nullptr);
  EXPECT_EQ(label->Text(), "");
}

}  // namespace kav
