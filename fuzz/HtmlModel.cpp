#include "HtmlModel.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

namespace kav {

namespace {
bool IsVoid(const String& tag) {
  return tag == "input" || tag == "img" || tag == "br" || tag == "meta" || tag == "link";
}

bool IsNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == ':';
}

class THtmlParser {
 public:
  explicit THtmlParser(std::string_view html) : FHtml(html) {}

  // The nodes of the fragment, appended to `parent`'s children.
  void ParseInto(THtmlNode& parent) {
    THtmlNode* open = &parent;
    while (FAt < FHtml.size()) {
      if (FHtml[FAt] != '<') {
        size_t end = std::min(FHtml.find('<', FAt), FHtml.size());
        Append(*open, Text(FHtml.substr(FAt, end - FAt)));
        FAt = end;
      } else if (FHtml.substr(FAt, 2) == "</") {
        String tag = EndTag();
        if (open == &parent || open->Tag != tag) throw EHtmlModel("unbalanced </" + tag + ">");
        open = open->Parent;
      } else {
        auto element = StartTag();
        THtmlNode* added = Append(*open, std::move(element));
        if (!IsVoid(added->Tag)) open = added;
      }
    }
    if (open != &parent) throw EHtmlModel("<" + open->Tag + "> is not closed");
  }

 private:
  static std::unique_ptr<THtmlNode> Text(std::string_view text) {
    if (text.find('>') != std::string_view::npos) throw EHtmlModel("a bare > in text");
    auto node = std::make_unique<THtmlNode>();
    node->Text = String(text);
    return node;
  }

  static THtmlNode* Append(THtmlNode& parent, std::unique_ptr<THtmlNode> node) {
    node->Parent = &parent;
    parent.Children.push_back(std::move(node));
    return parent.Children.back().get();
  }

  String Name() {
    size_t start = FAt;
    while (FAt < FHtml.size() && IsNameChar(FHtml[FAt])) ++FAt;
    if (FAt == start) throw EHtmlModel("a name expected at " + IntToStr(FAt));
    return String(FHtml.substr(start, FAt - start));
  }

  void Expect(char c) {
    if (FAt >= FHtml.size() || FHtml[FAt] != c)
      throw EHtmlModel(String("'") + c + "' expected at " + IntToStr(FAt));
    ++FAt;
  }

  void SkipBlanks() {
    while (FAt < FHtml.size() && FHtml[FAt] == ' ') ++FAt;
  }

  String EndTag() {
    FAt += 2;
    String tag = Name();
    Expect('>');
    return tag;
  }

  std::unique_ptr<THtmlNode> StartTag() {
    Expect('<');
    auto element = std::make_unique<THtmlNode>();
    element->Tag = Name();
    for (;;) {
      SkipBlanks();
      if (FAt < FHtml.size() && FHtml[FAt] == '>') break;
      String name = Name();
      String value;
      if (FAt < FHtml.size() && FHtml[FAt] == '=') {
        ++FAt;
        Expect('"');
        size_t end = FHtml.find('"', FAt);
        if (end == std::string_view::npos) throw EHtmlModel("an attribute value is not closed");
        value = String(FHtml.substr(FAt, end - FAt));
        if (value.find('<') != String::npos) throw EHtmlModel("a bare < in " + name);
        FAt = end + 1;
      }
      if (!element->Attributes.emplace(name, value).second)
        throw EHtmlModel("attribute " + name + " twice");
    }
    Expect('>');
    return element;
  }

  std::string_view FHtml;
  size_t FAt = 0;
};

void Write(const THtmlNode& node, String& out) {
  if (node.Tag.empty()) {
    out += node.Text;
    return;
  }
  out += "<" + node.Tag;
  for (const auto& [name, value] : node.Attributes) out += " " + name + "=\"" + value + "\"";
  out += ">";
  for (const auto& child : node.Children) Write(*child, out);
  if (!IsVoid(node.Tag)) out += "</" + node.Tag + ">";
}

THtmlNode* Find(const THtmlNode& node, const String& id) {
  for (const auto& child : node.Children) {
    auto it = child->Attributes.find("id");
    if (it != child->Attributes.end() && it->second == id) return child.get();
    if (THtmlNode* found = Find(*child, id)) return found;
  }
  return nullptr;
}

size_t IndexInParent(const THtmlNode& node) {
  const auto& siblings = node.Parent->Children;
  for (size_t i = 0; i < siblings.size(); ++i)
    if (siblings[i].get() == &node) return i;
  throw EHtmlModel("a node outside its parent");
}

void ReplaceNode(THtmlNode& old, std::unique_ptr<THtmlNode> fresh) {
  THtmlNode* parent = old.Parent;
  fresh->Parent = parent;
  parent->Children[IndexInParent(old)] = std::move(fresh);
}

THtmlNode* SlotOf(THtmlNode& element) {
  if (element.Attributes.contains("data-iw-slot")) return &element;
  auto slots = element.ChildrenWith("data-iw-slot");
  if (slots.empty()) throw EHtmlModel("no slot in the element to insert into");
  return slots.front();
}

// A tree item's children go into its own list, made on the first one, as the script does.
THtmlNode* SlotOfItem(THtmlNode& item) {
  for (const auto& child : item.Children)
    if (child->Tag == "ul") return child.get();
  auto list = std::make_unique<THtmlNode>();
  list->Tag = "ul";
  list->Parent = &item;
  item.Children.push_back(std::move(list));
  return item.Children.back().get();
}

String IdOf(const THtmlNode& element) {
  auto it = element.Attributes.find("id");
  if (it == element.Attributes.end()) throw EHtmlModel("a patched element without id");
  return it->second;
}

std::unique_ptr<THtmlNode> TakeChild(THtmlNode& parent, THtmlNode* child) {
  size_t at = IndexInParent(*child);
  auto node = std::move(parent.Children[at]);
  parent.Children.erase(parent.Children.begin() + static_cast<std::ptrdiff_t>(at));
  return node;
}
}  // namespace

