#include <gtest/gtest.h>

#include <kav/platform/forms/Button.h>
#include <kav/platform/forms/Form.h>
#include <kav/platform/forms/Forms.h>
#include <kav/platform/forms/Label.h>
#include <kav/platform/rtl/ClassBuilder.h>
#include <kav/platform/rtl/StreamReader.h>
#include <kav/platform/rtl/StreamWriter.h>

namespace kav {

namespace {
// A dialog built from its form definition, as the package's desktop dialogs are.
constexpr const char* kDefinition = R"({
  "class": "TSampleAbout", "name": "SampleAbout",
  "properties": {"Caption": "About", "ClientWidth": 387, "ClientHeight": 272,
                 "Color": 16777215, "Position": "poScreenCenter", "BorderStyle": "bsDialog",
                 "OnCreate": "FormCreate"},
  "components": [
    {"class": "TLabel", "name": "labTitle",
     "properties": {"Caption": "Sample ", "Font": {"Name": "Arial", "Bold": true}}},
    {"class": "TLabel", "name": "Label1",
     "properties": {"Caption": "https://www.example.com",
                    "Font": {"Color": 16711680, "Underline": true}, "OnClick": "Label1Click"}},
    {"class": "TButton", "name": "btnOK",
     "properties": {"Caption": "OK", "ModalResult": 1, "Default": true}}]})";

class TSampleAbout : public TForm {
 public:
  KAV_CLASS(TSampleAbout, TForm)
  explicit TSampleAbout(TComponent* owner, bool designing = false) : TForm(owner) {
    if (designing) SetDesigning(true);
    ReadComponent(this, kDefinition, "SampleAbout.form.json");
  }
  void FormCreate(TObject*) { labTitle()->SetCaption(labTitle()->Caption() + "1.0"); }
  void Label1Click(TObject*) { ++LinkClicks; }
  TLabel* labTitle() const { return static_cast<TLabel*>(FindComponent("labTitle")); }
  int LinkClicks = 0;
};

void RegisterSampleAbout() {
  RegisterForms();
  RegisterClass<TSampleAbout>()
      .Handler("FormCreate", &TSampleAbout::FormCreate)
      .Handler("Label1Click", &TSampleAbout::Label1Click);
}
}  // namespace

TEST(FormStreaming, ADialogReadFromItsDefinitionRunsOnCreateAndItsHandlers) {
  RegisterSampleAbout();
  TOwned<TSampleAbout> about(new TSampleAbout(nullptr));
  EXPECT_EQ(about->labTitle()->Caption(), "Sample 1.0");
  EXPECT_EQ(about->Position(), poScreenCenter);
  EXPECT_EQ(about->BorderStyle(), bsDialog);
  auto* link = static_cast<TLabel*>(about->FindComponent("Label1"));
  EXPECT_TRUE(link->Font()->Underline());
  EXPECT_EQ(link->Font()->Color(), clBlue);

  TModalHost previous = SetModalHost([](TForm& form) {
    static_cast<TLabel*>(form.FindComponent("Label1"))->Click();
    form.ClickDefaultButton();
  });
  EXPECT_EQ(about->ShowModal(), mrOk);
  SetModalHost(std::move(previous));
  EXPECT_EQ(about->LinkClicks, 1);
}

TEST(FormStreaming, InDesignStateOnCreateDoesNotRunAndHandlerNamesAreWrittenBack) {
  RegisterSampleAbout();
  TOwned<TSampleAbout> about(new TSampleAbout(nullptr, true));
  EXPECT_EQ(about->labTitle()->Caption(), "Sample ");
  String written = WriteComponent(about.get());
  EXPECT_NE(written.find("\"OnCreate\": \"FormCreate\""), String::npos) << written;
  EXPECT_NE(written.find("\"OnClick\": \"Label1Click\""), String::npos) << written;
}

}  // namespace kav
