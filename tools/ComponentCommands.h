// The commands that change which components the form has: the classes it can own, add, delete
// and rename.
#pragma once

#include "CommandTable.h"
#include "DesignContext.h"

namespace kav {

void AddComponentCommands(TCommandTable& commands, TDesignContext& context);

}  // namespace kav
