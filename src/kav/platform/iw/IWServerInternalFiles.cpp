#include <kav/platform/iw/IWServerInternalFiles.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <kav/platform/rtl/Resources.h>

namespace kav {

struct TIWInternalFilesSnapshot {
  std::map<String, const TResource*, std::less<>> ByPath;
  std::map<String, String, std::less<>> ImageClasses;  // path, its class
};

namespace {
// Readers take the current snapshot without a lock; a registration that changes something
// publishes a new one. Registrations are few (each form class adds the same handful of images),
// so every snapshot is kept: a render may still be reading an earlier one.
struct TFileTable {
  std::mutex Lock;  // for writers only
  std::vector<std::unique_ptr<const TIWInternalFilesSnapshot>> Snapshots;
  std::atomic<const TIWInternalFilesSnapshot*> Current{nullptr};

  TFileTable() { Publish(std::make_unique<TIWInternalFilesSnapshot>()); }
  void Publish(std::unique_ptr<const TIWInternalFilesSnapshot> next) {
    Current.store(next.get(), std::memory_order_release);
    Snapshots.push_back(std::move(next));
  }
};

TFileTable& Table() {
  static TFileTable table;
  return table;
}

const TIWInternalFilesSnapshot& Current() {
  return *Table().Current.load(std::memory_order_acquire);
}

// Resources are registered once, at package init, so the name tells the resource.
bool Serves(const TIWInternalFilesSnapshot& files, std::string_view path,
            std::string_view resourceName) {
  auto it = files.ByPath.find(path);
  return it != files.ByPath.end() && it->second->Name == resourceName;
}
}  // namespace

void TIWServerInternalFiles::Add(std::string_view resourceName, std::string_view path) {
  if (Serves(Current(), path, resourceName)) return;
  const TResource* resource = &GetResource(resourceName);
  TFileTable& t = Table();
  std::lock_guard guard(t.Lock);
  auto next = std::make_unique<TIWInternalFilesSnapshot>(Current());
  next->ByPath.insert_or_assign(String(path), resource);
  // Tree items name their images by class; the page's icon is none of theirs.
  if (resource->ContentType.starts_with("image/") && resource->ContentType != "image/svg+xml")
    next->ImageClasses.emplace(path,
                               "iw-i" + IntToStr(static_cast<int64_t>(next->ImageClasses.size())));
  t.Publish(std::move(next));
}

const TResource* TIWServerInternalFiles::Find(std::string_view path) {
  const TIWInternalFilesSnapshot& files = Current();
  auto it = files.ByPath.find(path);
  return it == files.ByPath.end() ? nullptr : it->second;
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
  return ImageClasses().Of(path);
}

TIWImageClasses TIWServerInternalFiles::ImageClasses() {
  return TIWImageClasses(Current());
}

const String& TIWImageClasses::Of(std::string_view path) const {
  static const String none;
  auto it = FFiles->ImageClasses.find(path);
  return it == FFiles->ImageClasses.end() ? none : it->second;
}

String TIWServerInternalFiles::ImageRules() {
  String css;
  // The rules sit in a style element: a path cannot end the string or the element.
  for (const auto& [path, imageClass] : Current().ImageClasses) {
    String url;
    for (char c : path) {
      if (c == '<') {
        url += "\\3c ";
        continue;
      }
      if (c == '"' || c == '\\') url += '\\';
      url += c;
    }
    css += "." + imageClass + ">a::before{content:\"\";background-image:url(\"" + url + "\")}";
  }
  return css;
}

}  // namespace kav
