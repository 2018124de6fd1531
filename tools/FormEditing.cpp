#include "FormEditing.h"

#include <kav/platform/forms/Controls.h>
#include <kav/platform/forms/Form.h>
#include <kav/platform/iw/IWAppForm.h>
#include <kav/platform/iw/IWControl.h>
#include "ObjectPaths.h"

namespace kav {

namespace {
bool IsForm(const TClassInfo* cls) {
  return cls->InheritsFrom(TIWAppForm::StaticClass()) || cls->InheritsFrom(TForm::StaticClass());
}

bool FitsPlatform(const TComponent* root, const TClassInfo* cls) {
  if (cls->InheritsFrom(TIWControl::StaticClass()))
    return root->InheritsFrom(TIWAppForm::StaticClass());
  if (cls->InheritsFrom(TControl::StaticClass())) return root->InheritsFrom(TForm::StaticClass());
  return true;
}

const TClassInfo* OwnableClass(const TComponent* root, const String& className) {
  for (const TClassInfo* cls : OwnableClasses(root))
    if (SameText(cls->Name(), className)) return cls;
  throw EConvertError("The form cannot own a " + className + " (classes lists those it can)");
}

bool NameTaken(const TComponent* root, const String& name, const TComponent* except) {
  if (root != except && SameText(root->Name(), name)) return true;
  const TComponent* found = root->FindComponent(name);
  return found && found != except;
}

void CheckNewName(const TComponent* root, const String& name, const TComponent* except) {
  if (name.empty())
    throw EConvertError(
        "A component of the form needs a name: without one no command could "
        "reach it");
  if (!IsValidIdent(name))
    throw EConvertError("'" + name +
                        "' is no valid name: a letter or _, then letters, digits "
                        "or _");
  if (NameTaken(root, name, except))
    throw EConvertError("The name " + name + " is taken (names are compared without case)");
}

void PlaceInParent(TComponent* root, TComponent* component, const String& parentName) {
  TComponent* parent = FindDesignedComponent(root, parentName);
  component->SetParentComponent(parent);
  if (component->GetParentComponent() != parent)
    throw EConvertError(component->ClassName() + " is not a control: it sits in no parent");
}
}  // namespace

std::vector<const TClassInfo*> OwnableClasses(const TComponent* root) {
  std::vector<const TClassInfo*> classes;
  for (const TClassInfo* cls : RegisteredClasses())
    if (cls->CreateComponent && cls != TComponent::StaticClass() && !IsForm(cls) &&
        FitsPlatform(root, cls))
      classes.push_back(cls);
  return classes;
}

String DefaultComponentName(const TComponent* root, const TClassInfo* cls) {
  String base =
      cls->Name().size() > 1 && cls->Name()[0] == 'T' ? cls->Name().substr(1) : cls->Name();
  for (int n = 1;; ++n)
    if (!NameTaken(root, base + IntToStr(n), nullptr)) return base + IntToStr(n);
}

TComponent* AddDesignedComponent(TComponent* root, const String& className, const String& name,
                                 const String& parentName) {
  const TClassInfo* cls = OwnableClass(root, className);
  String chosen = name.empty() ? DefaultComponentName(root, cls) : name;
  CheckNewName(root, chosen, nullptr);
  TComponent* component = cls->CreateComponent(root);
  try {
    component->SetName(chosen);
    component->SetDesigning(true);
    if (!parentName.empty()) PlaceInParent(root, component, parentName);
  } catch (...) {
    component->Free();
    throw;
  }
  return component;
}

TComponent* FindDeletableComponent(TComponent* root, const String& name) {
  TComponent* component = FindDesignedComponent(root, name);
  if (component == root) throw EConvertError("The form itself cannot be deleted");
  return component;
}

void DeleteDesignedComponent(TComponent* root, const String& name) {
  FindDeletableComponent(root, name)->Free();
}

void RenameDesignedComponent(TComponent* root, const String& name, const String& newName) {
  TComponent* component = FindDesignedComponent(root, name);
  CheckNewName(root, newName, component);
  component->SetName(newName);
}

}  // namespace kav
