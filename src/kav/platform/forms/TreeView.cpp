#include <kav/platform/forms/TreeView.h>

#include <algorithm>

namespace kav {

namespace {
bool ComesBefore(const std::unique_ptr<TTreeNode>& a, const std::unique_ptr<TTreeNode>& b) {
  String foldedA = UpperCaseAZ(a->Text()), foldedB = UpperCaseAZ(b->Text());
  if (foldedA != foldedB) return foldedA < foldedB;
  return a->Text() < b->Text();
}

[[noreturn]] void RaiseOtherTree() {
  throw EInvalidOperation("The node belongs to another tree view");
}
}  // namespace

TTreeNode::TTreeNode(TTreeNodes* nodes, TTreeNode* parent, String text)
    : FNodes(nodes), FParent(parent), FText(std::move(text)) {}

TTreeNode::~TTreeNode() = default;

TTreeView* TTreeNode::TreeView() const {
  return FNodes->Owner();
}

TTreeNode* TTreeNode::Parent() const {
  return FParent == FNodes->FRoot.get() ? nullptr : FParent;
}

TTreeNode* TTreeNode::Item(int index) const {
  if (index < 0 || index >= Count())
    throw EListError("List index out of bounds (" + IntToStr(index) + ")");
  return FChildren[index].get();
}

int TTreeNode::Index() const {
  const auto& siblings = FParent->FChildren;
  auto it = std::find_if(siblings.begin(), siblings.end(),
                         [this](const std::unique_ptr<TTreeNode>& n) { return n.get() == this; });
  return static_cast<int>(it - siblings.begin());
}

int TTreeNode::AbsoluteIndex() const {
  int index = Parent() ? Parent()->AbsoluteIndex() + 1 : 0;
  for (const auto& sibling : FParent->FChildren) {
    if (sibling.get() == this) break;
    sibling->CountNodes(index);
  }
  return index;
}

int TTreeNode::Level() const {
  int level = 0;
  for (const TTreeNode* p = Parent(); p; p = p->Parent()) ++level;
  return level;
}

void TTreeNode::Expand(bool recurse) {
  FExpanded = true;
  if (recurse)
    for (auto& child : FChildren) child->Expand(true);
}

void TTreeNode::Collapse(bool recurse) {
  FExpanded = false;
  if (recurse)
    for (auto& child : FChildren) child->Collapse(true);
}

bool TTreeNode::Selected() const {
  return TreeView()->Selected() == this;
}

void TTreeNode::Delete() {
  FNodes->Delete(this);
}

TTreeNode* TTreeNode::AppendChild(String text) {
  FChildren.push_back(std::unique_ptr<TTreeNode>(new TTreeNode(FNodes, this, std::move(text))));
  return FChildren.back().get();
}

std::unique_ptr<TTreeNode> TTreeNode::TakeChild(TTreeNode* child) {
  auto it = FChildren.begin() + child->Index();
  std::unique_ptr<TTreeNode> taken = std::move(*it);
  FChildren.erase(it);
  return taken;
}

void TTreeNode::SortChildren(bool recurse) {
  std::stable_sort(FChildren.begin(), FChildren.end(), ComesBefore);
  if (recurse)
    for (auto& child : FChildren) child->SortChildren(true);
}

bool TTreeNode::Contains(const TTreeNode* node) const {
  for (; node; node = node->FParent)
    if (node == this) return true;
  return false;
}

void TTreeNode::CountNodes(int& count) const {
  ++count;
  for (const auto& child : FChildren) child->CountNodes(count);
}

// Walks this subtree in flat order, counting `remaining` down to the node sought.
const TTreeNode* TTreeNode::FindAbsolute(int& remaining) const {
  if (remaining-- == 0) return this;
  for (const auto& child : FChildren)
    if (const TTreeNode* found = child->FindAbsolute(remaining)) return found;
  return nullptr;
}

TTreeNodes::TTreeNodes(TTreeView* owner)
    : FOwner(owner), FRoot(new TTreeNode(this, nullptr, String())) {}

TTreeNode* TTreeNodes::AddChild(TTreeNode* parent, const String& text) {
  if (parent && parent->FNodes != this) RaiseOtherTree();
  return (parent ? parent : FRoot.get())->AppendChild(text);
}

int TTreeNodes::Count() const {
  int count = 0;
  for (const auto& node : FRoot->FChildren) node->CountNodes(count);
  return count;
}

TTreeNode* TTreeNodes::Item(int index) const {
  int remaining = index;
  const TTreeNode* found = nullptr;
  if (index >= 0)
    for (const auto& node : FRoot->FChildren)
      if ((found = node->FindAbsolute(remaining))) break;
  if (!found) throw EListError("List index out of bounds (" + IntToStr(index) + ")");
  return const_cast<TTreeNode*>(found);
}

void TTreeNodes::Delete(TTreeNode* node) {
  if (!node || node->FNodes != this || node == FRoot.get()) RaiseOtherTree();
  if (node->Contains(FOwner->FSelected)) FOwner->FSelected = nullptr;
  node->FParent->TakeChild(node);
}

void TTreeNodes::Clear() {
  FOwner->FSelected = nullptr;
  FRoot->FChildren.clear();
}

TTreeView::TTreeView(TComponent* owner) : TControl(owner), FItems(this) {}

void TTreeView::SetSelected(TTreeNode* node) {
  if (node && node->TreeView() != this) RaiseOtherTree();
  FSelected = node;
}

void TTreeView::FullExpand() {
  for (int i = 0; i < FItems.TopLevelCount(); ++i) FItems.TopLevelItem(i)->Expand(true);
}

void TTreeView::FullCollapse() {
  for (int i = 0; i < FItems.TopLevelCount(); ++i) FItems.TopLevelItem(i)->Collapse(true);
}

void TTreeView::AlphaSort() {
  FItems.FRoot->SortChildren(true);
}

}  // namespace kav
