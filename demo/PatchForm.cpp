#include "PatchForm.h"

#include <kav/platform/iw/IWHtml.h>
#include <kav/platform/rtl/Strings.h>
#include "DemoControls.h"

namespace kav {

namespace {
String KeyOf(const TIWTreeViewItem* item) {
  return static_cast<TStrings*>(item->Data())->Strings(0);
}
}  // namespace

TPatchForm::TPatchForm(TComponent* owner) : TIWAppForm(owner) {
  SetName("PatchForm");
  SetTitle("Partial updates");
  rgHeader = MakeHeader(this, "Partial updates");

  tvItems = MakeControl<TIWTreeView>(this, "tvItems", 16, 48, 240, 260);
  tvItems->OnTreeItemClick().Set(
      [this](TObject* s, TIWTreeViewItem* item) { tvItemsTreeItemClick(s, item); },
      "tvItemsTreeItemClick");
  for (const char* group : {"Readers", "Writers & Co", "<Admins>"}) {
    TIWTreeViewItem* top = AddItem(nullptr, group);
    for (int i = 1; i <= 2; ++i) AddItem(top, String(group) + " " + IntToStr(i));
  }
  // More rows than a few boxes of the tree hold: the browser gets a window of them.
  for (int i = 1; i <= 80; ++i) AddItem(nullptr, "Row " + IntToStr(i));

  edName = MakeControl<TIWEdit>(this, "edName", 272, 48, 160, 22);
  edName->SetHint("Name to add");
  edName->OnAsyncKeyUp().Set([this](TObject* s) { edNameAsyncKeyUp(s); }, "edNameAsyncKeyUp");
  lbTyped = MakeLabel(this, "lbTyped", "Typed nothing.", 272, 80);
  btAdd = MakeButton(this, "btAdd", "Add", 440, 48);
  btAdd->SetEnabled(false);
  btAdd->OnClick().Set([this](TObject* s) { btAddClick(s); }, "btAddClick");
  btDelete = MakeButton(this, "btDelete", "Delete", 272, 112);
  btDelete->SetEnabled(false);
  btDelete->OnClick().Set([this](TObject* s) { btDeleteClick(s); }, "btDeleteClick");
  btToggle = MakeButton(this, "btToggle", "Show or hide", 352, 112);
  btToggle->OnClick().Set([this](TObject* s) { btToggleClick(s); }, "btToggleClick");
  btCount = MakeButton(this, "btCount", "Count", 272, 152);
  btCount->OnClick().Set([this](TObject* s) { btCountClick(s); }, "btCountClick");
  lbCount = MakeLabel(this, "lbCount", "Counted 0.", 352, 156);

  rgExtra = MakeControl<TIWRegion>(this, "rgExtra", 272, 192, 200, 40);
  rgExtra->SetColor(RGBColor(240, 240, 200));
  lbExtra = MakeLabel(this, "lbExtra", "Shown and hidden.", 8, 8);
  lbExtra->SetParent(rgExtra);

  btBack = MakeButton(this, "btBack", "Back", 16, 320);
  btBack->OnClick().Set([this](TObject* s) { btBackClick(s); }, "btBackClick");
}

TIWTreeViewItem* TPatchForm::AddItem(TIWTreeViewItem* parent, const String& key) {
  TIWTreeViewItem* item = tvItems->Items()->Add(parent);
  auto* keys = new TStringList();
  keys->Add(key);
  item->SetData(keys);
  item->SetCaption(HtmlEscape(key));
  return item;
}

// The selected item is highlighted; the one selected before turns blue.
void TPatchForm::Select(TIWTreeViewItem* item) {
  if (TIWTreeViewItem* previous = tvItems->Selected()) {
    previous->SetFontColor(RGBColor(0, 0, 255));
    previous->SetCaption(HtmlEscape(KeyOf(previous)));
  }
  tvItems->SetSelected(item);
  if (!item) return;
  item->SetFontColor(clWhite);
  item->SetCaption("<span style=\"background-color:blue\">" + HtmlEscape(KeyOf(item)) + "</span>");
}

void TPatchForm::tvItemsTreeItemClick(TObject*, TIWTreeViewItem* item) {
  Select(item);
  btDelete->SetEnabled(true);
}

void TPatchForm::edNameAsyncKeyUp(TObject*) {
  btAdd->SetEnabled(!edName->Text().empty());
  lbTyped->SetCaption("Typed " + edName->Text() + ".");
}

// Under the selected top-level item, or at the top when none is selected.
void TPatchForm::btAddClick(TObject*) {
  if (edName->Text().empty()) return;
  TIWTreeViewItem* parent = tvItems->Selected();
  while (parent && parent->Parent()) parent = parent->Parent();
  Select(AddItem(parent, edName->Text()));
  btDelete->SetEnabled(true);
}

void TPatchForm::btDeleteClick(TObject*) {
  if (TIWTreeViewItem* item = tvItems->Selected()) item->Free();
  btDelete->SetEnabled(false);
}

void TPatchForm::btToggleClick(TObject*) {
  rgExtra->SetVisible(!rgExtra->Visible());
}

void TPatchForm::btCountClick(TObject*) {
  lbCount->SetCaption("Counted " + IntToStr(++FCount) + ".");
}

void TPatchForm::btBackClick(TObject*) {
  Release();
}

}  // namespace kav
