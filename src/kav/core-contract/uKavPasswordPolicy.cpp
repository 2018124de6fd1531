#include <kav/core-contract/uKavPasswordPolicy.h>

#include <zxcvbn.h>

#include <algorithm>
#include <memory>
#include <vector>

#include <kav/platform/rtl/SecureWipe.h>

namespace kav {

namespace {
// A name this short is found inside too many good passwords to refuse them for it.
constexpr size_t kShortestNameLookedFor = 3;

size_t Characters(std::string_view s) {
  size_t count = 0;
  for (char c : s) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

String LowerCaseAZ(std::string_view s) {
  String lower(s);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

bool ContainsName(std::string_view foldedPassword, std::string_view name) {
  if (name.empty()) return false;
  String folded = UpperCaseAZ(name);
  if (folded.size() < kShortestNameLookedFor) return foldedPassword == folded;
  return foldedPassword.find(folded) != std::string_view::npos;
}

// The user's own words, which the estimator counts as guessed at once: the names and each word
// of the full name.
std::vector<String> UserWords(std::string_view userName, std::string_view fullName) {
  std::vector<String> words;
  auto add = [&words](std::string_view word) {
    if (Characters(word) >= kShortestNameLookedFor) words.push_back(LowerCaseAZ(word));
  };
  add(userName);
  add(fullName);
  size_t start = 0;
  while (start < fullName.size()) {
    size_t end = fullName.find_first_of(" \t-.,", start);
    if (end == std::string_view::npos) end = fullName.size();
    if (end > start) add(fullName.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

// A word repeated is no common password of its own, but a pattern.
bool IsDictionaryMatch(ZxcTypeMatch_t type) {
  return type == DICTIONARY_MATCH || type == DICT_LEET_MATCH;
}

bool IsUserMatch(ZxcTypeMatch_t type) {
  int kind = type & ~MULTIPLE_MATCH;
  return kind == USER_MATCH || kind == USER_LEET_MATCH;
}

struct TInfoFree {
  void operator()(ZxcMatch_t* info) const { ZxcvbnFreeInfo(info); }
};

// The estimator's verdict: accepted, the user's own words, only dictionary words, or guessable.
TkavPasswordRule Estimate(const String& password, std::string_view userName,
                          std::string_view fullName) {
  std::vector<String> words = UserWords(userName, fullName);
  std::vector<const char*> dictionary;
  for (const String& w : words) dictionary.push_back(w.c_str());
  dictionary.push_back(nullptr);
  ZxcMatch_t* raw = nullptr;
  double bits = ZxcvbnMatch(password.c_str(), dictionary.data(), &raw);
  std::unique_ptr<ZxcMatch_t, TInfoFree> info(raw);
  if (bits >= TkavPasswordPolicy::kMinimumGuessesLog2) return prAccepted;
  bool onlyDictionary = true;
  for (const ZxcMatch_t* m = info.get(); m; m = m->Next) {
    if (IsUserMatch(m->Type)) return prContainsName;
    onlyDictionary = onlyDictionary && IsDictionaryMatch(m->Type);
  }
  return onlyDictionary ? prCommon : prGuessable;
}

String TextOf(TkavPasswordRule rule, int minimumLength) {
  switch (rule) {
    case prAccepted:
      return {};
    case prTooShort:
      return "Choose a longer password: at least " + IntToStr(minimumLength) + " characters.";
    case prTooLong:
      return "Choose a shorter password: at most " + IntToStr(TkavPasswordPolicy::kMaximumBytes) +
             " bytes.";
    case prContainsName:
      return "Choose a password without the user name or full name.";
    case prCommon:
      return "This password is too common; choose another.";
    case prGuessable:
      return "This password is too easy to guess; try a few unrelated words.";
  }
  return {};
}
}  // namespace

TkavPasswordVerdict TkavPasswordPolicy::Check(std::string_view password, std::string_view userName,
                                              std::string_view fullName) const {
  TkavPasswordRule rule = prAccepted;
  if (password.size() > kMaximumBytes) {
    rule = prTooLong;
  } else if (Characters(password) < static_cast<size_t>(std::max(FMinimumLength, 0))) {
    rule = prTooShort;
  } else {
    String folded = UpperCaseAZ(password);
    String copy(password);
    TWipeAtExit wipeFolded(folded), wipeCopy(copy);
    if (ContainsName(folded, userName) || ContainsName(folded, fullName))
      rule = prContainsName;
    else
      rule = Estimate(copy, userName, fullName);
  }
  return {rule, TextOf(rule, FMinimumLength)};
}

const char* PasswordRuleName(TkavPasswordRule rule) {
  switch (rule) {
    case prAccepted:
      return "accepted";
    case prTooShort:
      return "too short";
    case prTooLong:
      return "too long";
    case prContainsName:
      return "contains the name";
    case prCommon:
      return "too common";
    case prGuessable:
      return "too easy to guess";
  }
  return "";
}

}  // namespace kav
