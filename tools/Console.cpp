#include "Console.h"

#include <iostream>

namespace kav {

TConsole::TConsole(std::istream& in, std::ostream& out, bool interactive)
    : FIn(in), FOut(out), FInteractive(interactive) {}

TCompleter TConsole::SetCompleter(TCompleter completer) {
  std::swap(FCompleter, completer);
  return completer;
}

std::vector<String> TConsole::Completions(std::string_view typedLine) const {
  return FCompleter ? FCompleter(typedLine) : std::vector<String>{};
}

bool TConsole::ReadLine(const String& prompt, String& line) {
  if (FEditor) {
    FOut << std::flush;
    FEditor->SetCompleter([this](std::string_view typed) { return Completions(typed); });
    if (FEditor->ReadLine(prompt, line)) return true;
    FOut << '\n';
    return false;
  }
  FOut << prompt << std::flush;
  if (!std::getline(FIn, line)) {
    FOut << '\n';
    return false;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (!FInteractive) FOut << line << '\n';
  return true;
}

bool TConsole::Confirm(const String& question) {
  String answer;
  if (!ReadLine(question + " [y/N] ", answer)) return false;
  return SameText(answer, "y") || SameText(answer, "yes");
}

void TConsole::NoteDialog(const String& className) {
  ++FDialogsShown;
  FLastDialog = className;
  FLastDialogAccepted = false;
}

}  // namespace kav
