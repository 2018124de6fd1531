// TStrings / TStringList: an ordered list of strings.
#pragma once

#include <initializer_list>
#include <vector>

#include <kav/platform/rtl/Persistent.h>

namespace kav {

class TStrings : public TPersistent {
 public:
  KAV_CLASS(TStrings, TPersistent)

  TStrings() = default;
  TStrings(std::initializer_list<String> items) : FItems(items) {}

  int Count() const { return static_cast<int>(FItems.size()); }
  int Add(const String& s);
  void Insert(int index, const String& s);  // 0 .. Count
  void Delete(int index);
  void Clear() { FItems.clear(); }
  const String& Strings(int index) const;  // EListError "List index out of bounds (N)"
  void Put(int index, const String& s);
  const String& operator[](int index) const { return Strings(index); }
  // Exact comparison, letter case included; -1 when absent.
  int IndexOf(std::string_view s) const;

  // The entries joined by `separator` with none at either end; empty for an empty list.
  String Join(std::string_view separator) const;
  // Replaces the entries by the pieces of `text` between separators; an empty text gives none.
  void Split(std::string_view text, std::string_view separator);
  // Lines joined by "\n".
  String Text() const { return Join("\n"); }
  void SetText(std::string_view text) { Split(text, "\n"); }
  const std::vector<String>& Items() const { return FItems; }

  void Assign(TPersistent* source) override;

 private:
  void CheckIndex(int index, int limit) const;
  std::vector<String> FItems;
};

class TStringList : public TStrings {
 public:
  KAV_CLASS(TStringList, TStrings)
  using TStrings::TStrings;
};

}  // namespace kav
