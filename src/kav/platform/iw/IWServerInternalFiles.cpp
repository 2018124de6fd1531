#include <kav/platform/iw/IWServerInternalFiles.h>

#include <map>
#include <mutex>
#include <shared_mutex>

#include <kav/platform/rtl/Resources.h>

namespace kav {

namespace {
struct TFileTable {
  std::shared_mutex Lock;
  std::map<String, const TResource*, std::less<>> ByPath;
  std::map<String, int, std::less<>> ImageClasses;  // path, number of its class
};

TFileTable& Table() {
  static TFileTable table;
  return table;
}
}  // namespace

void TIWServerInternalFiles::Add(const String& resourceName, const String& path) {
  const TResource* resource = &GetResource(resourceName);
  TFileTable& t = Table();
  std::unique_lock guard(t.Lock);
  t.ByPath[path] = resource;
  // Tree items name their images by class; the page's icon is none of theirs.
  if (resource->ContentType.starts_with("image/") && resource->ContentType != "image/svg+xml")
    t.ImageClasses.emplace(path, static_cast<int>(t.ImageClasses.size()));
}

const TResource* TIWServerInternalFiles::Find(std::string_view path) {
  TFileTable& t = Table();
  std::shared_lock guard(t.Lock);
  auto it = t.ByPath.find(path);
  return it == t.ByPath.end() ? nullptr : it->second;
}

bool TIWServerInternalFiles::Serve(std::string_view path, THttpResponse& response) {
  const TResource* resource = Find(path);
  if (!resource) return false;
  response.Status = 200;
  response.ContentType = resource->ContentType;
  response.Body = String(resource->Bytes);
  response.SetHeader("Cache-Control", "public, max-age=3600");
  return true;
}

String TIWServerInternalFiles::ImageClass(std::string_view path) {
  TFileTable& t = Table();
  std::shared_lock guard(t.Lock);
  auto it = t.ImageClasses.find(path);
  return it == t.ImageClasses.end() ? String() : "iw-i" + IntToStr(it->second);
}

String TIWServerInternalFiles::ImageRules() {
  TFileTable& t = Table();
  std::shared_lock guard(t.Lock);
  String css;
  // The rules sit in a style element: a path cannot end the string or the element.
  for (const auto& [path, number] : t.ImageClasses) {
    String url;
    for (char c : path) {
      if (c == '<') {
        url += "\\3c ";
        continue;
      }
      if (c == '"' || c == '\\') url += '\\';
      url += c;
    }
    css += ".iw-i" + IntToStr(number) + ">a::before{content:\"\";background-image:url(\"" + url +
           "\")}";
  }
  return css;
}

}  // namespace kav
