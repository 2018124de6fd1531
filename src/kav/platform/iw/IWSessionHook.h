// Session hooks: checks that run before each request of a session is dispatched, page loads
// and events alike. A hook lets the request go on, holds the session on one page (the only one
// it may use until the hook lets go), or ends the session: every form goes, the session gets a
// new id and a fresh main form, and the reason shows above it. An owner component keeps each
// hook; its hook goes when it is destroyed.
#pragma once

#include <functional>
#include <vector>

#include <kav/platform/rtl/Component.h>

namespace kav {

class TIWAppForm;
class TIWApplication;

struct TIWSessionVerdict {
  enum TKind { vkGoOn, vkHold, vkEnd };
  TKind Kind = vkGoOn;
  TIWAppForm* Page = nullptr;  // vkHold: a form of the session that is still there
  String Reason;               // vkEnd

  static TIWSessionVerdict GoOn() { return {}; }
  static TIWSessionVerdict HoldOn(TIWAppForm* page) { return {vkHold, page, {}}; }
  static TIWSessionVerdict End(String reason) { return {vkEnd, nullptr, std::move(reason)}; }
};

using TIWSessionHook = std::function<TIWSessionVerdict(TIWApplication&)>;

// The hooks of one session.
class TIWSessionHooks : public TComponent {
 public:
  KAV_CLASS(TIWSessionHooks, TComponent)

  TIWSessionHooks() : TComponent(nullptr) {}

  // One hook per owner: adding replaces the owner's earlier one.
  void Add(TComponent* owner, TIWSessionHook hook);
  void Remove(TComponent* owner);
  // The hooks in the order added, until one answers other than GoOn; that verdict, else GoOn.
  // When the session has an end asked for (TIWApplication::RequestEnd), every hook runs and the
  // first verdict other than GoOn is answered.
  TIWSessionVerdict Run(TIWApplication& app);

  void Notification(TComponent* component, TOperation operation) override;

 private:
  struct THook {
    TComponent* Owner;
    TIWSessionHook Run;
  };
  std::vector<THook> FHooks;
};

}  // namespace kav
