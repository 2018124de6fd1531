#include <kav/core-contract/uKavAuditTrail.h>

#include <algorithm>
#include <chrono>

#include <kav/core-contract/uKavSecurityManager.h>
#include <kav/platform/rtl/PrintableText.h>
#include <kav/platform/rtl/SysUtils.h>

namespace kav {

namespace {
int64_t SystemMilliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

bool Changed(const TRecordChange& change, size_t i) {
  const Variant& before = change.OldValues[i];
  const Variant& after = change.NewValues[i];
  if (before.IsNull() || after.IsNull()) return before.IsNull() != after.IsNull();
  return before.AsString() != after.AsString();
}

// The columns a detail shows: every one but those in `hidden` (A-Z folded).
struct TDetails {
  String Before;
  String After;
  bool Empty() const { return Before.empty() && After.empty(); }
};

void AddPair(String& text, const String& field, const Variant& value) {
  if (value.IsNull()) return;
  text += (text.empty() ? "" : "; ") + field + "=" + value.AsString();
}

bool IsHidden(const String& field, const std::vector<String>& hidden) {
  return std::any_of(hidden.begin(), hidden.end(),
                     [&](const String& h) { return SameText(h, field); });
}

// An insert shows the row after, a delete the row before, an edit only the columns it changed.
TDetails DetailsOf(const TRecordChange& change, const std::vector<String>& hidden) {
  TDetails details;
  TDataSet* ds = change.DataSet;
  for (int i = 0; i < ds->FieldCount(); ++i) {
    const String& field = ds->Fields(i)->FieldName();
    if (IsHidden(field, hidden)) continue;
    size_t at = static_cast<size_t>(i);
    if (change.Kind == rcEdit && !Changed(change, at)) continue;
    if (change.Kind != rcInsert) AddPair(details.Before, field, change.OldValues[at]);
    if (change.Kind != rcDelete) AddPair(details.After, field, change.NewValues[at]);
  }
  return details;
}

// Names come as typed (at sign-in, on the editing pages): none may reorder or break an entry.
TkavAuditEntry Printable(TkavAuditEntry entry) {
  for (String* text :
       {&entry.UserName, &entry.ClientAddress, &entry.Object, &entry.Before, &entry.After})
    *text = PrintableText(*text);
  return entry;
}

// The row's value of `field`: after the change, or before it for a delete.
String ValueOf(const TRecordChange& change, const String& field) {
  return (change.Kind == rcDelete ? change.OldValue(field) : change.NewValue(field)).AsString();
}

bool FieldChanged(const TRecordChange& change, const String& field) {
  TField* f = change.DataSet->FieldByName(field);
  for (int i = 0; i < change.DataSet->FieldCount(); ++i)
    if (change.DataSet->Fields(i) == f) return Changed(change, static_cast<size_t>(i));
  return false;
}
}  // namespace

TkavAuditTrail::TkavAuditTrail(TkavSecurityManager* manager, std::shared_ptr<TkavAuditStore> store)
    : FManager(manager),
      FStore(std::move(store)),
      FClock(SystemMilliseconds),
      FLastDailyWork(FClock()) {}

TkavAuditTrail::~TkavAuditTrail() {
  for (TDataSet* ds : std::vector<TDataSet*>(FHooked)) Unhook(ds);
}

void TkavAuditTrail::SetClock(TClock clock) {
  FClock = std::move(clock);
  FLastDailyWork = FClock();
}

void TkavAuditTrail::SetRetentionDays(int days) {
  FRetentionDays = std::max(days, 0);
  ApplyRetention();
}

void TkavAuditTrail::ApplyRetention() {
  if (FRetentionDays > 0) FStore->DeleteOlderThan(FClock() - FRetentionDays * kDay);
}

bool TkavAuditTrail::RunDueWork() {
  int64_t now = FClock();
  if (now - FLastDailyWork < kDay) return false;
  FLastDailyWork = now;
  ApplyRetention();
  CheckForeignChanges();
  return true;
}

void TkavAuditTrail::CheckForeignChanges() {
  FStore->CheckForeignChanges(FHooked,
                              [this](const String& tableName) { AppendForeign(tableName); });
}

// By nobody and from nowhere: the trail cannot tell who it was.
void TkavAuditTrail::AppendForeign(const String& tableName) {
  TkavAuditEntry entry;
  entry.At = FClock();
  entry.Action = kavAudit::ChangedByAnotherProgram;
  entry.Object = tableName;
  FStore->Append(entry);
}

void TkavAuditTrail::Watch() {
  std::vector<TDataSet*> current;
  for (TkavBindary* b : FManager->Bindaries())
    if (TDataSet* ds = b->DataSet();
        ds && std::find(current.begin(), current.end(), ds) == current.end())
      current.push_back(ds);
  for (TDataSet* ds : std::vector<TDataSet*>(FHooked))
    if (std::find(current.begin(), current.end(), ds) == current.end()) Unhook(ds);
  for (TDataSet* ds : current) {
    if (std::find(FHooked.begin(), FHooked.end(), ds) != FHooked.end()) continue;
    ds->SetWriteHook(this);
    ds->AddListener(this);
    FHooked.push_back(ds);
  }
}

void TkavAuditTrail::Unhook(TDataSet* dataSet) {
  if (dataSet->WriteHook() == this) dataSet->SetWriteHook(nullptr);
  dataSet->RemoveListener(this);
  std::erase(FHooked, dataSet);
}

void TkavAuditTrail::DataSetDestroying(TDataSet* dataSet) {
  std::erase(FHooked, dataSet);
}

TkavAuditEntry TkavAuditTrail::Entry(const String& action, const String& object,
                                     const String& before, const String& after,
                                     const String& clientAddress) const {
  TkavAuditEntry entry;
  entry.At = FClock();
  entry.UserName = FManager->SignedInUser();
  entry.ClientAddress = clientAddress.empty() ? FManager->ClientAddress() : clientAddress;
  entry.Action = action;
  entry.Object = object;
  entry.Before = before;
  entry.After = after;
  return entry;
}

void TkavAuditTrail::Record(const String& action, const String& object, const String& before,
                            const String& after, const String& clientAddress) {
  FStore->Append(Printable(Entry(action, object, before, after, clientAddress)));
}

void TkavAuditTrail::DataSetWriting(const TRecordChange& change) {
  TEntries entries = EntriesOf(change);
  for (TkavAuditEntry& entry : entries) entry = Printable(std::move(entry));
  FStore->AppendWrite(change.DataSet, entries,
                      [this](const String& tableName) { AppendForeign(tableName); });
}

TkavAuditTrail::TEntries TkavAuditTrail::EntriesOf(const TRecordChange& change) const {
  TEntries entries;
  TkavUserBindary* users = FManager->UserBindary();
  TkavGroupBindary* groups = FManager->GroupBindary();
  TkavGroupMembershipBindary* members = groups->GroupMembershipBindary();
  if (change.DataSet == users->DataSet()) {
    UserWritten(change, entries);
  } else if (change.DataSet == groups->DataSet()) {
    GroupWritten(change, entries);
  } else if (change.DataSet == FManager->PermissionBindary()->DataSet()) {
    PermissionWritten(change, entries);
  } else if (change.DataSet == users->UserPermissions()->DataSet()) {
    TkavUserAccessBindary* grants = users->UserPermissions();
    LinkWritten(change, grants->UserNameField(), grants->PermissionField(), kavAudit::GrantedToUser,
                kavAudit::RevokedFromUser, entries);
  } else if (change.DataSet == groups->GroupPermissions()->DataSet()) {
    TkavGroupAccessBindary* grants = groups->GroupPermissions();
    LinkWritten(change, grants->GroupNameField(), grants->PermissionField(),
                kavAudit::GrantedToGroup, kavAudit::RevokedFromGroup, entries);
  } else if (change.DataSet == members->DataSet()) {
    LinkWritten(change, members->UserNameField(), members->GroupNameField(), kavAudit::MemberAdded,
                kavAudit::MemberRemoved, entries);
  }
  return entries;
}

// A sign-in's own bookkeeping (access count and time) is no change of its own: the sign-in
// entry covers it.
void TkavAuditTrail::UserWritten(const TRecordChange& change, TEntries& entries) const {
  TkavUserBindary* users = FManager->UserBindary();
  String name = ValueOf(change, users->UserNameField());
  if (change.Kind == rcEdit && FieldChanged(change, users->PasswordField())) {
    bool own = FManager->SignedIn() &&
               FManager->SignedInUser() == change.OldValue(users->UserNameField()).AsString();
    entries.push_back(
        Entry(own ? kavAudit::OwnPasswordChanged : kavAudit::PasswordSetByAdministrator, name));
  }
  TDetails details = DetailsOf(
      change, {users->PasswordField(), users->AccessCountField(), users->LastAccessField(),
               users->LastAccessTimeField(), users->TotpSecretField(), users->TotpLastStepField()});
  if (change.Kind == rcEdit && details.Empty()) return;
  const char* action = change.Kind == rcInsert ? kavAudit::UserAdded
                       : change.Kind == rcEdit ? kavAudit::UserEdited
                                               : kavAudit::UserRemoved;
  entries.push_back(Entry(action, name, details.Before, details.After));
}

void TkavAuditTrail::GroupWritten(const TRecordChange& change, TEntries& entries) const {
  TDetails details = DetailsOf(change, {});
  const char* action = change.Kind == rcInsert ? kavAudit::GroupAdded
                       : change.Kind == rcEdit ? kavAudit::GroupEdited
                                               : kavAudit::GroupRemoved;
  entries.push_back(Entry(action, ValueOf(change, FManager->GroupBindary()->GroupNameField()),
                          details.Before, details.After));
}

// A row naming a form holds a form policy; one without is a plain permission.
void TkavAuditTrail::PermissionWritten(const TRecordChange& change, TEntries& entries) const {
  TkavPermissionBindary* permissions = FManager->PermissionBindary();
  const String& formField = permissions->FormNameField();
  bool policyBefore = change.Kind != rcInsert && !change.OldValue(formField).AsString().empty();
  bool policyAfter = change.Kind != rcDelete && !change.NewValue(formField).AsString().empty();
  const char* action;
  if (policyBefore || policyAfter)
    action = !policyBefore  ? kavAudit::PolicyRecorded
             : !policyAfter ? kavAudit::PolicyRemoved
                            : kavAudit::PolicyChanged;
  else
    action = change.Kind == rcInsert ? kavAudit::PermissionAdded
             : change.Kind == rcEdit ? kavAudit::PermissionEdited
                                     : kavAudit::PermissionRemoved;
  TDetails details = DetailsOf(change, {});
  entries.push_back(Entry(action, ValueOf(change, permissions->PermissionNameField()),
                          details.Before, details.After));
}

// A link row names its pair; editing one in place takes the old pair away and adds the new.
void TkavAuditTrail::LinkWritten(const TRecordChange& change, const String& holderField,
                                 const String& otherField, const char* added, const char* removed,
                                 TEntries& entries) const {
  if (change.Kind != rcInsert)
    entries.push_back(Entry(removed, change.OldValue(holderField).AsString() + ": " +
                                         change.OldValue(otherField).AsString()));
  if (change.Kind != rcDelete)
    entries.push_back(Entry(added, change.NewValue(holderField).AsString() + ": " +
                                       change.NewValue(otherField).AsString()));
}

}  // namespace kav
