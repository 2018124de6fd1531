// A small model of a page in the browser, for checking patches: strict parsing of the HTML the
// server writes (balanced tags, quoted attributes), the client script's patch operations, and
// a canonical text to compare two pages by. Anything malformed raises EHtmlModel.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include <kav/platform/rtl/SysUtils.h>

namespace kav {

KAV_DECLARE_EXCEPTION(EHtmlModel, Exception)

struct THtmlNode {
  String Tag;  // empty: a text node
  String Text;
  std::map<String, String> Attributes;
  std::vector<std::unique_ptr<THtmlNode>> Children;
  THtmlNode* Parent = nullptr;

  bool HasClass(std::string_view name) const;
  // The elements among the direct children that carry the attribute.
  std::vector<THtmlNode*> ChildrenWith(const String& attribute) const;
};

class THtmlPage {
 public:
  // The form's slot (`<div class="iw-form" data-iw-slot>`) holding `body`.
  explicit THtmlPage(std::string_view body);
  // Applies one operation of a patch as the client script does.
  void Apply(const nlohmann::json& operation);
  // The page as text, attributes sorted: equal texts, equal pages.
  String Canonical() const;

 private:
  THtmlNode* ById(const String& id) const;

  std::unique_ptr<THtmlNode> FRoot;
};

// The one element an HTML fragment holds.
std::unique_ptr<THtmlNode> ParseElement(std::string_view html);

}  // namespace kav
