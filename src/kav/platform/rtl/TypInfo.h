// The class registry: class entries with parent, factory, published properties and handlers.
#pragma once

#include <any>
#include <deque>
#include <functional>
#include <typeindex>
#include <vector>

#include <kav/platform/rtl/Object.h>
#include <kav/platform/rtl/Variants.h>

namespace kav {

class TPersistent;
class TComponent;
class TCollection;
class TCollectionItem;

enum TTypeKind {
  tkBoolean,
  tkInteger,
  tkFloat,
  tkString,
  tkEnumeration,  // value: the ordinal; EnumNames gives the names
  tkColor,        // value: a colour integer 0x00BBGGRR
  tkClass,        // an owned sub-object (font, string list, collection) assigned in place
  tkComponent,    // a reference to a component, stored by name
  tkEvent         // an event slot, stored by handler name
};

struct TPropInfo {
  String Name;
  TTypeKind Kind = tkInteger;
  String TypeName;                        // "Boolean", "Integer", "Double", "string", ...
  const TClassInfo* PropClass = nullptr;  // tkClass and tkComponent: the declared class
  std::vector<String> EnumNames;          // tkEnumeration
  Variant Default;                        // Empty when the property has no default
  bool Stored = true;                     // written by streaming

  // tkBoolean .. tkColor
  std::function<Variant(const TObject*)> GetValue;
  std::function<void(TObject*, const Variant&)> SetValue;
  // tkClass
  std::function<TPersistent*(TObject*)> GetObject;
  // tkComponent
  std::function<TComponent*(const TObject*)> GetReference;
  std::function<void(TObject*, TComponent*)> SetReference;
  // tkEvent: Bind takes a std::function of the slot's type (from THandlerInfo::Bind), or an empty
  // any to keep only the handler's name unbound (design state).
  std::type_index EventType = typeid(void);
  std::function<String(const TObject*)> GetHandlerName;
  std::function<void(TObject*, const std::any&, const String&)> Bind;

  bool IsSimple() const { return Kind <= tkColor; }
  // An enumeration name to its ordinal (A-Z folded), or -1.
  int EnumValue(std::string_view name) const;
};

// A published method of a form class that a form definition binds to an event by name.
struct THandlerInfo {
  String Name;
  std::type_index EventType = typeid(void);
  // Returns a std::function of the event's type that calls the method on `root`.
  std::function<std::any(TObject* root)> Bind;
};

class TClassInfo {
 public:
  TClassInfo(String name, const TClassInfo* parent) : FName(std::move(name)), FParent(parent) {}

  const String& Name() const { return FName; }
  const TClassInfo* Parent() const { return FParent; }
  bool InheritsFrom(const TClassInfo* ancestor) const;

  // Own and inherited members, names compared with A-Z folded; the nearest class wins.
  const TPropInfo* FindProperty(std::string_view name) const;
  bool PublishesProperty(std::string_view name) const { return FindProperty(name) != nullptr; }
  // Inherited properties first, each class's own in registration order.
  std::vector<const TPropInfo*> Properties() const;
  const THandlerInfo* FindHandler(std::string_view name) const;
  // Own handlers first, then each parent's.
  std::vector<const THandlerInfo*> Handlers() const;

  // Factories; which one is set depends on what the class's constructor takes.
  std::function<TComponent*(TComponent* owner)> CreateComponent;
  std::function<TCollectionItem*(TCollection* collection)> CreateItem;
  std::function<TPersistent*()> CreatePersistent;
  bool Registered() const { return FRegistered; }
  friend void NoteClassRegistered(TClassInfo* cls);

  // Used by the registration functions (TClassBuilder).
  TPropInfo& AddProperty(TPropInfo info);
  void AddHandler(THandlerInfo info);

 private:
  String FName;
  const TClassInfo* FParent;
  bool FRegistered = false;
  std::deque<TPropInfo> FProperties;  // deque: entries stay put as more are added
  std::deque<THandlerInfo> FHandlers;
};

// A registered class by name (A-Z folded), or null.
const TClassInfo* FindClass(std::string_view name);
// Like FindClass, but raises EClassNotFound ("Class X not found").
const TClassInfo* GetClass(std::string_view name);
// Every class that a registration function entered, in the order of registration.
std::vector<const TClassInfo*> RegisteredClasses();
// Marks a class as registered (TClassBuilder does this); repeating it changes nothing.
void NoteClassRegistered(TClassInfo* cls);

KAV_DECLARE_EXCEPTION(EClassNotFound, Exception)

}  // namespace kav
