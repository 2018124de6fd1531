// TComponentEditor and TDefaultEditor: the verbs and the double-click action a design host offers
// for a component.
#pragma once

#include <kav/platform/designide/Designer.h>
#include <kav/platform/rtl/Component.h>

namespace kav {

class TPropertyEditor;

class TComponentEditor : public TObject {
 public:
  KAV_CLASS(TComponentEditor, TObject)

  TComponentEditor(TComponent* component, IDesigner* designer)
      : FComponent(component), FDesigner(designer) {}

  TComponent* Component() const { return FComponent; }
  IDesigner* Designer() const { return FDesigner; }

  // The double-click action: the first verb, when there is one.
  virtual void Edit();
  // The context-menu verbs, numbered from 0; the plain editor has none.
  virtual void ExecuteVerb(int) {}
  virtual String GetVerb(int) { return String(); }
  virtual int GetVerbCount() { return 0; }

 private:
  TComponent* FComponent;
  IDesigner* FDesigner;
};

// The editor a component gets when none is registered for its class; editors that act on one of
// the component's properties on a double-click derive from it and override EditProperty.
class TDefaultEditor : public TComponentEditor {
 public:
  KAV_CLASS(TDefaultEditor, TComponentEditor)

  using TComponentEditor::TComponentEditor;

  // Offers the component's property editors (GetComponentProperties), in order, to EditProperty
  // until that clears `continueWalk`.
  void Edit() override;

 protected:
  // Passes over every property.
  virtual void EditProperty(TPropertyEditor& prop, bool& continueWalk);
};

}  // namespace kav
