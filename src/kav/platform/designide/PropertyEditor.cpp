#include <kav/platform/designide/PropertyEditor.h>

#include <algorithm>

#include <kav/platform/rtl/Component.h>
#include <kav/platform/rtl/Strings.h>

namespace kav {

namespace {
[[noreturn]] void RaiseInvalidValue(const TPropInfo& prop, const String& typed,
                                    const String& wanted) {
  throw EPropertyError(prop.Name + " takes " + wanted + ", not '" + typed + "'");
}

String JoinedNames(const std::vector<String>& names) {
  String text;
  for (size_t i = 0; i < names.size(); ++i)
    text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
  return text;
}

// The typed text as a value of a simple property; what the property does not take is refused in
// words a person reads, before anything is set.
Variant TypedValue(const TPropInfo& prop, const String& typed) {
  try {
    switch (prop.Kind) {
      case tkBoolean:
        if (SameText(typed, "True")) return Variant(true);
        if (SameText(typed, "False")) return Variant(false);
        RaiseInvalidValue(prop, typed, "True or False");
      case tkInteger:
      case tkColor:
        return Variant(StrToInt(typed));
      case tkFloat:
        return Variant(StrToFloat(typed));
      case tkEnumeration:
        if (prop.EnumValue(typed) < 0) RaiseInvalidValue(prop, typed, JoinedNames(prop.EnumNames));
        return Variant(static_cast<int64_t>(prop.EnumValue(typed)));
      default:
        return Variant(typed);
    }
  } catch (const EConvertError&) {
    RaiseInvalidValue(prop, typed, prop.Kind == tkFloat ? "a number" : "a whole number");
  }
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
  TComponent* target = first.Kind == tkComponent ? FindReference(value) : nullptr;
  Variant typed = first.Kind == tkComponent ? Variant() : TypedValue(first, value);
  for (const auto& [instance, prop] : FSelection) {
    if (prop->Kind == tkComponent)
      prop->SetReference(instance, target);
    else
      prop->SetValue(instance, typed);
  }
}

// A reference is set by name among the designed form and its components; empty clears it.
TComponent* TPropertyEditor::FindReference(const String& name) const {
  if (name.empty()) return nullptr;
  const TPropInfo& prop = *GetPropInfo();
  TComponent* root = FDesigner ? FDesigner->Root() : nullptr;
  TComponent* found = !root                          ? nullptr
                      : SameText(root->Name(), name) ? root
                                                     : root->FindComponent(name);
  if (!found || !found->InheritsFrom(prop.PropClass))
    RaiseInvalidValue(prop, name, "the name of a " + prop.PropClass->Name() + " of the form");
  return found;
}

TStringProperty::TStringProperty(IDesigner* designer, std::vector<TPersistent*> components,
                                 std::string_view propertyName)
    : TPropertyEditor(designer, std::move(components), propertyName) {
  if (GetPropInfo()->Kind != tkString)
    throw EPropertyError("Property " + GetName() + " is not a string");
}

namespace {
TStrings* StringListOf(TPersistent* instance, const TPropInfo& prop) {
  return prop.Kind == tkClass ? dynamic_cast<TStrings*>(prop.GetObject(instance)) : nullptr;
}
}  // namespace

TStringListProperty::TStringListProperty(IDesigner* designer, std::vector<TPersistent*> components,
                                         std::string_view propertyName)
    : TPropertyEditor(designer, std::move(components), propertyName) {
  for (int i = 0; i < PropCount(); ++i)
    if (!StringListOf(GetComponent(i), *GetPropInfo()))
      throw EPropertyError("Property " + GetName() + " is not a string list");
}

String TStringListProperty::EntriesAt(int index) const {
  return StringListOf(GetComponent(index), *GetPropInfo())->Text();
}

void TStringListProperty::SetValue(const String& value) {
  for (int i = 0; i < PropCount(); ++i)
    StringListOf(GetComponent(i), *GetPropInfo())->SetText(value);
}

bool TStringListProperty::AllEqual() {
  for (int i = 1; i < PropCount(); ++i)
    if (EntriesAt(i) != EntriesAt(0)) return false;
  return true;
}

TMethodProperty::TMethodProperty(IDesigner* designer, std::vector<TPersistent*> components,
                                 std::string_view propertyName)
    : TPropertyEditor(designer, std::move(components), propertyName) {
  if (GetPropInfo()->Kind != tkEvent)
    throw EPropertyError("Property " + GetName() + " is not an event");
}

TPropertyAttributes TMethodProperty::GetAttributes() {
  return {paMultiSelect, paValueList, paSortList, paRevertable};
}

void TMethodProperty::GetValues(const TGetStrProc& proc) {
  std::vector<String> names;
  ForEachHandlerName([&](const String& name, std::type_index type) {
    bool listed =
        std::any_of(names.begin(), names.end(), [&](const String& n) { return SameText(n, name); });
    if (type == GetPropInfo()->EventType && !listed) names.push_back(name);
  });
  for (const String& name : names) proc(name);
}

void TMethodProperty::SetValue(const String& value) {
  if (!value.empty()) CheckHandlerName(value);
  for (int i = 0; i < PropCount(); ++i) {
    TPersistent* instance = GetComponent(i);
    instance->ClassType()->FindProperty(GetName())->Bind(instance, std::any(), value);
  }
}

void TMethodProperty::CheckHandlerName(const String& name) {
  if (!IsValidIdent(name))
    throw EPropertyError(
        "A handler's name is an identifier (letters, digits and _, not first "
        "a digit), not '" +
        name + "'");
  ForEachHandlerName([&](const String& other, std::type_index type) {
    if (SameText(other, name) && type != GetPropInfo()->EventType)
      throw EPropertyError(other + " handles another kind of event than " + GetName());
  });
}

void TMethodProperty::ForEachHandlerName(
    const std::function<void(const String& name, std::type_index type)>& visit) const {
  TComponent* root = Designer() ? Designer()->Root() : nullptr;
  if (!root) return;
  for (const THandlerInfo* handler : root->ClassType()->Handlers())
    visit(handler->Name, handler->EventType);
  auto visitEvents = [&](TComponent* component) {
    for (const TPropInfo* prop : component->ClassType()->Properties())
      if (prop->Kind == tkEvent && !prop->GetHandlerName(component).empty())
        visit(prop->GetHandlerName(component), prop->EventType);
  };
  visitEvents(root);
  for (int i = 0; i < root->ComponentCount(); ++i) visitEvents(root->Components(i));
}

}  // namespace kav
