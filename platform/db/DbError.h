// The data layer's exception: wrong dataset state, unknown fields, refused writes.
#pragma once

#include "SysUtils.h"

KAV_DECLARE_EXCEPTION(EDatabaseError, Exception)
