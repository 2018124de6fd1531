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

}  // namespace kav
