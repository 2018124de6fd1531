// TIWServerInternalFiles: the process-wide table of named resources served under fixed paths
// ("/gfx/user.gif"). It exists without a server, and any thread may use it.
#pragma once

#include <kav/platform/iw/HttpMessage.h>

namespace kav {

struct TResource;
struct TIWInternalFilesSnapshot;

// The image classes as the table held them at one moment, looked up without a lock: a render
// takes them once for all its items.
class TIWImageClasses {
 public:
  // The class of the image served under `path` ("iw-i3"), or empty.
  const String& Of(std::string_view path) const;

 private:
  friend class TIWServerInternalFiles;
  explicit TIWImageClasses(const TIWInternalFilesSnapshot& files) : FFiles(&files) {}
  const TIWInternalFilesSnapshot* FFiles;
};

class TIWServerInternalFiles {
 public:
  // Serves the resource under `path`; the same pair again changes nothing (and takes no lock
  // and allocates nothing, so forms may register their images at every creation), another
  // resource replaces the earlier one. An unknown resource raises EResNotFound.
  static void Add(std::string_view resourceName, std::string_view path);
  // The resource served under `path`, or null.
  static const TResource* Find(std::string_view path);
  // The answer for a request of `path`: the resource with its content type and caching headers,
  // or false when the path is not in the table.
  static bool Serve(std::string_view path, THttpResponse& response);
  // Every image served gets a CSS class of its own ("iw-i3"), so a page names an image per item
  // in a few bytes; empty for a path that serves no image.
  static String ImageClass(std::string_view path);
  static TIWImageClasses ImageClasses();
  // One rule per image class: the image as the background of a tree item's caption marker.
  static String ImageRules();
};

}  // namespace kav
