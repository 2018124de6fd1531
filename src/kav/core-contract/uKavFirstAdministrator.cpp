#include <kav/core-contract/uKavFirstAdministrator.h>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <kav/platform/rtl/DateUtils.h>

namespace kav {

namespace {
String RandomPassword() {
  static const char kAlphabet[] =
      "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";  // no look-alikes
  unsigned char bytes[20];
  size_t got = 0;
  while (got < sizeof bytes) {
    ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno != EINTR) throw EkavSecurityError("No random bytes for a password");
    if (n > 0) got += static_cast<size_t>(n);
  }
  String password;
  for (unsigned char b : bytes) password += kAlphabet[b % (sizeof kAlphabet - 1)];
  return password;
}

// A new file only: one already there may be another's (a hard link, a file opened for reading
// beforehand) or an older password that would mislead.
void WriteOwnerOnly(const String& path, const String& text) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0 && errno == EEXIST)
    throw EkavSecurityError("Cannot write " + path +
                            ": it exists already (left from an earlier database?); remove it");
  if (fd < 0) throw EkavSecurityError("Cannot write " + path + ": " + std::strerror(errno));
  bool ok = fchmod(fd, 0600) == 0 &&
            write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ok = close(fd) == 0 && ok;
  if (!ok) throw EkavSecurityError("Cannot write " + path + ": " + std::strerror(errno));
}

bool TableIsEmpty(TDataSet* ds) {
  ds->First();
  return ds->Eof();
}

void AddRow(TDataSet* ds, const std::vector<std::pair<String, Variant>>& values) {
  ds->Append();
  try {
    for (const auto& [field, value] : values) ds->FieldByName(field)->SetValue(value);
    ds->Post();
  } catch (const Exception&) {
    ds->Cancel();
    throw;
  }
}
}  // namespace

TkavFirstAdministrator EnsureFirstAdministrator(TkavSecurityManager* manager,
                                                const TkavFirstAdministratorSettings& settings) {
  TkavFirstAdministrator result;
  TkavUserBindary* users = manager->UserBindary();
  TDataSet* userTable = users->DataSet();
  if (!userTable) throw EkavSecurityError("The SecurityManager's UserBindary has no DataSet");
  if (!TableIsEmpty(userTable)) return result;

  String password = settings.Password;
  if (password.empty()) {
    const char* fromEnvironment = std::getenv("KAV_ADMIN_PASSWORD");
    if (fromEnvironment) password = fromEnvironment;
  }
  if (password.empty()) {
    password = RandomPassword();
    WriteOwnerOnly(settings.PasswordFile, password + "\n");
    result.GeneratedPasswordFile = settings.PasswordFile;
  }

  AddRow(userTable, {{users->UserNameField(), settings.UserName},
                     {users->FullNameField(), "Administrator"},
                     {users->PasswordField(),
                      HashPassword(password, static_cast<unsigned long>(manager->PasswordCost()))},
                     {users->AccessCountField(), 0},
                     {users->CreatedDateField(), Date()},
                     {users->CreatedTimeField(), Time()},
                     {users->EnabledField(), true}});

  TkavGroupBindary* groups = manager->GroupBindary();
  if (!groups->Locate(settings.GroupName))
    AddRow(groups->DataSet(), {{groups->GroupNameField(), settings.GroupName},
                               {groups->GroupDescriptionField(), "Security administrators"}});
  groups->GroupMembershipBindary()->AddMember(settings.UserName, settings.GroupName);

  TkavPermissionBindary* permissions = manager->PermissionBindary();
  for (const String& name : settings.Permissions) {
    if (!permissions->Locate(name))
      AddRow(permissions->DataSet(), {{permissions->PermissionNameField(), name}});
    groups->GroupPermissions()->Grant(settings.GroupName, name);
  }
  result.Created = true;
  return result;
}

}  // namespace kav
