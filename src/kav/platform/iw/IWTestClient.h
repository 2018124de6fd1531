// TIWTestClient: drives a session in-process as a browser would, through the same request
// handling as HTTP: load the page, type into edits, click by control name, read the page.
//
//   TIWServerController controller;       // not started: requests run in the caller's thread
//   TIWTestClient client(controller);
//   client.Start();                        // the main form
//   client.Type("edName", "Ann");
//   EXPECT_EQ(client.Click("btOK"), 200);
//   EXPECT_THAT(client.Html(), HasSubstr("Hello, Ann"));
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <kav/platform/iw/IWAppForm.h>
#include <kav/platform/iw/IWApplication.h>
#include <kav/platform/iw/IWServerController.h>
#include <kav/platform/rtl/Object.h>

namespace kav {

class TIWControl;

class TIWTestClient {
 public:
  explicit TIWTestClient(TIWServerController& controller);

  // Loads the page (a new session on the first call); returns the status.
  int Start();
  int Reload() { return Start(); }
  // Posts an event of a control as its page would (with the typed values and the shown tabs);
  // returns the status.
  int Post(const String& controlName, const String& eventName, const String& parameter = {});
  // A click, by a user who first switches to the tab pages holding the control.
  int Click(const String& controlName);
  // A click on the tree's item at `itemIndex` (EListError when there is none), likewise.
  int ClickItem(const String& treeName, int itemIndex);
  // Switches the tab control to a page as the browser does: every later event posts it, and a
  // page whose controls were not written yet asks for them (OnShowPage). Returns the status of
  // that request, or 200 when none was needed.
  int ShowTab(const String& tabControlName, int pageIndex);
  // The value posted for the input with the next event.
  void Type(const String& inputName, const String& text) { FTyped[inputName] = text; }
  // The edit's asynchronous key-up with `text` typed into it; returns the status.
  int KeyUp(const String& editName, const String& text) {
    Type(editName, text);
    return Post(editName, "OnAsyncKeyUp");
  }
  // Runs code in the session as an event handler would (to show a form, say).
  void Perform(const std::function<void()>& action);

  // The browser's other cookies: kept from the answers as a browser keeps them (Max-Age=0
  // forgets one) and sent with every request. SetCookie plants one, as a forger would.
  String Cookie(const String& name) const;
  void SetCookie(const String& name, const String& value) { FCookies[name] = value; }
  // The Set-Cookie values of the last answer.
  const std::vector<String>& SetCookies() const { return FSetCookies; }

  int Status() const { return FStatus; }
  // The page element the browser shows now. After an answer that patched the page, that is the
  // page's form written whole (TIWApplication::CurrentPage); Body() has the patch.
  const String& Html() const { return FHtml; }
  // The error shown above the form, or empty.
  String Error() const;
  // The body of the last answer (a refusal's text, say).
  const String& Body() const { return FBody; }

  TIWApplication& Application() const;
  TIWAppForm* ActiveForm() const { return Application().ActiveForm(); }
  // A control of the active form by name; EComponentError when there is none.
  template <class T = TIWControl>
  T* Control(const String& name) const {
    return As<T>(FindControl(name));
  }

 private:
  THttpResponse Send(THttpRequest request);
  void KeepCookie(const String& setCookie);
  // Runs `task` in the session's queue and returns the page element it gives.
  String InSession(const std::function<String(TIWApplication&)>& task);
  // The page after an answer that patched it: the form written whole, or when that fails now,
  // the page shown before with the answer's error and sequence number.
  String PatchedPage(const String& page, const String& error) const;
  TComponent* FindControl(const String& name) const;
  // Shows the tab pages the control sits on; the first refused request's status, or 200.
  int ShowPagesHolding(const String& controlName);
  String PageAttribute(const char* name) const;

  TIWServerController& FController;
  String FSessionId;
  std::map<String, String> FCookies;
  std::vector<String> FSetCookies;
  std::map<String, String> FTyped;
  std::map<String, int> FShownTabs;
  int FStatus = 0;
  String FHtml;
  String FBody;
};

}  // namespace kav
