// TkavAuditTrail: the record of every security change. It hooks the writes of the manager's
// six tables, so each post or delete, from the core or from a page, stores its entry in the
// same transaction as the row; the manager adds sign-in and sign-out. A manager without a store
// records nothing.
//
// Entries never hold a password or its hash: the users table's password column is left out of
// every detail, and a password change names only the user.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <kav/platform/db/DataSet.h>

namespace kav {

class TkavSecurityManager;

// The actions, as stored.
namespace kavAudit {
inline constexpr const char* SignIn = "sign-in";
inline constexpr const char* SignInRefused = "sign-in refused";
inline constexpr const char* SignOut = "sign-out";
inline constexpr const char* OwnPasswordChanged = "password changed";
inline constexpr const char* PasswordSetByAdministrator = "password set by an administrator";
inline constexpr const char* UserAdded = "user added";
inline constexpr const char* UserEdited = "user edited";
inline constexpr const char* UserRemoved = "user removed";
inline constexpr const char* GroupAdded = "group added";
inline constexpr const char* GroupEdited = "group edited";
inline constexpr const char* GroupRemoved = "group removed";
inline constexpr const char* PermissionAdded = "permission added";
inline constexpr const char* PermissionEdited = "permission edited";
inline constexpr const char* PermissionRemoved = "permission removed";
inline constexpr const char* GrantedToUser = "permission granted to user";
inline constexpr const char* RevokedFromUser = "permission revoked from user";
inline constexpr const char* GrantedToGroup = "permission granted to group";
inline constexpr const char* RevokedFromGroup = "permission revoked from group";
inline constexpr const char* MemberAdded = "member added";
inline constexpr const char* MemberRemoved = "member removed";
inline constexpr const char* PolicyRecorded = "form policy recorded";
inline constexpr const char* PolicyChanged = "form policy changed";
inline constexpr const char* PolicyRemoved = "form policy removed";
inline constexpr const char* ChangedByAnotherProgram = "changed by another program";
inline constexpr const char* PasswordRefused = "password refused by the policy";
inline constexpr const char* SignInReleased = "held-back sign-in released";
inline constexpr const char* SessionEnded = "session ended by an administrator";
}  // namespace kavAudit

// An action in words a person uses ("Granted a permission to a user"); an action of the
// application's own, which has none, as stored.
String AuditActionWords(const String& action);

struct TkavAuditEntry {
  int64_t Id = 0;        // given by the store, rising
  int64_t At = 0;        // milliseconds since the epoch, UTC
  String UserName;       // who was signed in; empty when nobody was
  String ClientAddress;  // empty where unknown
  String Action;
  String Object;  // e.g. "alice", "alice: Reports", "Staff"
  String Before;  // "Column=value" pairs separated by "; "
  String After;
  // What the entry is about, besides who acted: the user, group and permission it names (empty
  // where none). Stored for the filters only, with A-Z folded; pages read them back empty.
  String AboutUser = {};
  String AboutGroup = {};
  String AboutPermission = {};
};

enum TkavAuditSubjectKind { askUser, askGroup, askPermission };

// Empty fields do not filter; From and To (milliseconds, inclusive) bound the time when not 0.
// Names (who acted, the subject) match with A-Z folded; the action matches as stored.
struct TkavAuditFilter {
  String UserName;
  String Action;
  int64_t From = 0;
  int64_t To = 0;
  String Subject = {};  // the entries about the user, group or permission of this name
  TkavAuditSubjectKind SubjectKind = askUser;
};

// Where the entries are kept: a table of the security database, written through the
// connection of the security tables so that an entry joins the transaction of its change.
//
// Changes by another program are found through the tables' change counters: each write of the
// trail's tables notes, in its own transaction, the count it left; a count that moved past the
// noted one was moved by a writer without the trail. A table that is not the store's kind is
// not counted.
class TkavAuditStore {
 public:
  using TForeignRecorder = std::function<void(const String& tableName)>;

