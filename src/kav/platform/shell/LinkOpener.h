// Opening a web or mail link with the desktop's opener, without a shell in between.
#pragma once

#include <functional>
#include <vector>

#include <kav/platform/rtl/SysUtils.h>

namespace kav {

// Starts a program and does not wait for it. args[0] is the program, looked up on PATH; the rest
// are its arguments, passed as they are.
using TProgramStarter = std::function<void(const std::vector<String>& args)>;

// Opens an http:, https: or mailto: target with the desktop's opener (xdg-open). Any other target
// is ignored, since the opener would also run local files and programs. Failures are silent.
void OpenLink(const String& target);

// Replaces the starter that OpenLink uses and returns the previous one; tests install one that
// records what it was given.
TProgramStarter SetProgramStarter(TProgramStarter starter);

// The default starter: posix_spawnp with the argument list, standard input from /dev/null; the
// child is reaped in the background. Failures are silent.
void StartProgram(const std::vector<String>& args);

}  // namespace kav
