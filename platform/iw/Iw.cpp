#include "Iw.h"

#include <mutex>

#include "ClassBuilder.h"
#include "IWAppForm.h"
#include "IWButton.h"
#include "IWContainerLayout.h"
#include "IWEdit.h"
#include "IWLabel.h"
#include "IWRegion.h"
#include "IWServerInternalFiles.h"
#include "Rtl.h"

void RegisterIwResources();  // generated from the client files

void RegisterIw() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterRtl();
    RegisterIwResources();
    TIWServerInternalFiles::Add("IW_CLIENT_JS", "/iw/client.js");
    TIWServerInternalFiles::Add("IW_CLIENT_CSS", "/iw/client.css");

    RegisterClass<TIWScriptEvent>()
        .Property("EventName", &TIWScriptEvent::EventName, &TIWScriptEvent::SetEventName, String())
        .Property("Script", &TIWScriptEvent::Script, &TIWScriptEvent::SetScript, String());
    RegisterClass<TIWScriptEvents>();
    RegisterClass<TIWContainerLayout>();
    RegisterClass<TIWAppForm>()
        .Property("Title", &TIWAppForm::Title, &TIWAppForm::SetTitle, String())
        .Reference("LayoutMgr", &TIWAppForm::LayoutMgr, &TIWAppForm::SetLayoutMgr)
        .Property("RenderInvisibleControls", &TIWAppForm::RenderInvisibleControls,
                  &TIWAppForm::SetRenderInvisibleControls, false)
        .Property("LockUntilLoaded", &TIWAppForm::LockUntilLoaded, &TIWAppForm::SetLockUntilLoaded,
                  true)
        .Property("LockOnSubmit", &TIWAppForm::LockOnSubmit, &TIWAppForm::SetLockOnSubmit, true)
        .Event("OnCreate", &TIWAppForm::OnCreate)
        .Event("OnRender", &TIWAppForm::OnRender);
    RegisterClass<TIWControl>()
        .Property("Left", &TIWControl::Left, &TIWControl::SetLeft, 0)
        .Property("Top", &TIWControl::Top, &TIWControl::SetTop, 0)
        .Property("Width", &TIWControl::Width, &TIWControl::SetWidth, 0)
        .Property("Height", &TIWControl::Height, &TIWControl::SetHeight, 0)
        .Property("Visible", &TIWControl::Visible, &TIWControl::SetVisible, true)
        .Property("Enabled", &TIWControl::Enabled, &TIWControl::SetEnabled, true)
        .Object("Font", &TIWControl::Font);
    RegisterClass<TIWRegion>().Color("Color", &TIWRegion::Color, &TIWRegion::SetColor, clNone);
    RegisterClass<TIWLabel>().Property("Caption", &TIWLabel::Caption, &TIWLabel::SetCaption,
                                       String());
    RegisterClass<TIWButton>()
        .Property("Caption", &TIWButton::Caption, &TIWButton::SetCaption, String())
        .Color("Color", &TIWButton::Color, &TIWButton::SetColor, clNone)
        .Object("ScriptEvents", &TIWButton::ScriptEvents)
        .Event("OnClick", &TIWButton::OnClick);
    RegisterClass<TIWEdit>()
        .Property("Text", &TIWEdit::Text, &TIWEdit::SetText, String())
        .Property("PasswordPrompt", &TIWEdit::PasswordPrompt, &TIWEdit::SetPasswordPrompt, false)
        .Property("ReadOnly", &TIWEdit::ReadOnly, &TIWEdit::SetReadOnly, false);
  });
}
