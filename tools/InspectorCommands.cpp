#include "InspectorCommands.h"

#include <algorithm>
#include <iostream>

#include <kav/platform/designide/DesignRegistry.h>
#include <kav/platform/rtl/Strings.h>
#include "DesignCompletion.h"
#include "FormEditing.h"

namespace kav {

namespace {
const char* const kAttributeNames[] = {"value-list", "sub-properties", "dialog",    "multi-select",
                                       "sort-list",  "read-only",      "revertable"};

String AttributeText(TPropertyAttributes attributes) {
  String text;
  for (int a = paValueList; a <= paRevertable; ++a) {
    if (!attributes.Has(static_cast<TPropertyAttribute>(a))) continue;
    if (!text.empty()) text += ", ";
    text += kAttributeNames[a];
  }
  return text;
}

// The objects a command works on: the one it names, else the selection.
struct TTarget {
  std::vector<TPersistent*> Objects;
  String Shown;  // how the answer names them
  TWords Rest;   // the command's words after the object
};

TTarget Target(TDesignContext& context, const TWords& args, size_t wordsWithObject) {
  if (args.size() == wordsWithObject)
    return {{FindObject(context.Root(), args[0])}, args[0], {args.begin() + 1, args.end()}};
  if (context.Selection.Empty())
    throw EConvertError("Nothing is selected: name an object, or select some first");
  String shown;
  for (const String& path : context.Selection.Paths()) shown += (shown.empty() ? "" : ", ") + path;
  return {context.Selection.Objects(context.Root()), shown, args};
}

// What the host offers for a sub-object: its properties, or a collection's items.
String SubObjectHint(TPersistent* object, const TPropInfo& prop, const String& path) {
  if (prop.Kind != tkClass) return {};
  TPersistent* child = prop.GetObject(object);
  if (!child) return {};
  switch (streaming::ObjectFormat(child)) {
    case streaming::ofProperties:
      return "  (props " + path + '.' + prop.Name + ")";
    case streaming::ofCollection:
      return "  (items " + path + '.' + prop.Name + ")";
    case streaming::ofStrings:
      break;
  }
  return {};
}

bool SeveralComponents(const std::vector<TPersistent*>& objects) {
  return objects.size() > 1 && dynamic_cast<TComponent*>(objects[0]);
}

// The editors of the properties the objects offer together.
std::vector<TOwned<TPropertyEditor>> InspectedEditors(IDesigner* designer,
                                                      const std::vector<TPersistent*>& objects) {
  if (objects.size() == 1) return GetComponentProperties(designer, objects[0]);
  std::vector<TOwned<TPropertyEditor>> editors;
  for (const TPropInfo* prop : objects[0]->ClassType()->Properties()) {
    // A name is one component's own; no inspector sets it on several.
    if (SameText(prop->Name, "Name") && SeveralComponents(objects)) continue;
    bool listed = std::any_of(editors.begin(), editors.end(),
                              [&](const auto& e) { return SameText(e->GetName(), prop->Name); });
    if (listed) continue;
    try {
      TOwned<TPropertyEditor> editor = GetPropertyEditor(designer, objects, prop->Name);
      if (editor->GetAttributes().Has(paMultiSelect)) editors.push_back(std::move(editor));
    } catch (const EPropertyError&) {
      // not published alike by all of them
    }
  }
  return editors;
}

// A string list's entries, each quoted as `set` takes them back.
String QuotedEntries(const String& lines) {
  TStringList entries;
  entries.SetText(lines);
  String shown;
  for (const String& entry : entries.Items()) {
    String quoted;
    for (char c : entry) quoted += (c == '"' || c == '\\') ? String("\\") + c : String(1, c);
    shown += (shown.empty() ? "\"" : " \"") + quoted + '"';
  }
  return shown;
}

String ShownValue(TPropertyEditor& editor) {
  if (editor.PropCount() > 1 && !editor.AllEqual()) return "(values differ)";
  if (editor.InheritsFrom(TStringListProperty::StaticClass()))
    return QuotedEntries(editor.GetValue());
  return editor.GetValue();
}

TOwned<TPropertyEditor> EditorFor(TDesignContext& context, const TTarget& target,
                                  const String& property) {
  TOwned<TPropertyEditor> editor = GetPropertyEditor(context.Session, target.Objects, property);
  if (target.Objects.size() > 1 && !editor->GetAttributes().Has(paMultiSelect))
    throw EConvertError("Property " + editor->GetName() +
                        " cannot be edited on several objects at once");
  return editor;
}

void ShowSelection(TDesignContext& context) {
  if (context.Selection.Empty()) {
    context.Out << "  nothing selected\n";
    return;
  }
  for (const String& path : context.Selection.Paths()) context.Out << "  " << path << '\n';
}

void Select(TDesignContext& context, const TWords& paths) {
  if (paths.empty()) return ShowSelection(context);
  context.Selection.Select(context.Root(), paths);
  context.Out << "  selected " << context.Selection.Count() << '\n';
}

void Properties(TDesignContext& context, const TWords& args) {
  TTarget target = Target(context, args, 1);
  std::ostream& out = context.Out;
  if (target.Objects.size() == 1)
    out << target.Shown << ": " << target.Objects[0]->ClassName() << '\n';
  else
    out << target.Objects.size() << " selected: " << target.Shown << '\n';
  for (const TOwned<TPropertyEditor>& editor : InspectedEditors(context.Session, target.Objects)) {
    out << "  " << editor->GetName() << " = " << ShownValue(*editor) << "  [" << editor->ClassName()
        << ": " << AttributeText(editor->GetAttributes()) << "]";
    if (target.Objects.size() == 1)
      out << SubObjectHint(target.Objects[0], *editor->GetPropInfo(), target.Shown);
    out << '\n';
  }
}

void Handlers(TDesignContext& context, const TWords& args) {
  TTarget target = Target(context, args, 1);
  bool any = false;
  for (const TOwned<TPropertyEditor>& editor : InspectedEditors(context.Session, target.Objects)) {
    if (editor->GetPropInfo()->Kind != tkEvent) continue;
    String value = ShownValue(*editor);
    context.Out << "  " << editor->GetName() << " = " << (value.empty() ? "(none)" : value) << '\n';
    any = true;
  }
  if (!any) context.Out << "  (no events)\n";
}

// The drop-down as the host shows it: sorted (A-Z folded, then exact) when the editor asks.
std::vector<String> DropDownValues(TPropertyEditor& editor) {
  std::vector<String> values;
  editor.GetValues([&](const String& value) { values.push_back(value); });
  if (editor.GetAttributes().Has(paSortList))
    std::stable_sort(values.begin(), values.end(), [](const String& a, const String& b) {
      String foldedA = UpperCaseAZ(a), foldedB = UpperCaseAZ(b);
      return foldedA != foldedB ? foldedA < foldedB : a < b;
    });
  return values;
}

void Values(TDesignContext& context, const TWords& args) {
  TTarget target = Target(context, args, 2);
  TOwned<TPropertyEditor> editor = EditorFor(context, target, target.Rest[0]);
  if (!editor->GetAttributes().Has(paValueList))
    throw EConvertError("Property " + editor->GetName() + " has no drop-down");
  std::vector<String> values = DropDownValues(*editor);
  if (values.empty()) context.Out << "  (no values)\n";
  for (const String& value : values) context.Out << "  " << value << '\n';
}

bool IsComponentName(const TTarget& target, const String& property) {
  return target.Objects.size() == 1 && SameText(property, "Name") &&
         dynamic_cast<TComponent*>(target.Objects[0]);
}

// Several VALUE words are a string list's entries, and need the OBJECT named.
void Set(TDesignContext& context, const TWords& args) {
  TTarget target = Target(context, args, std::max<size_t>(args.size(), 3));
  const String& property = target.Rest[0];
  TWords values(target.Rest.begin() + 1, target.Rest.end());
  String value = values[0];
  for (size_t i = 1; i < values.size(); ++i) value += "\n" + values[i];
  if (SameText(property, "Name") && SeveralComponents(target.Objects))
    throw EConvertError("Several components cannot take one name: set it on one");
  // A component's name follows the rename rules, so that it stays reachable.
  if (IsComponentName(target, property)) {
    auto* component = static_cast<TComponent*>(target.Objects[0]);
    RenameDesignedComponent(context.Root(), component->Name(), value);
    context.Session->Modified();
    context.Out << "  Name = " << component->Name() << '\n';
    return;
  }
  TOwned<TPropertyEditor> editor = EditorFor(context, target, property);
  if (editor->GetAttributes().Has(paReadOnly))
    throw EConvertError("Property " + editor->GetName() + " is read-only");
  if (values.size() > 1 && !editor->InheritsFrom(TStringListProperty::StaticClass()))
    throw EConvertError("Property " + editor->GetName() + " takes one value");
  editor->SetValue(value);
  // As an object inspector does after every edit.
  editor->Modified();
  context.Out << "  " << editor->GetName() << " = " << ShownValue(*editor);
  if (target.Objects.size() > 1) context.Out << "  (on " << target.Objects.size() << ")";
  context.Out << '\n';
}

void Dialog(TDesignContext& context, const TWords& args) {
  TTarget target = Target(context, args, 2);
  TOwned<TPropertyEditor> editor = EditorFor(context, target, target.Rest[0]);
  if (!editor->GetAttributes().Has(paDialog))
    throw EConvertError("Property " + editor->GetName() + " has no dialog");
  editor->Edit();
  context.Out << "  " << editor->GetName() << " = " << ShownValue(*editor) << '\n';
}

bool NamesObject(TDesignContext& context, const String& word) {
  try {
    FindObject(context.Root(), word);
    return true;
  } catch (const EConvertError&) {
    return false;
  }
}

// Completes "[OBJECT] PROPERTY" and, with `withValue`, a VALUE after it: the first word is an
// object, or one of the selection's properties.
TCompleteWord ObjectPropertyValue(TDesignContext& context, bool withValue) {
  return [&context, withValue](const TWords& args, const String& typed) {
    std::vector<String> words;
    if (args.empty()) {
      words = ObjectWords(context, typed);
      for (const String& p : PropertyWords(context, context.Selection.Paths())) words.push_back(p);
    } else if (NamesObject(context, args[0])) {
      if (args.size() == 1) words = PropertyWords(context, {args[0]});
      if (args.size() == 2 && withValue) words = ValueWords(context, {args[0]}, args[1]);
    } else if (args.size() == 1 && withValue) {
      words = ValueWords(context, context.Selection.Paths(), args[0]);
    }
    return words;
  };
}

TCompleteWord Objects(TDesignContext& context, size_t maxArgs) {
  return [&context, maxArgs](const TWords& args, const String& typed) {
    return args.size() < maxArgs ? ObjectWords(context, typed) : std::vector<String>{};
  };
}
}  // namespace

void AddInspectorCommands(TCommandTable& commands, TDesignContext& context) {
  using A = const TWords&;
  TDesignContext* c = &context;
  commands.Add({"select", "[OBJECT...]", "select objects to inspect together; alone: the selection",
                0, SIZE_MAX, [c](A a) { Select(*c, a); }, Objects(context, SIZE_MAX)});
  commands.Add({"props", "[OBJECT]", "the properties through their editors", 0, 1,
                [c](A a) { Properties(*c, a); }, Objects(context, 1)});
  commands.Add({"handlers", "[OBJECT]", "the events and the handlers they name", 0, 1,
                [c](A a) { Handlers(*c, a); }, Objects(context, 1)});
  commands.Add({"values", "[OBJECT] PROPERTY", "a property's drop-down", 1, 2,
                [c](A a) { Values(*c, a); }, ObjectPropertyValue(context, false)});
  commands.Add({"set", "[OBJECT] PROPERTY VALUE...",
                "set a value through the property's editor (\"\" clears); a string list "
                "takes its entries as the values, after OBJECT",
                2, SIZE_MAX, [c](A a) { Set(*c, a); }, ObjectPropertyValue(context, true)});
  commands.Add({"dialog", "[OBJECT] PROPERTY", "open a property's dialog", 1, 2,
                [c](A a) { Dialog(*c, a); }, ObjectPropertyValue(context, false)});
}

}  // namespace kav
