#include "CommandTable.h"

#include <iostream>

namespace kav {

namespace {
bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// Reads the quoted word that starts after the opening quote at `pos`; leaves `pos` after the
// closing quote.
String QuotedWord(std::string_view line, size_t& pos) {
  String word;
  for (; pos < line.size(); ++pos) {
    char c = line[pos];
    if (c == '"') {
      ++pos;
      return word;
    }
    if (c == '\\' && pos + 1 < line.size() && (line[pos + 1] == '"' || line[pos + 1] == '\\'))
      c = line[++pos];
    word += c;
  }
  throw EConvertError("Unclosed quote");
}
}  // namespace

TWords SplitCommandLine(std::string_view line) {
  TWords words;
  size_t pos = 0;
  while (true) {
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    if (pos == line.size()) break;
    if (words.empty() && line[pos] == '#') break;
    if (line[pos] == '"') {
      ++pos;
      words.push_back(QuotedWord(line, pos));
      continue;
    }
    size_t start = pos;
    while (pos < line.size() && !IsBlank(line[pos])) ++pos;
    words.emplace_back(line.substr(start, pos - start));
  }
  return words;
}

const TCommand* TCommandTable::Find(const String& name) const {
  for (const TCommand& command : FCommands)
    if (SameText(command.Name, name)) return &command;
  return nullptr;
}

void TCommandTable::Run(const TWords& words) const {
  const TCommand* command = Find(words[0]);
  if (!command) throw EConvertError("Unknown command " + words[0] + " (help lists them)");
  TWords args(words.begin() + 1, words.end());
  if (args.size() < command->MinArgs || args.size() > command->MaxArgs)
    throw EConvertError("Usage: " + command->Name + " " + command->Usage);
  command->Run(args);
}

bool TCommandTable::Execute(std::string_view line, std::ostream& out) const {
  try {
    TWords words = SplitCommandLine(line);
    if (!words.empty()) Run(words);
    return true;
  } catch (const std::exception& e) {
    out << "error: " << e.what() << '\n';
    return false;
  }
}

std::vector<String> TCommandTable::Completions(std::string_view typedLine) const {
  TWords words;
  try {
    words = SplitCommandLine(typedLine);
  } catch (const EConvertError&) {
    return {};  // inside a quoted word
  }
  size_t first = typedLine.find_first_not_of(" \t");
  if (first != std::string_view::npos && typedLine[first] == '#') return {};  // a comment
  if (words.empty() || typedLine.empty() || IsBlank(typedLine.back())) words.emplace_back();
  const String& typed = words.back();
  std::vector<String> candidates;
  if (words.size() == 1) {
    for (const TCommand& command : FCommands)
      if (SameText(command.Name.substr(0, typed.size()), typed)) candidates.push_back(command.Name);
    return candidates;
  }
  const TCommand* command = Find(words[0]);
  if (!command || !command->Complete) return candidates;
  TWords args(words.begin() + 1, words.end() - 1);
  for (const String& candidate : command->Complete(args, typed))
    if (candidate.compare(0, typed.size(), typed) == 0) candidates.push_back(candidate);
  return candidates;
}

void TCommandTable::PrintHelp(std::ostream& out) const {
  for (const TCommand& command : FCommands) {
    String synopsis = command.Name + (command.Usage.empty() ? "" : " " + command.Usage);
    out << "  " << synopsis;
    if (synopsis.size() < 38)
      out << String(38 - synopsis.size(), ' ');
    else
      out << "  ";
    out << command.Help << '\n';
  }
}

}  // namespace kav
