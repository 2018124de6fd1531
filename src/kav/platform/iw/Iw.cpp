#include <kav/platform/iw/Iw.h>

#include <mutex>

#include <kav/platform/db/Db.h>
#include <kav/platform/iw/IWAppForm.h>
#include <kav/platform/iw/IWButton.h>
#include <kav/platform/iw/IWComboBox.h>
#include <kav/platform/iw/IWContainerLayout.h>
#include <kav/platform/iw/IWDBCheckBox.h>
#include <kav/platform/iw/IWDBEdit.h>
#include <kav/platform/iw/IWDBLabel.h>
#include <kav/platform/iw/IWEdit.h>
#include <kav/platform/iw/IWGrid.h>
#include <kav/platform/iw/IWImageFile.h>
#include <kav/platform/iw/IWLabel.h>
#include <kav/platform/iw/IWRadioGroup.h>
#include <kav/platform/iw/IWRegion.h>
#include <kav/platform/iw/IWServerInternalFiles.h>
#include <kav/platform/iw/IWTabControl.h>
#include <kav/platform/iw/IWTreeView.h>
#include <kav/platform/rtl/ClassBuilder.h>
#include <kav/platform/rtl/Rtl.h>

namespace kav {

void RegisterIwResources();  // generated from the client files

void RegisterIw() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterRtl();
    RegisterDb();
    RegisterIwResources();
    TIWServerInternalFiles::Add("IW_CLIENT_JS", "/iw/client.js");
    TIWServerInternalFiles::Add("IW_CLIENT_CSS", "/iw/client.css");
    TIWServerInternalFiles::Add("IW_FAVICON", "/favicon.svg");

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
        .Reference("ActiveControl", &TIWAppForm::ActiveControl, &TIWAppForm::SetActiveControl)
        .Event("OnCreate", &TIWAppForm::OnCreate)
        .Event("OnRender", &TIWAppForm::OnRender);
    RegisterClass<TIWControl>()
        .Property("Left", &TIWControl::Left, &TIWControl::SetLeft, 0)
        .Property("Top", &TIWControl::Top, &TIWControl::SetTop, 0)
        .Property("Width", &TIWControl::Width, &TIWControl::SetWidth, 0)
        .Property("Height", &TIWControl::Height, &TIWControl::SetHeight, 0)
        .Property("Visible", &TIWControl::Visible, &TIWControl::SetVisible, true)
        .Property("Enabled", &TIWControl::Enabled, &TIWControl::SetEnabled, true)
        .Property("TabOrder", &TIWControl::TabOrder, &TIWControl::SetTabOrder, 0)
        .Object("Font", &TIWControl::Font);
    RegisterClass<TIWRegion>().Color("Color", &TIWRegion::Color, &TIWRegion::SetColor, clNone);
    RegisterClass<TIWTreeViewItem>();
    RegisterClass<TIWTreeViewItems>();
    RegisterClass<TIWTreeView>()
        .Property("AutoIndent", &TIWTreeView::AutoIndent, &TIWTreeView::SetAutoIndent, true)
        .Property("UseItemImages", &TIWTreeView::UseItemImages, &TIWTreeView::SetUseItemImages,
                  true)
        .Property("TreeViewImagesWidth", &TIWTreeView::TreeViewImagesWidth,
                  &TIWTreeView::SetTreeViewImagesWidth, 16)
        .Property("TreeViewImagesHeigth", &TIWTreeView::TreeViewImagesHeigth,
                  &TIWTreeView::SetTreeViewImagesHeigth, 16)
        .Property("UseFrame", &TIWTreeView::UseFrame, &TIWTreeView::SetUseFrame, true)
        .Property("DoServerSidePlusMinus", &TIWTreeView::DoServerSidePlusMinus,
                  &TIWTreeView::SetDoServerSidePlusMinus, false)
        .Event("OnTreeItemClick", &TIWTreeView::OnTreeItemClick);
    RegisterClass<TIWTabControl>()
        .Property("ActivePage", &TIWTabControl::ActivePage, &TIWTabControl::SetActivePage, 0)
        .Color("ActiveTabColor", &TIWTabControl::ActiveTabColor, &TIWTabControl::SetActiveTabColor,
               clNone)
        .Color("InactiveTabColor", &TIWTabControl::InactiveTabColor,
               &TIWTabControl::SetInactiveTabColor, clNone)
        .Object("ActiveTabFont", &TIWTabControl::ActiveTabFont)
        .Object("InactiveTabFont", &TIWTabControl::InactiveTabFont);
    RegisterClass<TIWTabPage>()
        .Property("Title", &TIWTabPage::Title, &TIWTabPage::SetTitle, String())
        .Color("Color", &TIWTabPage::Color, &TIWTabPage::SetColor, clNone);
    // Items before ItemIndex: the index is checked against them.
    RegisterClass<TIWRadioGroup>()
        .Object("Items", &TIWRadioGroup::Items)
        .Property("ItemIndex", &TIWRadioGroup::ItemIndex, &TIWRadioGroup::SetItemIndex, -1)
        .Event("OnClick", &TIWRadioGroup::OnClick);
    RegisterClass<TIWGrid>()
        .Object("Columns", &TIWGrid::Columns)
        .Property("Caption", &TIWGrid::Caption, &TIWGrid::SetCaption, String());
    RegisterClass<TIWComboBox>()
        .Object("Items", &TIWComboBox::Items)
        .Property("ItemIndex", &TIWComboBox::ItemIndex, &TIWComboBox::SetItemIndex, -1);
    RegisterClass<TIWImageFile>().Property("ImageFile", &TIWImageFile::ImageFile,
                                           &TIWImageFile::SetImageFile, String());
    RegisterClass<TIWLabel>()
        .Property("Caption", &TIWLabel::Caption, &TIWLabel::SetCaption, String())
        .Reference("FocusControl", &TIWLabel::FocusControl, &TIWLabel::SetFocusControl);
    RegisterClass<TIWButton>()
        .Property("Caption", &TIWButton::Caption, &TIWButton::SetCaption, String())
        .Color("Color", &TIWButton::Color, &TIWButton::SetColor, clNone)
        .Property("Default", &TIWButton::Default, &TIWButton::SetDefault, false)
        .Property("Cancel", &TIWButton::Cancel, &TIWButton::SetCancel, false)
        .Object("ScriptEvents", &TIWButton::ScriptEvents)
        .Event("OnClick", &TIWButton::OnClick);
    RegisterClass<TIWEdit>()
        .Property("Text", &TIWEdit::Text, &TIWEdit::SetText, String())
        .Property("PasswordPrompt", &TIWEdit::PasswordPrompt, &TIWEdit::SetPasswordPrompt, false)
        .Property("ReadOnly", &TIWEdit::ReadOnly, &TIWEdit::SetReadOnly, false)
        .Property("Hint", &TIWEdit::Hint, &TIWEdit::SetHint, String())
        .Property("Placeholder", &TIWEdit::Placeholder, &TIWEdit::SetPlaceholder, String())
        .Event("OnAsyncKeyUp", &TIWEdit::OnAsyncKeyUp);
    RegisterClass<TIWDBEdit>()
        .Reference("DataSource", &TIWDBEdit::DataSource, &TIWDBEdit::SetDataSource)
        .Property("DataField", &TIWDBEdit::DataField, &TIWDBEdit::SetDataField, String());
    RegisterClass<TIWDBLabel>()
        .Reference("DataSource", &TIWDBLabel::DataSource, &TIWDBLabel::SetDataSource)
        .Property("DataField", &TIWDBLabel::DataField, &TIWDBLabel::SetDataField, String());
    RegisterClass<TIWDBCheckBox>()
        .Reference("DataSource", &TIWDBCheckBox::DataSource, &TIWDBCheckBox::SetDataSource)
        .Property("DataField", &TIWDBCheckBox::DataField, &TIWDBCheckBox::SetDataField, String())
        .Property("Caption", &TIWDBCheckBox::Caption, &TIWDBCheckBox::SetCaption, String())
        .Property("ValueChecked", &TIWDBCheckBox::ValueChecked, &TIWDBCheckBox::SetValueChecked,
                  String("true"))
        .Property("ValueUnchecked", &TIWDBCheckBox::ValueUnchecked,
                  &TIWDBCheckBox::SetValueUnchecked, String("false"))
        .Property("Checked", &TIWDBCheckBox::Checked, &TIWDBCheckBox::SetChecked, false);
  });
}

}  // namespace kav
