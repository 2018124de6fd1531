// The modal host of kav-design: a desktop dialog shows as text and takes commands from the
// console until it closes. Every dialog knows show, click (a button), open (a link label), ok
// (the default button) and cancel; the policy designer adds its own.
#pragma once

#include <kav/platform/forms/Form.h>
#include "Console.h"

namespace kav {

// Runs `form` in the console until it has a modal result; the end of input closes it without
// one, which counts as Cancel.
void ShowModalInConsole(TForm& form, TConsole& console);
// After a command that succeeded: what its dialogs wrote beyond the form, which `save` does not
// decide. The policy designer's OK records the policies in the database at once.
void SayWhatDialogsWrote(const TConsole& console, int dialogsBefore, std::ostream& out);

}  // namespace kav
