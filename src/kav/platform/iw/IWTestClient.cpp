#include <kav/platform/iw/IWTestClient.h>

#include <future>
#include <nlohmann/json.hpp>

#include <kav/platform/iw/IWControl.h>
#include <kav/platform/iw/IWEventRequest.h>
#include <kav/platform/iw/IWTabControl.h>
#include <kav/platform/iw/IWTreeView.h>

namespace kav {

TIWTestClient::TIWTestClient(TIWServerController& controller) : FController(controller) {}

THttpResponse TIWTestClient::Send(THttpRequest request) {
  // As a browser that reached the server by its address.
  if (request.Header("Host").empty())
    request.Headers.emplace_back("Host", FController.BoundAddress());
  String cookies;
  if (!FSessionId.empty()) cookies = String(TIWServerController::kSessionCookie) + "=" + FSessionId;
  for (const auto& [name, value] : FCookies)
    cookies += (cookies.empty() ? "" : "; ") + name + "=" + value;
  if (!cookies.empty()) request.Headers.emplace_back("Cookie", cookies);
  std::promise<THttpResponse> answer;
  FController.Serve(std::move(request), [&answer](THttpResponse r) { answer.set_value(r); });
  THttpResponse response = answer.get_future().get();
  FSetCookies.clear();
  for (const auto& [name, value] : response.Headers) {
    if (!SameText(name, "Set-Cookie")) continue;
    FSetCookies.push_back(value);
    String prefix = String(TIWServerController::kSessionCookie) + "=";
    if (value.starts_with(prefix))
      FSessionId = value.substr(prefix.size(), value.find(';') - prefix.size());
    else
      KeepCookie(value);
  }
  FStatus = response.Status;
  FBody = response.Body;
  return response;
}

void TIWTestClient::KeepCookie(const String& setCookie) {
  size_t eq = setCookie.find('=');
  size_t end = setCookie.find(';');
  if (eq == String::npos || eq > end) return;
  String name = setCookie.substr(0, eq);
  if (setCookie.find("; Max-Age=0") != String::npos)
    FCookies.erase(name);
  else
    FCookies[name] = setCookie.substr(eq + 1, end - eq - 1);
}

String TIWTestClient::Cookie(const String& name) const {
  auto it = FCookies.find(name);
  return it == FCookies.end() ? String() : it->second;
}

int TIWTestClient::Start() {
  THttpRequest request;
  request.Method = "GET";
  request.Target = "/";
  THttpResponse response = Send(std::move(request));
  FShownTabs.clear();
  if (response.Status == 200) {
    size_t from = response.Body.find("<div id=\"IW_Page\"");
    size_t to = response.Body.find("</main><div id=\"IW_Veil\">");
    if (from != String::npos && to != String::npos) FHtml = response.Body.substr(from, to - from);
  }
  return FStatus;
}

int TIWTestClient::Post(const String& controlName, const String& eventName,
                        const String& parameter) {
  TIWEventRequest event;
  event.Form = StrToInt(PageAttribute("data-iw-form"));
  event.Seq = StrToInt(PageAttribute("data-iw-seq"));
  event.Token = PageAttribute("data-iw-token");
  event.Sender = controlName;
  event.Event = eventName;
  event.Parameter = parameter;
  for (const auto& [name, page] : FShownTabs) event.Tabs.emplace_back(name, page);
  for (const auto& [name, value] : FTyped) event.Values.emplace_back(name, value);
  FTyped.clear();
  THttpRequest request;
  request.Method = "POST";
  request.Target = "/";
  request.Headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
  request.Body = event.Encode();
  THttpResponse response = Send(std::move(request));
  if (response.Status != 200) return FStatus;
  nlohmann::json answer = nlohmann::json::parse(response.Body);
  if (answer.contains("page")) {
    FHtml = answer.at("page");
    FShownTabs.clear();  // a new page shows the tabs the server chose
  } else {
    const String error = answer.at("error");
    FHtml =
        PatchedPage(InSession([&](TIWApplication& app) { return app.CurrentPage(error); }), error);
  }
  return FStatus;
}

int TIWTestClient::Click(const String& controlName) {
  if (int status = ShowPagesHolding(controlName); status != 200) return status;
  return Post(controlName, "OnClick");
}

int TIWTestClient::ClickItem(const String& treeName, int itemIndex) {
  TIWTreeViewItem* item = Control<TIWTreeView>(treeName)->Items()->Items(itemIndex);
  if (int status = ShowPagesHolding(treeName); status != 200) return status;
  return Post(treeName, "OnTreeItemClick", IntToStr(item->Id()));
}

int TIWTestClient::ShowPagesHolding(const String& controlName) {
  std::shared_ptr<TIWApplication> app = FController.FindSession(FSessionId);
  TIWAppForm* form = app ? app->ActiveForm() : nullptr;
  std::vector<std::pair<String, int>> pages;  // outermost first
  auto* control = form ? dynamic_cast<TIWControl*>(form->FindComponent(controlName)) : nullptr;
  for (TIWControl* c = control; c && c->Parent(); c = c->Parent()) {
    auto* page = dynamic_cast<TIWTabPage*>(c);
    auto* tabs = dynamic_cast<TIWTabControl*>(c->Parent());
    if (page && tabs) pages.emplace(pages.begin(), tabs->Name(), tabs->IndexOfPage(page));
  }
  for (const auto& [tabs, index] : pages) {
    auto shown = FShownTabs.find(tabs);
    if (shown != FShownTabs.end() && shown->second == index) continue;
    if (int status = ShowTab(tabs, index); status != 200) return status;
  }
  return 200;
}

int TIWTestClient::ShowTab(const String& tabControlName, int pageIndex) {
  FShownTabs[tabControlName] = pageIndex;
  // A page that cannot be shown is left for the server to refuse with the next event.
  auto* tabs = dynamic_cast<TIWTabControl*>(ActiveForm()->FindComponent(tabControlName));
  if (!tabs || pageIndex < 0 || pageIndex >= tabs->PageCount()) return 200;
  const size_t at = FHtml.find("id=\"" + tabs->Pages(pageIndex)->Name() + "\"");
  if (at == String::npos) return 200;
  const String element = FHtml.substr(at, FHtml.find('>', at) - at);
  if (element.find("data-iw-unwritten") == String::npos) return 200;
  return Post(tabControlName, "OnShowPage");
}

void TIWTestClient::Perform(const std::function<void()>& action) {
  TIWShownPage shown;
  InSession([&](TIWApplication& app) {
    shown = app.Perform(action);
    return shown.Element;
  });
  FHtml = PatchedPage(shown.Element, shown.Error);
}

String TIWTestClient::InSession(const std::function<String(TIWApplication&)>& task) {
  std::shared_ptr<TIWApplication> app = FController.FindSession(FSessionId);
  if (!app) throw EInvalidOperation("No session: call Start first");
  std::promise<String> page;
  if (!app->Queue().Post([&] { page.set_value(task(*app)); }))
    throw EInvalidOperation("The session's queue is full");
  return page.get_future().get();
}

String TIWTestClient::PatchedPage(const String& page, const String& error) const {
  if (!page.empty()) return page;
  const String open = "<div class=\"iw-form\" data-iw-slot>";
  size_t from = FHtml.find(open);
  // The form's element and the page's close the page element.
  String body = from == String::npos
                    ? String()
                    : FHtml.substr(from + open.size(), FHtml.size() - from - open.size() - 12);
  TIWApplication& app = Application();
  return PageElement(app.LastRendering(), app.AntiForgeryToken(), body, error);
}

String TIWTestClient::Error() const {
  const String open = "<div id=\"IW_Error\" class=\"iw-error\" role=\"alert\">";
  size_t from = FHtml.find(open);
  if (from == String::npos) return String();
  from += open.size();
  return FHtml.substr(from, FHtml.find("</div>", from) - from);
}

TIWApplication& TIWTestClient::Application() const {
  std::shared_ptr<TIWApplication> app = FController.FindSession(FSessionId);
  if (!app) throw EInvalidOperation("No session: call Start first");
  return *app;
}

TComponent* TIWTestClient::FindControl(const String& name) const {
  TIWAppForm* form = ActiveForm();
  TComponent* control = form ? form->FindComponent(name) : nullptr;
  if (!control) throw EComponentError("No control " + name + " on the active form");
  return control;
}

String TIWTestClient::PageAttribute(const char* name) const {
  String key = String(name) + "=\"";
  size_t from = FHtml.find(key);
  if (from == String::npos) throw EInvalidOperation("No page loaded");
  from += key.size();
  return FHtml.substr(from, FHtml.find('"', from) - from);
}

}  // namespace kav
