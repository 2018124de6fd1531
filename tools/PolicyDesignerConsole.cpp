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

uint8_t TypeFromWord(const String& word) {
  for (const TPolicyTypeName& t : kPolicyTypes)
    if (SameText(word, t.Word) || word == IntToStr(t.Type)) return t.Type;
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
  commands.Add({"rename", "POLICY NEWNAME", "rename a policy", 2, 2, [d, o](A a) {
                  d->RenamePolicy(RequirePolicy(*d, a[0]), a[1]);
                  *o << "  renamed policy " << a[0] << " to " << a[1] << '\n';
                }});
  commands.Add({"remove", "POLICY", "remove a policy", 1, 1, [d, o](A a) {
                  d->RemovePolicy(RequirePolicy(*d, a[0]));
                  *o << "  removed policy " << a[0] << '\n';
                }});
  commands.Add(
      {"type", "POLICY TYPE", "set its type: enable, show, custom or readonly", 2, 2, [d, o](A a) {
         TTreeNode* policy = RequirePolicy(*d, a[0]);
         d->SetPolicyType(policy, TypeFromWord(a[1]));
         *o << "  " << policy->Text() << ": " << ShownType(policy->ImageIndex()) << '\n';
       }});
  commands.Add({"put", "POLICY COMPONENT...", "put components of the form into a policy", 2,
                SIZE_MAX, [d, o](A a) {
                  TTreeNode* policy = RequirePolicy(*d, a[0]);
                  for (size_t i = 1; i < a.size(); ++i) d->AddComponentToPolicy(policy, a[i]);
                  *o << "  " << policy->Text() << ": " << policy->Count() << " component(s)\n";
                }});
  commands.Add(
      {"take", "POLICY COMPONENT...", "take components out of a policy", 2, SIZE_MAX, [d, o](A a) {
         TTreeNode* policy = RequirePolicy(*d, a[0]);
         for (size_t i = 1; i < a.size(); ++i)
           d->RemoveComponentFromPolicy(RequireComponentOf(policy, a[i]));
         *o << "  " << policy->Text() << ": " << policy->Count() << " component(s)\n";
       }});
}

}  // namespace kav
