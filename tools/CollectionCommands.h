// The commands on an owned collection (a dialog's IgnoreList, a form policy's Policies): list its
// items with their display names, add, remove and move one. An item is named by the collection's
// path and its index, "IWFormPolicyDlg1.IgnoreList[0]", and its properties are inspected and set
// like any object's.
#pragma once

#include "CommandTable.h"
#include "DesignContext.h"

namespace kav {

void AddCollectionCommands(TCommandTable& commands, TDesignContext& context);

}  // namespace kav