  virtual ~TkavAuditStore() = default;
  // An entry of its own (a sign-in, a sign-out), or one more inside a transaction under way.
  virtual void Append(const TkavAuditEntry& entry) = 0;
  // Inside the transaction of a write of one row of `table`: the write's entries (none, one or
  // two) and the note of the count it left; `foreign` is called too when someone else wrote the
  // table since the last note.
  virtual void AppendWrite(TDataSet* table, const std::vector<TkavAuditEntry>& entries,
                           const TForeignRecorder& foreign) = 0;
  // Newest first (by time, then id): up to `count` entries matching `filter` that come after the
  // entry `beforeId` (0: from the newest). Read by an indexed query, however long the trail.
  virtual std::vector<TkavAuditEntry> Page(const TkavAuditFilter& filter, int64_t beforeId,
                                           int count) = 0;
  virtual void DeleteOlderThan(int64_t at) = 0;
  // The distinct actions of the trail, in stored order; read by a skip along the action's index,
  // so the cost follows the number of actions, not of entries.
  virtual std::vector<String> Actions() = 0;
  // Calls `record` with the name of each table whose count moved, in one transaction with
  // noting the counts anew. A table seen the first time is only noted.
  virtual void CheckForeignChanges(const std::vector<TDataSet*>& tables,
                                   const TForeignRecorder& record) = 0;
};

class TkavAuditTrail : public TDataSetListener, public TDataSetWriteHook {
 public:
  using TClock = std::function<int64_t()>;  // milliseconds since the epoch
  static constexpr int64_t kDay = 24 * 60 * 60 * 1000;

  TkavAuditTrail(TkavSecurityManager* manager, std::shared_ptr<TkavAuditStore> store);
  ~TkavAuditTrail();

  TkavAuditStore& Store() { return *FStore; }
  // The daily work counts its day from the time the new clock gives.
  void SetClock(TClock clock);

  // Days an entry is kept; 0 keeps them all. Setting it drops older entries at once; the daily
  // work drops them again.
  int RetentionDays() const { return FRetentionDays; }
  void SetRetentionDays(int days);

  // The daily work: the retention, then the check for changes by other programs. Runs when a
  // day has passed by the clock since it last ran or since the trail was made, and answers
  // whether it ran; the application calls it now and then (a timer), never from a write.
  bool RunDueWork();

  // Hooks the manager's current six datasets.
  void Watch();
  // Records a "changed by another program" entry, by nobody, for each of the hooked tables
  // written since the last check without the trail. Run when the store is given and before the
  // trail's page reads; never from inside a write, whose own count is not noted yet.
  void CheckForeignChanges();

  // An entry by the signed-in user from the manager's client address (or `clientAddress`). A
  // sign-in's, a sign-out's and a session end's object is the user they are about.
  void Record(const String& action, const String& object, const String& before = {},
              const String& after = {}, const String& clientAddress = {});

  void DataSetWriting(const TRecordChange& change) override;
  void DataSetChanged(const TRecordChange&) override {}
  void DataSetDestroying(TDataSet* dataSet) override;

 private:
  using TEntries = std::vector<TkavAuditEntry>;
  void Unhook(TDataSet* dataSet);
  TkavAuditEntry Entry(const String& action, const String& object, const String& before = {},
                       const String& after = {}, const String& clientAddress = {}) const;
  void AppendForeign(const String& tableName);
  TEntries EntriesOf(const TRecordChange& change) const;
  void UserWritten(const TRecordChange& change, TEntries& entries) const;
  void GroupWritten(const TRecordChange& change, TEntries& entries) const;
  void PermissionWritten(const TRecordChange& change, TEntries& entries) const;
  // `holderAbout` and `otherAbout` say which subject each of the pair is.
  using TAbout = String TkavAuditEntry::*;
  void LinkWritten(const TRecordChange& change, const String& holderField, const String& otherField,
                   TAbout holderAbout, TAbout otherAbout, const char* added, const char* removed,
                   TEntries& entries) const;
  void ApplyRetention();

  TkavSecurityManager* FManager;
  std::shared_ptr<TkavAuditStore> FStore;
  TClock FClock;
  int FRetentionDays = 0;
  int64_t FLastDailyWork;
  std::vector<TDataSet*> FHooked;
};

}  // namespace kav
