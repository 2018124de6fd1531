#include <kav/platform/iw/IWLog.h>

#include <atomic>
#include <cstdio>
#include <mutex>

#include <kav/platform/rtl/PrintableText.h>

namespace kav {

namespace {
struct TLogState {
  std::atomic<TIWLogLevel> Level{llWarning};
  std::mutex Lock;
  std::shared_ptr<TIWLogSink> Sink = std::make_shared<TIWStdErrLogSink>();
};

TLogState& State() {
  static TLogState state;
  return state;
}

// A line break or escape sequence in a path or a message would start a line of its own, and a
// bidirectional control would make a typed name read as another.
String Escaped(std::string_view line) {
  String out;
  out.reserve(line.size());
  for (char c : line) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", u);
      out += buf;
    } else {
      out += c;
    }
  }
  return PrintableText(out);
}
}  // namespace

void TIWStdErrLogSink::Write(TIWLogLevel level, std::string_view line) {
  String text = String("kav ") + LogLevelName(level) + ": " + String(line) + "\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
}

TIWLogLevel TIWLog::Level() {
  return State().Level.load();
}

void TIWLog::SetLevel(TIWLogLevel level) {
  State().Level.store(level);
}

void TIWLog::SetSink(std::shared_ptr<TIWLogSink> sink) {
  if (!sink) sink = std::make_shared<TIWStdErrLogSink>();
  std::lock_guard guard(State().Lock);
  State().Sink = std::move(sink);
}

bool TIWLog::Enabled(TIWLogLevel level) {
  return level != llOff && level <= Level();
}

void TIWLog::Write(TIWLogLevel level, std::string_view line) {
  if (!Enabled(level)) return;
  String text = Escaped(line);
  // Held while writing, so the lines of several threads never interleave.
  std::lock_guard guard(State().Lock);
  try {
    State().Sink->Write(level, text);
  } catch (...) {
    // A failing sink must not turn a logged error into another one.
  }
}

TIWLogLevel LogLevelFromName(std::string_view name) {
  for (TIWLogLevel level : {llOff, llError, llWarning, llInfo})
    if (SameText(name, LogLevelName(level))) return level;
  throw EConvertError("'" + String(name) + "' is not a log level (error, warning, info, off)");
}

const char* LogLevelName(TIWLogLevel level) {
  switch (level) {
    case llError:
      return "error";
    case llWarning:
      return "warning";
    case llInfo:
      return "info";
    case llOff:
      break;
  }
  return "off";
}

}  // namespace kav
