#include <kav/core-contract/EnabledFlag.h>

namespace kav {

bool IsEnabledValue(const Variant& value) {
  switch (value.VarType()) {
    case varBoolean:
      return value.AsBoolean();
    case varInteger:
      return value.AsInteger() == 1;
    case varFloat:
      return value.AsFloat() == 1.0;
    case varString: {
      String text = value.AsString();
      return text == "1" || SameText(text, "true");
    }
    default:
      return false;
  }
}

}  // namespace kav
