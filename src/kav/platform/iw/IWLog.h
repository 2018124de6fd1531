// TIWLog: the web layer's log, one per process. At info, a line per request (method, path
// without query, status, time taken); at warning, every refused request or event with its
// reason; at error, every error with its text (a handler's error shown on a page, an exception
// that escaped a session's dispatch, a task of the server's pool that threw). Lines never hold
// a cookie, a token or a posted value: only what the web layer itself knows to be harmless goes
// in. Control characters are escaped, so a client cannot forge a line.
//
// Lines go to a sink, standard error unless the application routes them to its own logger:
//   TIWLog::SetSink(std::make_shared<TMySink>());   // from any thread, at any time
//   TIWLog::SetLevel(llInfo);
#pragma once

#include <memory>

#include <kav/platform/rtl/SysUtils.h>

namespace kav {

// From the most to the least severe; llOff writes nothing.
enum TIWLogLevel { llOff, llError, llWarning, llInfo };

class TIWLogSink {
 public:
  virtual ~TIWLogSink() = default;
  // One line without its line break; called from any thread, one line at a time.
  virtual void Write(TIWLogLevel level, std::string_view line) = 0;
};

// Writes "kav LEVEL: line" to standard error.
class TIWStdErrLogSink : public TIWLogSink {
 public:
  void Write(TIWLogLevel level, std::string_view line) override;
};

class TIWLog {
 public:
  // The default is llWarning: refusals and errors, not every request.
  static TIWLogLevel Level();
  static void SetLevel(TIWLogLevel level);
  // Null restores the standard error sink.
  static void SetSink(std::shared_ptr<TIWLogSink> sink);

  static bool Enabled(TIWLogLevel level);
  static void Write(TIWLogLevel level, std::string_view line);
  static void Error(std::string_view line) { Write(llError, line); }
  static void Warning(std::string_view line) { Write(llWarning, line); }
  static void Info(std::string_view line) { Write(llInfo, line); }
};

// "error", "warning", "info" or "off" (A-Z folded); anything else raises EConvertError.
TIWLogLevel LogLevelFromName(std::string_view name);
const char* LogLevelName(TIWLogLevel level);

}  // namespace kav
