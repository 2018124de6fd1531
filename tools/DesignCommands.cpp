#include "DesignCommands.h"

#include <algorithm>
#include <iostream>

#include <kav/platform/designide/DesignRegistry.h>
#include <kav/platform/rtl/Resources.h>
#include "CollectionCommands.h"
#include "ComponentCommands.h"
#include "DesignCompletion.h"
#include "DialogConsole.h"
#include "InspectorCommands.h"

namespace kav {

namespace {
const char* const kUsage =
    "usage: kav-design FORMFILE\n"
    "Opens a stored form for design and reads commands from standard input: a person's at a\n"
    "terminal (with line editing, history and completion on Tab), or a script's.\n";

const char* const kObjectHelp =
    "  OBJECT is a component's name, or the form's, followed by a sub-object's path or a\n"
    "  collection's item: SecurityManager1.UserBindary, IWFormPolicyDlg1.IgnoreList[0].\n"
    "  Without OBJECT, props, handlers, values, set and dialog work on the selection.\n";

int VerbIndex(TComponentEditor& editor, const String& verb) {
  for (int i = 0; i < editor.GetVerbCount(); ++i)
    if (SameText(editor.GetVerb(i), verb) || verb == IntToStr(i)) return i;
  throw EConvertError(editor.Component()->Name() + " has no verb " + verb);
}

// The session as an editor's designer, counting what the editor reports, so that the host can
// say whether a double-click changed anything.
class TWatchedDesigner : public IDesigner {
 public:
  explicit TWatchedDesigner(IDesigner& designer) : FDesigner(designer) {}
  TComponent* Root() const override { return FDesigner.Root(); }
  void Modified() override {
    FModified = true;
    FDesigner.Modified();
  }
  bool WasModified() const { return FModified; }

