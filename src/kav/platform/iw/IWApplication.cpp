#include <kav/platform/iw/IWApplication.h>

#include <cctype>

#include <algorithm>
#include <atomic>
#include <exception>

#include <kav/platform/db/DbError.h>
#include <kav/platform/iw/IWAppForm.h>
#include <kav/platform/iw/IWControl.h>
#include <kav/platform/iw/IWEventRequest.h>
#include <kav/platform/iw/IWLog.h>
#include <kav/platform/iw/IWPatch.h>
#include <kav/platform/iw/IWServerController.h>
#include <kav/platform/iw/IWTabControl.h>
#include <kav/platform/iw/SecureRandom.h>
#include <kav/platform/rtl/SecureWipe.h>
#include <kav/platform/rtl/TypInfo.h>

namespace kav {

namespace {
thread_local TIWApplication* gCurrent = nullptr;

constexpr size_t kSecretBytes = 16;  // 128 bits

THttpResponse Html(String body) {
  THttpResponse r;
  r.ContentType = "text/html; charset=utf-8";
  r.Body = std::move(body);
  return r;
}

THttpResponse Json(String body) {
  THttpResponse r;
  r.ContentType = "application/json";
  r.Body = std::move(body);
  return r;
}

// A client may echo the session's secrets into a refusal (a field named after its token, say);
// the log never holds them. The token goes out masked afresh each time, so rather than every
// form it can take, any run of hex digits as long as a secret is held back.
String WithoutSecrets(const String& text) {
  constexpr size_t kSecretDigits = 2 * kSecretBytes;
  String out;
  for (size_t at = 0; at < text.size();) {
    size_t end = at;
    while (end < text.size() && std::isxdigit(static_cast<unsigned char>(text[end]))) ++end;
    if (end - at >= kSecretDigits) {
      out += "[secret]";
    } else {
      end = std::max(end, at + 1);
      out.append(text, at, end - at);
    }
    at = end;
  }
  return out;
}

// Titled and headed like every other page, so a screen reader names it.
const char* const kEndedTitle = "Session ended";

TIWRendering EndedRendering() {
  TIWRendering rendering;
  rendering.Title = kEndedTitle;
  return rendering;
}

// What a failure shows on the page. A database out of reach shows its plain sentence; the
// driver's words, which may name the server's socket or the file's path, go to the log only.
String ShownError(const std::exception& e) {
  if (const auto* unreachable = dynamic_cast<const EDatabaseUnreachable*>(&e))
    TIWLog::Error("the database could not be reached: " + unreachable->Detail());
  return e.what();
}

String EndedPage() {
  return String("<div id=\"IW_Page\"><h1 class=\"iw-title\">") + kEndedTitle +
         "</h1><div class=\"iw-ended\">The session has ended. "
         "<a href=\"/\">Start again</a></div></div>";
}

// The values an event carried, copied into the controls by now, go with the body they came in.
struct TEventWipe {
  TIWEventRequest& Event;
  ~TEventWipe() {
    for (auto& [name, value] : Event.Values) SecureWipe(value);
    SecureWipe(Event.Parameter);
  }
};
}  // namespace

// The error a request shows above the form: the first one met, as later ones follow from it.
class TIWApplication::TShownError {
 public:
  // Runs `step`, keeping the error it raises unless one was kept before.
  template <class TStep>
  void Catch(TStep&& step) {
    try {
      step();
    } catch (const std::exception& e) {
      Keep(ShownError(e));
    }
  }
  void Keep(const String& text) {
    if (FText.empty()) FText = text;
  }
  bool Empty() const { return FText.empty(); }
  const String& Text() const { return FText; }

