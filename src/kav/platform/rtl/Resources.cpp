#include <kav/platform/rtl/Resources.h>

#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>

namespace kav {

namespace {
struct ResourceTable {
  std::shared_mutex lock;
  std::map<String, std::unique_ptr<TResource>, std::less<>> byName;
};

ResourceTable& Table() {
  static ResourceTable table;
  return table;
}
}  // namespace

void RegisterResource(const char* name, const unsigned char* data, size_t size,
                      const char* contentType) {
  ResourceTable& t = Table();
  std::unique_lock guard(t.lock);
  auto entry = std::make_unique<TResource>();
  entry->Name = name;
  entry->Bytes = std::string_view(reinterpret_cast<const char*>(data), size);
  entry->ContentType = contentType;
  t.byName[name] = std::move(entry);
}

const TResource* FindResource(std::string_view name) {
  ResourceTable& t = Table();
  std::shared_lock guard(t.lock);
  auto it = t.byName.find(name);
  return it == t.byName.end() ? nullptr : it->second.get();
}

const TResource& GetResource(std::string_view name) {
  const TResource* r = FindResource(name);
  if (!r) throw EResNotFound("Resource " + String(name) + " not found");
  return *r;
}

}  // namespace kav
