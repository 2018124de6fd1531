#include "DialogConsole.h"

#include <iostream>

#include <kav/platform/forms/Button.h>
#include <kav/platform/forms/Label.h>
#include <kav/platform/rtl/TypInfo.h>
#include "CommandTable.h"
#include "PolicyDesignerConsole.h"
#include "TreeText.h"

namespace kav {

namespace {
bool IsLink(TLabel& label) {
  return label.OnClick().Assigned();
}

void PrintControls(TForm& form, std::ostream& out) {
  for (int i = 0; i < form.ComponentCount(); ++i) {
    auto* control = dynamic_cast<TControl*>(form.Components(i));
    if (!control || !control->Visible()) continue;
    if (auto* label = dynamic_cast<TLabel*>(control)) {
      out << "  " << label->Name() << ": " << label->Caption();
      if (IsLink(*label)) out << "  (link: open " << label->Name() << ")";
      out << '\n';
    } else if (auto* button = dynamic_cast<TButton*>(control)) {
      out << "  " << button->Name() << ": [" << button->Caption() << "]"
          << (button->Default() ? "  (default)" : "") << (button->Enabled() ? "" : "  (disabled)")
          << '\n';
    } else if (auto* tree = dynamic_cast<TTreeView*>(control)) {
      out << "  " << tree->Name() << ":\n";
      PrintTree(*tree, out, 4);
    }
  }
}

void PrintDialog(TForm& form, std::ostream& out) {
  if (auto* designer = dynamic_cast<TfrmFormPolicy*>(&form))
    PrintPolicyDesigner(*designer, out);
  else
    PrintControls(form, out);
}

// A control that a person can click: visible and enabled, as on a screen.
template <class T>
T& ClickableControl(TForm& form, const String& name, const char* kind) {
  auto* control = dynamic_cast<T*>(form.FindComponent(name));
  if (!control || !control->Visible()) throw EConvertError("No " + String(kind) + " named " + name);
  if (!control->Enabled()) throw EConvertError(name + " is disabled");
  return *control;
}

// The names of the visible controls of class T, for completion.
template <class T>
std::vector<String> ControlNames(TForm& form) {
  std::vector<String> names;
  for (int i = 0; i < form.ComponentCount(); ++i) {
    auto* control = dynamic_cast<T*>(form.Components(i));
    if (control && control->Visible()) names.push_back(control->Name());
  }
  return names;
}

template <class T>
TCompleteWord FirstControl(TForm& form) {
  return [f = &form](const TWords& args, const String&) {
    return args.empty() ? ControlNames<T>(*f) : std::vector<String>{};
  };
}

TCommandTable DialogCommands(TForm& form, std::ostream& out) {
  using A = const TWords&;
  TForm* f = &form;
  std::ostream* o = &out;
  TCommandTable commands;
  commands.Add({"show", "", "show the dialog again", 0, 0, [f, o](A) { PrintDialog(*f, *o); }});
  if (auto* designer = dynamic_cast<TfrmFormPolicy*>(&form))
    AddPolicyDesignerCommands(*designer, out, commands);
  commands.Add({"click", "BUTTON", "click a button", 1, 1,
                [f](A a) { ClickableControl<TButton>(*f, a[0], "button").Click(); },
                FirstControl<TButton>(form)});
  commands.Add({"open", "LINK", "open a link label", 1, 1,
                [f](A a) {
                  auto& label = ClickableControl<TLabel>(*f, a[0], "link");
                  if (!IsLink(label)) throw EConvertError(a[0] + " is no link");
                  label.Click();
                },
                FirstControl<TLabel>(form)});
  commands.Add({"ok", "", "what Enter does: click the default button", 0, 0, [f](A) {
                  if (!f->ClickDefaultButton()) throw EConvertError("No default button");
                }});
  commands.Add({"cancel", "", "close the dialog without accepting", 0, 0, [f](A) { f->Close(); }});
  commands.Add(
      {"quit", "", "close the dialog first (ok or cancel), then quit", 0, SIZE_MAX, [f](A) {
         throw EConvertError("The dialog " + f->ClassName() +
                             " is open: ok accepts it, cancel closes it; quit after that");
       }});
  return commands;
}

// A dialog with one way out just closes; one with a choice says which was taken.
bool OffersAChoice(TForm& form) {
  int closing = 0;
  for (int i = 0; i < form.ComponentCount(); ++i) {
    auto* button = dynamic_cast<TButton*>(form.Components(i));
    if (button && button->ModalResult() != mrNone) ++closing;
  }
  return closing > 1;
}

String ResultText(TModalResult result) {
  switch (result) {
    case mrOk:
      return "OK";
    case mrNone:
    case mrCancel:
      return "Cancel";
    default:
      return "result " + IntToStr(result);
  }
}
}  // namespace

void ShowModalInConsole(TForm& form, TConsole& console) {
  std::ostream& out = console.Out();
  TCommandTable commands = DialogCommands(form, out);
  commands.Add({"help", "", "this list", 0, 0, [&](const TWords&) { commands.PrintHelp(out); }});
  console.NoteDialog(form.ClassName());
  struct TCompleterScope {
    TConsole& Console;
    TCompleter Previous;
    ~TCompleterScope() { Console.SetCompleter(std::move(Previous)); }
  } scope{console, console.SetCompleter(
                       [&](std::string_view typed) { return commands.Completions(typed); })};
  out << "--- " << form.ClassName() << " \"" << form.Caption() << "\" (help lists its commands)\n";
  PrintDialog(form, out);
  String line;
  while (form.ModalResult() == mrNone) {
    if (!console.ReadLine(form.ClassName() + "> ", line)) break;
    commands.Execute(line, out);
  }
  out << "--- " << form.ClassName() << " closed";
  if (OffersAChoice(form)) out << ": " << ResultText(form.ModalResult());
  out << '\n';
  if (form.ModalResult() == mrOk) console.NoteDialogAccepted();
}

void SayWhatDialogsWrote(const TConsole& console, int dialogsBefore, std::ostream& out) {
  if (console.DialogsShown() != dialogsBefore && console.LastDialogAccepted() &&
      console.LastDialog() == TfrmFormPolicy::StaticClass()->Name())
    out << "  Policies written to the database.\n";
}

}  // namespace kav
