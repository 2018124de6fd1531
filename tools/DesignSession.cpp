#include "DesignSession.h"

#include <fcntl.h>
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

// The replaced file keeps its permissions, but not a set-user-id, set-group-id or sticky bit: a
// form is no program to run as its owner. A new file gets the usual permissions.
mode_t ModeForFile(const String& fileName) {
  struct stat existing;
  if (stat(fileName.c_str(), &existing) == 0) return existing.st_mode & 0777;
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// The file a name leads to after following every symbolic link, so that saving replaces the
// target and the link stays a link.
String FollowLinks(const String& fileName) {
  namespace fs = std::filesystem;
  fs::path path = fileName;
  std::error_code error;
  for (int hops = 0; fs::is_symlink(fs::symlink_status(path, error)); ++hops) {
    fs::path target = fs::read_symlink(path, error);
    if (error || hops == 40)
      throw EFileError("Cannot write " + fileName + ": " +
                       (error ? error.message() : "too many symbolic links"));
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  return path.string();
}

// Whether the mode bits deny writing to the user; also when the user is root, who could.
bool IsReadOnlyForUser(const struct stat& file) {
  if (file.st_uid == geteuid()) return !(file.st_mode & S_IWUSR);
  if (file.st_gid == getegid()) return !(file.st_mode & S_IWGRP);
  return !(file.st_mode & S_IWOTH);
}

// A file rewritten in place keeps its mode but for those bits (the kernel drops them on a write
// too, but not for root); one without them is left alone, as it may be another user's.
bool DropSetIdBits(int fd) {
  struct stat file;
  if (fstat(fd, &file) != 0) return false;
  return !(file.st_mode & 07000) || fchmod(fd, file.st_mode & 0777) == 0;
}

bool WriteAll(int fd, const String& text) {
  return write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

[[noreturn]] void RaiseWriteError(const String& fileName, int error) {
  throw EFileError("Cannot write " + fileName + ": " + std::strerror(error));
}

// A complete copy of the text in a fresh file next to `fileName`; returns its name.
String WriteTemporaryCopy(const String& fileName, const String& text) {
  String temp = fileName + ".XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) RaiseWriteError(fileName, errno);
  bool written = fchmod(fd, ModeForFile(fileName)) == 0 && WriteAll(fd, text);
  written = close(fd) == 0 && written;
  if (!written) {
    int error = errno;
    std::remove(temp.c_str());
    RaiseWriteError(fileName, error);
  }
  return temp;
}

// A file with other hard links is rewritten in place, so that every name keeps seeing it; the
// copy written first shows that the text fits, and is kept if the rewrite fails after all.
void RewriteInPlace(const String& fileName, const String& text) {
  String temp = WriteTemporaryCopy(fileName, text);
  int fd = open(fileName.c_str(), O_WRONLY | O_TRUNC);
  if (fd < 0) {
    int error = errno;
    std::remove(temp.c_str());
    throw EFileError("Cannot write " + fileName +
                     " in place, as its other hard links need: " + std::strerror(error));
  }
  bool written = DropSetIdBits(fd) && WriteAll(fd, text);
  written = close(fd) == 0 && written;
  if (!written)
    throw EFileError("Cannot write " + fileName + ": " + std::strerror(errno) +
                     "; the whole form is in " + temp);
  std::remove(temp.c_str());
}

// Writes into a fresh file next to the target and renames it over the target, so that a failed
// write never leaves a half-written form behind.
void ReplaceFile(const String& fileName, const String& text) {
  String temp = WriteTemporaryCopy(fileName, text);
  if (std::rename(temp.c_str(), fileName.c_str()) != 0) {
    int error = errno;
    std::remove(temp.c_str());
    RaiseWriteError(fileName, error);
  }
}

void WriteForm(const String& fileName, const String& text, bool force) {
  String target = FollowLinks(fileName);
  struct stat existing;
  if (stat(target.c_str(), &existing) != 0) return ReplaceFile(target, text);
  if (!force && IsReadOnlyForUser(existing))
    throw EFileError(fileName + " is read-only; save --force writes it all the same");
  if (existing.st_nlink > 1) return RewriteInPlace(target, text);
  ReplaceFile(target, text);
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

void TDesignSession::Save(const String& fileName, bool force) {
  String text = WriteComponent(FRoot.get(), FStreamedClass);
  if (text.empty() || text.back() != '\n') text += '\n';
  WriteForm(fileName, text, force);
  FFileName = fileName;
  FModified = false;
}

}  // namespace kav
