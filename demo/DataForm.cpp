#include "DataForm.h"

#include <kav/platform/iw/IWHtml.h>
#include <kav/platform/iw/IWServerInternalFiles.h>
#include <kav/platform/iw/IWTreeView.h>

namespace kav {

TDataForm::TDataForm(TComponent* owner) : TIWAppForm(owner) {
  LoadDefinition("DATA_FORM");
  edUserName = DefinedComponent<TIWDBEdit>("edUserName");
  edPassword = DefinedComponent<TIWDBEdit>("edPassword");
  cbEnabled = DefinedComponent<TIWDBCheckBox>("cbEnabled");
  lbSaved = DefinedComponent<TIWLabel>("lbSaved");
  People = new TMemDataSet(this);
  People->AddField("UserName", ftString);
  People->AddField("Password", ftString);
  People->AddField("AccessCount", ftInteger);
  People->AddField("Enabled", ftBoolean);
  DefinedComponent<TDataSource>("dsPeople")->SetDataSet(People);
}

void TDataForm::DataFormCreate(TObject*) {
  TIWServerInternalFiles::Add("IW_GFX_user", "/gfx/user.gif");
  TIWServerInternalFiles::Add("IW_GFX_groups", "/gfx/groups.gif");
  TIWServerInternalFiles::Add("IW_GFX_permission", "/gfx/permission.gif");
  auto* groups = DefinedComponent<TIWTreeView>("tvGroups");
  for (const char* name : {"Admins", "Staff"}) {
    TIWTreeViewItem* group = groups->Items()->Add();
    group->SetCaption(HtmlEscape(name));
    group->SetImageFolded("/gfx/groups.gif");
    group->SetImageUnfolded("/gfx/groups.gif");
    group->SetImage("/gfx/groups.gif");
    TIWTreeViewItem* right = groups->Items()->Add(group);
    right->SetCaption(HtmlEscape(String("Edit ") + name));
    right->SetImage("/gfx/permission.gif");
  }
  People->Open();
  // The stored password never reaches the page: the password box shows nothing.
  People->AppendRecord({"ann", "$y$stored-hash", int64_t{0}, true});
  People->Edit();
}

void TDataForm::cbOKClick(TObject*) {
  People->FieldByName("AccessCount")
      ->SetAsInteger(People->FieldByName("AccessCount")->AsInteger() + 1);
  People->Post();
  lbSaved->SetCaption("Saved " + People->FieldByName("UserName")->AsString() + ", " +
                      (People->FieldByName("Enabled")->AsBoolean() ? "enabled" : "disabled") +
                      (edPassword->Text().empty() ? "" : ", a new password typed"));
  People->Edit();
}

void TDataForm::btCancelClick(TObject*) {
  People->Cancel();
  Release();
}

}  // namespace kav
