#include "DesignCommands.h"

#include <algorithm>
#include <iostream>

#include <kav/platform/designide/DesignRegistry.h>
#include <kav/platform/rtl/Resources.h>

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

// A sub-object shown as properties of its own (a bindary, a font), not a list or a collection.
bool IsExpandable(TPersistent* object, const TPropInfo& prop) {
  if (prop.Kind != tkClass) return false;
  TPersistent* child = prop.GetObject(object);
  return child && streaming::ObjectFormat(child) == streaming::ofProperties;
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

int VerbIndex(TComponentEditor& editor, const String& verb) {
  for (int i = 0; i < editor.GetVerbCount(); ++i)
    if (SameText(editor.GetVerb(i), verb) || verb == IntToStr(i)) return i;
  throw EConvertError(editor.Component()->Name() + " has no verb " + verb);
}
}  // namespace

TDesignCommands::TDesignCommands(TDesignSession& session, TConsole& console)
    : FSession(session), FConsole(console) {
  AddCommands();
}

void TDesignCommands::AddCommands() {
  using A = const TWords&;
  FCommands.Add(
      {"list", "", "the components, their classes and verbs", 0, 0, [this](A) { List(); }});
  FCommands.Add({"verb", "COMPONENT VERB", "run a verb, given by its number or its text", 2, 2,
                 [this](A a) { Verb(a[0], a[1]); }});
  FCommands.Add(
      {"edit", "COMPONENT", "the double-click action", 1, 1, [this](A a) { DoubleClick(a[0]); }});
  FCommands.Add({"props", "OBJECT", "the properties through their editors", 1, 1,
                 [this](A a) { Properties(a[0]); }});
  FCommands.Add({"values", "OBJECT PROPERTY", "a property's drop-down", 2, 2,
                 [this](A a) { Values(a[0], a[1]); }});
  FCommands.Add({"set", "OBJECT PROPERTY VALUE", "set a value through the property's editor", 3, 3,
                 [this](A a) { Set(a[0], a[1], a[2]); }});
  FCommands.Add({"dialog", "OBJECT PROPERTY", "open a property's dialog", 2, 2,
                 [this](A a) { Dialog(a[0], a[1]); }});
  FCommands.Add(
      {"palette", "", "the palette pages and the packages", 0, 0, [this](A) { Palette(); }});
  FCommands.Add({"save", "[--force] [FILE]",
                 "write the form (to its own file by default); --force also a read-only one", 0, 2,
                 [this](A a) { Save(a); }});
  FCommands.Add({"quit", "[discard]", "end; with unsaved changes only after asking, or discard", 0,
                 1, [this](A a) { Quit(a); }});
  FCommands.Add({"help", "", "this list", 0, 0, [this](A) {
                   FCommands.PrintHelp(FConsole.Out());
                   FConsole.Out() << "  OBJECT is a component's name, or the form's, followed by "
                                     "a sub-object's path: SecurityManager1.UserBindary\n";
                 }});
}

int TDesignCommands::Run() {
  String line;
  while (!FQuit) {
    String prompt = FSession.Root()->Name() + (FSession.IsModified() ? "*" : "") + "> ";
    if (!FConsole.ReadLine(prompt, line)) {
      if (!FSession.IsModified()) return 0;
      FConsole.Out() << "error: the input ended with unsaved changes; " << FSession.FileName()
                     << " was not saved\n";
      return 1;
    }
    FCommands.Execute(line, FConsole.Out());
  }
  return 0;
}

TComponent* TDesignCommands::FindComponent(const String& name) const {
  TComponent* root = FSession.Root();
  TComponent* found = SameText(root->Name(), name) ? root : root->FindComponent(name);
  if (!found) throw EConvertError("No component named " + name);
  return found;
}

TPersistent* TDesignCommands::FindObject(const String& path) const {
  size_t dot = path.find('.');
  TPersistent* object = FindComponent(path.substr(0, dot));
  while (dot != String::npos) {
    size_t next = path.find('.', dot + 1);
    String name = path.substr(dot + 1, next == String::npos ? String::npos : next - dot - 1);
    const TPropInfo* prop = object->ClassType()->FindProperty(name);
    TPersistent* child = prop && prop->Kind == tkClass ? prop->GetObject(object) : nullptr;
    if (!child) throw EConvertError(path.substr(0, dot) + " has no sub-object " + name);
    object = child;
    dot = next;
  }
  return object;
}

void TDesignCommands::List() {
  std::ostream& out = FConsole.Out();
  TComponent* root = FSession.Root();
  out << root->Name() << ": " << FSession.StreamedClass().Name;
  if (!SameText(FSession.StreamedClass().Name, root->ClassName()))
    out << " (opened as " << root->ClassName() << ")";
  out << '\n';
  for (int i = 0; i < root->ComponentCount(); ++i) {
    TComponent* c = root->Components(i);
    out << "  " << (c->Name().empty() ? "(unnamed)" : c->Name()) << ": " << c->ClassName();
    TOwned<TComponentEditor> editor = GetComponentEditor(c, &FSession);
    for (int v = 0; v < editor->GetVerbCount(); ++v)
      out << (v == 0 ? "  verbs: " : ", ") << v << " \"" << editor->GetVerb(v) << '"';
    out << '\n';
  }
}

