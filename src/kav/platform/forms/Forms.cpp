#include <kav/platform/forms/Forms.h>

#include <mutex>

#include <kav/platform/forms/Bevel.h>
#include <kav/platform/forms/Button.h>
#include <kav/platform/forms/Form.h>
#include <kav/platform/forms/Image.h>
#include <kav/platform/forms/Label.h>
#include <kav/platform/forms/TreeView.h>
#include <kav/platform/rtl/ClassBuilder.h>
#include <kav/platform/rtl/Rtl.h>

namespace kav {

void RegisterForms() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterRtl();
    RegisterClass<TForm>()
        .Property("Caption", &TForm::Caption, &TForm::SetCaption, String())
        .Property("Left", &TForm::Left, &TForm::SetLeft, 0)
        .Property("Top", &TForm::Top, &TForm::SetTop, 0)
        .Property("ClientWidth", &TForm::ClientWidth, &TForm::SetClientWidth, 0)
        .Property("ClientHeight", &TForm::ClientHeight, &TForm::SetClientHeight, 0)
        .Color("Color", &TForm::Color, &TForm::SetColor, clBtnFace)
        .Enum("Position", "TPosition", {"poDesigned", "poScreenCenter"}, &TForm::Position,
              &TForm::SetPosition, poDesigned)
        .Enum("BorderStyle", "TFormBorderStyle", {"bsNone", "bsSingle", "bsSizeable", "bsDialog"},
              &TForm::BorderStyle, &TForm::SetBorderStyle, bsSizeable)
        .Event("OnCreate", &TForm::OnCreate);
    RegisterClass<TControl>()
        .Property("Left", &TControl::Left, &TControl::SetLeft, 0)
        .Property("Top", &TControl::Top, &TControl::SetTop, 0)
        .Property("Width", &TControl::Width, &TControl::SetWidth, 0)
        .Property("Height", &TControl::Height, &TControl::SetHeight, 0)
        .Property("Visible", &TControl::Visible, &TControl::SetVisible, true)
        .Property("Enabled", &TControl::Enabled, &TControl::SetEnabled, true);
    RegisterClass<TLabel>()
        .Property("Caption", &TLabel::Caption, &TLabel::SetCaption, String())
        .Object("Font", &TLabel::Font)
        .Color("Color", &TLabel::Color, &TLabel::SetColor, clNone)
        .Event<TNotifyEvent>("OnClick", &TLabel::OnClick);
    RegisterClass<TButton>()
        .Property("Caption", &TButton::Caption, &TButton::SetCaption, String())
        .Property("ModalResult", &TButton::ModalResult, &TButton::SetModalResult, mrNone)
        .Property("Default", &TButton::Default, &TButton::SetDefault, false)
        .Event<TNotifyEvent>("OnClick", &TButton::OnClick);
    RegisterClass<TImage>()
        .Property("Picture", &TImage::Picture, &TImage::SetPicture, String())
        .Event<TNotifyEvent>("OnClick", &TImage::OnClick);
    RegisterClass<TBevel>().Enum(
        "Shape", "TBevelShape",
        {"bsBox", "bsFrame", "bsTopLine", "bsBottomLine", "bsLeftLine", "bsRightLine", "bsSpacer"},
        &TBevel::Shape, &TBevel::SetShape, bsBox);
    RegisterClass<TTreeView>();
  });
}

}  // namespace kav
