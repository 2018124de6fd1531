#include "DesignSession.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <kav/platform/rtl/StreamReader.h>
#include <kav/platform/rtl/StreamWriter.h>

namespace kav {

namespace {
String ReadWholeFile(const String& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw EFileError("Cannot open " + fileName + ": " + std::strerror(errno));
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The replaced file keeps its permissions; a new one gets the usual ones.
mode_t ModeForFile(const String& fileName) {
  struct stat existing;
  if (stat(fileName.c_str(), &existing) == 0) return existing.st_mode & 07777;
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Writes into a fresh file next to the target and renames it over the target, so that a failed
// write never leaves a half-written form behind.
void ReplaceFile(const String& fileName, const String& text) {
  String temp = fileName + ".XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) throw EFileError("Cannot write " + fileName + ": " + std::strerror(errno));
  bool written = fchmod(fd, ModeForFile(fileName)) == 0 &&
                 write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  written = close(fd) == 0 && written;
  if (!written || std::rename(temp.c_str(), fileName.c_str()) != 0) {
    int error = errno;
    std::remove(temp.c_str());
    throw EFileError("Cannot write " + fileName + ": " + std::strerror(error));
  }
}
}  // namespace

TDesignSession::TDesignSession(String fileName)
    : FFileName(std::move(fileName)),
      FApplication(new TIWApplication(
          &FController, [](TSerialQueue::TTask task) { task(); }, 1)) {
  TIWApplicationScope scope(FApplication.get());
  TDesignedRoot designed = ReadDesignedComponent(ReadWholeFile(FFileName), FFileName);
  FRoot = std::move(designed.Root);
  FStreamedClass = std::move(designed.StreamedClass);
}

void TDesignSession::Save(const String& fileName) {
  String text = WriteComponent(FRoot.get(), FStreamedClass);
  if (text.empty() || text.back() != '\n') text += '\n';
  ReplaceFile(fileName, text);
  FFileName = fileName;
  FModified = false;
}

}  // namespace kav