bool THtmlNode::HasClass(std::string_view name) const {
  auto it = Attributes.find("class");
  if (it == Attributes.end()) return false;
  for (size_t from = 0; from <= it->second.size();) {
    size_t end = std::min(it->second.find(' ', from), it->second.size());
    if (std::string_view(it->second).substr(from, end - from) == name) return true;
    from = end + 1;
  }
  return false;
}

std::vector<THtmlNode*> THtmlNode::ChildrenWith(const String& attribute) const {
  std::vector<THtmlNode*> found;
  for (const auto& child : Children)
    if (child->Attributes.contains(attribute)) found.push_back(child.get());
  return found;
}

std::unique_ptr<THtmlNode> ParseElement(std::string_view html) {
  THtmlNode holder;
  THtmlParser(html).ParseInto(holder);
  if (holder.Children.size() != 1 || holder.Children[0]->Tag.empty())
    throw EHtmlModel("a fragment of other than one element");
  auto element = std::move(holder.Children[0]);
  element->Parent = nullptr;
  return element;
}

namespace {
// The script scrolls to an item told to show once and drops the attribute.
void DropRevealed(THtmlNode& node) {
  node.Attributes.erase("data-iw-reveal");
  for (const auto& child : node.Children) DropRevealed(*child);
}
}  // namespace

THtmlPage::THtmlPage(std::string_view body) : FRoot(std::make_unique<THtmlNode>()) {
  FRoot->Tag = "div";
  FRoot->Attributes = {{"class", "iw-form"}, {"data-iw-slot", ""}};
  THtmlParser(body).ParseInto(*FRoot);
  DropRevealed(*FRoot);
}

THtmlNode* THtmlPage::ById(const String& id) const {
  THtmlNode* found = Find(*FRoot, id);
  if (!found) throw EHtmlModel("no element " + id + " on the page");
  return found;
}

void THtmlPage::Apply(const nlohmann::json& op) {
  if (op.contains("remove")) {
    // As the script does, a removal of an element already gone with its parent is no error.
    String id = op.at("remove").get<String>();
    if (THtmlNode* old = Find(*FRoot, id)) TakeChild(*old->Parent, old);
  } else if (op.contains("insert")) {
    auto fresh = ParseElement(op.at("insert").get<String>());
    String into = op.at("into").get<String>();
    THtmlNode* target = into.empty() ? nullptr : ById(into);
    THtmlNode* slot = !target               ? FRoot.get()
                      : target->Tag == "li" ? SlotOfItem(*target)
                                            : SlotOf(*target);
    size_t at = slot->Children.size();
    if (!op.at("before").is_null()) {
      THtmlNode* before = ById(op.at("before").get<String>());
      if (before->Parent != slot) throw EHtmlModel("insert before an element outside the slot");
      at = IndexInParent(*before);
    }
    fresh->Parent = slot;
    slot->Children.insert(slot->Children.begin() + static_cast<std::ptrdiff_t>(at),
                          std::move(fresh));
  } else if (op.contains("update")) {
    auto fresh = ParseElement(op.at("update").get<String>());
    THtmlNode* old = ById(IdOf(*fresh));
    old->Attributes = fresh->Attributes;
    auto oldParts = old->ChildrenWith("data-iw-part");
    auto freshParts = fresh->ChildrenWith("data-iw-part");
    if (freshParts.size() > oldParts.size()) throw EHtmlModel("an update with parts not there");
    for (size_t i = 0; i < freshParts.size(); ++i)
      ReplaceNode(*oldParts[i], TakeChild(*fresh, freshParts[i]));
  } else if (op.contains("item")) {
    auto fresh = ParseElement(op.at("item").get<String>());
    THtmlNode* old = ById(IdOf(*fresh));
    old->Attributes = fresh->Attributes;
    auto label = [](const THtmlNode& item) -> THtmlNode* {
      for (const auto& child : item.Children)
        if (child->Tag == "a") return child.get();
      throw EHtmlModel("a tree item without its caption");
    };
    THtmlNode* freshLabel = label(*fresh);
    ReplaceNode(*label(*old), TakeChild(*fresh, freshLabel));
  } else if (op.contains("replace")) {
    auto fresh = ParseElement(op.at("replace").get<String>());
    ReplaceNode(*ById(IdOf(*fresh)), std::move(fresh));
  } else {
    throw EHtmlModel("an unknown operation " + op.dump());
  }
  DropRevealed(*FRoot);
}

String THtmlPage::Canonical() const {
  String out;
  Write(*FRoot, out);
  return out;
}

}  // namespace kav
