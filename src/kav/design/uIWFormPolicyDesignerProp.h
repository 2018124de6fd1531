// TkavIWFormPolicyProperty: the editor of a form policy's Policies property. Its dialog is the
// core's desktop policy designer, filled with the designed form's components and the form's
// stored policies. On OK the collection is rebuilt from the policies tree, every policy in it is
// recorded in the permission table, and the stored policies that the tree no longer holds are
// removed, so a policy deleted in the designer stops governing the application.
#pragma once

#include <kav/core-contract/uKavFormPolicy.h>
#include <kav/core-contract/ufrmFormPolicy.h>
#include <kav/platform/designide/PropertyEditor.h>

namespace kav {

class TkavIWFormPolicyProperty : public TPropertyEditor {
 public:
  KAV_CLASS(TkavIWFormPolicyProperty, TPropertyEditor)

  using TPropertyEditor::TPropertyEditor;

  // Shown also with several form policies selected.
  bool AllEqual() override { return true; }
  // Checks the form policy's links as its component editor's verb does, fills a designer
  // (components, then the policies loaded for the form policy's owner), shows it modally and, on
  // mrOk, saves and tells the designer that the form was modified. Any other result, or a
  // failure, leaves the collection as it was before.
  void Edit() override;
  // The base attributes with paDialog and paRevertable, without paSubProperties.
  TPropertyAttributes GetAttributes() override;
  String GetValue() override { return "(TkavPolicy)"; }
  // The text cannot be edited into the collection.
  void SetValue(const String&) override {}

  // The steps of Edit.

  // Offers every component of the designed form whose class publishes Enabled, Visible or
  // TabVisible, grouped under class nodes; expands the tree, selects the first class node
  // offered, then sorts every level by text.
  void AddComponents(TfrmFormPolicy& designer);
  // Adds the component under the class node of that exact text, making the class node (with
  // GetClassImage) when there is none. An empty name or class name adds nothing.
  static void AddToList(TfrmFormPolicy& designer, const String& componentName,
                        const String& className);
  // The image of a desktop control class (upper-cased, exact): 1 labels, 2 edits, 3 buttons,
  // 4 check boxes, 5 radio buttons, 6 menu items, 7 list boxes, 8 memos; 9 for any other.
  static int GetClassImage(const String& className);
  // One node per policy (image: its type) with a child per named component that the designed
  // form owns (A-Z folded); other names are left out. Expands the tree.
  void AddPolicies(TfrmFormPolicy& designer, TkavPolicy* policies);
  // Opens the permission table if it is closed; records each policy node in tree order (its
  // children joined by "," as the component text, the designed form's name, the type as the low
  // 8 bits of the image index); removes the policies that `policies` holds and the tree does
  // not; then replaces the collection's contents by the tree's. Closes the table again if it
  // was closed, also after a failure, which leaves the collection as it was.
  void SavePolicies(TfrmFormPolicy& designer, TkavPolicy* policies);

 private:
  TComponent* DesignedForm() const;
  TkavPolicy* EditedPolicies() const;
};

}  // namespace kav
