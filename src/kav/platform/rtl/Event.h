// Event slots: a handler function plus, when a form definition bound it, the handler's name.
#pragma once

#include <functional>

#include <kav/platform/rtl/SysUtils.h>

namespace kav {

class TObject;

template <class... Args>
class TEvent {
 public:
  using Function = std::function<void(Args...)>;

  TEvent() = default;
  TEvent(Function fn) : FFunction(std::move(fn)) {}

  // Binds a handler; the name is what streaming writes back.
  void Set(Function fn, String handlerName = {}) {
    FFunction = std::move(fn);
    FHandlerName = FFunction ? std::move(handlerName) : String();
  }
  // Design state: the handler's name is kept but nothing is bound.
  void SetUnbound(String handlerName) {
    FFunction = nullptr;
    FHandlerName = std::move(handlerName);
  }
  void Clear() { Set(nullptr); }

  bool Assigned() const { return static_cast<bool>(FFunction); }
  explicit operator bool() const { return Assigned(); }
  const String& HandlerName() const { return FHandlerName; }

  // Firing an empty slot does nothing.
  void operator()(Args... args) const {
    if (FFunction) FFunction(args...);
  }

 private:
  Function FFunction;
  String FHandlerName;
};

using TNotifyEvent = TEvent<TObject*>;

}  // namespace kav
