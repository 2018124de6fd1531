#include "FuzzForms.h"

#include <kav/platform/iw/IWApplication.h>
#include <kav/platform/iw/Iw.h>
#include <kav/platform/rtl/ClassBuilder.h>

namespace kav {

namespace {
template <class T>
T* Make(TIWAppForm* form, const char* name, TIWControl* parent = nullptr) {
  T* control = new T(form);
  control->SetName(name);
  control->SetParent(parent);
  return control;
}

TIWButton* MakeButton(TIWAppForm* form, const char* name, std::function<void()> onClick,
                      TIWControl* parent = nullptr) {
  auto* button = Make<TIWButton>(form, name, parent);
  button->SetCaption(name);
  button->OnClick().Set([onClick](TObject*) { onClick(); });
  return button;
}

void ClickItem(TIWTreeView& tree, TIWTreeViewItem* item) {
  if (tree.Selected() == item) {
    item->Free();
    return;
  }
  tree.SetSelected(item);
  tree.Items()->Add(item)->SetCaption("child of " + String(item->Caption()));
}
}  // namespace

TFuzzForm::TFuzzForm(TComponent* owner) : TIWAppForm(owner) {
  SetName("FuzzForm");
  SetTitle("Fuzz");
  rgTop = Make<TIWRegion>(this, "rgTop");
  lbEcho = Make<TIWLabel>(this, "lbEcho", rgTop);
  edName = Make<TIWEdit>(this, "edName", rgTop);
  edName->OnAsyncKeyUp().Set([this](TObject*) { lbEcho->SetCaption(edName->Text()); });
  edCode = Make<TIWEdit>(this, "edCode");
  edCode->SetReadOnly(true);
  edSecret = Make<TIWEdit>(this, "edSecret");
  edSecret->SetPasswordPrompt(true);
  tvItems = Make<TIWTreeView>(this, "tvItems");
  for (int i = 0; i < 6; ++i)
    tvItems->Items()->Add(i % 2 ? tvItems->Items()->Items(i - 1) : nullptr)->SetCaption("item");
  tvItems->OnTreeItemClick().Set(
      [this](TObject*, TIWTreeViewItem* item) { ClickItem(*tvItems, item); });
  tcPages = Make<TIWTabControl>(this, "tcPages");
  tpFirst = Make<TIWTabPage>(this, "tpFirst", tcPages);
  tpHidden = Make<TIWTabPage>(this, "tpHidden", tcPages);
  tpHidden->SetVisible(false);
  rgChoice = Make<TIWRadioGroup>(this, "rgChoice", tpFirst);
  rgChoice->Items()->Add("one");
  rgChoice->Items()->Add("two");
  btEcho = MakeButton(
      this, "btEcho", [this] { lbEcho->SetCaption(edName->Text() + edSecret->Text()); }, tpFirst);
  btFail = MakeButton(this, "btFail", [] { throw Exception("<b>broken</b>"); });
  btOpen = MakeButton(this, "btOpen", [] { TIWAppForm::Create<TFuzzSecondForm>()->Show(); });
  btClose = MakeButton(this, "btClose", [this] { Release(); });
  btQuit = MakeButton(this, "btQuit", [this] { WebApplication()->Terminate(); });
  btSignIn = MakeButton(this, "btSignIn", [this] { WebApplication()->ChangeSessionId(); });
  btHide = MakeButton(this, "btHide", [this] { rgTop->SetVisible(!rgTop->Visible()); });
}

TFuzzSecondForm::TFuzzSecondForm(TComponent* owner) : TIWAppForm(owner) {
  SetName("SecondForm");
  btBack = MakeButton(this, "btBack", [this] { Release(); });
}

void UseFuzzForms() {
  RegisterIw();
  RegisterClass<TFuzzForm>();
  RegisterClass<TFuzzSecondForm>();
  TIWAppForm::SetAsMainForm<TFuzzForm>();
}

}  // namespace kav
