// A form of web controls written and read back: parents, fonts, click scripts and handlers.
#include <gtest/gtest.h>

#include <kav/platform/iw/IWTestClient.h>
#include <kav/platform/rtl/ClassBuilder.h>
#include <kav/platform/rtl/StreamReader.h>
#include <kav/platform/rtl/StreamWriter.h>
#include "TestForms.h"

namespace kav {

namespace {
class TStreamForm : public TIWAppForm {
 public:
  KAV_CLASS(TStreamForm, TIWAppForm)

  using TIWAppForm::TIWAppForm;
  void btGoClick(TObject*) { ++Counters().Clicks; }
};

void BuildControls(TStreamForm* form) {
  form->SetTitle("Stream");
  form->SetRenderInvisibleControls(true);
  auto* region = new TIWRegion(form);
  region->SetName("rgBody");
  region->SetColor(16311509);
  auto* label = new TIWLabel(form);
  label->SetName("lbTitle");
  label->SetParent(region);
  label->SetCaption("Title");
  label->Font()->SetName("Tahoma");
  label->Font()->SetBold(true);
  auto* button = new TIWButton(form);
  button->SetName("btGo");
  button->SetParent(region);
  button->SetEnabled(false);
  button->ScriptEvents()->HookEvent("OnClick", "return confirm('Go?');");
  button->OnClick().Set([form](TObject* s) { form->btGoClick(s); }, "btGoClick");
  auto* edit = new TIWEdit(form);
  edit->SetName("edCode");
  edit->SetReadOnly(true);
  edit->SetLeft(40);
}
}  // namespace

TEST(IwStreaming, AFormOfWebControlsReadsBackAsWritten) {
  UseTestForms();
  RegisterClass<TStreamForm>().Handler("btGoClick", &TStreamForm::btGoClick);
  TIWServerController controller;
  TIWTestClient client(controller);
  client.Start();
  client.Perform([] {
    TOwned<TStreamForm> original(TIWAppForm::Create<TStreamForm>());
    BuildControls(original.get());
    String written = WriteComponent(original.get());

    TOwned<TStreamForm> copy(TIWAppForm::Create<TStreamForm>());
    ReadComponent(copy.get(), written, "stream.json");
    EXPECT_EQ(WriteComponent(copy.get()), written);
    auto* button = As<TIWButton>(copy->FindComponent("btGo"));
    EXPECT_EQ(button->Parent(), copy->FindComponent("rgBody"));
    EXPECT_EQ(button->ScriptEvents()->Script("OnClick"), "return confirm('Go?');");
    button->OnClick()(button);
    EXPECT_EQ(Counters().Clicks, 1);
  });
  EXPECT_EQ(client.Error(), "");
}

}  // namespace kav
