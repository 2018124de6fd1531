// The data layer's exception: wrong dataset state, unknown fields, refused writes.
#pragma once

#include <kav/platform/rtl/SysUtils.h>

namespace kav {

KAV_DECLARE_EXCEPTION(EDatabaseError, Exception)
// A write found its row gone or changed by someone else since it was read.
KAV_DECLARE_EXCEPTION(ERecordChanged, EDatabaseError)

// The database could not be reached: its connection was lost or refused. The message is for
// the person at the page; Detail() holds the driver's own words, which may name the server's
// socket or host, for the log only. ChangeLost(): what failed was a write (or within a
// transaction), which is never retried behind the caller's back.
class EDatabaseUnreachable : public EDatabaseError {
 public:
  EDatabaseUnreachable(bool changeLost, String detail)
      : EDatabaseError(changeLost ? "The change could not be saved because the database could "
                                    "not be reached; try again."
                                  : "The security database cannot be reached right now."),
        FChangeLost(changeLost),
        FDetail(std::move(detail)) {}
  bool ChangeLost() const { return FChangeLost; }
  const String& Detail() const { return FDetail; }

 private:
  bool FChangeLost;
  String FDetail;
};

// A statement that only reads: a SELECT, or a PRAGMA that sets nothing. One that failed for
// its connection changed nothing.
inline bool IsReadStatement(std::string_view sql) {
  size_t start = sql.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return false;
  sql.remove_prefix(start);
  return SameText(sql.substr(0, 7), "SELECT ") ||
         (SameText(sql.substr(0, 7), "PRAGMA ") && sql.find('=') == std::string_view::npos);
}

}  // namespace kav