 private:
  IDesigner& FDesigner;
  bool FModified = false;
};
}  // namespace

TDesignCommands::TDesignCommands(TDesignSession* session, TConsole& console)
    : FSession(session), FConsole(console), FContext{session, console.Out(), {}} {
  AddCommands();
  FConsole.SetCompleter([this](std::string_view line) { return FCommands.Completions(line); });
}

void TDesignCommands::AddCommands() {
  using A = const TWords&;
  TDesignContext* c = &FContext;
  auto firstComponent = [c](A args, const String&) {
    return args.empty() ? ComponentWords(*c) : std::vector<String>{};
  };
  FCommands.Add({"list", "", "the components, their classes, parents and verbs", 0, 0,
                 [this](A) { List(); }});
  AddComponentCommands(FCommands, FContext);
  FCommands.Add({"verb", "COMPONENT VERB", "run a verb, given by its number or its text", 2, 2,
                 [this](A a) { Verb(a[0], a[1]); }, firstComponent});
  FCommands.Add({"edit", "COMPONENT", "the double-click action", 1, 1,
                 [this](A a) { DoubleClick(a[0]); }, firstComponent});
  AddInspectorCommands(FCommands, FContext);
  AddCollectionCommands(FCommands, FContext);
  FCommands.Add(
      {"palette", "", "the palette pages and the packages", 0, 0, [this](A) { Palette(); }});
  FCommands.Add({"save", "[--force] [FILE]",
                 "write the form to its file; to FILE, which becomes its file; --force also a "
                 "read-only one",
                 0, 2, [this](A a) { Save(a); }});
  FCommands.Add({"quit", "[discard]", "end; with unsaved changes only after asking, or discard", 0,
                 1, [this](A a) { Quit(a); },
                 [](A args, const String&) {
                   return args.empty() ? std::vector<String>{"discard"} : std::vector<String>{};
                 }});
  FCommands.Add({"help", "", "this list", 0, 0, [this](A) { Help(); }});
}

void TDesignCommands::PrintUsage(std::ostream& out) {
  TConsole console(std::cin, out, false);
  TDesignCommands commands(nullptr, console);
  out << kUsage << "\nCommands:\n";
  commands.Help();
}

void TDesignCommands::Help() {
  FCommands.PrintHelp(FConsole.Out());
  FConsole.Out() << kObjectHelp;
}

int TDesignCommands::Run() {
  String line;
  while (!FQuit) {
    String prompt = FSession->Root()->Name() + (FSession->IsModified() ? "*" : "") + "> ";
    if (!FConsole.ReadLine(prompt, line)) {
      if (!FSession->IsModified()) return 0;
      FConsole.Out() << "error: the input ended with unsaved changes; " << FSession->FileName()
                     << " was not saved\n";
      return 1;
    }
    int dialogs = FConsole.DialogsShown();
    if (FCommands.Execute(line, FConsole.Out()))
      SayWhatDialogsWrote(FConsole, dialogs, FConsole.Out());
  }
  return 0;
}

void TDesignCommands::List() {
  std::ostream& out = FConsole.Out();
  TComponent* root = FSession->Root();
  out << root->Name() << ": " << FSession->StreamedClass().Name;
  if (!SameText(FSession->StreamedClass().Name, root->ClassName()))
    out << " (opened as " << root->ClassName() << ")";
  out << '\n';
  for (int i = 0; i < root->ComponentCount(); ++i) {
    TComponent* c = root->Components(i);
    out << "  " << (c->Name().empty() ? "(unnamed)" : c->Name()) << ": " << c->ClassName();
    if (TComponent* parent = c->GetParentComponent()) out << " in " << parent->Name();
    TOwned<TComponentEditor> editor = GetComponentEditor(c, FSession);
    for (int v = 0; v < editor->GetVerbCount(); ++v)
      out << (v == 0 ? "  verbs: " : ", ") << v << " \"" << editor->GetVerb(v) << '"';
    out << '\n';
  }
}

void TDesignCommands::Verb(const String& componentName, const String& verb) {
  TComponent* component = FindDesignedComponent(FSession->Root(), componentName);
  TOwned<TComponentEditor> editor = GetComponentEditor(component, FSession);
  int index = VerbIndex(*editor, verb);
  String text = editor->GetVerb(index);
  editor->ExecuteVerb(index);
  FConsole.Out() << "  " << component->Name() << ": \"" << text << "\" done\n";
}

void TDesignCommands::DoubleClick(const String& componentName) {
  TComponent* component = FindDesignedComponent(FSession->Root(), componentName);
  TWatchedDesigner designer(*FSession);
  int dialogs = FConsole.DialogsShown();
  GetComponentEditor(component, &designer)->Edit();
  std::ostream& out = FConsole.Out();
  out << "  " << component->Name() << ": ";
  if (FConsole.DialogsShown() != dialogs)
    out << "the double-click opened " << FConsole.LastDialog();
  else if (!designer.WasModified())
    out << "a double-click does nothing on a " << component->ClassName();
  if (designer.WasModified())
    out << (FConsole.DialogsShown() != dialogs ? "; " : "") << "the form changed";
  out << '\n';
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
  String previous = FSession->FileName();
  String fileName = rest.empty() ? previous : rest[0];
  FSession->Save(fileName, force);
  FConsole.Out() << "  saved " << fileName;
  if (fileName != previous)
    FConsole.Out() << "; it is now the form's file (save writes there, " << previous
                   << " stays as it was)";
  FConsole.Out() << '\n';
}

void TDesignCommands::Quit(const TWords& args) {
  bool discard = !args.empty() && SameText(args[0], "discard");
  if (!args.empty() && !discard) throw EConvertError("Usage: quit [discard]");
  if (FSession->IsModified() && !discard) {
    if (!FConsole.Interactive())
      throw EConvertError("The form has unsaved changes: save it first, or quit discard");
    if (!FConsole.Confirm("Discard the unsaved changes to " + FSession->FileName() + "?")) return;
  }
  FQuit = true;
}

}  // namespace kav
