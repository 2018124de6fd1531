// TConsole: the lines a person types, or a script sends on standard input, and the answers.
#pragma once

#include <iosfwd>

#include <kav/platform/rtl/SysUtils.h>

namespace kav {

class TConsole {
 public:
  // `interactive`: a person at a terminal, who sees what they type and can be asked questions.
  TConsole(std::istream& in, std::ostream& out, bool interactive);

  bool Interactive() const { return FInteractive; }
  std::ostream& Out() { return FOut; }

  // Shows the prompt and reads one line; false at the end of input. A script's line is echoed
  // after the prompt, so that the output reads like the session a person would have seen.
  bool ReadLine(const String& prompt, String& line);
  // Asks a yes/no question; only a "y" or "yes" answer is a yes.
  bool Confirm(const String& question);

 private:
  std::istream& FIn;
  std::ostream& FOut;
  bool FInteractive;
};

}  // namespace kav
