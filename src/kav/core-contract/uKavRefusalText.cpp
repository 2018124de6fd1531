#include <kav/core-contract/uKavRefusalText.h>

#include <cctype>

namespace kav {

namespace {
bool Contains(const String& text, const char* part) {
  return text.find(part) != String::npos;
}

bool IsNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

// SQLite names the column as Table.Column, PostgreSQL as "Column" or inside a constraint name
// such as Users_UserName_key: a match must not run on into a longer name.
bool NamesColumn(const String& text, const String& column) {
  if (column.empty()) return false;
  for (size_t at = text.find(column); at != String::npos; at = text.find(column, at + 1)) {
    size_t end = at + column.size();
    bool startsWord = at == 0 || !IsNameChar(text[at - 1]);
    bool endsWord = end == text.size() || !IsNameChar(text[end]);
    if (startsWord && endsWord) return true;
  }
  return false;
}

bool IsDuplicate(const String& text) {
  return Contains(text, "UNIQUE constraint failed") ||
         Contains(text, "duplicate key value violates unique constraint");
}

// The tables' words for an edit whose row someone else changed or deleted since it was read.
bool IsChangedMeanwhile(const String& text) {
  return Contains(text, "Record not found or changed by another user");
}

bool IsMissing(const String& text) {
  return Contains(text, "NOT NULL constraint failed") ||
         Contains(text, "violates not-null constraint");
}

String Capitalised(String word) {
  if (!word.empty()) word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
  return word;
}
}  // namespace

String RefusalText(const String& databaseText, const String& noun, const String& nameField,
                   const String& name) {
  if (IsChangedMeanwhile(databaseText))
    return "This " + noun + " was changed by someone else; reload to see the change.";
  if (NamesColumn(databaseText, nameField)) {
    if (IsDuplicate(databaseText)) return "A " + noun + " named " + name + " already exists.";
    if (IsMissing(databaseText)) return Capitalised(noun) + " name is required.";
  }
  return "The change was refused: " + databaseText;
}

void PostExplained(TDataSet* ds, bool explain, const String& noun, const String& nameField,
                   const String& name) {
  try {
    ds->Post();
  } catch (const EDatabaseUnreachable&) {
    throw;  // already in plain words, and its detail is for the log
  } catch (const EDatabaseError& e) {
    if (!explain) throw;
    throw EDatabaseError(RefusalText(e.Message(), noun, nameField, name));
  }
}

}  // namespace kav
