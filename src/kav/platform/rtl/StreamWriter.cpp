#include <kav/platform/rtl/StreamWriter.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include <kav/platform/rtl/Collection.h>
#include <kav/platform/rtl/Strings.h>
#include <kav/platform/rtl/TypInfo.h>

namespace kav {

using Json = nlohmann::ordered_json;
using namespace streaming;

namespace {
class Writer {
 public:
  explicit Writer(TComponent* root) : FRoot(root) {}

  Json Root(const TStreamedClass& streamedClass) {
    Json out = Json::object();
    out[kClass] = streamedClass.Name;
    if (!streamedClass.Ancestors.empty()) out[kAncestors] = streamedClass.Ancestors;
    out[kName] = FRoot->Name();
    AddProperties(out, FRoot);
    Json components = Json::array();
    for (int i = 0; i < FRoot->ComponentCount(); ++i)
      components.push_back(OwnedComponent(FRoot->Components(i)));
    if (!components.empty()) out[kComponents] = std::move(components);
    return out;
  }

 private:
  Json OwnedComponent(TComponent* component) {
    Json out = Json::object();
    out[kClass] = component->ClassName();
    if (!component->Name().empty()) out[kName] = component->Name();
    if (TComponent* parent = component->GetParentComponent()) out[kParent] = ReferenceName(parent);
    AddProperties(out, component);
    return out;
  }

  void AddProperties(Json& out, TObject* object) {
    Json properties = Properties(object, true);
    if (!properties.empty()) out[kProperties] = std::move(properties);
  }

  Json Properties(TObject* object, bool leaveOutDefaults) {
    Json out = Json::object();
    for (const TPropInfo* prop : object->ClassType()->Properties()) {
      if (!prop->Stored) continue;
      if (leaveOutDefaults && HoldsDefault(object, *prop)) continue;
      Json value = Value(object, *prop);
      if (!value.is_null()) out[prop->Name] = std::move(value);
    }
    return out;
  }

  static bool HoldsDefault(const TObject* object, const TPropInfo& prop) {
    return prop.IsSimple() && !prop.Default.IsEmpty() && prop.GetValue(object) == prop.Default;
  }

  // Null for a value that is not written (an unset reference or event).
  Json Value(TObject* object, const TPropInfo& prop) {
    switch (prop.Kind) {
      case tkBoolean:
        return prop.GetValue(object).AsBoolean();
      case tkInteger:
      case tkColor:
        return prop.GetValue(object).AsInteger();
      case tkFloat:
        return Float(prop, prop.GetValue(object).AsFloat());
      case tkString:
        return prop.GetValue(object).AsString();
      case tkEnumeration:
        return EnumName(prop, prop.GetValue(object).AsInteger());
      case tkClass:
        return SubObject(prop.GetObject(object));
      case tkComponent: {
        TComponent* target = prop.GetReference(object);
        return target ? Json(ReferenceName(target)) : Json();
      }
      case tkEvent: {
        String handler = prop.GetHandlerName(object);
        return handler.empty() ? Json() : Json(handler);
      }
    }
    return Json();
  }

  Json SubObject(TPersistent* object) {
    if (!object) return Json();
    switch (ObjectFormat(object)) {
      case ofStrings:
        return static_cast<TStrings*>(object)->Items();
      case ofCollection: {
        auto* collection = static_cast<TCollection*>(object);
        Json items = Json::array();
        for (int i = 0; i < collection->Count(); ++i)
          items.push_back(Properties(collection->Items(i), true));
        return items;
      }
      case ofProperties:
        break;
    }
    return Properties(object, false);
  }

  static Json Float(const TPropInfo& prop, double value) {
    if (!std::isfinite(value))
      throw EWriteError("Cannot write " + prop.Name + ": " + FloatToStr(value) +
                        " is not a finite number");
    return value;
  }

  static Json EnumName(const TPropInfo& prop, int64_t ordinal) {
    if (ordinal < 0 || ordinal >= static_cast<int64_t>(prop.EnumNames.size()))
      throw EWriteError("Cannot write " + prop.Name + ": " + IntToStr(ordinal) +
                        " is not a value of " + prop.TypeName);
    return prop.EnumNames[ordinal];
  }

  String ReferenceName(TComponent* target) const {
    const String& name = target->Name();
    if (FindStreamedComponent(FRoot, name) != target)
      throw EWriteError("Cannot write a reference to " +
                        (name.empty() ? target->ClassName() : name) +
                        ": it is not a named component of " + FRoot->Name());
    return name;
  }

  TComponent* FRoot;
};
}  // namespace

String WriteComponent(TComponent* root) {
  return WriteComponent(root, TStreamedClass::Of(root->ClassType()));
}

String WriteComponent(TComponent* root, const TStreamedClass& streamedClass) {
  try {
    return Writer(root).Root(streamedClass).dump(2) + "\n";
  } catch (const Json::exception& e) {
    // Text that is not UTF-8 cannot be written as JSON.
    throw EWriteError("Cannot write " + root->Name() + ": " + e.what());
  }
}

}  // namespace kav