 private:
  String FText;
};

TIWApplication* WebApplication() {
  return gCurrent;
}

namespace {
int64_t NextSessionSerial() {
  static std::atomic<int64_t> last{0};
  return ++last;
}
}  // namespace

TIWApplicationScope::TIWApplicationScope(TIWApplication* app) : FPrevious(gCurrent) {
  gCurrent = app;
}
TIWApplicationScope::~TIWApplicationScope() {
  gCurrent = FPrevious;
}

TIWApplication::TIWApplication(TIWServerController* controller, TSerialQueue::TExecutor executor,
                               size_t queueCapacity)
    : FController(controller),
      FQueue(std::move(executor), queueCapacity),
      FSessionId(RandomHex(kSecretBytes)),
      FToken(RandomHex(kSecretBytes)),
      FSerial(NextSessionSerial()) {}

TIWApplication::~TIWApplication() {
  TIWApplicationScope scope(this);
  while (!FForms.empty()) FForms.back()->Free();
}

void TIWApplication::ChangeSessionId() {
  String previous = FSessionId;
  FSessionId = RandomHex(kSecretBytes);
  FToken = RandomHex(kSecretBytes);
  // A patch does not carry the token: the next answer is the whole page, with the new one.
  FTokenRenewed = true;
  if (FController) FController->SessionIdChanged(previous, FSessionId);
}

TIWAppForm* TIWApplication::Forms(int index) const {
  if (index < 0 || index >= FormCount())
    throw EListError("List index out of bounds (" + IntToStr(index) + ")");
  return FForms[index];
}

TIWAppForm* TIWApplication::ActiveForm() const {
  for (auto it = FShown.rbegin(); it != FShown.rend(); ++it)
    if (!(*it)->Released()) return *it;
  return nullptr;
}

void TIWApplication::AddForm(TIWAppForm* form) {
  FForms.push_back(form);
}

void TIWApplication::RemoveForm(TIWAppForm* form) {
  std::erase(FForms, form);
  std::erase(FShown, form);
}

void TIWApplication::FormShown(TIWAppForm* form) {
  std::erase(FShown, form);
  FShown.push_back(form);
}

THttpResponse TIWApplication::HandleRequest(THttpRequest& request) {
  TIWApplicationScope scope(this);
  FClientAddress = request.ClientAddress;
  FRequestCookies = request.Header("Cookie");
  FRequestSecure = request.Secure;
  FNewCookies.clear();
  TWipeAtExit wipe(request.Body);
  bool event = request.Method == "POST";
  String ended = ApplySessionHooks();
  if (!ended.empty()) return AnswerEnded(ended, event);
  if (event) return AnswerEvent(request.Body);
  return AnswerPage();
}

String TIWApplication::RequestCookie(std::string_view name) const {
  auto cookies = ParseCookies(FRequestCookies);
  auto it = cookies.find(name);
  return it == cookies.end() ? String() : it->second;
}

namespace {
bool IsCookieToken(const String& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '.' || c == '_' || c == '-';
  });
}
}  // namespace

void TIWApplication::SetCookie(const String& name, const String& value, int64_t maxAgeSeconds) {
  if (!IsCookieToken(name) || !IsCookieToken(value))
    throw EInvalidOperation("A cookie's name and value must be letters, digits and \"._-\"");
  FNewCookies.push_back(name + "=" + value + "; Path=/; Max-Age=" + IntToStr(maxAgeSeconds) +
                        "; HttpOnly" + (FRequestSecure ? "; Secure" : "") + "; SameSite=Strict");
}

String TIWApplication::ApplySessionHooks() {
  TIWSessionVerdict verdict = FHooks->Run(*this);
  if (!FEndRequested.empty() && verdict.Kind != TIWSessionVerdict::vkEnd)
    verdict = TIWSessionVerdict::End(FEndRequested);
  FEndRequested.clear();
  if (verdict.Kind == TIWSessionVerdict::vkHold && verdict.Page && verdict.Page != ActiveForm())
    verdict.Page->Show();  // an event posted from another page is then refused as stale
  if (verdict.Kind != TIWSessionVerdict::vkEnd) return String();
  StartAfresh();
  return verdict.Reason.empty() ? String("The session has ended.") : verdict.Reason;
}

// Nothing of the ended session stays: its forms go, and it gets a new id and token.
void TIWApplication::StartAfresh() {
  for (TIWAppForm* form : FForms) form->Release();
  FSignedInUser.clear();
  ChangeSessionId();
}

// The event that came with the request is not run: the fresh main form answers, whole.
THttpResponse TIWApplication::AnswerEnded(const String& reason, bool event) {
  TIWLog::Warning(WithoutSecrets("session ended before its request: " + reason));
  TShownError shown;
  shown.Keep(reason);
  String page;
  shown = FinishEvent(shown, page, nullptr);
  if (FTerminated) return Html(PageDocument(TIWRendering(), EndedPage()));
  String element = PageElement(FLast, FToken, page, shown.Text());
  return event ? Json(EventAnswer(FLast, element)) : Html(PageDocument(FLast, element));
}

