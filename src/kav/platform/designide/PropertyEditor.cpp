#include <kav/platform/designide/PropertyEditor.h>

#include <kav/platform/rtl/Component.h>

namespace kav {

namespace {
[[noreturn]] void RaiseInvalidValue() {
  throw EPropertyError("Invalid property value");
}

const TPropInfo& PublishedProperty(TPersistent* instance, std::string_view name) {
  if (!instance) throw EPropertyError("No component selected");
  const TPropInfo* prop = instance->ClassType()->FindProperty(name);
  if (!prop)
    throw EPropertyError("Class " + instance->ClassName() + " has no property " + String(name));
  return *prop;
}

String EnumName(const TPropInfo& prop, int64_t ordinal) {
  if (ordinal < 0 || ordinal >= static_cast<int64_t>(prop.EnumNames.size()))
    return IntToStr(ordinal);
  return prop.EnumNames[ordinal];
}
}  // namespace

TPropertyEditor::TPropertyEditor(IDesigner* designer, std::vector<TPersistent*> components,
                                 std::string_view propertyName)
    : FDesigner(designer) {
  if (components.empty()) throw EPropertyError("No component selected");
  for (TPersistent* c : components) {
    const TPropInfo& prop = PublishedProperty(c, propertyName);
    if (!FSelection.empty() && !SameText(prop.TypeName, FSelection[0].Prop->TypeName))
      throw EPropertyError("Property " + prop.Name + " differs in type between the components");
    FSelection.push_back({c, &prop});
  }
}

TPersistent* TPropertyEditor::GetComponent(int index) const {
  if (index < 0 || index >= PropCount())
    throw EListError("List index out of bounds (" + IntToStr(index) + ")");
  return FSelection[index].Instance;
}

TPropertyAttributes TPropertyEditor::GetAttributes() {
  TPropertyAttributes attributes{paMultiSelect, paRevertable};
  switch (GetPropInfo()->Kind) {
    case tkBoolean:
    case tkEnumeration:
    case tkComponent:
      return attributes | paValueList | paSortList;
    case tkEvent:
      return attributes | paReadOnly;
    default:
      return attributes;
  }
}

String TPropertyEditor::GetValue() {
  return GetStrValue();
}

void TPropertyEditor::SetValue(const String& value) {
  SetStrValue(value);
}

void TPropertyEditor::GetValues(const TGetStrProc& proc) {
  const TPropInfo& prop = *GetPropInfo();
  switch (prop.Kind) {
    case tkBoolean:
      proc("False");
      proc("True");
      break;
    case tkEnumeration:
      for (const String& name : prop.EnumNames) proc(name);
      break;
    case tkComponent: {
      TComponent* root = FDesigner ? FDesigner->Root() : nullptr;
      if (!root) break;
      if (root->InheritsFrom(prop.PropClass) && !root->Name().empty()) proc(root->Name());
      for (int i = 0; i < root->ComponentCount(); ++i) {
        TComponent* c = root->Components(i);
        if (c->InheritsFrom(prop.PropClass) && !c->Name().empty()) proc(c->Name());
      }
      break;
    }
    default:
      break;
  }
}

bool TPropertyEditor::AllEqual() {
  String first = GetStrValueAt(0);
  for (int i = 1; i < PropCount(); ++i)
    if (GetStrValueAt(i) != first) return false;
  return true;
}

void TPropertyEditor::Modified() {
  if (FDesigner) FDesigner->Modified();
}

String TPropertyEditor::GetStrValueAt(int index) const {
  GetComponent(index);  // range check
  const auto& [instance, prop] = FSelection[index];
  switch (prop->Kind) {
    case tkEnumeration:
      return EnumName(*prop, prop->GetValue(instance).AsInteger());
    case tkComponent: {
      TComponent* target = prop->GetReference(instance);
      return target ? target->Name() : String();
    }
    case tkEvent:
      return prop->GetHandlerName(instance);
    case tkClass:
      return "(" + prop->TypeName + ")";
    default:
      return prop->GetValue(instance).AsString();
  }
}

void TPropertyEditor::SetStrValue(const String& value) {
  const TPropInfo& first = *GetPropInfo();
  if (first.Kind == tkEvent || first.Kind == tkClass)
    throw EPropertyError("Property " + first.Name + " cannot be set from text");
  if (first.Kind == tkEnumeration && first.EnumValue(value) < 0) RaiseInvalidValue();
  TComponent* target = first.Kind == tkComponent ? FindReference(value) : nullptr;
  for (const auto& [instance, prop] : FSelection) {
    if (prop->Kind == tkComponent)
      prop->SetReference(instance, target);
    else if (prop->Kind == tkEnumeration)
      prop->SetValue(instance, Variant(static_cast<int64_t>(prop->EnumValue(value))));
    else
      prop->SetValue(instance, Variant(value));
  }
}

// A reference is set by name among the designed form and its components; empty clears it.
TComponent* TPropertyEditor::FindReference(const String& name) const {
  if (name.empty()) return nullptr;
  TComponent* root = FDesigner ? FDesigner->Root() : nullptr;
  if (!root) RaiseInvalidValue();
  TComponent* found = SameText(root->Name(), name) ? root : root->FindComponent(name);
  if (!found || !found->InheritsFrom(GetPropInfo()->PropClass)) RaiseInvalidValue();
  return found;
}

TStringProperty::TStringProperty(IDesigner* designer, std::vector<TPersistent*> components,
                                 std::string_view propertyName)
    : TPropertyEditor(designer, std::move(components), propertyName) {
  if (GetPropInfo()->Kind != tkString)
    throw EPropertyError("Property " + GetName() + " is not a string");
}

}  // namespace kav
