// A browser's session with a server over one loopback HTTP connection: it keeps the session
// cookie and what the shown page needs to post (form, sequence number, token), from whole pages
// and from JSON answers alike. Every answer is read to its end.
#pragma once

#include <utility>
#include <vector>

#include <kav/platform/iw/IWEventRequest.h>
#include "LoopbackHttp.h"

namespace kav {

class THttpPageSession {
 public:
  explicit THttpPageSession(uint16_t port) : FHttp(port) {}

  // GET /: the whole page.
  String Load();
  // Posts an event of a control with the given input values and returns the answer's body.
  // An answer other than 200, or one that shows an error, raises.
  String Post(const String& sender, const String& eventName, const String& parameter = {},
              const std::vector<std::pair<String, String>>& values = {});
  // Shows page `index` of a tab control, as a click on its tab does; every later post says so.
  void ShowTab(const String& tabControl, int64_t index);
  // The id of the item of `tree` whose caption is `caption`, as the page shows it now: in the
  // newest of the last whole page and the patches since.
  int64_t ItemId(const String& tree, const String& caption) const;
  // From sending the last request to having read its whole answer; the client's own reading of
  // the answer afterwards is not in it.
  double LastExchangeSeconds() const { return FLastExchangeSeconds; }

 private:
  String Exchange(const String& method, const String& body);
  void TakeAnswer(const String& body);

  TLoopbackHttp FHttp;
  String FCookie;
  TIWEventRequest FPage;
  std::vector<std::pair<String, int64_t>> FShownTabs;
  std::vector<String> FShown;  // the last whole page, then the markup of each patch since
  double FLastExchangeSeconds = 0;
};

}  // namespace kav
