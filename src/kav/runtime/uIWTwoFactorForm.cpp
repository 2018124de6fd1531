#include <kav/runtime/uIWTwoFactorForm.h>

#include <kav/core-contract/uKavTotp.h>
#include <kav/platform/iw/IWApplication.h>
#include <kav/platform/iw/IWImageFile.h>
#include <kav/platform/iw/IWRegion.h>
#include <kav/platform/iw/IWServerInternalFiles.h>
#include <kav/platform/rtl/ClassBuilder.h>
#include <kav/platform/rtl/SecureWipe.h>
#include <kav/runtime/uIWPageParts.h>

namespace kav {

namespace {
// Groups of four, as apps that take the key typed show it.
String Grouped(const String& secret) {
  String text;
  for (size_t i = 0; i < secret.size(); i += 4) text += (i ? " " : "") + secret.substr(i, 4);
  return text;
}

constexpr int kCodesTop = 330;
}  // namespace

TIWTwoFactorForm::TIWTwoFactorForm(TComponent* owner) : TIWAppForm(owner) {
  SetName("IWTwoFactorForm");
  SetTitle("Two-step sign-in");
  TIWServerInternalFiles::Add("IW_GFX_permission", "/gfx/permission.gif");
  auto* header = Place<TIWRegion>(this, "IWRegion2", 0, 0, 520, 26);
  header->SetColor(16311509);
  Place<TIWImageFile>(this, "IWImageFile1", 6, 5, 16, 16)->SetImageFile("/gfx/permission.gif");
  lbTitle = PlaceLabel(this, "lbTitle", "Two-step sign-in", 28, 5);
  lbTitle->Font()->SetName("Tahoma");
  lbTitle->Font()->SetSize(10);
  lbTitle->Font()->SetBold(true);
  lbStatus = PlaceLabel(this, "lbStatus", "", 12, 40);
  imgQrCode = Place<TIWQrCode>(this, "imgQrCode", 12, 66);
  lbSecret = PlaceLabel(this, "lbSecret", "", 12, 250);
  edCode = Place<TIWEdit>(this, "edCode", 200, 276, 100, 22);
  lbCode = PlaceLabel(this, "lbCode", "Code from the app:", 12, 280);
  lbCode->SetFocusControl(edCode);
  btConfirm = PlaceButton(this, "btConfirm", "Turn on", 310, 274);
  btConfirm->SetDefault(true);
  btConfirm->OnClick().Set([this](TObject* s) { btConfirmClick(s); }, "btConfirmClick");
  btTurnOff = PlaceButton(this, "btTurnOff", "Turn off", 310, 274);
  btTurnOff->OnClick().Set([this](TObject* s) { btTurnOffClick(s); }, "btTurnOffClick");
  lbMessage = PlaceLabel(this, "lbMessage", "", 12, 306);
  lbMessage->Font()->SetColor(192);
  for (int i = 0; i < kavRecoveryCodeCount; ++i) {
    String name = "lbRecoveryCode" + IntToStr(i);
    lbRecoveryCodes.push_back(PlaceLabel(this, name.c_str(), "", 24, kCodesTop + 22 * i));
  }
  btClose = PlaceButton(this, "btClose", "Close", 12, kCodesTop + 22 * kavRecoveryCodeCount + 8);
  btClose->SetCancel(true);
  btClose->OnClick().Set([this](TObject* s) { btCloseClick(s); }, "btCloseClick");
  SetActiveControl(edCode);
}

TIWTwoFactorForm::~TIWTwoFactorForm() {
  SecureWipe(FSecret);
}

void TIWTwoFactorForm::SetSecurityManager(TkavSecurityManager* manager) {
  ReferTo(FSecurityManager, manager);
}

void TIWTwoFactorForm::Notification(TComponent* component, TOperation operation) {
  TIWAppForm::Notification(component, operation);
  if (operation == opRemove && component == FSecurityManager) FSecurityManager = nullptr;
}

void TIWTwoFactorForm::Start(const String& issuer) {
  if (FSecurityManager->SecondStep().Enrolled(FSecurityManager->SignedInUser()))
    ShowEnrolled();
  else
    ShowNewSecret(issuer);
}

void TIWTwoFactorForm::SetRequired(bool required) {
  FRequired = required;
  btClose->SetVisible(!required);
  if (required) lbMessage->SetCaption("Your account needs a second sign-in step before you go on.");
}

void TIWTwoFactorForm::ShowNewSecret(const String& issuer) {
  FSecret = NewTotpSecret();
  lbStatus->SetCaption("Scan this code with your authenticator app, or type the key below.");
  imgQrCode->SetText(TotpUri(issuer, FSecurityManager->SignedInUser(), FSecret));
  lbSecret->SetCaption("Key: " + Grouped(FSecret));
  btTurnOff->SetVisible(false);
}

void TIWTwoFactorForm::ShowEnrolled() {
  SecureWipe(FSecret);
  lbStatus->SetCaption("Two-step sign-in is on. To turn it off, type a current code.");
  imgQrCode->SetText("");
  imgQrCode->SetVisible(false);
  lbSecret->SetCaption("");
  lbSecret->SetVisible(false);
  btConfirm->SetVisible(false);
  btTurnOff->SetVisible(true);
}

void TIWTwoFactorForm::ShowRecoveryCodes(std::vector<String>& codes) {
  ShowEnrolled();
  lbStatus->SetCaption("Two-step sign-in is on.");
  lbCode->SetVisible(false);
  edCode->SetVisible(false);
  btTurnOff->SetVisible(false);
  lbMessage->SetCaption(
      "Keep these recovery codes somewhere safe. Each works once, in place of a code from the "
      "app. They are not shown again.");
  lbMessage->Font()->SetColor(0);
  for (size_t i = 0; i < codes.size() && i < lbRecoveryCodes.size(); ++i) {
    lbRecoveryCodes[i]->SetCaption(codes[i]);
    SecureWipe(codes[i]);
  }
  SetRequired(false);
}

String TIWTwoFactorForm::TakeCode() {
  String code = edCode->Text();
  edCode->SetText("");
  return code;
}

bool TIWTwoFactorForm::Throttled(const std::function<void()>& check) {
  try {
    check();
  } catch (const EkavSignInThrottled& throttled) {
    lbMessage->SetCaption(throttled.what());
    return true;
  }
  return false;
}

void TIWTwoFactorForm::btConfirmClick(TObject*) {
  String code = TakeCode();
  if (FSecret.empty() || !FSecurityManager) return;
  std::vector<String> codes;
  if (Throttled([&] { codes = FSecurityManager->EnrolSecondStep(FSecret, code); })) return;
  if (codes.empty()) {
    lbMessage->SetCaption("That code is not right. Type the code the app shows now.");
    return;
  }
  ShowRecoveryCodes(codes);
}

void TIWTwoFactorForm::btTurnOffClick(TObject*) {
  String code = TakeCode();
  if (!FSecurityManager) return;
  bool off = false;
  if (Throttled([&] { off = FSecurityManager->TurnOffSecondStep(code); })) return;
  if (!off) {
    lbMessage->SetCaption("That code is not right, so two-step sign-in stays on.");
    return;
  }
  WebApplication()->ActiveForm()->Release();
}

void TIWTwoFactorForm::btCloseClick(TObject*) {
  if (FRequired) return;
  WebApplication()->ActiveForm()->Release();
}

void RegisterIWTwoFactorForm() {
  using F = TIWTwoFactorForm;
  RegisterClass<F>()
      .Reference("SecurityManager", &F::SecurityManager, &F::SetSecurityManager)
      .Handler("btConfirmClick", &F::btConfirmClick)
      .Handler("btTurnOffClick", &F::btTurnOffClick)
      .Handler("btCloseClick", &F::btCloseClick);
  RegisterClass<TIWQrCode>();
}

}  // namespace kav
