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

struct TCommand {
  String Name;   // matched with A-Z folded
  String Usage;  // the arguments, as help shows them: "COMPONENT VERB"
  String Help;
  size_t MinArgs = 0;
  size_t MaxArgs = 0;
  std::function<void(const TWords& args)> Run;
};

class TCommandTable {
 public:
  void Add(TCommand command) { FCommands.push_back(std::move(command)); }

  // Runs the line's command. Whatever fails (an unknown command, a wrong number of arguments, an
  // exception of the command) prints "error: " and its message; the caller reads on.
  void Execute(std::string_view line, std::ostream& out) const;
  void PrintHelp(std::ostream& out) const;

 private:
  const TCommand* Find(const String& name) const;
  void Run(const TWords& words) const;

  std::vector<TCommand> FCommands;
};

}  // namespace kav
