// TLineEditor: line editing, history and completion for a person at a terminal, through libedit.
// One at a time: libedit keeps its state for the whole program.
#pragma once

#include <functional>
#include <vector>

#include <kav/platform/rtl/SysUtils.h>

namespace kav {

// What can complete the last word of the line typed so far.
using TCompleter = std::function<std::vector<String>(std::string_view typedLine)>;

class TLineEditor {
 public:
  TLineEditor();
  ~TLineEditor();
  TLineEditor(const TLineEditor&) = delete;
  TLineEditor& operator=(const TLineEditor&) = delete;

  // Shows the prompt and reads a line, which joins the history unless it is empty or repeats the
  // one before; false at the end of input.
  bool ReadLine(const String& prompt, String& line);
  // Tab completes with what `completer` offers; null offers nothing.
  void SetCompleter(TCompleter completer);

 private:
  String FLastLine;
};

}  // namespace kav
