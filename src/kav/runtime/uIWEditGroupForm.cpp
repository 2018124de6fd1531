#include <kav/runtime/uIWEditGroupForm.h>

#include <kav/core-contract/uKavRefusalText.h>
#include <kav/platform/iw/IWApplication.h>
#include <kav/platform/rtl/ClassBuilder.h>

namespace kav {

TIWEditGroupForm::TIWEditGroupForm(TComponent* owner) : TIWAppForm(owner) {
  LoadDefinition("TIWEDITGROUPFORM");
  dsGroups = DefinedComponent<TDataSource>("dsGroups");
  edGroupName = DefinedComponent<TIWDBEdit>("edGroupName");
  edGroupDescription = DefinedComponent<TIWDBEdit>("edGroupDescription");
  cbOK = DefinedComponent<TIWButton>("cbOK");
  btCancel = DefinedComponent<TIWButton>("btCancel");
}

TDataSet* TIWEditGroupForm::GroupsTable() const {
  if (!dsGroups->DataSet()) throw EkavSecurityError("This page's groups table is gone");
  return dsGroups->DataSet();
}

void TIWEditGroupForm::cbOKClick(TObject*) {
  TDataSet* groups = GroupsTable();
  const String name = groups->FieldByName(edGroupName->DataField())->AsString();
  // Refused here as the database would refuse it: not every schema does.
  if (ShowFeedback && name.find_first_not_of(" \t") == String::npos)
    throw EDatabaseError("Group name is required.");
  if (CheckBeforePost) CheckBeforePost();
  PostExplained(groups, ShowFeedback, "group", edGroupName->DataField(), name);
  FOnChange(this, name);
  WebApplication()->ActiveForm()->Release();
}

// A table freed under the page has nothing pending to drop; the page goes all the same.
// A page closed without OK or Cancel (by its guard, or with its session) drops its pending row.
void TIWEditGroupForm::BeforeDestruction() {
  if (TDataSet* ds = dsGroups->DataSet()) ds->Cancel();
  TIWAppForm::BeforeDestruction();
}

void TIWEditGroupForm::btCancelClick(TObject*) {
  if (dsGroups->DataSet()) dsGroups->DataSet()->Cancel();
  WebApplication()->ActiveForm()->Release();
}

void RegisterIWEditGroupForm() {
  RegisterClass<TIWEditGroupForm>()
      .Handler("cbOKClick", &TIWEditGroupForm::cbOKClick)
      .Handler("btCancelClick", &TIWEditGroupForm::btCancelClick)
      .Event("OnChange", &TIWEditGroupForm::OnChange);
}

}  // namespace kav
