// The first administrator of an empty users table, for applications and the demo. There is no
// built-in password: it comes from the settings, from the environment variable
// KAV_ADMIN_PASSWORD, or is generated at random and written to a file only its owner can read.
#pragma once

#include <vector>

#include <kav/core-contract/uKavSecurityManager.h>

namespace kav {

struct TkavFirstAdministratorSettings {
  String UserName = "admin";
  String GroupName = "Administrators";
  // The permissions the group gets; added to the permissions table when missing.
  std::vector<String> Permissions;
  // Used when not empty; otherwise KAV_ADMIN_PASSWORD, otherwise a random one.
  String Password;
  // Where a generated password is written (mode 0600), e.g. beside the database; a new file,
  // never one that exists already.
  String PasswordFile;
};

struct TkavFirstAdministrator {
  bool Created = false;          // false: the users table was not empty, nothing was done
  String GeneratedPasswordFile;  // set when the password was generated and written there
};

// Needs the six tables open. Raises when a generated password cannot be written, the file
// existing already included (then nothing was added).
TkavFirstAdministrator EnsureFirstAdministrator(TkavSecurityManager* manager,
                                                const TkavFirstAdministratorSettings& settings);

}  // namespace kav
