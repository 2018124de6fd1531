// TClassBuilder: how a layer's registration function enters a class, its factory, its
// published properties and its published handlers into the class registry.
//
//   RegisterClass<TIWButton>()
//       .Property("Caption", &TIWButton::Caption, &TIWButton::SetCaption, String())
//       .Event("OnClick", &TIWButton::OnClick);
#pragma once

#include <limits>
#include <string>
#include <type_traits>
#include <utility>

#include <kav/platform/rtl/Collection.h>
#include <kav/platform/rtl/Component.h>
#include <kav/platform/rtl/Event.h>
#include <kav/platform/rtl/Graphics.h>
#include <kav/platform/rtl/TypInfo.h>

namespace kav {

namespace class_builder_detail {
template <class E>
struct EventTraits;
template <class... Args>
struct EventTraits<TEvent<Args...>> {
  using Function = std::function<void(Args...)>;
};

template <class T, class G>
using ValueOf = std::decay_t<std::invoke_result_t<G, const T&>>;
}  // namespace class_builder_detail

template <class T>
class TClassBuilder {
 public:
  TClassBuilder() : FClass(T::StaticClass()) {
    if constexpr (!std::is_abstract_v<T>) {
      if constexpr (std::is_base_of_v<TComponent, T> && std::is_constructible_v<T, TComponent*>)
        FClass->CreateComponent = [](TComponent* owner) -> TComponent* { return new T(owner); };
      else if constexpr (std::is_base_of_v<TCollectionItem, T> &&
                         std::is_constructible_v<T, TCollection*>)
        FClass->CreateItem = [](TCollection* c) -> TCollectionItem* { return new T(c); };
      else if constexpr (std::is_default_constructible_v<T>)
        FClass->CreatePersistent = []() -> TPersistent* { return new T(); };
    }
    NoteClassRegistered(FClass);
  }

  // Boolean, integer, float or string, from the getter's type; `def` is the declared default.
  template <class G, class S>
  TClassBuilder& Property(const char* name, G getter, S setter, Variant def = {}) {
    using V = class_builder_detail::ValueOf<T, G>;
    static_assert(!std::is_enum_v<V>, "use Enum() for enumerations");
    TPropInfo p = Simple<V>(name, getter, setter, std::move(def));
    if constexpr (std::is_same_v<V, bool>) {
      p.Kind = tkBoolean, p.TypeName = "Boolean";
    } else if constexpr (std::is_integral_v<V>) {
      p.Kind = tkInteger, p.TypeName = "Integer";
    } else if constexpr (std::is_floating_point_v<V>) {
      p.Kind = tkFloat, p.TypeName = "Double";
    } else {
      static_assert(std::is_same_v<V, String>, "unsupported property type");
      p.Kind = tkString, p.TypeName = "string";
    }
    return Add(std::move(p));
  }

  // An enumeration stored by the names given for its ordinals 0, 1, ...
  template <class G, class S>
  TClassBuilder& Enum(const char* name, const char* typeName, std::vector<String> names, G getter,
                      S setter, Variant def = {}) {
    using V = class_builder_detail::ValueOf<T, G>;
    TPropInfo p;
    p.Name = name, p.Kind = tkEnumeration, p.TypeName = typeName, p.EnumNames = std::move(names);
    p.Default = std::move(def);
    p.GetValue = [getter](const TObject* o) {
      return Variant(static_cast<int64_t>(std::invoke(getter, *static_cast<const T*>(o))));
    };
    p.SetValue = [setter](TObject* o, const Variant& v) {
      std::invoke(setter, *static_cast<T*>(o), static_cast<V>(v.AsInteger()));
    };
    return Add(std::move(p));
  }

  template <class G, class S>
  TClassBuilder& Color(const char* name, G getter, S setter, Variant def = {}) {
    TPropInfo p = Simple<TColor>(name, getter, setter, std::move(def));
    p.Kind = tkColor, p.TypeName = "TColor";
    return Add(std::move(p));
  }

  // An owned sub-object (a font, a string list, a collection), set by assigning into it.
  template <class G>
  TClassBuilder& Object(const char* name, G getter) {
    using P = std::remove_pointer_t<class_builder_detail::ValueOf<T, G>>;
    TPropInfo p;
    p.Name = name, p.Kind = tkClass, p.PropClass = P::StaticClass();
    p.TypeName = p.PropClass->Name();
    p.GetObject = [getter](TObject* o) -> TPersistent* {
      return std::invoke(getter, *static_cast<const T*>(o));
    };
    return Add(std::move(p));
  }

