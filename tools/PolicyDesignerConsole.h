// The core's policy designer in the console: its two trees as text, and the commands a person
// uses on it (add, rename and remove a policy, set its type, put components into it and take
// them out again).
#pragma once

#include <iosfwd>

#include <kav/core-contract/ufrmFormPolicy.h>
#include "CommandTable.h"

namespace kav {

void PrintPolicyDesigner(const TfrmFormPolicy& designer, std::ostream& out);
void AddPolicyDesignerCommands(TfrmFormPolicy& designer, std::ostream& out,
                               TCommandTable& commands);

}  // namespace kav
