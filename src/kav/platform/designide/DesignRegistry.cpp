#include <kav/platform/designide/DesignRegistry.h>

#include <algorithm>

#include <kav/platform/rtl/Strings.h>

namespace kav {

namespace {
// Design time runs on one thread (the host's), so the registry has no lock.
struct DesignRegistry {
  std::vector<TRegistration> registrations;
  std::vector<TPackageInfo> packages;
};

DesignRegistry& TheRegistry() {
  static DesignRegistry registry;
  return registry;
}

// Walks from `cls` up its parents; at each level the latest registration that `matches` wins.
template <class Matches>
const TRegistration* NearestLatest(const TClassInfo* cls, Matches matches) {
  const auto& all = TheRegistry().registrations;
  for (const TClassInfo* c = cls; c; c = c->Parent())
    for (auto it = all.rbegin(); it != all.rend(); ++it)
      if (it->ComponentClass == c && matches(*it)) return &*it;
  return nullptr;
}

const TRegistration* EditorForAll(const std::vector<TPersistent*>& components,
                                  std::string_view propertyName) {
  const TRegistration* chosen = nullptr;
  for (TPersistent* c : components) {
    const TPropInfo* prop = c ? c->ClassType()->FindProperty(propertyName) : nullptr;
    const TRegistration* found = prop ? FindPropertyEditor(c->ClassType(), *prop) : nullptr;
    if (!found) return nullptr;
    if (chosen && found->EditorClass != chosen->EditorClass) return nullptr;
    if (!chosen) chosen = found;
  }
  return chosen;
}
}  // namespace

void RegisterComponents(const String& page, std::vector<const TClassInfo*> classes) {
  TRegistration r;
  r.Kind = rkComponents;
  r.Page = page;
  r.ComponentClasses = std::move(classes);
  TheRegistry().registrations.push_back(std::move(r));
}

void RegisterComponentEditor(const TClassInfo* componentClass, const TClassInfo* editorClass,
                             TComponentEditorFactory factory) {
  TRegistration r;
  r.Kind = rkComponentEditor;
  r.ComponentClass = componentClass;
  r.EditorClass = editorClass;
  r.CreateComponentEditor = std::move(factory);
  TheRegistry().registrations.push_back(std::move(r));
}

void RegisterPropertyEditor(const String& propertyType, const TClassInfo* componentClass,
                            const String& propertyName, const TClassInfo* editorClass,
                            TPropertyEditorFactory factory) {
  TRegistration r;
  r.Kind = rkPropertyEditor;
  r.PropertyType = propertyType;
  r.ComponentClass = componentClass;
  r.PropertyName = propertyName;
  r.EditorClass = editorClass;
  r.CreatePropertyEditor = std::move(factory);
  TheRegistry().registrations.push_back(std::move(r));
}

const std::vector<TRegistration>& Registrations() {
  return TheRegistry().registrations;
}

const TRegistration* FindComponentEditor(const TClassInfo* componentClass) {
  return NearestLatest(componentClass,
                       [](const TRegistration& r) { return r.Kind == rkComponentEditor; });
}

const TRegistration* FindPropertyEditor(const TClassInfo* componentClass, const TPropInfo& prop) {
  return NearestLatest(componentClass, [&](const TRegistration& r) {
    return r.Kind == rkPropertyEditor && SameText(r.PropertyType, prop.TypeName) &&
           SameText(r.PropertyName, prop.Name);
  });
}

TOwned<TComponentEditor> GetComponentEditor(TComponent* component, IDesigner* designer) {
  if (const TRegistration* r = FindComponentEditor(component->ClassType()))
    return TOwned<TComponentEditor>(r->CreateComponentEditor(component, designer));
  return TOwned<TComponentEditor>(new TDefaultEditor(component, designer));
}

TOwned<TPropertyEditor> GetPropertyEditor(IDesigner* designer, std::vector<TPersistent*> components,
                                          std::string_view propertyName) {
  if (const TRegistration* r = EditorForAll(components, propertyName))
    return TOwned<TPropertyEditor>(
        r->CreatePropertyEditor(designer, std::move(components), propertyName));
  const TPropInfo* first = components.empty() || !components[0]
                               ? nullptr
                               : components[0]->ClassType()->FindProperty(propertyName);
  if (first && first->Kind == tkString)
    return TOwned<TPropertyEditor>(
        new TStringProperty(designer, std::move(components), propertyName));
  if (first && first->Kind == tkEvent)
    return TOwned<TPropertyEditor>(
        new TMethodProperty(designer, std::move(components), propertyName));
  if (first && first->Kind == tkClass && first->PropClass &&
      first->PropClass->InheritsFrom(TStrings::StaticClass()))
    return TOwned<TPropertyEditor>(
        new TStringListProperty(designer, std::move(components), propertyName));
  return TOwned<TPropertyEditor>(
      new TPropertyEditor(designer, std::move(components), propertyName));
}

std::vector<TOwned<TPropertyEditor>> GetComponentProperties(IDesigner* designer,
                                                            TPersistent* component) {
  std::vector<TOwned<TPropertyEditor>> editors;
  for (const TPropInfo* info : component->ClassType()->Properties()) {
    bool listed = std::any_of(editors.begin(), editors.end(),
                              [&](const auto& e) { return SameText(e->GetName(), info->Name); });
    if (!listed) editors.push_back(GetPropertyEditor(designer, {component}, info->Name));
  }
  return editors;
}

void RegisterPackage(TPackageInfo package) {
  TheRegistry().packages.push_back(std::move(package));
}

const std::vector<TPackageInfo>& Packages() {
  return TheRegistry().packages;
}

void ClearRegistrations() {
  TheRegistry().registrations.clear();
  TheRegistry().packages.clear();
}

}  // namespace kav
