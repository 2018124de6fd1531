#include "PolicyDesignerConsole.h"

#include <iostream>

#include <kav/core-contract/uKavFormPolicy.h>
#include "TreeText.h"

namespace kav {

namespace {
struct TPolicyTypeName {
  uint8_t Type;
  const char* Word;  // what the type command takes
  const char* Shown;
};
const TPolicyTypeName kPolicyTypes[] = {{kavPolicyEnable, "enable", "enable/disable"},
                                        {kavPolicyShow, "show", "show/hide"},
                                        {kavPolicyCustom, "custom", "custom action"},
                                        {kavPolicyReadOnly, "readonly", "readonly"}};

String ShownType(int imageIndex) {
  for (const TPolicyTypeName& t : kPolicyTypes)
    if (t.Type == imageIndex) return t.Shown;
  return "type not chosen";
}

// The word, the type as the designer prints it ("show/hide"), or its number.
uint8_t TypeFromWord(const String& word) {
  for (const TPolicyTypeName& t : kPolicyTypes)
    if (SameText(word, t.Word) || SameText(word, t.Shown) || word == IntToStr(t.Type))
      return t.Type;
  throw EConvertError("Unknown policy type " + word + " (enable, show, custom or readonly)");
}

TTreeNode* RequirePolicy(const TfrmFormPolicy& designer, const String& name) {
  TTreeNode* policy = designer.FindPolicy(name);
  if (!policy) throw EInvalidOperation("No policy named " + name);
  return policy;
}

TTreeNode* RequireComponentOf(TTreeNode* policy, const String& name) {
  for (int i = 0; i < policy->Count(); ++i)
    if (SameText(policy->Item(i)->Text(), name)) return policy->Item(i);
  throw EInvalidOperation("Policy " + policy->Text() + " holds no component " + name);
}

// The texts of the tree's nodes at one level: the top level, or the children of a node.
std::vector<String> NodeTexts(const TTreeView& tree, const TTreeNode* parent) {
  std::vector<String> texts;
  if (parent) {
    for (int i = 0; i < parent->Count(); ++i) texts.push_back(parent->Item(i)->Text());
    return texts;
  }
  const TTreeNodes& items = tree.Items();
  for (int i = 0; i < items.TopLevelCount(); ++i) texts.push_back(items.TopLevelItem(i)->Text());
  return texts;
}

// The components the form offers: the children of the components tree's class nodes.
std::vector<String> OfferedComponents(const TfrmFormPolicy& designer) {
  std::vector<String> names;
  const TTreeNodes& classes = designer.tvComponents()->Items();
  for (int i = 0; i < classes.TopLevelCount(); ++i)
    for (const String& name : NodeTexts(*designer.tvComponents(), classes.TopLevelItem(i)))
      names.push_back(name);
  return names;
}

// Completes a policy first, then what `rest` offers for that policy.
TCompleteWord PolicyThen(
    TfrmFormPolicy* designer,
    std::function<std::vector<String>(TTreeNode* policy, size_t argIndex)> rest = nullptr) {
  return [designer, rest](const TWords& args, const String&) -> std::vector<String> {
    if (args.empty()) return NodeTexts(*designer->tvPolicies(), nullptr);
    TTreeNode* policy = designer->FindPolicy(args[0]);
    return policy && rest ? rest(policy, args.size()) : std::vector<String>{};
  };
}

String PolicyLine(const TTreeNode& node) {
  return node.Level() == 0 ? node.Text() + "  (" + ShownType(node.ImageIndex()) + ")" : node.Text();
}
}  // namespace

void PrintPolicyDesigner(const TfrmFormPolicy& designer, std::ostream& out) {
  out << "  Policies:\n";
  PrintTree(*designer.tvPolicies(), out, 4, PolicyLine);
  out << "  Components:\n";
  PrintTree(*designer.tvComponents(), out, 4);
}

void AddPolicyDesignerCommands(TfrmFormPolicy& designer, std::ostream& out,
                               TCommandTable& commands) {
  using A = const TWords&;
  TfrmFormPolicy* d = &designer;
  std::ostream* o = &out;
  commands.Add({"add", "POLICY", "add a policy (its type not chosen yet)", 1, 1, [d, o](A a) {
                  d->AddPolicy(a[0]);
                  *o << "  added policy " << a[0] << '\n';
                }});
  commands.Add({"rename", "POLICY NEWNAME", "rename a policy", 2, 2,
                [d, o](A a) {
                  d->RenamePolicy(RequirePolicy(*d, a[0]), a[1]);
                  *o << "  renamed policy " << a[0] << " to " << a[1] << '\n';
                },
                PolicyThen(d)});
  commands.Add({"remove", "POLICY", "remove a policy", 1, 1,
                [d, o](A a) {
                  d->RemovePolicy(RequirePolicy(*d, a[0]));
                  *o << "  removed policy " << a[0] << '\n';
                },
                PolicyThen(d)});
  commands.Add({"type", "POLICY TYPE", "set its type: enable, show, custom or readonly", 2, 2,
                [d, o](A a) {
                  TTreeNode* policy = RequirePolicy(*d, a[0]);
                  d->SetPolicyType(policy, TypeFromWord(a[1]));
                  *o << "  " << policy->Text() << ": " << ShownType(policy->ImageIndex()) << '\n';
                },
                PolicyThen(d, [](TTreeNode*, size_t argIndex) {
                  std::vector<String> words;
                  if (argIndex == 1)
                    for (const TPolicyTypeName& t : kPolicyTypes) words.push_back(t.Word);
                  return words;
                })});
  commands.Add({"put", "POLICY COMPONENT...", "put components of the form into a policy", 2,
                SIZE_MAX,
                [d, o](A a) {
                  TTreeNode* policy = RequirePolicy(*d, a[0]);
                  for (size_t i = 1; i < a.size(); ++i) d->AddComponentToPolicy(policy, a[i]);
                  *o << "  " << policy->Text() << ": " << policy->Count() << " component(s)\n";
                },
                PolicyThen(d, [d](TTreeNode*, size_t) { return OfferedComponents(*d); })});
  commands.Add({"take", "POLICY COMPONENT...", "take components out of a policy", 2, SIZE_MAX,
                [d, o](A a) {
                  TTreeNode* policy = RequirePolicy(*d, a[0]);
                  for (size_t i = 1; i < a.size(); ++i)
                    d->RemoveComponentFromPolicy(RequireComponentOf(policy, a[i]));
                  *o << "  " << policy->Text() << ": " << policy->Count() << " component(s)\n";
                },
                PolicyThen(d, [d](TTreeNode* policy, size_t) {
                  return NodeTexts(*d->tvPolicies(), policy);
                })});
}

}  // namespace kav
