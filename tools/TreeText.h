// A desktop tree view as indented text, two spaces a level.
#pragma once

#include <functional>
#include <iosfwd>

#include <kav/platform/forms/TreeView.h>

namespace kav {

// What a node shows; by default its text.
using TNodeText = std::function<String(const TTreeNode& node)>;

// Every node, expanded or not, under `indent` spaces; "(empty)" for a tree without nodes.
void PrintTree(const TTreeView& tree, std::ostream& out, int indent,
               const TNodeText& text = nullptr);

}  // namespace kav
