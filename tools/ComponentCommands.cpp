#include "ComponentCommands.h"

#include <iostream>

#include "DesignCompletion.h"
#include "FormEditing.h"

namespace kav {

namespace {
void Classes(TDesignContext& context) {
  for (const TClassInfo* cls : OwnableClasses(context.Root()))
    context.Out << "  " << cls->Name() << '\n';
}

void Add(TDesignContext& context, const TWords& args) {
  String name = args.size() > 1 ? args[1] : String();
  String parent = args.size() > 2 ? args[2] : String();
  TComponent* component = AddDesignedComponent(context.Root(), args[0], name, parent);
  context.Session->Modified();
  context.Out << "  added " << component->Name() << ": " << component->ClassName();
  if (!parent.empty()) context.Out << " in " << component->GetParentComponent()->Name();
  context.Out << '\n';
}

void Delete(TDesignContext& context, const String& name) {
  TComponent* component = FindDeletableComponent(context.Root(), name);
  String deleted = component->Name();
  context.Selection.Forget(component);
  DeleteDesignedComponent(context.Root(), deleted);
  context.Session->Modified();
  context.Out << "  deleted " << deleted << '\n';
}

void Rename(TDesignContext& context, const String& name, const String& newName) {
  String old = FindDesignedComponent(context.Root(), name)->Name();
  RenameDesignedComponent(context.Root(), name, newName);
  context.Session->Modified();
  context.Out << "  renamed " << old << " to " << newName << '\n';
}

TCompleteWord AddWords(TDesignContext& context) {
  return [&context](const TWords& args, const String&) {
    if (args.empty()) return ClassWords(context);
    if (args.size() == 2) return ComponentWords(context);
    return std::vector<String>{};
  };
}

TCompleteWord FirstComponent(TDesignContext& context) {
  return [&context](const TWords& args, const String&) {
    return args.empty() ? ComponentWords(context) : std::vector<String>{};
  };
}
}  // namespace

void AddComponentCommands(TCommandTable& commands, TDesignContext& context) {
  using A = const TWords&;
  TDesignContext* c = &context;
  commands.Add(
      {"classes", "", "the classes the form can own, for add", 0, 0, [c](A) { Classes(*c); }});
  commands.Add({"add", "CLASS [NAME] [PARENT]",
                "add one, named like IWButton1 unless NAME, inside PARENT", 1, 3,
                [c](A a) { Add(*c, a); }, AddWords(context)});
  commands.Add({"delete", "COMPONENT", "delete a component; references to it are cleared", 1, 1,
                [c](A a) { Delete(*c, a[0]); }, FirstComponent(context)});
  commands.Add({"rename", "COMPONENT NEWNAME", "rename a component (or the form)", 2, 2,
                [c](A a) { Rename(*c, a[0], a[1]); }, FirstComponent(context)});
}

}  // namespace kav
