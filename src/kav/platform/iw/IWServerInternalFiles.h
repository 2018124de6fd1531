// TIWServerInternalFiles: the process-wide table of named resources served under fixed paths
// ("/gfx/user.gif"). It exists without a server, and any thread may use it.
#pragma once

#include <kav/platform/iw/HttpMessage.h>

namespace kav {

struct TResource;

class TIWServerInternalFiles {
 public:
  // Serves the resource under `path`; the same pair again changes nothing, another resource
  // replaces the earlier one. An unknown resource raises EResNotFound.
  static void Add(const String& resourceName, const String& path);
  // The resource served under `path`, or null.
  static const TResource* Find(std::string_view path);
  // The answer for a request of `path`: the resource with its content type and caching headers,
  // or false when the path is not in the table.
  static bool Serve(std::string_view path, THttpResponse& response);
  // Every image served gets a CSS class of its own ("iw-i3"), so a page names an image per item
  // in a few bytes; empty for a path that serves no image.
  static String ImageClass(std::string_view path);
  // One rule per image class: the image as the background of a tree item's caption marker.
  static String ImageRules();
};

}  // namespace kav