TIWShownPage TIWApplication::Perform(const std::function<void()>& action) {
  TIWApplicationScope scope(this);
  TShownError shown;
  shown.Catch(action);
  String body;
  shown = FinishEvent(shown, body, nullptr);
  if (FTerminated) return {EndedPage(), shown.Text()};
  return {body.empty() ? CurrentPage(shown.Text()) : PageElement(FLast, FToken, body, shown.Text()),
          shown.Text()};
}

String TIWApplication::CurrentPage(const String& error) const {
  for (const TIWAppForm* form : FForms) {
    if (form->Serial() != FLast.FormSerial) continue;
    try {
      String body;
      RenderForm(*form, body);
      return PageElement(FLast, FToken, body, error);
    } catch (const std::exception&) {
      return String();
    }
  }
  return String();
}

void TIWApplication::LogShownError(const String& error) const {
  if (!error.empty()) TIWLog::Error(WithoutSecrets("error shown on the page: " + error));
}

THttpResponse TIWApplication::AnswerPage() {
  TShownError shown;
  shown.Catch([&] { FinishRequest(); });
  if (FTerminated) return Html(PageDocument(EndedRendering(), EndedPage()));
  String body;
  shown.Catch([&] { Render(body, nullptr); });
  LogShownError(shown.Text());
  return Html(PageDocument(FLast, PageElement(FLast, FToken, body, shown.Text())));
}

THttpResponse TIWApplication::AnswerEvent(const String& body) {
  TIWControl* sender = nullptr;
  TIWEventRequest event;
  TEventWipe wipe{event};
  TShownError shown;
  try {
    event = TIWEventRequest::Parse(body);
    shown.Catch([&] { RunHooksBeforeCheck(event); });
    if (shown.Empty()) sender = CheckEvent(event);
  } catch (const EIWRefused& refused) {
    TIWLog::Warning(WithoutSecrets("event refused with " + IntToStr(refused.Status()) + ": " +
                                   refused.Message()));
    return THttpResponse::Text(refused.Status(), refused.Message() + "\n");
  }
  if (sender) {
    shown.Catch([&] {
      ApplyValues(event);
      sender->DoEvent(event.Event, event.Parameter);
    });
  }
  String page;
  TIWPatch patch;
  shown = FinishEvent(shown, page, &patch);
  LogShownError(shown.Text());
  if (FTerminated) return Json(EventAnswer(EndedRendering(), EndedPage()));
  if (!page.empty())
    return Json(EventAnswer(FLast, PageElement(FLast, FToken, page, shown.Text())));
  return Json(PatchAnswer(FLast, FToken, patch, shown.Text()));
}

TIWApplication::TShownError TIWApplication::FinishEvent(TShownError shown, String& body,
                                                        TIWPatch* patch) {
  shown.Catch([&] { FinishRequest(); });
  if (FTerminated) return shown;
  // After a failed handler the page keeps its last good rendering, unless the handler got as
  // far as making another form active.
  bool sameForm = ActiveForm() && ActiveForm()->Serial() == FLast.FormSerial;
  if (shown.Empty() || !sameForm)
    shown.Catch([&] { Render(body, patch); });
  else
    FLast.Seq = ++FSeq;
  return shown;
}

// Only for a post from the active form's page that carries the session's token: a forged post
// gets its refusal from CheckEvent, never an answer from a hook. The event does not run when
// its form's policy could not be applied.
void TIWApplication::RunHooksBeforeCheck(const TIWEventRequest& event) {
  TIWAppForm* form = ActiveForm();
  if (form && form->Serial() == event.Form && MaskedTokenMatches(event.Token, FToken))
    form->RunRequestHooks();
}

