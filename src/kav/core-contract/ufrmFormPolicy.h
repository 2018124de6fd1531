// TfrmFormPolicy: the core's desktop policy designer. The policies tree has one node per policy
// (text: its name; image index: its type code) with one child per governed component (image
// kavComponentImage); the components tree offers the form's components under their class names.
// Whoever fills the trees reads them back after ShowModal; mrOk means accept.
#pragma once

#include <cstdint>

#include <kav/platform/forms/Button.h>
#include <kav/platform/forms/Form.h>
#include <kav/platform/forms/TreeView.h>

namespace kav {

// The image index of a component node inside a policy.
constexpr int kavComponentImage = 4;

class TfrmFormPolicy : public TForm {
 public:
  KAV_CLASS(TfrmFormPolicy, TForm)

  // Created without owner and freed by its creator.
  explicit TfrmFormPolicy(TComponent* owner);

  TTreeView* tvPolicies() const { return FPolicies; }
  TTreeView* tvComponents() const { return FComponents; }
  TButton* btnOK() const { return FOK; }
  TButton* btnCancel() const { return FCancel; }

  // What a person does in the designer. Policy names match exactly, as permission names do;
  // every refusal raises EInvalidOperation and changes nothing.

  // The policy node of that name, or null.
  TTreeNode* FindPolicy(const String& name) const;
  // Appends a policy whose type is not chosen yet (kavPolicyUnset). Refuses an empty name and
  // one the tree holds already.
  TTreeNode* AddPolicy(const String& name);
  void RenamePolicy(TTreeNode* policy, const String& name);
  void RemovePolicy(TTreeNode* policy);
  // kavPolicyEnable to kavPolicyReadOnly; other codes are refused.
  void SetPolicyType(TTreeNode* policy, uint8_t type);
  // Puts a component that the components tree offers (its name matched with A-Z folded) into the
  // policy as its last child. A component the policy holds already stays where it is.
  TTreeNode* AddComponentToPolicy(TTreeNode* policy, const String& componentName);
  // Takes a component node out of its policy.
  void RemoveComponentFromPolicy(TTreeNode* component);

 private:
  void CheckPolicyNode(const TTreeNode* node) const;
  void CheckNewName(const String& name) const;
  const TTreeNode* FindOfferedComponent(const String& name) const;

  TTreeView* FPolicies;
  TTreeView* FComponents;
  TButton* FOK;
  TButton* FCancel;
};

}  // namespace kav
