#include <kav/runtime/uIWEditUserForm.h>

#include <kav/core-contract/PasswordHash.h>
#include <kav/core-contract/uKavEffectiveRights.h>
#include <kav/core-contract/uKavRefusalText.h>
#include <kav/platform/iw/IWApplication.h>
#include <kav/platform/rtl/ClassBuilder.h>
#include <kav/platform/rtl/SecureWipe.h>
#include <kav/platform/rtl/SysUtils.h>

#include <algorithm>

namespace kav {

TIWEditUserForm::TIWEditUserForm(TComponent* owner) : TIWAppForm(owner) {
  LoadDefinition("TIWEDITUSERFORM");
  dsUsers = DefinedComponent<TDataSource>("dsUsers");
  edUserName = DefinedComponent<TIWDBEdit>("edUserName");
  edFullName = DefinedComponent<TIWDBEdit>("edFullName");
  edPassword = DefinedComponent<TIWDBEdit>("edPassword");
  edVerify = DefinedComponent<TIWDBEdit>("edVerify");
  lbAccessCount = DefinedComponent<TIWDBLabel>("lbAccessCount");
  lbCreatedDate = DefinedComponent<TIWDBLabel>("lbCreatedDate");
  lbLastAccess = DefinedComponent<TIWDBLabel>("lbLastAccess");
  cbEnabled = DefinedComponent<TIWDBCheckBox>("cbEnabled");
  cbTemporaryPassword = DefinedComponent<TIWDBCheckBox>("cbTemporaryPassword");
  lbMessage = DefinedComponent<TIWLabel>("lbMessage");
  cbOK = DefinedComponent<TIWButton>("cbOK");
  btCancel = DefinedComponent<TIWButton>("btCancel");
  AddSecondStepControls();
}

void TIWEditUserForm::AddSecondStepControls() {
  lbSecondStep = new TIWLabel(this);
  lbSecondStep->SetName("lbSecondStep");
  lbSecondStep->SetLeft(12);
  lbSecondStep->SetTop(344);
  lbSecondStep->SetVisible(false);
  btResetSecondStep = new TIWButton(this);
  btResetSecondStep->SetName("btResetSecondStep");
  btResetSecondStep->SetCaption("Reset two-step sign-in");
  btResetSecondStep->SetLeft(236);
  btResetSecondStep->SetTop(340);
  btResetSecondStep->SetHeight(25);
  btResetSecondStep->SetVisible(false);
  btResetSecondStep->OnClick().Set([this](TObject* s) { btResetSecondStepClick(s); },
                                   "btResetSecondStepClick");
}

void TIWEditUserForm::ShowSecondStep(TkavSecurityManager* manager, const String& userName) {
  ReferTo(FSecondStepManager, manager);
  bool enrolled = manager->SecondStep().Enrolled(userName);
  lbSecondStep->SetCaption(enrolled ? "Two-step sign-in: on" : "Two-step sign-in: off");
  lbSecondStep->SetVisible(true);
  btResetSecondStep->SetVisible(enrolled);
}

void TIWEditUserForm::Notification(TComponent* component, TOperation operation) {
  TIWAppForm::Notification(component, operation);
  if (operation == opRemove && component == FSecondStepManager) FSecondStepManager = nullptr;
}

// Taken back by Cancel: the row being edited is posted first at OK, then the step removed.
void TIWEditUserForm::btResetSecondStepClick(TObject*) {
  if (!FSecondStepManager) return;
  FResetSecondStep = true;
  lbSecondStep->SetCaption("Two-step sign-in: on, removed when you press OK");
  btResetSecondStep->SetEnabled(false);
}

TDataSet* TIWEditUserForm::UsersTable() const {
  if (!dsUsers->DataSet()) throw EkavSecurityError("This page's users table is gone");
  return dsUsers->DataSet();
}

void TIWEditUserForm::OfferTemporaryPassword(const String& field) {
  if (!UsersTable()->FindField(field)) return;
  cbTemporaryPassword->SetDataField(field);
  cbTemporaryPassword->SetVisible(true);
}

String TIWEditUserForm::PolicyRefusalOf(const String& password, const String& name) const {
  if (!CheckNewPassword || password.empty()) return {};
  TField* fullName = UsersTable()->FindField(edFullName->DataField());
  return CheckNewPassword(password, name, fullName ? fullName->AsString() : String()).Text;
}

namespace {
// The values of `valueField` in the rows of `ds` whose `keyField` is `key`, added to `into`.
void AddValuesFor(TDataSet* ds, const String& keyField, const String& key, const String& valueField,
                  std::vector<String>& into) {
  TField* value = ds->FieldByName(valueField);
  for (bool found = ds->Locate(keyField, key); found; found = ds->LocateNext(keyField, key))
    into.push_back(value->AsString());
}

// The permissions `user` is granted directly or through `groups`, each once, by name.
std::vector<String> GrantedPermissions(TkavSecurityManager* manager, const String& user,
                                       const std::vector<String>& groups) {
  std::vector<String> names;
  TkavUserAccessBindary* direct = manager->UserBindary()->UserPermissions();
  AddValuesFor(direct->RequireDataSet(), direct->UserNameField(), user, direct->PermissionField(),
               names);
  TkavGroupAccessBindary* granted = manager->GroupBindary()->GroupPermissions();
  for (const String& group : groups)
    AddValuesFor(granted->RequireDataSet(), granted->GroupNameField(), group,
                 granted->PermissionField(), names);
  std::sort(names.begin(), names.end(), [](const String& a, const String& b) {
    const String foldedA = UpperCaseAZ(a), foldedB = UpperCaseAZ(b);
    return foldedA != foldedB ? foldedA < foldedB : a < b;
  });
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

String JoinedOrNone(const std::vector<String>& names) {
  if (names.empty()) return "none";
  String text;
  for (const String& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}
}  // namespace

void TIWEditUserForm::ShowUserPicture(TkavSecurityManager* manager, const String& user) {
  constexpr int kLine = 20;
  const std::vector<String> groups = GroupsOf(manager, user);
  const std::vector<String> permissions = GrantedPermissions(manager, user, groups);
  rgPicture = new TIWRegion(this);
  rgPicture->SetName("rgPicture");
  rgPicture->SetLeft(0);
  rgPicture->SetTop(376);  // below the second step's row
  rgPicture->SetWidth(420);
  rgPicture->SetHeight(12 +
                       kLine * (2 + static_cast<int>(std::max<size_t>(permissions.size(), 1))));
  auto line = [&](const String& name, const String& caption, int row) {
    auto* label = new TIWLabel(this);
    label->SetName(name);
    label->SetParent(rgPicture);
    label->SetLeft(12);
    label->SetTop(6 + kLine * row);
    label->SetWidth(396);
    label->SetCaption(caption);
    return label;
  };
  lbGroups = line("lbGroups", "Groups: " + JoinedOrNone(groups), 0);
  line("lbPermissions", permissions.empty() ? "Permissions: none" : "Permissions:", 1);
  for (size_t i = 0; i < permissions.size(); ++i) {
    const TkavRoute route = RouteOf(manager, user, permissions[i]);
    lbRights.push_back(line("lbRight" + IntToStr(static_cast<int64_t>(i)),
                            route.Permission + " (" + route.Why() + ")", static_cast<int>(i) + 2));
  }
}

void TIWEditUserForm::cbOKClick(TObject*) {
  TDataSet* users = UsersTable();
  const String name = users->FieldByName(edUserName->DataField())->AsString();
  // Refused here as the database would refuse it: not every schema does.
  if (ShowFeedback && name.find_first_not_of(" \t") == String::npos)
    throw EDatabaseError("User name is required.");
  String password = edPassword->Text();
  TWipeAtExit wipePassword(password);
  if (password != edVerify->Text()) {
    lbMessage->SetCaption("The two passwords differ; nothing was saved.");
    return;
  }
  if (PasswordTooLong(password)) {
    lbMessage->SetCaption(String(kPasswordTooLongText) + " Nothing was saved.");
    return;
  }
  if (String refusal = PolicyRefusalOf(password, name); !refusal.empty()) {
    lbMessage->SetCaption(refusal);
    return;
  }
  if (CheckBeforePost) CheckBeforePost();
  if (!password.empty())
    users->FieldByName(edPassword->DataField())
        ->SetAsString(HashPassword(password, static_cast<unsigned long>(PasswordCost)));
  lbMessage->SetCaption("");
  PostExplained(users, ShowFeedback, "user", edUserName->DataField(), name);
  if (FResetSecondStep && FSecondStepManager) FSecondStepManager->ResetSecondStep(name);
  FOnChange(this, name);
  WebApplication()->ActiveForm()->Release();
}

// A table freed under the page has nothing pending to drop; the page goes all the same.
// A page closed without OK or Cancel (by its guard, or with its session) drops its pending row.
void TIWEditUserForm::BeforeDestruction() {
  if (TDataSet* ds = dsUsers->DataSet()) ds->Cancel();
  TIWAppForm::BeforeDestruction();
}

void TIWEditUserForm::btCancelClick(TObject*) {
  if (dsUsers->DataSet()) dsUsers->DataSet()->Cancel();
  WebApplication()->ActiveForm()->Release();
}

void RegisterIWEditUserForm() {
  RegisterClass<TIWEditUserForm>()
      .Handler("cbOKClick", &TIWEditUserForm::cbOKClick)
      .Handler("btCancelClick", &TIWEditUserForm::btCancelClick)
      .Handler("btResetSecondStepClick", &TIWEditUserForm::btResetSecondStepClick)
      .Event("OnChange", &TIWEditUserForm::OnChange);
}

}  // namespace kav
