// The registrations a design package makes and a design host reads: palette pages, component
// editors, property editors and the package's own description.
#pragma once

#include <functional>
#include <vector>

#include <kav/platform/designide/ComponentEditor.h>
#include <kav/platform/designide/PropertyEditor.h>

namespace kav {

using TComponentEditorFactory =
    std::function<TComponentEditor*(TComponent* component, IDesigner* designer)>;
using TPropertyEditorFactory = std::function<TPropertyEditor*(
    IDesigner* designer, std::vector<TPersistent*> components, std::string_view propertyName)>;

enum TRegistrationKind { rkComponents, rkComponentEditor, rkPropertyEditor };

struct TRegistration {
  TRegistrationKind Kind = rkComponents;
  // rkComponents: the palette page and its classes, in order.
  String Page;
  std::vector<const TClassInfo*> ComponentClasses;
  // Editors: the class they serve (with every class derived from it) and the editor's class.
  const TClassInfo* ComponentClass = nullptr;
  const TClassInfo* EditorClass = nullptr;
  TComponentEditorFactory CreateComponentEditor;
  // rkPropertyEditor: the property's TPropInfo::TypeName and name (both A-Z folded).
  String PropertyType;
  String PropertyName;
  TPropertyEditorFactory CreatePropertyEditor;
};

void RegisterComponents(const String& page, std::vector<const TClassInfo*> classes);
void RegisterComponentEditor(const TClassInfo* componentClass, const TClassInfo* editorClass,
                             TComponentEditorFactory factory);
void RegisterPropertyEditor(const String& propertyType, const TClassInfo* componentClass,
                            const String& propertyName, const TClassInfo* editorClass,
                            TPropertyEditorFactory factory);

// RegisterComponentEditor<TFooEditor>(TFoo::StaticClass())
template <class Editor>
void RegisterComponentEditor(const TClassInfo* componentClass) {
  RegisterComponentEditor(componentClass, Editor::StaticClass(),
                          [](TComponent* component, IDesigner* designer) -> TComponentEditor* {
                            return new Editor(component, designer);
                          });
}

// RegisterPropertyEditor<TFooProperty>("string", TFoo::StaticClass(), "Caption")
template <class Editor>
void RegisterPropertyEditor(const String& propertyType, const TClassInfo* componentClass,
                            const String& propertyName) {
  RegisterPropertyEditor(propertyType, componentClass, propertyName, Editor::StaticClass(),
                         [](IDesigner* designer, std::vector<TPersistent*> components,
                            std::string_view name) -> TPropertyEditor* {
                           return new Editor(designer, std::move(components), name);
                         });
}

// Every registration, in the order it was made.
const std::vector<TRegistration>& Registrations();

// The registration that serves a class: among those for the class itself the latest, else among
// those for its parent, and so on up. Null when none does.
const TRegistration* FindComponentEditor(const TClassInfo* componentClass);
// Likewise for a property of `componentClass`, matching its type and name.
const TRegistration* FindPropertyEditor(const TClassInfo* componentClass, const TPropInfo& prop);

// The component editor a host uses: the registered one, else TDefaultEditor.
TOwned<TComponentEditor> GetComponentEditor(TComponent* component, IDesigner* designer);
// The property editor a host uses for the selected components: the one registered for all of
// them, else TStringProperty for a string property, TMethodProperty for an event,
// TStringListProperty for a string list, else TPropertyEditor. Raises EPropertyError
// as the editors' constructors do.
TOwned<TPropertyEditor> GetPropertyEditor(IDesigner* designer, std::vector<TPersistent*> components,
                                          std::string_view propertyName);

// The editors of every published property of `component`, as a host lists them: in its class's
// order, a name that a class publishes again after a parent listed once.
std::vector<TOwned<TPropertyEditor>> GetComponentProperties(IDesigner* designer,
                                                            TPersistent* component);

// What a host shows about a design package.
struct TPackageInfo {
  String Name;
  String Description;
  std::vector<String> Requires;  // in order
  bool RunOnly = false;
  bool DesignOnly = false;
};
void RegisterPackage(TPackageInfo package);
const std::vector<TPackageInfo>& Packages();

// Forgets every registration and package, as when a host unloads its packages.
void ClearRegistrations();

}  // namespace kav
