// TObject, the root of every class with run-time type information, and the checked cast.
#pragma once

#include <memory>

#include <kav/platform/rtl/SysUtils.h>

namespace kav {

class TClassInfo;

// Enters a class into the registry under its name (once) and returns its entry. Classes are
// declared when first used; their factories and published members come from the layers'
// registration functions.
TClassInfo* DeclareClass(const char* name, const TClassInfo* parent);

// Placed first in a public section of every class that takes part in the class registry.
#define KAV_CLASS(Self, Parent)                                                         \
  using inherited = Parent;                                                             \
  static ::kav::TClassInfo* StaticClass() {                                             \
    static ::kav::TClassInfo* info = ::kav::DeclareClass(#Self, Parent::StaticClass()); \
    return info;                                                                        \
  }                                                                                     \
  const ::kav::TClassInfo* ClassType() const override {                                 \
    return StaticClass();                                                               \
  }

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;

  static TClassInfo* StaticClass();
  virtual const TClassInfo* ClassType() const { return StaticClass(); }
  const String& ClassName() const;
  bool InheritsFrom(const TClassInfo* cls) const;

  // Frees the object with every override still in place: BeforeDestruction runs first.
  void Free();

 protected:
  virtual void BeforeDestruction() {}
};

// Frees and clears a pointer; a null pointer is left alone.
template <class T>
void FreeAndNil(T*& obj) {
  T* doomed = obj;
  obj = nullptr;
  if (doomed) doomed->Free();
}

// For the few objects held by a smart pointer (roots in tests, a program's main objects).
struct TObjectFree {
  void operator()(TObject* obj) const {
    if (obj) obj->Free();
  }
};
template <class T>
using TOwned = std::unique_ptr<T, TObjectFree>;

[[noreturn]] void RaiseInvalidCast();

// The checked cast: null stays null, an object of another class raises EInvalidCast.
template <class T>
T* As(TObject* obj) {
  if (!obj) return nullptr;
  T* cast = dynamic_cast<T*>(obj);
  if (!cast) RaiseInvalidCast();
  return cast;
}

template <class T>
bool Is(const TObject* obj) {
  return dynamic_cast<const T*>(obj) != nullptr;
}

}  // namespace kav