TIWControl* TIWApplication::CheckEvent(const TIWEventRequest& event) const {
  if (!MaskedTokenMatches(event.Token, FToken)) throw EIWRefused(403, "Invalid anti-forgery token");
  TIWAppForm* form = ActiveForm();
  if (!form || form->Serial() != event.Form || FLast.FormSerial != event.Form)
    throw EIWRefused(409, "The page's form is no longer active");
  if (event.Seq != FLast.Seq) throw EIWRefused(409, "The page is out of date");
  auto* sender = FLast.Controls.contains(event.Sender)
                     ? dynamic_cast<TIWControl*>(form->FindComponent(event.Sender))
                     : nullptr;
  if (!sender) throw EIWRefused(404, "No control " + event.Sender + " on the page");
  // What the page showed usable and is no longer (a policy or a switch changed since) makes the
  // page out of date, and the browser loads it afresh; what it never showed so is refused.
  if (!sender->IsVisible() || !sender->IsEnabled())
    throw EIWRefused(FLast.Usable.contains(event.Sender) ? 409 : 403,
                     "Control " + event.Sender + " is not available");
  if (!sender->HandlesEvent(event.Event))
    throw EIWRefused(400, "Control " + event.Sender + " has no event " + event.Event);
  sender->CheckEventParameter(event.Event, event.Parameter);
  for (const auto& [name, value] : event.Values) {
    auto* input = FLast.Inputs.contains(name) ? dynamic_cast<TIWControl*>(form->FindComponent(name))
                                              : nullptr;
    if (!input) throw EIWRefused(404, "No input " + name + " on the page");
    if (!input->AcceptsInput())
      throw EIWRefused(FLast.Writable.contains(name) ? 409 : 403,
                       "Input " + name + " takes no value");
    if (!input->ValidInputValue(value))
      throw EIWRefused(400, "Input " + name + " cannot take that value");
  }
  for (const auto& [name, page] : event.Tabs) FindShownTabControl(*form, name, page);
  return sender;
}

TIWTabControl* TIWApplication::FindShownTabControl(const TIWAppForm& form, const String& name,
                                                   int64_t page) const {
  auto* tabs = FLast.Controls.contains(name)
                   ? dynamic_cast<TIWTabControl*>(form.FindComponent(name))
                   : nullptr;
  if (!tabs) throw EIWRefused(404, "No tab control " + name + " on the page");
  if (!tabs->IsVisible() || !tabs->IsEnabled())
    throw EIWRefused(403, "Tab control " + name + " is not available");
  if (!tabs->CanShowPage(page))
    throw EIWRefused(400, "Tab control " + name + " has no page " + IntToStr(page) + " to show");
  return tabs;
}

void TIWApplication::ApplyValues(const TIWEventRequest& event) const {
  TIWAppForm* form = ActiveForm();
  for (const auto& [name, value] : event.Values)
    static_cast<TIWControl*>(form->FindComponent(name))->SetInputValue(value);
  // The tab the user was on is kept, so the next full render shows it again.
  for (const auto& [name, page] : event.Tabs)
    FindShownTabControl(*form, name, page)->SetActivePage(static_cast<int>(page));
}

void TIWApplication::FinishRequest() {
  for (size_t i = FForms.size(); i-- > 0;)
    if (i < FForms.size() && FForms[i]->Released()) FForms[i]->Free();
  if (FTerminated || ActiveForm()) return;
  const TClassInfo* mainClass = TIWAppForm::MainFormClass();
  if (!mainClass) throw EInvalidOperation("No main form class is registered");
  TIWAppForm::Create(mainClass)->Show();
}

void TIWApplication::Render(String& body, TIWPatch* patch) {
  TIWAppForm* form = ActiveForm();
  std::exception_ptr failed;
  try {
    if (!form) throw EInvalidOperation("No form to show");
    form->OnRender()(form);
    form->RunRequestHooks();
    if (patch && form->Serial() == FLast.FormSerial && !FTokenRenewed)
      PatchPage(*form, FLast, *patch);
    else
      RenderWhole(*form, body);
  } catch (const std::exception&) {
    failed = std::current_exception();
  }
  // A hook may have closed the form (its user lost the right to it): the one active now shows.
  if (form && form->Released()) {
    form = ActiveForm();
    patch = nullptr;
  }
  // A page load shows the form even when its render handler failed.
  if (failed && !patch && form) {
    try {
      RenderWhole(*form, body);
    } catch (const std::exception&) {
      body.clear();
    }
  }
  FLast.Seq = ++FSeq;
  if (failed) std::rethrow_exception(failed);
}

void TIWApplication::RenderWhole(const TIWAppForm& form, String& body) {
  FLast = RenderForm(form, body);
  FTokenRenewed = false;
  PageSent(form, FLast);
}

}  // namespace kav
