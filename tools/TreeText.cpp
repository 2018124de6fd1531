#include "TreeText.h"

#include <iostream>

namespace kav {

namespace {
void PrintNode(const TTreeNode& node, std::ostream& out, int indent, const TNodeText& text) {
  out << String(indent, ' ') << (text ? text(node) : node.Text()) << '\n';
  for (int i = 0; i < node.Count(); ++i) PrintNode(*node.Item(i), out, indent + 2, text);
}
}  // namespace

void PrintTree(const TTreeView& tree, std::ostream& out, int indent, const TNodeText& text) {
  const TTreeNodes& items = tree.Items();
  if (items.TopLevelCount() == 0) out << String(indent, ' ') << "(empty)\n";
  for (int i = 0; i < items.TopLevelCount(); ++i)
    PrintNode(*items.TopLevelItem(i), out, indent, text);
}

}  // namespace kav
