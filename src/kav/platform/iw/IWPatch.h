// TIWPatch: the changes an answer carries to a page the browser already shows, as a list of
// operations the client script applies in order. Each operation names its element by id:
//   {"remove": id}                           the element goes
//   {"replace": html}                        the element with the html's id is replaced
//   {"update": html}                         the element keeps its content (child controls,
//                                            tree items) and takes the html's attributes and
//                                            its [data-iw-part] children
//   {"insert": html, "into": id, "before": id or null}
//                                            a new element in the slot of `into` ("" for the
//                                            form), before a sibling or last
//   {"item": html}                           a tree item keeps its children and takes the
//                                            html's attributes and label
#pragma once

#include <kav/platform/rtl/SysUtils.h>

namespace kav {

class TIWPatch {
 public:
  void Remove(const String& id);
  void Replace(const String& html);
  void Update(const String& html);
  void Insert(const String& html, const String& into, const String& before);
  void UpdateItem(const String& html);

  bool Empty() const { return FOps.empty(); }
  // The operations as a JSON array.
  String Json() const { return "[" + FOps + "]"; }

 private:
  void Add(const String& op);

  String FOps;
};

}  // namespace kav
