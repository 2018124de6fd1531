// The host's command language: a line is a command name and its words, separated by blanks; a
// word in double quotes may hold blanks (\" and \\ inside quotes stand for " and \). A line
// starting with # is a comment.
#pragma once

#include <functional>
#include <iosfwd>
#include <vector>

#include <kav/platform/rtl/SysUtils.h>

namespace kav {

using TWords = std::vector<String>;

// The words of a line; none for an empty line or a comment. An unclosed quote raises
// EConvertError.
TWords SplitCommandLine(std::string_view line);

// The candidates for a command's next word, given its words before it and what is typed of the
// next one so far (candidates that do not start with it are dropped by the caller).
using TCompleteWord = std::function<std::vector<String>(const TWords& args, const String& typed)>;

struct TCommand {
  String Name;   // matched with A-Z folded
  String Usage;  // the arguments, as help shows them: "COMPONENT VERB"
  String Help;
  size_t MinArgs = 0;
  size_t MaxArgs = 0;
  std::function<void(const TWords& args)> Run;
  TCompleteWord Complete = nullptr;  // none: its words are not completed
};

class TCommandTable {
 public:
  void Add(TCommand command) { FCommands.push_back(std::move(command)); }

  // Runs the line's command. Whatever fails (an unknown command, a wrong number of arguments, an
  // exception of the command) prints "error: " and its message and answers false; the caller
  // reads on.
  bool Execute(std::string_view line, std::ostream& out) const;
  void PrintHelp(std::ostream& out) const;
  // What can complete the last word of a line typed so far: a command's name, or one of its
  // words; each starts with what is typed of it (command names A-Z folded).
  std::vector<String> Completions(std::string_view typedLine) const;

 private:
  const TCommand* Find(const String& name) const;
  void Run(const TWords& words) const;

  std::vector<TCommand> FCommands;
};

}  // namespace kav
