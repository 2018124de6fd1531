#include <gtest/gtest.h>

#include <kav/platform/forms/Button.h>
#include <kav/platform/forms/Form.h>
#include <kav/platform/forms/Forms.h>
#include <kav/platform/forms/Label.h>

namespace kav {

namespace {
// A dialog with OK (the default button) and Cancel.
class TTestDialog : public TForm {
 public:
  KAV_CLASS(TTestDialog, TForm)
  explicit TTestDialog(TComponent* owner) : TForm(owner) {
    btnOK = new TButton(this);
    btnOK->SetName("btnOK");
    btnOK->SetModalResult(mrOk);
    btnOK->SetDefault(true);
    btnCancel = new TButton(this);
    btnCancel->SetName("btnCancel");
    btnCancel->SetModalResult(mrCancel);
  }
  TButton* btnOK;
  TButton* btnCancel;
};

// Installs a modal host for one test and puts the previous one back.
class ModalHostTest : public testing::Test {
 protected:
  void SetUp() override { previous = SetModalHost(nullptr); }
  void TearDown() override { SetModalHost(std::move(previous)); }
  void Use(TModalHost host) { SetModalHost(std::move(host)); }

  // A host that clicks the named control, as a person would.
  static TModalHost Clicking(const String& name) {
    return [name](TForm& form) {
      ASSERT_TRUE(form.Showing());
      static_cast<TControl*>(form.FindComponent(name))->Click();
    };
  }

  TModalHost previous;
};
}  // namespace

TEST_F(ModalHostTest, TheHostDrivesTheFormToAModalResult) {
  TOwned<TTestDialog> dialog(new TTestDialog(nullptr));
  Use(Clicking("btnOK"));
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  EXPECT_FALSE(dialog->Showing());

  Use(Clicking("btnCancel"));
  EXPECT_EQ(dialog->ShowModal(), mrCancel);

  Use([](TForm& form) { EXPECT_TRUE(form.ClickDefaultButton()); });
  EXPECT_EQ(dialog->ShowModal(), mrOk);

  // A host that ends without a result has closed the form.
  Use([](TForm&) {});
  EXPECT_EQ(dialog->ShowModal(), mrCancel);
}

TEST_F(ModalHostTest, AClickHandlerRunsAfterTheButtonSetItsResultAndMayKeepTheFormOpen) {
  TOwned<TTestDialog> dialog(new TTestDialog(nullptr));
  int clicks = 0;
  dialog->btnOK->OnClick().Set([&](TObject*) {
    if (++clicks == 1) dialog->SetModalResult(mrNone);  // e.g. a check that failed
  });
  Use([](TForm& form) {
    form.ClickDefaultButton();
    EXPECT_EQ(form.ModalResult(), mrNone);
    form.ClickDefaultButton();
  });
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  EXPECT_EQ(clicks, 2);
}

TEST_F(ModalHostTest, ADisabledDefaultButtonIsNotPressed) {
  TOwned<TTestDialog> dialog(new TTestDialog(nullptr));
  dialog->btnOK->SetEnabled(false);
  Use([](TForm& form) { EXPECT_FALSE(form.ClickDefaultButton()); });
  EXPECT_EQ(dialog->ShowModal(), mrCancel);
}

TEST_F(ModalHostTest, FailuresLeaveTheFormShowableAgain) {
  TOwned<TTestDialog> dialog(new TTestDialog(nullptr));
  Use(nullptr);
  EXPECT_THROW(dialog->ShowModal(), EInvalidOperation);

  Use([](TForm& form) {
    EXPECT_THROW(form.ShowModal(), EInvalidOperation);  // already showing
    throw EConvertError("from the host");
  });
  EXPECT_THROW(dialog->ShowModal(), EConvertError);
  EXPECT_FALSE(dialog->Showing());

  Use(Clicking("btnOK"));
  EXPECT_EQ(dialog->ShowModal(), mrOk);
}

TEST_F(ModalHostTest, ADialogOpenedFromAModalFormGetsItsOwnResult) {
  TOwned<TTestDialog> outer(new TTestDialog(nullptr));
  TModalResult inner = mrNone;
  Use([&](TForm& form) {
    if (&form == outer.get()) {
      TOwned<TTestDialog> about(new TTestDialog(nullptr));
      inner = about->ShowModal();
      form.Close();
    } else {
      form.ClickDefaultButton();
    }
  });
  EXPECT_EQ(outer->ShowModal(), mrCancel);
  EXPECT_EQ(inner, mrOk);
}

TEST(Form, OnCreateFiresWhenLoadedButNotInDesignState) {
  TOwned<TForm> form(new TForm(nullptr));
  int created = 0;
  form->OnCreate().Set([&](TObject*) { ++created; });
  form->Loaded();
  EXPECT_EQ(created, 1);
  form->SetDesigning(true);
  form->Loaded();
  EXPECT_EQ(created, 1);
}

TEST(Form, LabelClickRunsItsHandler) {
  TOwned<TForm> form(new TForm(nullptr));
  auto* link = new TLabel(form.get());
  TObject* sender = nullptr;
  link->OnClick().Set([&](TObject* s) { sender = s; });
  link->Click();
  EXPECT_EQ(sender, link);
  EXPECT_EQ(GetParentForm(link), form.get());
}

}  // namespace kav
