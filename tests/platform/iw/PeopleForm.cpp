#include "PeopleForm.h"

#include <kav/platform/iw/Iw.h>
#include <kav/platform/rtl/ClassBuilder.h>

namespace kav {

void RegisterIwTestResources();  // generated from the fixtures

TPeopleForm::TPeopleForm(TComponent* owner) : TIWAppForm(owner) {
  LoadDefinition("PEOPLE_FORM");
  dsPeople = DefinedComponent<TDataSource>("dsPeople");
  edName = DefinedComponent<TIWDBEdit>("edName");
  edPassword = DefinedComponent<TIWDBEdit>("edPassword");
  edVerify = DefinedComponent<TIWDBEdit>("edVerify");
  lbVisits = DefinedComponent<TIWDBLabel>("lbVisits");
  cbEnabled = DefinedComponent<TIWDBCheckBox>("cbEnabled");
  btSave = DefinedComponent<TIWButton>("btSave");
  People = new TMemDataSet(this);
  People->AddField("Name", ftString);
  People->AddField("Password", ftString);
  People->AddField("Visits", ftInteger);
  People->AddField("Enabled", ftBoolean);
  dsPeople->SetDataSet(People);
}

void TPeopleForm::PeopleFormCreate(TObject*) {
  ControlsSeenAtCreate = edName->DataSource() == dsPeople && btSave->OnClick().Assigned();
  People->Open();
  People->AppendRecord({"Ann <b>", "$y$stored-hash", int64_t{3}, true});
  People->Edit();
}

void TPeopleForm::PeopleFormRender(TObject*) {
  ++Renders;
}

void TPeopleForm::btSaveClick(TObject*) {
  NameSeen = People->FieldByName("Name")->AsString();
  EnabledSeen = People->FieldByName("Enabled")->AsBoolean();
  if (People->State() != dsBrowse) People->Post();
}

void UsePeopleForm() {
  RegisterIw();
  RegisterIwTestResources();
  RegisterClass<TPeopleForm>()
      .Handler("PeopleFormCreate", &TPeopleForm::PeopleFormCreate)
      .Handler("PeopleFormRender", &TPeopleForm::PeopleFormRender)
      .Handler("btSaveClick", &TPeopleForm::btSaveClick);
  TIWAppForm::SetAsMainForm<TPeopleForm>();
}

}  // namespace kav
