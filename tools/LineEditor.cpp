#include "LineEditor.h"

#include <editline/readline.h>

#include <cstdlib>
#include <cstring>

namespace kav {

namespace {
TCompleter TheCompleter;
std::vector<String> TheCandidates;

// libedit asks for the candidates one by one; each is a string it frees.
char* NextCandidate(const char*, int state) {
  static size_t next;
  if (state == 0) next = 0;
  return next < TheCandidates.size() ? strdup(TheCandidates[next++].c_str()) : nullptr;
}

// Whether a word completed to `candidate` can go on, as an object path goes on after a dot or a
// bracket: then no blank follows it.
bool GoesOn(std::string_view lineBefore, const String& candidate) {
  for (const char* step : {".", "["})
    if (!TheCompleter(String(lineBefore) + candidate + step).empty()) return true;
  return false;
}

// The word being completed starts at `start`; the candidates are for the whole line up to the
// cursor, so that a command's words can depend on the words before them.
char** Complete(const char* text, int start, int end) {
  rl_attempted_completion_over = 1;  // never file names
  TheCandidates.clear();
  if (TheCompleter) TheCandidates = TheCompleter(std::string_view(rl_line_buffer, end));
  if (TheCandidates.empty()) return nullptr;
  bool one = TheCandidates.size() == 1;
  rl_completion_append_character =
      one && GoesOn(std::string_view(rl_line_buffer, start), TheCandidates[0]) ? '\0' : ' ';
  return rl_completion_matches(text, NextCandidate);
}
}  // namespace

TLineEditor::TLineEditor() {
  rl_readline_name = "kav-design";
  // Object paths hold dots and brackets: only blanks and quotes end a word.
  static char breaks[] = " \t\"";
  rl_completer_word_break_characters = breaks;
  rl_attempted_completion_function = Complete;
  using_history();
}

TLineEditor::~TLineEditor() {
  rl_attempted_completion_function = nullptr;
  TheCompleter = nullptr;
  clear_history();
}

bool TLineEditor::ReadLine(const String& prompt, String& line) {
  char* read = readline(prompt.c_str());
  if (!read) return false;
  line = read;
  std::free(read);
  if (!line.empty() && line != FLastLine) add_history(line.c_str());
  FLastLine = line;
  return true;
}

void TLineEditor::SetCompleter(TCompleter completer) {
  TheCompleter = std::move(completer);
}

}  // namespace kav
