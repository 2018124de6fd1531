// TPropertyEditor and its kinds for strings, string lists and events: how a design host shows
// and sets one published property of the selected components.
#pragma once

#include <functional>
#include <typeindex>
#include <vector>

#include <kav/platform/designide/Designer.h>
#include <kav/platform/rtl/Sets.h>
#include <kav/platform/rtl/TypInfo.h>

namespace kav {

// What a host offers for a property.
enum TPropertyAttribute {
  paValueList,      // a drop-down of the values GetValues gives
  paSubProperties,  // the property's own properties can be expanded
  paDialog,         // an ellipsis button that calls Edit
  paMultiSelect,    // stays editable with several components selected
  paSortList,       // the host sorts the drop-down
  paReadOnly,       // the value cannot be typed
  paRevertable      // the value can be reverted to the inherited one
};
using TPropertyAttributes = TSet<TPropertyAttribute>;

using TGetStrProc = std::function<void(const String& value)>;

KAV_DECLARE_EXCEPTION(EPropertyError, Exception)

// The plain editor: the property's value as text, set from text on every selected component.
// Enumerations and Booleans by name, component references by the referenced component's name
// (among the designed form's components), events by their handler's name (read-only here; see
// TMethodProperty), owned
// objects as "(TypeName)".
class TPropertyEditor : public TObject {
 public:
  KAV_CLASS(TPropertyEditor, TObject)

  // Edits the property named `propertyName` of `components`: at least one, each publishing the
  // property with the same type; otherwise EPropertyError.
  TPropertyEditor(IDesigner* designer, std::vector<TPersistent*> components,
                  std::string_view propertyName);

  IDesigner* Designer() const { return FDesigner; }
  // The number of selected components.
  int PropCount() const { return static_cast<int>(FSelection.size()); }
  TPersistent* GetComponent(int index) const;  // EListError when out of range
  // The property's entry on the first selected component's class.
  const TPropInfo* GetPropInfo() const { return FSelection[0].Prop; }
  const String& GetName() const { return GetPropInfo()->Name; }

  // paMultiSelect and paRevertable; paValueList and paSortList for Booleans, enumerations and
  // component references; paReadOnly for events.
  virtual TPropertyAttributes GetAttributes();
  // The value on the first selected component.
  virtual String GetValue();
  // Sets the value on every selected component; text that is no valid value raises
  // EPropertyError, saying what the property takes.
  virtual void SetValue(const String& value);
  // The drop-down values, in order (see GetAttributes); none for other properties.
  virtual void GetValues(const TGetStrProc& proc);
  // Whether every selected component holds the same value.
  virtual bool AllEqual();
  // The dialog behind paDialog; the plain editor has none.
  virtual void Edit() {}

  // Tells the designer that the designed form changed.
  void Modified();

 protected:
  // String access to the property: the value of the first (or the index-th) selected component,
  // and setting it on all of them.
  String GetStrValue() const { return GetStrValueAt(0); }
  String GetStrValueAt(int index) const;
  void SetStrValue(const String& value);

 private:
  struct TSelected {
    TPersistent* Instance;
    const TPropInfo* Prop;  // on the instance's own class
  };
  TComponent* FindReference(const String& name) const;

  IDesigner* FDesigner;
  std::vector<TSelected> FSelection;
};

// The editor of string properties; editors of string-valued properties derive from it.
class TStringProperty : public TPropertyEditor {
 public:
  KAV_CLASS(TStringProperty, TPropertyEditor)

  // As TPropertyEditor; a property that is not a string raises EPropertyError.
  TStringProperty(IDesigner* designer, std::vector<TPersistent*> components,
                  std::string_view propertyName);

  String GetValue() override { return GetStrValue(); }
  void SetValue(const String& value) override { SetStrValue(value); }
};

// The editor of string-list properties (a TStrings sub-object): the value is its entries, one
// a line, and setting it replaces them on every selected component.
class TStringListProperty : public TPropertyEditor {
 public:
  KAV_CLASS(TStringListProperty, TPropertyEditor)

  // As TPropertyEditor; a property that is no string list raises EPropertyError.
  TStringListProperty(IDesigner* designer, std::vector<TPersistent*> components,
                      std::string_view propertyName);

  String GetValue() override { return EntriesAt(0); }
  void SetValue(const String& value) override;
  bool AllEqual() override;

 private:
  String EntriesAt(int index) const;
};

// The editor of events. In design state a handler is a name only: setting one keeps it unbound,
// to be written back with the form; an empty name clears the event.
class TMethodProperty : public TPropertyEditor {
 public:
  KAV_CLASS(TMethodProperty, TPropertyEditor)

  // As TPropertyEditor; a property that is not an event raises EPropertyError.
  TMethodProperty(IDesigner* designer, std::vector<TPersistent*> components,
                  std::string_view propertyName);

  // paMultiSelect, paValueList, paSortList and paRevertable.
  TPropertyAttributes GetAttributes() override;
  // The handlers that fit the event: those the designed form's class publishes and those its
  // events already name, each once.
  void GetValues(const TGetStrProc& proc) override;
  // Names the handler on every selected component. Refuses, with EPropertyError, a name that is
  // no identifier or that the form already uses for another kind of event.
  void SetValue(const String& value) override;

 private:
  void CheckHandlerName(const String& name);
  // Every handler name of the designed form with its event type: the published handlers of its
  // class, then the names its own events and its components' events hold.
  void ForEachHandlerName(
      const std::function<void(const String& name, std::type_index type)>& visit) const;
};

}  // namespace kav
