#include <kav/platform/rtl/Object.h>

#include <kav/platform/rtl/TypInfo.h>

namespace kav {

TClassInfo* TObject::StaticClass() {
  static TClassInfo* info = DeclareClass("TObject", nullptr);
  return info;
}

const String& TObject::ClassName() const {
  return ClassType()->Name();
}

bool TObject::InheritsFrom(const TClassInfo* cls) const {
  return ClassType()->InheritsFrom(cls);
}

void TObject::Free() {
  BeforeDestruction();
  delete this;
}

void RaiseInvalidCast() {
  throw EInvalidCast("Invalid class typecast");
}

}  // namespace kav
