#include "ControlsForm.h"

#include <kav/platform/iw/IWHtml.h>
#include <kav/platform/iw/IWServerInternalFiles.h>
#include "DemoControls.h"

namespace kav {

namespace {
TIWTreeViewItem* AddItem(TIWTreeView* tree, TIWTreeViewItem* parent, const String& caption,
                         const String& image) {
  TIWTreeViewItem* item = tree->Items()->Add(parent);
  item->SetCaption(HtmlEscape(caption));
  item->SetImage(image);
  if (!parent) {
    item->SetImageFolded(image);
    item->SetImageUnfolded(image);
  }
  return item;
}
}  // namespace

TControlsForm::TControlsForm(TComponent* owner) : TIWAppForm(owner) {
  SetName("ControlsForm");
  SetTitle("Controls");
  TIWServerInternalFiles::Add("IW_GFX_user", "/gfx/user.gif");
  TIWServerInternalFiles::Add("IW_GFX_permission", "/gfx/permission.gif");
  TIWServerInternalFiles::Add("IW_GFX_hide", "/gfx/hide.gif");

  rgHeader = MakeHeader(this, "Controls");
  As<TIWLabel>(FindComponent("lbTitle"))->SetLeft(34);
  imHeader = MakeControl<TIWImageFile>(this, "imHeader", 12, 8, 16, 16);
  imHeader->SetParent(rgHeader);
  imHeader->SetImageFile("/gfx/user.gif");

  tabControls = MakeControl<TIWTabControl>(this, "tabControls", 16, 48, 440, 240);
  tabControls->SetActiveTabColor(RGBColor(119, 152, 196));
  tabControls->SetInactiveTabColor(RGBColor(187, 212, 245));
  tabControls->ActiveTabFont()->SetColor(clWhite);
  tabControls->ActiveTabFont()->SetBold(true);
  tabControls->ActiveTabFont()->SetSize(10);
  tabControls->InactiveTabFont()->SetSize(10);
  pgTree = MakeControl<TIWTabPage>(this, "pgTree", 0, 0);
  pgTree->SetParent(tabControls);
  pgTree->SetTitle("Users");
  pgTree->SetColor(clWhite);
  pgChoices = MakeControl<TIWTabPage>(this, "pgChoices", 0, 0);
  pgChoices->SetParent(tabControls);
  pgChoices->SetTitle("Choices");
  pgChoices->SetColor(clWhite);

  tvUsers = MakeControl<TIWTreeView>(this, "tvUsers", 12, 12, 200, 180);
  tvUsers->SetParent(pgTree);
  tvUsers->Font()->SetName("Tahoma");
  tvUsers->Font()->SetSize(10);
  tvUsers->OnTreeItemClick().Set(
      [this](TObject* s, TIWTreeViewItem* item) { tvUsersTreeItemClick(s, item); },
      "tvUsersTreeItemClick");
  lbClicked = MakeLabel(this, "lbClicked", "Nothing clicked yet.", 228, 12);
  lbClicked->SetParent(pgTree);
  FillUsers();

  rgColour = MakeControl<TIWRadioGroup>(this, "rgColour", 12, 12, 220, 0);
  rgColour->SetParent(pgChoices);
  rgColour->Items()->Add("Red");
  rgColour->Items()->Add("Green");
  rgColour->Items()->Add("<img src=\"/gfx/hide.gif\"> Hidden");
  rgColour->OnClick().Set([this](TObject* s) { rgColourClick(s); }, "rgColourClick");
  lbColour = MakeLabel(this, "lbColour", "No colour chosen.", 248, 12);
  lbColour->SetParent(pgChoices);
  btCount = MakeButton(this, "btCount", "Count", 12, 100);
  btCount->SetParent(pgChoices);
  btCount->OnClick().Set([this](TObject* s) { btCountClick(s); }, "btCountClick");
  lbCount = MakeLabel(this, "lbCount", "Counted 0.", 100, 104);
  lbCount->SetParent(pgChoices);

  btBack = MakeButton(this, "btBack", "Back", 16, 300);
  btBack->OnClick().Set([this](TObject* s) { btBackClick(s); }, "btBackClick");
}

void TControlsForm::FillUsers() {
  TIWTreeViewItem* ann = AddItem(tvUsers, nullptr, "Ann", "/gfx/user.gif");
  AddItem(tvUsers, ann, "Read", "/gfx/permission.gif");
  AddItem(tvUsers, ann, "Write", "/gfx/permission.gif");
  TIWTreeViewItem* bob = AddItem(tvUsers, nullptr, "Bob & Co", "/gfx/user.gif");
  AddItem(tvUsers, bob, "<Admin>", "/gfx/permission.gif");
  AddItem(tvUsers, nullptr, "Cy", "/gfx/user.gif");
}

void TControlsForm::tvUsersTreeItemClick(TObject*, TIWTreeViewItem* item) {
  if (TIWTreeViewItem* previous = tvUsers->Selected()) previous->SetFontColor(clBlue);
  tvUsers->SetSelected(item);
  item->SetFontColor(clRed);
  lbClicked->SetCaption("Clicked item " + IntToStr(item->Index()));
}

void TControlsForm::rgColourClick(TObject*) {
  lbColour->SetCaption("Colour " + IntToStr(rgColour->ItemIndex()) + " chosen.");
}

void TControlsForm::btCountClick(TObject*) {
  lbCount->SetCaption("Counted " + IntToStr(++FCount) + ".");
}

void TControlsForm::btBackClick(TObject*) {
  Release();
}

}  // namespace kav
