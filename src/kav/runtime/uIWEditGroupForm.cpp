#include <kav/runtime/uIWEditGroupForm.h>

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

void TIWEditGroupForm::cbOKClick(TObject*) {
  TDataSet* groups = dsGroups->DataSet();
  groups->Post();
  FOnChange(this, groups->FieldByName(edGroupName->DataField())->AsString());
  WebApplication()->ActiveForm()->Release();
}

void TIWEditGroupForm::btCancelClick(TObject*) {
  dsGroups->DataSet()->Cancel();
  WebApplication()->ActiveForm()->Release();
}

void RegisterIWEditGroupForm() {
  RegisterClass<TIWEditGroupForm>()
      .Handler("cbOKClick", &TIWEditGroupForm::cbOKClick)
      .Handler("btCancelClick", &TIWEditGroupForm::btCancelClick)
      .Event("OnChange", &TIWEditGroupForm::OnChange);
}

}  // namespace kav
