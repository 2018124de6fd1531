// The data layer's exception: wrong dataset state, unknown fields, refused writes.
#pragma once

#include <kav/platform/rtl/SysUtils.h>

namespace kav {

KAV_DECLARE_EXCEPTION(EDatabaseError, Exception)

}  // namespace kav
