#include <kav/core-contract/uKavNameGuard.h>

#include <kav/core-contract/uKavSecurityManager.h>

namespace kav {

namespace {
// Decodes one UTF-8 sequence at `at`; false for an invalid, overlong or surrogate one.
bool NextCodePoint(const String& s, size_t& at, char32_t& cp) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char lead = byte(at);
  int length = lead < 0x80           ? 1
               : (lead >> 5) == 0x6  ? 2
               : (lead >> 4) == 0xE  ? 3
               : (lead >> 3) == 0x1E ? 4
                                     : 0;
  if (length == 0 || at + length > s.size()) return false;
  cp = length == 1 ? lead : lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return false;
    cp = (cp << 6) | (byte(at + i) & 0x3F);
  }
  static const char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kSmallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  at += length;
  return true;
}

bool IsControl(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029;
}

// The marks, embeddings, overrides and isolates that reorder text as it is shown.
bool IsBidiControl(char32_t cp) {
  return cp == 0x061C || cp == 0x200E || cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) ||
         (cp >= 0x2066 && cp <= 0x2069);
}
}  // namespace

void CheckName(const String& name, const String& what, size_t maxLength) {
  size_t characters = 0;
  for (size_t at = 0; at < name.size(); ++characters) {
    char32_t cp = 0;
    if (!NextCodePoint(name, at, cp))
      throw EkavSecurityError("The " + what + " is not valid UTF-8.");
    if (IsControl(cp)) throw EkavSecurityError("The " + what + " contains a control character.");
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
