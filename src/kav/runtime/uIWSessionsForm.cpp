#include <kav/runtime/uIWSessionsForm.h>

#include <kav/core-contract/uKavAuditTrail.h>
#include <kav/platform/iw/IWApplication.h>
#include <kav/platform/rtl/ClassBuilder.h>
#include <kav/platform/rtl/PrintableText.h>
#include <kav/runtime/uIWPageParts.h>

namespace kav {

namespace {
bool IsOwn(const TIWSessionSummary& session) {
  return WebApplication() && session.Serial == WebApplication()->Serial();
}

// How the list of sessions to sign out names one.
String ChoiceText(const TIWSessionSummary& session) {
  return PrintableText(session.UserName) + " from " + PrintableText(session.ClientAddress) +
         ", since " + UtcText(session.SignedInAt) + (IsOwn(session) ? " (this session)" : "");
}
}  // namespace

TIWSessionsForm::TIWSessionsForm(TComponent* owner) : TIWAppForm(owner) {
  SetName("IWSessionsForm");
  SetTitle("Sessions on this server");
  lbTitle = Place<TIWLabel>(this, "lbTitle", 12, 8, 0, 0);
  lbTitle->SetCaption("Sessions on this server");
  lbTitle->Font()->SetBold(true);
  cbSession = Place<TIWComboBox>(this, "cbSession", 76, 40, 420, 22);
  auto* label = Place<TIWLabel>(this, "lbSession", 12, 44, 0, 0);
  label->SetCaption("Session:");
  label->SetFocusControl(cbSession);
  btSignOut = PlaceButton(this, "btSignOut", "Sign out", 506, 38);
  btSignOut->OnClick().Set([this](TObject* s) { btSignOutClick(s); }, "btSignOutClick");
  btRefresh = PlaceButton(this, "btRefresh", "Refresh", 12, 72);
  btRefresh->OnClick().Set([this](TObject* s) { btRefreshClick(s); }, "btRefreshClick");
  btNewer = PlaceButton(this, "btNewer", "Newer", 94, 72);
  btNewer->OnClick().Set([this](TObject* s) { btNewerClick(s); }, "btNewerClick");
  btOlder = PlaceButton(this, "btOlder", "Older", 172, 72);
  btOlder->OnClick().Set([this](TObject* s) { btOlderClick(s); }, "btOlderClick");
  btClose = PlaceButton(this, "btClose", "Close", 250, 72);
  btClose->OnClick().Set([this](TObject* s) { btCloseClick(s); }, "btCloseClick");
  lbMessage = Place<TIWLabel>(this, "lbMessage", 330, 76, 0, 0);
  grSessions = Place<TIWGrid>(this, "grSessions", 12, 108, 760, 0);
  grSessions->SetCaption("Signed-in sessions, newest first");
  for (const char* heading : {"User", "Client address", "Since (UTC)", "Last request (UTC)"})
    grSessions->Columns()->Add(heading);
}

void TIWSessionsForm::SetSecurityManager(TkavSecurityManager* manager) {
  ReferTo(FSecurityManager, manager);
}

void TIWSessionsForm::Notification(TComponent* component, TOperation operation) {
  TIWAppForm::Notification(component, operation);
  if (operation == opRemove && component == FSecurityManager) FSecurityManager = nullptr;
}

TIWServerController& TIWSessionsForm::Server() const {
  TIWServerController* server = WebApplication() ? WebApplication()->ServerController() : nullptr;
  if (!server) throw EkavSecurityError("This page runs only in a web session of a server");
  return *server;
}

void TIWSessionsForm::ShowNewest() {
  FPageStarts = {std::nullopt};
  ShowPage();
}

// One session more than the page shows tells whether an older page exists.
void TIWSessionsForm::ShowPage() {
  const std::optional<TIWSessionSummary>& start = FPageStarts.back();
  FShown = Server().SignedInSessions(start ? &*start : nullptr, kPageSize + 1);
  FHasOlder = FShown.size() > static_cast<size_t>(kPageSize);
  if (FHasOlder) FShown.pop_back();
  grSessions->SetRowCount(static_cast<int>(FShown.size()));
  cbSession->SetItemIndex(-1);
  cbSession->Items()->Clear();
  for (size_t i = 0; i < FShown.size(); ++i) {
    const TIWSessionSummary& session = FShown[i];
    const int row = static_cast<int>(i);
    grSessions->SetCell(row, colUser, PrintableText(session.UserName));
    grSessions->SetCell(row, colClient, PrintableText(session.ClientAddress));
    grSessions->SetCell(row, colSince, UtcText(session.SignedInAt));
    grSessions->SetCell(row, colLastRequest, UtcText(session.LastRequestAt));
    cbSession->Items()->Add(ChoiceText(session));
  }
  btNewer->SetEnabled(FPageStarts.size() > 1);
  btOlder->SetEnabled(FHasOlder);
  btSignOut->SetEnabled(!FShown.empty());
}

void TIWSessionsForm::btSignOutClick(TObject*) {
  const int chosen = cbSession->ItemIndex();
  if (chosen < 0) {
    lbMessage->SetCaption("Choose a session to sign out.");
    return;
  }
  const TIWSessionSummary session = FShown[static_cast<size_t>(chosen)];
  if (IsOwn(session)) {
    lbMessage->SetCaption("This is your own session: sign out from the home page.");
    return;
  }
  if (!Server().EndSession(session.Serial, kSignedOutReason)) {
    lbMessage->SetCaption("That session has ended already.");
  } else {
    if (TkavAuditTrail* trail = FSecurityManager ? FSecurityManager->AuditTrail() : nullptr)
      trail->Record(kavAudit::SessionEnded, session.UserName, {},
                    "ClientAddress=" + session.ClientAddress);
    lbMessage->SetCaption("Signed out " + PrintableText(session.UserName) + ".");
  }
  ShowPage();
}

void TIWSessionsForm::btRefreshClick(TObject*) {
  lbMessage->SetCaption("");
  ShowPage();
}

void TIWSessionsForm::btNewerClick(TObject*) {
  if (FPageStarts.size() > 1) FPageStarts.pop_back();
  ShowPage();
}

void TIWSessionsForm::btOlderClick(TObject*) {
  if (FHasOlder) FPageStarts.push_back(FShown.back());
  ShowPage();
}

void TIWSessionsForm::btCloseClick(TObject*) {
  WebApplication()->ActiveForm()->Release();
}

void RegisterIWSessionsForm() {
  using F = TIWSessionsForm;
  RegisterClass<F>()
      .Reference("SecurityManager", &F::SecurityManager, &F::SetSecurityManager)
      .Handler("btSignOutClick", &F::btSignOutClick)
      .Handler("btRefreshClick", &F::btRefreshClick)
      .Handler("btNewerClick", &F::btNewerClick)
      .Handler("btOlderClick", &F::btOlderClick)
      .Handler("btCloseClick", &F::btCloseClick);
}

}  // namespace kav
