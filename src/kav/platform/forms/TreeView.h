// TTreeView: a tree of text nodes with image indexes, ordered children and one selected node.
#pragma once

#include <memory>
#include <vector>

#include <kav/platform/forms/Controls.h>

namespace kav {

class TTreeNodes;
class TTreeView;

class TTreeNode {
 public:
  TTreeNode(const TTreeNode&) = delete;
  TTreeNode& operator=(const TTreeNode&) = delete;
  ~TTreeNode();

  TTreeView* TreeView() const;
  // Null for a top-level node.
  TTreeNode* Parent() const;

  const String& Text() const { return FText; }
  void SetText(const String& text) { FText = text; }
  // -1: no image.
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int index) { FImageIndex = index; }
  // The image shown while the node is selected.
  int SelectedIndex() const { return FSelectedIndex; }
  void SetSelectedIndex(int index) { FSelectedIndex = index; }

  // Children, in order.
  int Count() const { return static_cast<int>(FChildren.size()); }
  TTreeNode* Item(int index) const;  // EListError when out of range
  TTreeNode* operator[](int index) const { return Item(index); }
  bool HasChildren() const { return !FChildren.empty(); }

  int Index() const;          // among its siblings
  int AbsoluteIndex() const;  // in the tree's flat order (TTreeNodes::Item)
  int Level() const;          // 0 for a top-level node

  bool Expanded() const { return FExpanded; }
  void SetExpanded(bool expanded) { FExpanded = expanded; }
  void Expand(bool recurse);
  void Collapse(bool recurse);
  bool Selected() const;

  // Frees the node with its children; see TTreeNodes::Delete.
  void Delete();

 private:
  friend class TTreeNodes;
  friend class TTreeView;
  TTreeNode(TTreeNodes* nodes, TTreeNode* parent, String text);
  TTreeNode* AppendChild(String text);
  std::unique_ptr<TTreeNode> TakeChild(TTreeNode* child);
  void SortChildren(bool recurse);
  bool Contains(const TTreeNode* node) const;
  void CountNodes(int& count) const;
  const TTreeNode* FindAbsolute(int& remaining) const;

  TTreeNodes* FNodes;
  TTreeNode* FParent;  // the hidden root for a top-level node
  String FText;
  int FImageIndex = -1;
  int FSelectedIndex = -1;
  bool FExpanded = false;
  std::vector<std::unique_ptr<TTreeNode>> FChildren;
};

// The nodes of one tree view.
class TTreeNodes {
 public:
  explicit TTreeNodes(TTreeView* owner);
  TTreeNodes(const TTreeNodes&) = delete;
  TTreeNodes& operator=(const TTreeNodes&) = delete;

  TTreeView* Owner() const { return FOwner; }

  // Appends a node as the last child of `parent`, or as the last top-level node when `parent` is
  // null. A parent from another tree raises EInvalidOperation.
  TTreeNode* AddChild(TTreeNode* parent, const String& text);

  // Every node in flat order: each node, then its children, then its next sibling.
  int Count() const;
  TTreeNode* Item(int index) const;  // EListError when out of range
  TTreeNode* operator[](int index) const { return Item(index); }

  int TopLevelCount() const { return FRoot->Count(); }
  TTreeNode* TopLevelItem(int index) const { return FRoot->Item(index); }

  // Frees `node` with its children; the tree's selection is cleared when it was among them.
  void Delete(TTreeNode* node);
  void Clear();

 private:
  friend class TTreeNode;
  friend class TTreeView;
  TTreeView* FOwner;
  std::unique_ptr<TTreeNode> FRoot;  // hidden; its children are the top-level nodes
};

class TTreeView : public TControl {
 public:
  KAV_CLASS(TTreeView, TControl)

  explicit TTreeView(TComponent* owner);

  TTreeNodes& Items() { return FItems; }
  const TTreeNodes& Items() const { return FItems; }

  // Null for none. A node of another tree raises EInvalidOperation.
  TTreeNode* Selected() const { return FSelected; }
  void SetSelected(TTreeNode* node);

  void FullExpand();
  void FullCollapse();
  // Sorts the nodes by text at every level (A-Z folded, then exact, equal texts keep their
  // order); the selected node stays selected.
  void AlphaSort();

 private:
  friend class TTreeNodes;
  TTreeNodes FItems;
  TTreeNode* FSelected = nullptr;
};

}  // namespace kav
