// What a stored "enabled" value means, for signing in and for the Enabled check box alike.
#pragma once

#include "Variants.h"

// True for true, 1, "true" and "1" (letters A to Z without case); false for everything else,
// Null included.
bool IsEnabledValue(const Variant& value);
