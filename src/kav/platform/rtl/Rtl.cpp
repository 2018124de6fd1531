#include <kav/platform/rtl/Rtl.h>

#include <mutex>

#include <kav/platform/rtl/ClassBuilder.h>
#include <kav/platform/rtl/Strings.h>

namespace kav {

void RegisterRtl() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterClass<TPersistent>();
    RegisterClass<TComponent>()
        .Property("Name", &TComponent::Name, &TComponent::SetName, String())
        .NotStored()
        .Property("Tag", &TComponent::Tag, &TComponent::SetTag, 0);
    RegisterClass<TStrings>();
    RegisterClass<TStringList>();
    RegisterClass<TFont>()
        .Property("Name", &TFont::Name, &TFont::SetName, String())
        .Property("Size", &TFont::Size, &TFont::SetSize, 0)
        .Color("Color", &TFont::Color, &TFont::SetColor, clNone)
        .Property("Bold", &TFont::Bold, &TFont::SetBold, false)
        .Property("Italic", &TFont::Italic, &TFont::SetItalic, false)
        .Property("Underline", &TFont::Underline, &TFont::SetUnderline, false);
  });
}

}  // namespace kav
