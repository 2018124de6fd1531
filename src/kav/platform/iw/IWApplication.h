// TIWApplication: one browser session. It holds the session's forms, knows which one is active
// and in what order forms became active, and answers the session's requests one at a time.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include <kav/platform/iw/HttpMessage.h>
#include <kav/platform/iw/IWPage.h>
#include <kav/platform/iw/IWSessionHook.h>
#include <kav/platform/iw/SerialQueue.h>
#include <kav/platform/rtl/Object.h>

namespace kav {

class TIWAppForm;
class TIWServerController;
struct TIWEventRequest;
class TIWControl;
class TIWTabControl;
class TIWPatch;

// The page a browser would be shown after an action: its element, and the error shown above the
// form (empty when there is none).
struct TIWShownPage {
  String Element;
  String Error;
};

class TIWApplication : public TObject {
 public:
  KAV_CLASS(TIWApplication, TObject)

  TIWApplication(TIWServerController* controller, TSerialQueue::TExecutor executor,
                 size_t queueCapacity);
  ~TIWApplication() override;  // frees the forms

  TIWServerController* ServerController() const { return FController; }
  // 128 random bits as hex; the session cookie's value.
  const String& SessionId() const { return FSessionId; }
  // A new session id and anti-forgery token (at sign-in); the cookie follows with this answer.
  void ChangeSessionId();
  const String& AntiForgeryToken() const { return FToken; }
  // The address the request being answered came from (for throttling and records).
  const String& ClientAddress() const { return FClientAddress; }
  // The cookie `name` the request being answered came with, or empty.
  String RequestCookie(std::string_view name) const;
  // Sends a cookie with this answer, for the whole application (Path=/), kept `maxAgeSeconds`:
  // HttpOnly, SameSite=Strict, and Secure when the request came over https. The name and the
  // value must be cookie tokens (letters, digits and "._-"), else EInvalidOperation.
  void SetCookie(const String& name, const String& value, int64_t maxAgeSeconds);
  // The Set-Cookie values of this answer, handed over once.
  std::vector<String> TakeCookies() { return std::exchange(FNewCookies, {}); }

  int FormCount() const { return static_cast<int>(FForms.size()); }
  TIWAppForm* Forms(int index) const;
  // The form shown last and not released; null before the first request.
  TIWAppForm* ActiveForm() const;

  // Runs before each request is dispatched (IWSessionHook.h); the hook goes with `owner`.
  void AddSessionHook(TComponent* owner, TIWSessionHook hook) {
    FHooks->Add(owner, std::move(hook));
  }
  void RemoveSessionHook(TComponent* owner) { FHooks->Remove(owner); }

  // This session's number, never given to another session of the process (the session id is a
  // secret; this is not).
  int64_t Serial() const { return FSerial; }
  // Who is signed in to this session, as the application says (empty: nobody); the server lists
  // signed-in sessions by it. Set and read by the session's own requests only.
  const String& SignedInUser() const { return FSignedInUser; }
  void SetSignedInUser(const String& user) { FSignedInUser = user; }
  // Asks for the session to end before its next request is dispatched, with `reason` shown
  // above the fresh page; only from the session's own queue (TIWServerController::EndSession).
  // Its hooks run first and see the end asked for, so that they can let go of what they hold.
  void RequestEnd(const String& reason) { FEndRequested = reason; }
  const String& EndRequested() const { return FEndRequested; }

  // Ends the session after this request.
  void Terminate() { FTerminated = true; }
  bool Terminated() const { return FTerminated; }

  // The page the browser was given last, with its sequence number.
  const TIWRendering& LastRendering() const { return FLast; }

  // Answers a page load (GET) or an event (POST). Only through Queue(), one at a time. An
  // event's body may carry a typed password, so it is wiped once answered.
  THttpResponse HandleRequest(THttpRequest& request);
  // Runs `action` as an event handler would run and returns the page the browser would be
  // shown, its element as CurrentPage when the answer would patch the page. For tests and tools
  // that drive a session without a browser; also only through Queue().
  TIWShownPage Perform(const std::function<void()>& action);
  // The form of the last rendering written whole as it is now, with `error` above it: what a
  // browser that applied every patch shows (after a failed handler, with what the handler
  // changed before it failed); empty when the form cannot be written now. Runs no handler and
  // changes nothing; only through Queue().
  String CurrentPage(const String& error) const;
  TSerialQueue& Queue() { return FQueue; }

 private:
  friend class TIWAppForm;
  class TShownError;  // the first error of a request
  void AddForm(TIWAppForm* form);
  void RemoveForm(TIWAppForm* form);
  void FormShown(TIWAppForm* form);
  int64_t NextFormSerial() { return ++FFormSerial; }

  // The session hooks' verdict applied: a session held on a page shows it; an ended one
  // starts afresh. Returns the reason it ended, or empty.
  String ApplySessionHooks();
  void StartAfresh();
  THttpResponse AnswerEnded(const String& reason, bool event);
  THttpResponse AnswerPage();
  THttpResponse AnswerEvent(const String& body);
  void LogShownError(const String& error) const;
  // The request hooks of the form the event was posted to; an error they raise keeps the event
  // from running.
  void RunHooksBeforeCheck(const TIWEventRequest& event);
  TIWControl* CheckEvent(const TIWEventRequest& event) const;
  void ApplyValues(const TIWEventRequest& event) const;
  // A tab control of the page that may show `page` now; else EIWRefused.
  TIWTabControl* FindShownTabControl(const TIWAppForm& form, const String& name,
                                     int64_t page) const;
  // After the event's handler, which failed with `shown` or not: releases and rendering. The
  // browser gets the whole page in `body` when another form became active (or `patch` is null),
  // else the changes in `patch`. Returns `shown` with what finishing failed with.
  TShownError FinishEvent(TShownError shown, String& body, TIWPatch* patch);
  // Frees released forms and starts a fresh main form when none is left.
  void FinishRequest();
  // OnRender, the request hooks and rendering of the active form, into `body` or `patch` as
  // for FinishEvent. When one of them fails, the page gets what can still be written, and the
  // error is raised after.
  void Render(String& body, TIWPatch* patch);
  // Renders `form` whole into `body` as the page the browser holds from now on.
  void RenderWhole(const TIWAppForm& form, String& body);

  TIWServerController* FController;
  TSerialQueue FQueue;
  String FSessionId;
  String FToken;
  String FClientAddress;
  String FRequestCookies;  // the request's Cookie header
  bool FRequestSecure = false;
  std::vector<String> FNewCookies;
  bool FTokenRenewed = false;
  std::vector<TIWAppForm*> FForms;
  std::vector<TIWAppForm*> FShown;  // activation order, the active form last
  int64_t FFormSerial = 0;
  int64_t FSeq = 0;
  TIWRendering FLast;
  bool FTerminated = false;
  int64_t FSerial;
  String FSignedInUser;
  String FEndRequested;
  TOwned<TIWSessionHooks> FHooks{new TIWSessionHooks()};
};

// The application whose request this thread is running, or null.
TIWApplication* WebApplication();

// Makes `app` the current web application for the scope's lifetime.
class TIWApplicationScope {
 public:
  explicit TIWApplicationScope(TIWApplication* app);
  ~TIWApplicationScope();
  TIWApplicationScope(const TIWApplicationScope&) = delete;
  TIWApplicationScope& operator=(const TIWApplicationScope&) = delete;

 private:
  TIWApplication* FPrevious;
};

}  // namespace kav
