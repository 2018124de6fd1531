// TIWAppForm: a page of a web application. A form is created without owner inside the current
// web application, which holds it until it is released; it owns its controls.
#pragma once

#include <functional>
#include <vector>

#include <kav/platform/rtl/Component.h>
#include <kav/platform/rtl/Event.h>

namespace kav {

class TClassInfo;
class TIWApplication;
class TIWContainerLayout;
class TIWControl;

class TIWAppForm : public TComponent {
 public:
  KAV_CLASS(TIWAppForm, TComponent)

  // Joins the current web application; outside one raises EInvalidOperation. Create forms with
  // Create(), which also runs OnCreate once the derived class is built.
  explicit TIWAppForm(TComponent* owner);
  ~TIWAppForm() override;

  template <class T>
  static T* Create() {
    T* form = new T(nullptr);
    try {
      form->Created();
    } catch (...) {
      form->Free();
      throw;
    }
    return form;
  }
  // A registered form class (raises EInvalidOperation for a class without a factory).
  static TIWAppForm* Create(const TClassInfo* formClass);
  // Registers this form class as the one every new session starts with; the last one wins.
  template <class T>
  static void SetAsMainForm() {
    SetAsMainForm(T::StaticClass());
  }
  static void SetAsMainForm(const TClassInfo* formClass);
  // The registered main form class, or null.
  static const TClassInfo* MainFormClass();

  TIWApplication* WebApplication() const { return FApplication; }
  // A number for this form, unique within its application.
  int64_t Serial() const { return FSerial; }

  const String& Title() const { return FTitle; }
  void SetTitle(const String& title) { FTitle = title; }
  TIWContainerLayout* LayoutMgr() const { return FLayoutMgr; }
  void SetLayoutMgr(TIWContainerLayout* layout);
  bool RenderInvisibleControls() const { return FRenderInvisibleControls; }
  void SetRenderInvisibleControls(bool v) { FRenderInvisibleControls = v; }
  bool LockUntilLoaded() const { return FLockUntilLoaded; }
  void SetLockUntilLoaded(bool v) { FLockUntilLoaded = v; }
  bool LockOnSubmit() const { return FLockOnSubmit; }
  void SetLockOnSubmit(bool v) { FLockOnSubmit = v; }
  // The control that has the focus when the form's page is shown; null: none.
  TIWControl* ActiveControl() const { return FActiveControl; }
  void SetActiveControl(TIWControl* control);

  // During creation.
  TNotifyEvent& OnCreate() { return FOnCreate; }
  // Before every rendering of this form as the active one.
  TNotifyEvent& OnRender() { return FOnRender; }

  // A hook runs at the start of every event posted to this form, before the event is checked
  // and dispatched, and again on every rendering, after OnRender and before the page is
  // written: a policy applied there governs both what the page shows and what the server
  // accepts. Hooks run in the order added; one owner has at most one hook (adding replaces
  // it), and it is removed when the owner is destroyed.
  void AddRequestHook(TComponent* owner, std::function<void(TIWAppForm&)> hook);
  void RemoveRequestHook(TComponent* owner);
  void RunRequestHooks();

  // Makes this form the active one of its application.
  void Show();
  // Frees the form after the request; the form active before it is shown again.
  void Release();
  bool Released() const { return FReleased; }

  void Notification(TComponent* component, TOperation operation) override;

 protected:
  // Reads the form's definition from a compiled-in resource (its controls, their positions,
  // properties and handlers bound by name, and the form's own published properties). Call it
  // from the most derived constructor: OnCreate fires after construction, so its handler
  // finds the controls and the bindings in place.
  //
  //   TDataForm::TDataForm(TComponent* owner) : TIWAppForm(owner) {
  //     LoadDefinition("DATA_FORM");
  //     edName = DefinedComponent<TIWDBEdit>("edName");
  //   }
  void LoadDefinition(std::string_view resourceName);
  // A component the definition made; EComponentError when it is missing, EInvalidCast when it
  // is of another class.
  template <class T>
  T* DefinedComponent(std::string_view name) const {
    return As<T>(RequireComponent(name));
  }

  // After construction: fires OnCreate.
  virtual void Created();

 private:
  struct TRequestHook {
    TComponent* Owner;
    std::function<void(TIWAppForm&)> Run;
  };
  TComponent* RequireComponent(std::string_view name) const;

  TIWApplication* FApplication;
  int64_t FSerial;
  String FTitle;
  TIWContainerLayout* FLayoutMgr = nullptr;
  TIWControl* FActiveControl = nullptr;
  bool FRenderInvisibleControls = false;
  bool FLockUntilLoaded = true;
  bool FLockOnSubmit = true;
  bool FReleased = false;
  TNotifyEvent FOnCreate;
  TNotifyEvent FOnRender;
  std::vector<TRequestHook> FRequestHooks;
};

}  // namespace kav
