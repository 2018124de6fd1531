// A session driven through the controller as a browser drives it, keeping only what the page
// needs to post (form, sequence number, token): the time measured is the server's alone, not a
// client's view of the whole page.
#pragma once

#include <kav/platform/iw/IWEventRequest.h>
#include <kav/platform/iw/IWServerController.h>

namespace kav {

class TBenchSession {
 public:
  explicit TBenchSession(TIWServerController& controller) : FController(controller) {}

  // The whole page (a new session on the first call).
  THttpResponse Load();
  // An event of a control, with the inputs' typed `values`; the answer's sequence number is
  // kept for the next one.
  THttpResponse Post(const String& sender, const String& eventName, const String& parameter = {},
                     const std::vector<std::pair<String, String>>& values = {});
  const String& SessionId() const { return FSessionId; }

  // The page's sequence number in a whole page or in a patch answer.
  static int64_t SeqOf(const String& answer);
  // An event from a whole page: its form, sequence number and token.
  static TIWEventRequest EventOf(const String& page);

 private:
  THttpResponse Send(THttpRequest request);

  TIWServerController& FController;
  String FSessionId;
  TIWEventRequest FPage;
};

}  // namespace kav
