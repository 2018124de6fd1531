#include <kav/platform/rtl/TypInfo.h>

#include <map>
#include <mutex>

namespace kav {

namespace {
struct Registry {
  std::mutex lock;
  std::map<String, std::unique_ptr<TClassInfo>> byFoldedName;
  std::vector<const TClassInfo*> registrationOrder;
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}
}  // namespace

TClassInfo* DeclareClass(const char* name, const TClassInfo* parent) {
  Registry& r = TheRegistry();
  std::lock_guard guard(r.lock);
  auto& slot = r.byFoldedName[UpperCaseAZ(name)];
  if (!slot) slot = std::make_unique<TClassInfo>(name, parent);
  return slot.get();
}

const TClassInfo* FindClass(std::string_view name) {
  Registry& r = TheRegistry();
  std::lock_guard guard(r.lock);
  auto it = r.byFoldedName.find(UpperCaseAZ(name));
  return it == r.byFoldedName.end() ? nullptr : it->second.get();
}

const TClassInfo* GetClass(std::string_view name) {
  const TClassInfo* cls = FindClass(name);
  if (!cls) throw EClassNotFound("Class " + String(name) + " not found");
  return cls;
}

std::vector<const TClassInfo*> RegisteredClasses() {
  Registry& r = TheRegistry();
  std::lock_guard guard(r.lock);
  std::vector<const TClassInfo*> out;
  for (const TClassInfo* cls : r.registrationOrder)
    if (cls->Registered()) out.push_back(cls);
  return out;
}

bool TClassInfo::InheritsFrom(const TClassInfo* ancestor) const {
  for (const TClassInfo* c = this; c; c = c->FParent)
    if (c == ancestor) return true;
  return false;
}

const TPropInfo* TClassInfo::FindProperty(std::string_view name) const {
  for (const TClassInfo* c = this; c; c = c->FParent)
    for (const TPropInfo& p : c->FProperties)
      if (SameText(p.Name, name)) return &p;
  return nullptr;
}

std::vector<const TPropInfo*> TClassInfo::Properties() const {
  std::vector<const TClassInfo*> chain;
  for (const TClassInfo* c = this; c; c = c->FParent) chain.push_back(c);
  std::vector<const TPropInfo*> out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    for (const TPropInfo& p : (*it)->FProperties) out.push_back(&p);
  return out;
}

const THandlerInfo* TClassInfo::FindHandler(std::string_view name) const {
  for (const TClassInfo* c = this; c; c = c->FParent)
    for (const THandlerInfo& h : c->FHandlers)
      if (SameText(h.Name, name)) return &h;
  return nullptr;
}

std::vector<const THandlerInfo*> TClassInfo::Handlers() const {
  std::vector<const THandlerInfo*> out;
  for (const TClassInfo* c = this; c; c = c->FParent)
    for (const THandlerInfo& h : c->FHandlers) out.push_back(&h);
  return out;
}

TPropInfo& TClassInfo::AddProperty(TPropInfo info) {
  for (TPropInfo& p : FProperties)
    if (SameText(p.Name, info.Name)) return p = std::move(info);
  return FProperties.emplace_back(std::move(info));
}

void TClassInfo::AddHandler(THandlerInfo info) {
  for (THandlerInfo& h : FHandlers)
    if (SameText(h.Name, info.Name)) {
      h = std::move(info);
      return;
    }
  FHandlers.push_back(std::move(info));
}

int TPropInfo::EnumValue(std::string_view name) const {
  for (size_t i = 0; i < EnumNames.size(); ++i)
    if (SameText(EnumNames[i], name)) return static_cast<int>(i);
  return -1;
}

void NoteClassRegistered(TClassInfo* cls) {
  Registry& r = TheRegistry();
  std::lock_guard guard(r.lock);
  if (!cls->Registered()) {
    cls->FRegistered = true;
    r.registrationOrder.push_back(cls);
  }
}

}  // namespace kav
