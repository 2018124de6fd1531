// What a person does to the designed form's components: add one of a registered class, delete
// one, rename one. Each keeps the component model's rules: names are empty or identifiers, unique
// among the form's components with A-Z folded, and a deleted component's owned components go
// with it while the removal notices clear every reference to them.
#pragma once

#include <vector>

#include <kav/platform/rtl/Component.h>
#include <kav/platform/rtl/TypInfo.h>

namespace kav {

// The registered classes the form can own, in registration order: component classes other than
// TComponent itself that are not forms; controls only on a form of their own platform (web
// controls on a web form, desktop controls on a desktop form).
std::vector<const TClassInfo*> OwnableClasses(const TComponent* root);

// The name a new component of `cls` gets: the class name without its leading T, followed by the
// lowest number from 1 on that no component of the form (nor the form) has: TIWButton gives
// IWButton1, then IWButton2.
String DefaultComponentName(const TComponent* root, const TClassInfo* cls);

// Creates a component of the class named `className` on the form in design state, named `name`
// (empty: the default name) and placed in the control `parentName` (empty: on the form itself).
// EConvertError for a class the form cannot own, a parent that cannot hold it, or a name that is
// refused; nothing is left behind then.
TComponent* AddDesignedComponent(TComponent* root, const String& className, const String& name,
                                 const String& parentName);

// The form's component named `name`, when it can be deleted (the form itself cannot); else
// EConvertError.
TComponent* FindDeletableComponent(TComponent* root, const String& name);
// Frees the form's component named `name` (FindDeletableComponent).
void DeleteDesignedComponent(TComponent* root, const String& name);

// Renames the form or one of its components. Refuses, with EConvertError, an empty name (a
// component without one could no longer be named by any command), one that is no identifier, and
// one that another component or the form already has (A-Z folded).
void RenameDesignedComponent(TComponent* root, const String& name, const String& newName);

}  // namespace kav
