// What a stored "enabled" value means, for signing in and for the Enabled check box alike.
#pragma once

#include <kav/platform/rtl/Variants.h>

namespace kav {

// True for true, 1, "true" and "1" (letters A to Z without case); false for everything else,
// Null included.
bool IsEnabledValue(const Variant& value);

}  // namespace kav
