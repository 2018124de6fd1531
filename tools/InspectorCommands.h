// The inspector's commands: select objects, list their properties and events through the
// property editors, see a drop-down, set a value, open a property's dialog. A command names its
// object first, or leaves it out to work on the selection; with several objects selected only
// the properties they all publish alike and whose editors allow several are offered, and a value
// they do not all share shows as "(values differ)".
#pragma once

#include "CommandTable.h"
#include "DesignContext.h"

namespace kav {

void AddInspectorCommands(TCommandTable& commands, TDesignContext& context);

}  // namespace kav
