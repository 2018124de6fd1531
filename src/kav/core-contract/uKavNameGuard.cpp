#include <kav/core-contract/uKavNameGuard.h>

#include <kav/core-contract/uKavSecurityManager.h>
#include <kav/platform/rtl/PrintableText.h>

namespace kav {

void CheckName(const String& name, const String& what, size_t maxLength) {
  size_t characters = 0;
  for (size_t at = 0; at < name.size(); ++characters) {
    char32_t cp = 0;
    if (!NextCodePoint(name, at, cp))
      throw EkavSecurityError("The " + what + " is not valid UTF-8.");
    if (IsControlCharacter(cp))
      throw EkavSecurityError("The " + what + " contains a control character.");
    if (IsBidiControl(cp))
      throw EkavSecurityError("The " + what + " contains a bidirectional control character.");
  }
  if (characters > maxLength)
    throw EkavSecurityError("The " + what + " is longer than " + IntToStr(maxLength) +
                            " characters.");
}

TkavNameGuard::~TkavNameGuard() {
  for (TWatched* watched : {&FUsers, &FGroups, &FPermissions}) Follow(*watched, nullptr, {});
}

void TkavNameGuard::Watch() {
  Follow(FUsers, FManager->UserBindary()->DataSet(), FManager->UserBindary()->UserNameField());
  Follow(FGroups, FManager->GroupBindary()->DataSet(), FManager->GroupBindary()->GroupNameField());
  Follow(FPermissions, FManager->PermissionBindary()->DataSet(),
         FManager->PermissionBindary()->PermissionNameField());
}

void TkavNameGuard::Follow(TWatched& watched, TDataSet* current, const String& nameField) {
  watched.NameField = nameField;
  if (watched.DataSet == current) return;
  if (watched.DataSet) watched.DataSet->RemoveListener(this);
  watched.DataSet = current;
  if (current) current->AddListener(this);
}

void TkavNameGuard::DataSetDestroying(TDataSet* dataSet) {
  for (TWatched* watched : {&FUsers, &FGroups, &FPermissions})
    if (watched->DataSet == dataSet) watched->DataSet = nullptr;
}

void TkavNameGuard::DataSetPosting(const TRecordChange& change) {
  for (const TWatched* watched : {&FUsers, &FGroups, &FPermissions}) {
    if (watched->DataSet != change.DataSet || !change.DataSet->FindField(watched->NameField))
      continue;
    const Variant& name = change.NewValue(watched->NameField);
    // Rows stored before keep their names until someone changes them.
    if (change.Kind == rcEdit && name == change.OldValue(watched->NameField)) continue;
    if (!name.IsNull()) CheckName(name.AsString(), watched->What, FManager->MaxNameLength());
  }
}

}  // namespace kav