void TDesignCommands::Verb(const String& componentName, const String& verb) {
  TComponent* component = FindComponent(componentName);
  TOwned<TComponentEditor> editor = GetComponentEditor(component, &FSession);
  int index = VerbIndex(*editor, verb);
  String text = editor->GetVerb(index);
  editor->ExecuteVerb(index);
  FConsole.Out() << "  " << component->Name() << ": \"" << text << "\" done\n";
}

void TDesignCommands::DoubleClick(const String& componentName) {
  TComponent* component = FindComponent(componentName);
  GetComponentEditor(component, &FSession)->Edit();
  FConsole.Out() << "  " << component->Name() << ": double-click done\n";
}

void TDesignCommands::Properties(const String& path) {
  std::ostream& out = FConsole.Out();
  TPersistent* object = FindObject(path);
  out << path << ": " << object->ClassName() << '\n';
  for (const TOwned<TPropertyEditor>& editor : GetComponentProperties(&FSession, object)) {
    out << "  " << editor->GetName() << " = " << editor->GetValue() << "  [" << editor->ClassName()
        << ": " << AttributeText(editor->GetAttributes()) << "]";
    if (IsExpandable(object, *editor->GetPropInfo()))
      out << "  (props " << path << '.' << editor->GetName() << ")";
    out << '\n';
  }
}

void TDesignCommands::Values(const String& path, const String& property) {
  TOwned<TPropertyEditor> editor = GetPropertyEditor(&FSession, {FindObject(path)}, property);
  if (!editor->GetAttributes().Has(paValueList))
    throw EConvertError("Property " + editor->GetName() + " has no drop-down");
  std::vector<String> values = DropDownValues(*editor);
  if (values.empty()) FConsole.Out() << "  (no values)\n";
  for (const String& value : values) FConsole.Out() << "  " << value << '\n';
}

void TDesignCommands::Set(const String& path, const String& property, const String& value) {
  TOwned<TPropertyEditor> editor = GetPropertyEditor(&FSession, {FindObject(path)}, property);
  if (editor->GetAttributes().Has(paReadOnly))
    throw EConvertError("Property " + editor->GetName() + " is read-only");
  editor->SetValue(value);
  // As an object inspector does after every edit.
  editor->Modified();
  FConsole.Out() << "  " << editor->GetName() << " = " << editor->GetValue() << '\n';
}

void TDesignCommands::Dialog(const String& path, const String& property) {
  TOwned<TPropertyEditor> editor = GetPropertyEditor(&FSession, {FindObject(path)}, property);
  if (!editor->GetAttributes().Has(paDialog))
    throw EConvertError("Property " + editor->GetName() + " has no dialog");
  editor->Edit();
  FConsole.Out() << "  " << editor->GetName() << " = " << editor->GetValue() << '\n';
}

void TDesignCommands::Palette() {
  std::ostream& out = FConsole.Out();
  std::vector<String> pages;
  for (const TRegistration& r : Registrations())
    if (r.Kind == rkComponents && std::find(pages.begin(), pages.end(), r.Page) == pages.end())
      pages.push_back(r.Page);
  for (const String& page : pages) {
    out << "page " << page << '\n';
    for (const TRegistration& r : Registrations()) {
      if (r.Kind != rkComponents || r.Page != page) continue;
      for (const TClassInfo* cls : r.ComponentClasses) {
        String icon = UpperCaseAZ(cls->Name());
        out << "  " << cls->Name() << (FindResource(icon) ? "  (icon " + icon + ")" : "") << '\n';
      }
    }
  }
  for (const TPackageInfo& package : Packages()) {
    out << "package " << package.Name << ": " << package.Description << '\n';
    for (size_t i = 0; i < package.Requires.size(); ++i)
      out << (i == 0 ? "  requires " : ", ") << package.Requires[i];
    if (!package.Requires.empty()) out << '\n';
  }
}

void TDesignCommands::Save(const TWords& args) {
  TWords rest = args;
  bool force = !rest.empty() && rest[0] == "--force";
  if (force) rest.erase(rest.begin());
  if (rest.size() > 1) throw EConvertError("Usage: save [--force] [FILE]");
  String fileName = rest.empty() ? FSession.FileName() : rest[0];
  FSession.Save(fileName, force);
  FConsole.Out() << "  saved " << fileName << '\n';
}

void TDesignCommands::Quit(const TWords& args) {
  bool discard = !args.empty() && SameText(args[0], "discard");
  if (!args.empty() && !discard) throw EConvertError("Usage: quit [discard]");
  if (FSession.IsModified() && !discard) {
    if (!FConsole.Interactive())
      throw EConvertError("The form has unsaved changes: save it first, or quit discard");
    if (!FConsole.Confirm("Discard the unsaved changes to " + FSession.FileName() + "?")) return;
  }
  FQuit = true;
}

}  // namespace kav
