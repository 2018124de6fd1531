#include <gtest/gtest.h>

#include <kav/platform/forms/TreeView.h>
#include <kav/platform/rtl/Object.h>

namespace kav {

namespace {
// The texts of `nodes`' top-level nodes and their children, as "A(a1,a2) B".
String Outline(const TTreeNode* node);
String Outline(const TTreeNodes& nodes) {
  String out;
  for (int i = 0; i < nodes.TopLevelCount(); ++i)
    out += (i ? " " : "") + Outline(nodes.TopLevelItem(i));
  return out;
}
String Outline(const TTreeNode* node) {
  String out = node->Text();
  if (!node->HasChildren()) return out;
  out += "(";
  for (int i = 0; i < node->Count(); ++i) out += (i ? "," : "") + Outline(node->Item(i));
  return out + ")";
}
}  // namespace

TEST(TreeView, AlphaSortSortsEveryLevelAndKeepsTheSelectedNode) {
  TOwned<TTreeView> tree(new TTreeView(nullptr));
  TTreeNodes& items = tree->Items();
  TTreeNode* labels = items.AddChild(nullptr, "TLabel");
  items.AddChild(labels, "lbTitle");
  items.AddChild(labels, "Label1");
  TTreeNode* buttons = items.AddChild(nullptr, "TButton");
  items.AddChild(buttons, "btnOK");
  TTreeNode* bevels = items.AddChild(nullptr, "tbevel");
  items.AddChild(bevels, "b");
  items.AddChild(bevels, "B");
  items.AddChild(bevels, "a");
  tree->SetSelected(labels);

  tree->AlphaSort();

  // A-Z folded first, then exact: "B" before "b"; "tbevel" between "TButton" and "TLabel".
  EXPECT_EQ(Outline(items), "tbevel(a,B,b) TButton(btnOK) TLabel(Label1,lbTitle)");
  EXPECT_EQ(tree->Selected(), labels);
  EXPECT_TRUE(labels->Selected());
  EXPECT_EQ(labels->Index(), 2);
}

TEST(TreeView, FlatOrderIndexesAndLevels) {
  TOwned<TTreeView> tree(new TTreeView(nullptr));
  TTreeNodes& items = tree->Items();
  TTreeNode* a = items.AddChild(nullptr, "A");
  TTreeNode* a1 = items.AddChild(a, "a1");
  TTreeNode* a1x = items.AddChild(a1, "a1x");
  TTreeNode* a2 = items.AddChild(a, "a2");
  TTreeNode* b = items.AddChild(nullptr, "B");

  ASSERT_EQ(items.Count(), 5);
  const TTreeNode* flat[] = {a, a1, a1x, a2, b};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(items[i], flat[i]);
    EXPECT_EQ(flat[i]->AbsoluteIndex(), i);
  }
  EXPECT_THROW(items.Item(5), EListError);
  EXPECT_THROW(items.Item(-1), EListError);
  EXPECT_EQ(a1x->Level(), 2);
  EXPECT_EQ(b->Level(), 0);
  EXPECT_EQ(a2->Index(), 1);
  EXPECT_EQ(a1->Parent(), a);
  EXPECT_EQ(a->Parent(), nullptr);
  EXPECT_EQ(a->ImageIndex(), -1);

  tree->FullExpand();
  EXPECT_TRUE(a->Expanded() && a1->Expanded() && a1x->Expanded() && b->Expanded());
  a->Collapse(false);
  EXPECT_FALSE(a->Expanded());
  EXPECT_TRUE(a1->Expanded());
}

TEST(TreeView, DeletingANodeFreesItsChildrenAndClearsASelectionAmongThem) {
  TOwned<TTreeView> tree(new TTreeView(nullptr));
  TTreeNodes& items = tree->Items();
  TTreeNode* policy = items.AddChild(nullptr, "Policy");
  TTreeNode* member = items.AddChild(policy, "edName");
  TTreeNode* other = items.AddChild(nullptr, "Other");

  tree->SetSelected(other);
  member->Delete();
  EXPECT_EQ(tree->Selected(), other);

  items.AddChild(policy, "btOK");
  tree->SetSelected(policy->Item(0));
  items.Delete(policy);
  EXPECT_EQ(tree->Selected(), nullptr);
  EXPECT_EQ(Outline(items), "Other");

  tree->SetSelected(other);
  items.Clear();
  EXPECT_EQ(tree->Selected(), nullptr);
  EXPECT_EQ(items.Count(), 0);
}

TEST(TreeView, NodesOfAnotherTreeAreRefused) {
  TOwned<TTreeView> tree(new TTreeView(nullptr));
  TOwned<TTreeView> second(new TTreeView(nullptr));
  TTreeNode* foreign = second->Items().AddChild(nullptr, "x");
  EXPECT_THROW(tree->SetSelected(foreign), EInvalidOperation);
  EXPECT_THROW(tree->Items().AddChild(foreign, "y"), EInvalidOperation);
  EXPECT_THROW(tree->Items().Delete(foreign), EInvalidOperation);
  EXPECT_EQ(second->Items().Count(), 1);
}

}  // namespace kav
