// TConsole: the lines a person types, or a script sends on standard input, and the answers.
#pragma once

#include <iosfwd>

#include "LineEditor.h"

namespace kav {

class TConsole {
 public:
  // `interactive`: a person at a terminal, who sees what they type and can be asked questions.
  TConsole(std::istream& in, std::ostream& out, bool interactive);

  bool Interactive() const { return FInteractive; }
  std::ostream& Out() { return FOut; }

  // Reads through `editor` (line editing, history, completion) instead of the input stream;
  // null goes back to the stream.
  void UseLineEditor(TLineEditor* editor) { FEditor = editor; }
  // What Tab completes from now on; returns the previous completer, for a dialog to restore.
  TCompleter SetCompleter(TCompleter completer);
  // What Tab offers for the line typed so far.
  std::vector<String> Completions(std::string_view typedLine) const;

  // Shows the prompt and reads one line; false at the end of input. A script's line is echoed
  // after the prompt, so that the output reads like the session a person would have seen.
  bool ReadLine(const String& prompt, String& line);
  // Asks a yes/no question; only a "y" or "yes" answer is a yes.
  bool Confirm(const String& question);

  // The dialogs shown so far, as the modal host notes them: how many, the last one's class, and
  // whether it closed with OK.
  void NoteDialog(const String& className);
  void NoteDialogAccepted() { FLastDialogAccepted = true; }
  int DialogsShown() const { return FDialogsShown; }
  const String& LastDialog() const { return FLastDialog; }
  bool LastDialogAccepted() const { return FLastDialogAccepted; }

 private:
  std::istream& FIn;
  std::ostream& FOut;
  bool FInteractive;
  TLineEditor* FEditor = nullptr;
  TCompleter FCompleter;
  int FDialogsShown = 0;
  String FLastDialog;
  bool FLastDialogAccepted = false;
};

}  // namespace kav
