// TkavNameGuard: user, group and permission names are shown on every page and compared byte
// for byte, so a new or changed name must be valid UTF-8, free of control characters and of the
// bidirectional controls that make one name look like another, and not overly long. It
// follows the manager's users, groups and permissions datasets and refuses such a post.
#pragma once

#include <kav/platform/db/DataSet.h>

namespace kav {

class TkavSecurityManager;

constexpr size_t kavDefaultMaxNameLength = 200;

// Raises EkavSecurityError naming the rule `name` breaks; `what` says whose name it is
// ("user name"). The length counts characters.
void CheckName(const String& name, const String& what, size_t maxLength);

class TkavNameGuard : public TDataSetListener {
 public:
  explicit TkavNameGuard(TkavSecurityManager* manager) : FManager(manager) {}
  ~TkavNameGuard();

  // Follows the manager's current users, groups and permissions datasets.
  void Watch();

  void DataSetPosting(const TRecordChange& change) override;
  void DataSetChanged(const TRecordChange&) override {}
  void DataSetDestroying(TDataSet* dataSet) override;

 private:
  struct TWatched {
    TDataSet* DataSet = nullptr;
    String NameField;
    const char* What;
  };
  void Follow(TWatched& watched, TDataSet* current, const String& nameField);

  TkavSecurityManager* FManager;
  TWatched FUsers{nullptr, {}, "user name"};
  TWatched FGroups{nullptr, {}, "group name"};
  TWatched FPermissions{nullptr, {}, "permission name"};
};

}  // namespace kav
