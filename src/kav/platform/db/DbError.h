// The data layer's exception: wrong dataset state, unknown fields, refused writes.
#pragma once

#include <kav/platform/rtl/SysUtils.h>

namespace kav {

KAV_DECLARE_EXCEPTION(EDatabaseError, Exception)
// A write found its row gone or changed by someone else since it was read.
KAV_DECLARE_EXCEPTION(ERecordChanged, EDatabaseError)

}  // namespace kav
