// An event posted by a page: which page it came from, which control and event, and the values
// of the page's inputs. Refusals carry the HTTP status they are answered with.
//
// The page posts to "/" as application/x-www-form-urlencoded:
//   IW_Form=<form serial>&IW_Seq=<page sequence>&IW_Token=<anti-forgery token>
//   &IW_Sender=<control name>&IW_Event=OnClick&<input name>=<value>...
// optionally with IW_Param=<the event's parameter, e.g. the clicked tree item's id> and
// IW_Tabs=<tab control>:<shown page index>,... (the tab each tab control shows in the browser).
// and gets JSON: {"title", "seq": <the page's next sequence number>, "token": <masked anew>,
// "error": <text or empty>,
// "patch": [<operations, see TIWPatch>]} while the page's form stays active, or
// {"title", "page": <the whole page element>} once another form is. An edit's OnAsyncKeyUp, a
// tree's OnTreeFold and OnTreeScroll and a tab control's OnShowPage are posted the same way, in
// the background. Refusals: 400 malformed or an event
// the control lacks, 403 a wrong token or a control or input not available now, 404 a control
// or input not on that page, 409 a page out of date or a session gone (the page reloads).
#pragma once

#include <utility>
#include <vector>

#include <kav/platform/rtl/SysUtils.h>

namespace kav {

class EIWRefused : public Exception {
 public:
  EIWRefused(int status, String message) : Exception(std::move(message)), FStatus(status) {}
  int Status() const { return FStatus; }

 private:
  int FStatus;
};

struct TIWEventRequest {
  int64_t Form = -1;
  int64_t Seq = -1;
  String Token;
  String Sender;                                  // the control's Name
  String Event;                                   // "OnClick"
  String Parameter;                               // empty: none
  std::vector<std::pair<String, int64_t>> Tabs;   // tab control name, shown page index
  std::vector<std::pair<String, String>> Values;  // input name, posted value

  // From a URL-encoded body; a missing field, a malformed number or a repeated name raises
  // EIWRefused 400.
  static TIWEventRequest Parse(std::string_view body);
  // The same event as a URL-encoded body.
  String Encode() const;
};

}  // namespace kav
