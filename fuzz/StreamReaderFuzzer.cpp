// Any text opened as a stored form, at run time or by a design host, either fails with
// EStreamReadError and leaves nothing behind, or gives a tree whose written form reads back
// and writes again unchanged.
#include <cstdint>

#include <kav/platform/iw/IWApplication.h>
#include <kav/platform/iw/Iw.h>
#include <kav/platform/rtl/Rtl.h>
#include <kav/platform/rtl/StreamReader.h>
#include <kav/platform/rtl/StreamWriter.h>
#include "FuzzCheck.h"

namespace kav {
namespace {
const char* const kFileName = "fuzz.form.json";

// Web forms join the current application when they are made, so one is current throughout.
void Prepare() {
  RegisterRtl();
  RegisterIw();
  static auto* application = new TIWApplication(
      nullptr, [](TSerialQueue::TTask task) { task(); }, 16);
  static TIWApplicationScope scope(application);
}

// What was written reads back, in the same state, as a tree that writes the same text.
template <class Read>
void CheckRoundTrip(const String& written, Read read) {
  String again;
  try {
    again = read(written);
  } catch (const EStreamReadError& e) {
    std::fprintf(stderr, "%s\n%s\n", written.c_str(), e.what());
    FuzzCheck(false, "a written form reads back");
  }
  FuzzCheck(again == written, "a form read back writes the same text");
}

String ReadAndWrite(std::string_view text) {
  TOwned<TComponent> root = ReadRootComponent(text, kFileName);
  return WriteComponent(root.get());
}

String ReadDesignedAndWrite(std::string_view text) {
  TDesignedRoot designed = ReadDesignedComponent(text, kFileName);
  return WriteComponent(designed.Root.get(), designed.StreamedClass);
}

template <class Read>
void CheckReading(std::string_view text, Read read) {
  String written;
  try {
    written = read(text);
  } catch (const EStreamReadError&) {
    return;
  }
  CheckRoundTrip(written, read);
}
}  // namespace
}  // namespace kav

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kav;
  Prepare();
  std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckReading(text, ReadAndWrite);
  CheckReading(text, ReadDesignedAndWrite);
  return 0;
}