  // A reference to another component, stored by name.
  template <class G, class S>
  TClassBuilder& Reference(const char* name, G getter, S setter) {
    using P = std::remove_pointer_t<class_builder_detail::ValueOf<T, G>>;
    TPropInfo p;
    p.Name = name, p.Kind = tkComponent, p.PropClass = P::StaticClass();
    p.TypeName = p.PropClass->Name();
    p.GetReference = [getter](const TObject* o) -> TComponent* {
      return std::invoke(getter, *static_cast<const T*>(o));
    };
    p.SetReference = [setter](TObject* o, TComponent* c) {
      std::invoke(setter, *static_cast<T*>(o), As<P>(c));
    };
    return Add(std::move(p));
  }

  // An event slot, reached through a member function returning the slot by reference.
  template <class E>
  TClassBuilder& Event(const char* name, E& (T::*slot)()) {
    using Function = typename class_builder_detail::EventTraits<E>::Function;
    TPropInfo p;
    p.Name = name, p.Kind = tkEvent, p.TypeName = "event", p.EventType = typeid(Function);
    p.GetHandlerName = [slot](const TObject* o) {
      return (const_cast<T*>(static_cast<const T*>(o))->*slot)().HandlerName();
    };
    p.Bind = [slot](TObject* o, const std::any& fn, const String& handlerName) {
      E& event = (static_cast<T*>(o)->*slot)();
      if (fn.has_value())
        event.Set(std::any_cast<Function>(fn), handlerName);
      else if (handlerName.empty())
        event.Clear();
      else
        event.SetUnbound(handlerName);
    };
    return Add(std::move(p));
  }

  // A published method that form definitions bind to events by name.
  template <class... Args>
  TClassBuilder& Handler(const char* name, void (T::*method)(Args...)) {
    using Function = std::function<void(Args...)>;
    THandlerInfo h;
    h.Name = name;
    h.EventType = typeid(Function);
    h.Bind = [method](TObject* root) -> std::any {
      T* self = As<T>(root);
      return Function([self, method](Args... args) { (self->*method)(args...); });
    };
    FClass->AddHandler(std::move(h));
    return *this;
  }

  // The last property is not written by streaming.
  TClassBuilder& NotStored() {
    FLast->Stored = false;
    return *this;
  }

 private:
  template <class V, class G, class S>
  static TPropInfo Simple(const char* name, G getter, S setter, Variant def) {
    TPropInfo p;
    p.Name = name;
    p.Default = std::move(def);
    p.GetValue = [getter](const TObject* o) {
      return ToVariant<V>(std::invoke(getter, *static_cast<const T*>(o)));
    };
    p.SetValue = [setter](TObject* o, const Variant& v) {
      std::invoke(setter, *static_cast<T*>(o), FromVariant<V>(v));
    };
    return p;
  }

  template <class V>
  static Variant ToVariant(const V& v) {
    if constexpr (std::is_same_v<V, bool> || std::is_same_v<V, String>)
      return Variant(v);
    else if constexpr (std::is_integral_v<V>)
      return Variant(static_cast<int64_t>(v));
    else
      return Variant(static_cast<double>(v));
  }

  template <class V>
  static V FromVariant(const Variant& v) {
    if constexpr (std::is_same_v<V, bool>)
      return v.AsBoolean();
    else if constexpr (std::is_same_v<V, String>)
      return v.AsString();
    else if constexpr (std::is_integral_v<V>)
      return CheckedInteger<V>(v.AsInteger());
    else
      return static_cast<V>(v.AsFloat());
  }

  // A value the property's own type cannot hold is refused rather than silently wrapped.
  template <class V>
  static V CheckedInteger(int64_t n) {
    if (!std::in_range<V>(n))
      throw EConvertError("the number " + std::to_string(n) + " is out of range " +
                          std::to_string(std::numeric_limits<V>::min()) + " to " +
                          std::to_string(std::numeric_limits<V>::max()));
    return static_cast<V>(n);
  }

  TClassBuilder& Add(TPropInfo p) {
    FLast = &FClass->AddProperty(std::move(p));
    return *this;
  }

  TClassInfo* FClass;
  TPropInfo* FLast = nullptr;
};

template <class T>
TClassBuilder<T> RegisterClass() {
  return TClassBuilder<T>();
}

}  // namespace kav
