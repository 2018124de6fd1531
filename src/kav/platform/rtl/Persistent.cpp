#include <kav/platform/rtl/Persistent.h>

namespace kav {

namespace {
[[noreturn]] void AssignError(const TPersistent* source, const TPersistent* dest) {
  String from = source ? source->ClassName() : String("nil");
  throw EConvertError("Cannot assign a " + from + " to a " + dest->ClassName() + ".");
}
}  // namespace

void TPersistent::Assign(TPersistent* source) {
  if (!source) AssignError(nullptr, this);
  source->AssignTo(this);
}

void TPersistent::AssignTo(TPersistent* dest) {
  AssignError(this, dest);
}

}  // namespace kav
