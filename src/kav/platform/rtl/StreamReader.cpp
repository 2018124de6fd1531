#include <kav/platform/rtl/StreamReader.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include <kav/platform/rtl/Collection.h>
#include <kav/platform/rtl/Graphics.h>
#include <kav/platform/rtl/Resources.h>
#include <kav/platform/rtl/Strings.h>
#include <kav/platform/rtl/TypInfo.h>

namespace kav {

using Json = nlohmann::ordered_json;
using Pointer = Json::json_pointer;
using namespace streaming;

namespace {
// A registered class that streaming can create as a component, or null.
const TClassInfo* ComponentClass(std::string_view name) {
  const TClassInfo* cls = FindClass(name);
  return cls && cls->Registered() && cls->CreateComponent ? cls : nullptr;
}

String NoComponentClass(std::string_view name) {
  const TClassInfo* cls = FindClass(name);
  if (cls && cls->Registered()) return "Class " + String(name) + " is not a component class";
  return "Class " + String(name) + " not found";
}

const Json* Member(const Json& object, const char* key) {
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

String JoinNames(const std::vector<String>& names) {
  String out;
  for (const String& name : names) out += (out.empty() ? "" : ", ") + name;
  return out;
}

class Reader {
 public:
  explicit Reader(String fileName) : FFileName(std::move(fileName)) {}

  [[noreturn]] void Fail(const Pointer& at, const String& reason) const {
    throw EStreamReadError(FFileName, at.to_string(), reason);
  }

  Json Parse(std::string_view text) const {
    Json doc;
    try {
      doc = Json::parse(text.begin(), text.end());
    } catch (const Json::exception& e) {
      // Also a number too large for a double, which the parser raises as out_of_range.
      Fail(Pointer(), "malformed JSON: " + WithoutExceptionId(e.what()));
    }
    RequireObject(doc, Pointer());
    CheckKeys(doc, Pointer(), {kClass, kAncestors, kName, kProperties, kComponents});
    return doc;
  }

  TStreamedClass RootClass(const Json& doc) const {
    TStreamedClass streamed;
    const Json* name = Member(doc, kClass);
    if (!name) Fail(Pointer(), "the root has no \"class\"");
    streamed.Name = RequireString(*name, Pointer() / kClass, "a class name");
    if (const Json* ancestors = Member(doc, kAncestors))
      streamed.Ancestors = StringArray(*ancestors, Pointer() / kAncestors, "class names");
    return streamed;
  }

  // Reads into `root`; on failure frees what it made and clears the loading state.
  void Read(TComponent* root, const Json& doc) {
    FRoot = root;
    try {
      ReadTree(doc);
    } catch (...) {
      Discard();
      throw;
    }
  }

  template <class Step>
  void Guarded(const Pointer& at, Step&& step) const {
    try {
      step();
    } catch (const EStreamReadError&) {
      throw;
    } catch (const Exception& e) {
      Fail(at, e.Message());
    }
  }

 private:
  struct Entry {
    TComponent* component;
    const Json* json;
    Pointer path;
  };
  struct PendingReference {
    TObject* object;
    const TPropInfo* prop;
    String name;
    Pointer path;
  };

  static String WithoutExceptionId(const String& what) {
    size_t end = what.find("] ");
    return end == String::npos ? what : what.substr(end + 2);
  }

  void ReadTree(const Json& doc) {
    StartLoading(FRoot);
    if (const Json* name = Member(doc, kName)) {
      String rootName = RequireString(*name, Pointer() / kName, "a component name");
      Guarded(Pointer() / kName, [&] { FRoot->SetName(rootName); });
    }
    if (const Json* components = Member(doc, kComponents)) {
      Pointer at = Pointer() / kComponents;
      if (!components->is_array()) Fail(at, "expected an array of components");
      for (size_t i = 0; i < components->size(); ++i)
        FEntries.push_back(OwnedComponent((*components)[i], at / i));
    }
    for (const Entry& entry : FEntries) ReadParent(entry);
    ReadProperties(FRoot, doc, Pointer());
    for (const Entry& entry : FEntries) ReadProperties(entry.component, *entry.json, entry.path);
    ResolveReferences();
    FinishLoading();
  }

  Entry OwnedComponent(const Json& json, const Pointer& at) {
    RequireObject(json, at);
    CheckKeys(json, at, {kClass, kName, kParent, kProperties});
    const Json* className = Member(json, kClass);
    if (!className) Fail(at, "the component has no \"class\"");
    String clsName = RequireString(*className, at / kClass, "a class name");
    const TClassInfo* cls = ComponentClass(clsName);
    if (!cls) Fail(at / kClass, NoComponentClass(clsName));
    String name;
    if (const Json* n = Member(json, kName))
      name = RequireString(*n, at / kName, "a component name");

    TComponent* component = FRoot->FindComponent(name);
    if (component)
      CheckReusable(component, cls, name, at);
    else
      component = Create(cls, name, at);
    if (FRoot->Designing()) component->SetDesigning(true);
    StartLoading(component);
    return Entry{component, &json, at};
  }

  // A component the root's constructor made is read into; the file may name it only once.
  void CheckReusable(TComponent* existing, const TClassInfo* cls, const String& name,
                     const Pointer& at) const {
    auto seen = [&](const Entry& e) { return e.component == existing; };
    if (std::any_of(FEntries.begin(), FEntries.end(), seen))
      Fail(at / kName, "A component named " + name + " already exists");
    if (existing->ClassType() != cls)
      Fail(at / kClass,
           existing->Name() + " is a " + existing->ClassName() + ", not a " + cls->Name());
  }

  TComponent* Create(const TClassInfo* cls, const String& name, const Pointer& at) {
    TComponent* component = nullptr;
    Guarded(at / kClass, [&] { component = cls->CreateComponent(FRoot); });
    FCreated.push_back(component);
    Guarded(at / kName, [&] { component->SetName(name); });
    return component;
  }

  void ReadParent(const Entry& entry) {
    const Json* parent = Member(*entry.json, kParent);
    if (!parent) return;
    Pointer at = entry.path / kParent;
    TComponent* target = Find(RequireString(*parent, at, "a component name"), at);
    Guarded(at, [&] { entry.component->SetParentComponent(target); });
  }

  void ReadProperties(TObject* object, const Json& json, const Pointer& at) {
    if (const Json* properties = Member(json, kProperties))
      ApplyProperties(object, *properties, at / kProperties);
  }

  void ApplyProperties(TObject* object, const Json& properties, const Pointer& at) {
    RequireObject(properties, at);
    for (const auto& [key, value] : properties.items()) {
      Pointer path = at / key;
      const TPropInfo* prop = object->ClassType()->FindProperty(key);
      if (!prop) Fail(path, object->ClassName() + " has no published property " + key);
      ReadValue(object, *prop, value, path);
    }
  }

  void ReadValue(TObject* object, const TPropInfo& prop, const Json& value, const Pointer& at) {
    switch (prop.Kind) {
      case tkBoolean:
        if (!value.is_boolean()) Fail(at, "expected true or false");
        return SetValue(object, prop, value.get<bool>(), at);
      case tkInteger:
        return SetValue(object, prop, Integer(value, at, "an integer"), at);
      case tkColor:
        return SetValue(object, prop, Color(value, at), at);
      case tkFloat:
        if (!value.is_number()) Fail(at, "expected a number");
        return SetValue(object, prop, value.get<double>(), at);
      case tkString:
        return SetValue(object, prop, RequireString(value, at, "a string"), at);
      case tkEnumeration:
        return SetValue(object, prop, Enumeration(prop, value, at), at);
      case tkClass:
        return ReadSubObject(prop.GetObject(object), value, at);
      case tkComponent:
        if (!value.is_null() && !value.is_string()) Fail(at, "expected a component name");
        FReferences.push_back({object, &prop, value.is_null() ? "" : value.get<String>(), at});
        return;
      case tkEvent:
        if (!value.is_null() && !value.is_string()) Fail(at, "expected a handler name");
        return BindEvent(object, prop, value.is_null() ? "" : value.get<String>(), at);
    }
  }

  void SetValue(TObject* object, const TPropInfo& prop, const Variant& value, const Pointer& at) {
    Guarded(at, [&] { prop.SetValue(object, value); });
  }

  int64_t Integer(const Json& value, const Pointer& at, const char* what) const {
    if (!value.is_number_integer()) Fail(at, String("expected ") + what);
    if (value.is_number_unsigned() &&
        value.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
      Fail(at, "the number is out of range");
    return value.get<int64_t>();
  }

  int64_t Color(const Json& value, const Pointer& at) const {
    int64_t color = Integer(value, at, "a colour integer");
    if (color < std::numeric_limits<TColor>::min() || color > std::numeric_limits<TColor>::max())
      Fail(at, "the colour is out of range");
    return color;
  }

  int64_t Enumeration(const TPropInfo& prop, const Json& value, const Pointer& at) const {
    int ordinal = value.is_string() ? prop.EnumValue(value.get<String>()) : -1;
    if (ordinal < 0) Fail(at, "expected one of " + JoinNames(prop.EnumNames));
    return ordinal;
  }

  void ReadSubObject(TPersistent* object, const Json& value, const Pointer& at) {
    if (!object) Fail(at, "the property holds no object to read into");
    switch (ObjectFormat(object)) {
      case ofStrings: {
        std::vector<String> lines = StringArray(value, at, "strings");
        auto* strings = static_cast<TStrings*>(object);
        strings->Clear();
        for (const String& line : lines) strings->Add(line);
        return;
      }
      case ofCollection:
        return ReadCollection(static_cast<TCollection*>(object), value, at);
      case ofProperties:
        return ApplyProperties(object, value, at);
    }
  }

  void ReadCollection(TCollection* collection, const Json& items, const Pointer& at) {
    if (!items.is_array()) Fail(at, "expected an array of items");
    Guarded(at, [&] { collection->Clear(); });
    for (size_t i = 0; i < items.size(); ++i) {
      RequireObject(items[i], at / i);
      TCollectionItem* item = nullptr;
      Guarded(at / i, [&] { item = collection->Add(); });
      ApplyProperties(item, items[i], at / i);
    }
  }

  void BindEvent(TObject* object, const TPropInfo& prop, const String& name, const Pointer& at) {
    if (name.empty() || FRoot->Designing())
      return Guarded(at, [&] { prop.Bind(object, std::any(), name); });
    const THandlerInfo* handler = FRoot->ClassType()->FindHandler(name);
    if (!handler) Fail(at, FRoot->ClassName() + " has no published handler " + name);
    if (handler->EventType != prop.EventType)
      Fail(at, "the handler " + handler->Name + " does not fit the event " + prop.Name);
    Guarded(at, [&] { prop.Bind(object, handler->Bind(FRoot), handler->Name); });
  }

  void ResolveReferences() {
    for (const PendingReference& ref : FReferences) {
      TComponent* target = ref.name.empty() ? nullptr : Find(ref.name, ref.path);
      if (target && !target->InheritsFrom(ref.prop->PropClass))
        Fail(ref.path,
             ref.name + " is a " + target->ClassName() + ", not a " + ref.prop->PropClass->Name());
      Guarded(ref.path, [&] { ref.prop->SetReference(ref.object, target); });
    }
  }

  TComponent* Find(const String& name, const Pointer& at) const {
    TComponent* found = FindStreamedComponent(FRoot, name);
    if (!found) Fail(at, "Component " + name + " not found");
    return found;
  }

  void StartLoading(TComponent* component) { component->SetLoading(true); }

  void FinishLoading() {
    EndLoadingState();
    for (const Entry& entry : FEntries) Guarded(entry.path, [&] { entry.component->Loaded(); });
    Guarded(Pointer(), [&] { FRoot->Loaded(); });
  }

  void EndLoadingState() {
    FRoot->SetLoading(false);
    for (const Entry& entry : FEntries) entry.component->SetLoading(false);
  }

  void Discard() {
    EndLoadingState();
    // Only what this reading made is freed; components of the root's constructor stay.
    for (auto it = FCreated.rbegin(); it != FCreated.rend(); ++it) (*it)->Free();
  }

  void RequireObject(const Json& value, const Pointer& at) const {
    if (!value.is_object()) Fail(at, "expected an object");
  }

  String RequireString(const Json& value, const Pointer& at, const char* what) const {
    if (!value.is_string()) Fail(at, String("expected ") + what);
    return value.get<String>();
  }

  std::vector<String> StringArray(const Json& value, const Pointer& at, const char* what) const {
    if (!value.is_array()) Fail(at, String("expected an array of ") + what);
    std::vector<String> out;
    for (size_t i = 0; i < value.size(); ++i)
      out.push_back(RequireString(value[i], at / i, "a string"));
    return out;
  }

  void CheckKeys(const Json& object, const Pointer& at,
                 std::initializer_list<const char*> known) const {
    for (const auto& item : object.items()) {
      const String& key = item.key();
      auto same = [&](const char* k) { return key == k; };
      if (std::none_of(known.begin(), known.end(), same)) Fail(at / key, "unknown key " + key);
    }
  }

  String FFileName;
  TComponent* FRoot = nullptr;
  std::vector<TComponent*> FCreated;
  std::vector<Entry> FEntries;
  std::vector<PendingReference> FReferences;
};

const TClassInfo* RequireComponentClass(const Reader& reader, const String& name) {
  const TClassInfo* cls = ComponentClass(name);
  if (!cls) reader.Fail(Pointer() / kClass, NoComponentClass(name));
  return cls;
}

TOwned<TComponent> CreateRoot(const Reader& reader, const TClassInfo* cls) {
  TOwned<TComponent> root;
  reader.Guarded(Pointer() / kClass, [&] { root.reset(cls->CreateComponent(nullptr)); });
  return root;
}

void ReadInto(Reader& reader, TComponent* root, const Json& doc) {
  const TClassInfo* cls = RequireComponentClass(reader, reader.RootClass(doc).Name);
  if (!root->InheritsFrom(cls))
    reader.Fail(Pointer() / kClass,
                "the root is a " + root->ClassName() + ", not a " + cls->Name());
  reader.Read(root, doc);
}

// Compiled-in resources never change, and a page reads its form definition each time it is
// made: each resource is parsed once and the document shared by every reading.
std::shared_ptr<const Json> ParsedResource(const Reader& reader, const TResource& resource) {
  static std::mutex lock;
  static std::unordered_map<const char*, std::shared_ptr<const Json>> parsed;
  std::lock_guard guard(lock);
  std::shared_ptr<const Json>& doc = parsed[resource.Bytes.data()];
  if (!doc) doc = std::make_shared<const Json>(reader.Parse(resource.Bytes));
  return doc;
}
}  // namespace

void ReadComponent(TComponent* root, std::string_view json, const String& fileName) {
  Reader reader(fileName);
  ReadInto(reader, root, reader.Parse(json));
}

void ReadComponentResource(TComponent* root, std::string_view resourceName) {
  const TResource& resource = GetResource(resourceName);
  Reader reader(resource.Name);
  ReadInto(reader, root, *ParsedResource(reader, resource));
}

TOwned<TComponent> ReadRootComponent(std::string_view json, const String& fileName) {
  Reader reader(fileName);
  Json doc = reader.Parse(json);
  TOwned<TComponent> root =
      CreateRoot(reader, RequireComponentClass(reader, reader.RootClass(doc).Name));
  reader.Read(root.get(), doc);
  return root;
}

TDesignedRoot ReadDesignedComponent(std::string_view json, const String& fileName) {
  Reader reader(fileName);
  Json doc = reader.Parse(json);
  TStreamedClass streamed = reader.RootClass(doc);
  const TClassInfo* cls = ComponentClass(streamed.Name);
  for (size_t i = 0; !cls && i < streamed.Ancestors.size(); ++i)
    cls = ComponentClass(streamed.Ancestors[i]);
  if (!cls)
    reader.Fail(Pointer() / kClass,
                "Class " + streamed.Name + " not found, nor any of its ancestors");
  TOwned<TComponent> root = CreateRoot(reader, cls);
  root->SetDesigning(true);
  reader.Read(root.get(), doc);
  return TDesignedRoot{std::move(root), std::move(streamed)};
}

}  // namespace kav
