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
  std::unique_ptr<TResource>& entry = t.byName[name];
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Registered again, a resource keeps its address, so tables that point at it stay valid; the
  // same registration again (a test's set-up, say) writes nothing under their readers.
  if (entry && entry->Bytes.data() == bytes.data() && entry->Bytes.size() == bytes.size() &&
      entry->ContentType == contentType)
    return;
  if (!entry) entry = std::make_unique<TResource>();
  entry->Name = name;
  entry->Bytes = bytes;
  entry->ContentType = contentType;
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
