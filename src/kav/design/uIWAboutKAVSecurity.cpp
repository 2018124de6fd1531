#include <kav/design/uIWAboutKAVSecurity.h>

#include <mutex>

#include <kav/platform/forms/Forms.h>
#include <kav/platform/rtl/ClassBuilder.h>
#include <kav/platform/rtl/StreamReader.h>
#include <kav/platform/shell/LinkOpener.h>

namespace kav {

void TVersionEditor::Edit() {
  TOwned<TfrmAboutKavUtilities> about(new TfrmAboutKavUtilities(nullptr));
  about->ShowModal();
}

TfrmAboutKavUtilities::TfrmAboutKavUtilities(TComponent* owner) : TForm(owner) {
  ReadComponentResource(this, "TfrmAboutKavUtilities.form.json");
}

void TfrmAboutKavUtilities::FormCreate(TObject*) {
  labTitle()->SetCaption(labTitle()->Caption() + kavPackageVersion);
}

void TfrmAboutKavUtilities::Label1Click(TObject*) {
  OpenLink(Label1()->Caption());
}

void TfrmAboutKavUtilities::Label5Click(TObject*) {
  OpenLink("mailto:" + Label5()->Caption());
}

void TfrmAboutKavUtilities::Label7Click(TObject*) {
  OpenLink("mailto:" + Label7()->Caption());
}

TLabel* TfrmAboutKavUtilities::Label(std::string_view name) const {
  return As<TLabel>(FindComponent(name));
}

void RegisterAboutKavSecurity() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterForms();
    using A = TfrmAboutKavUtilities;
    RegisterClass<A>()
        .Handler("FormCreate", &A::FormCreate)
        .Handler("Label1Click", &A::Label1Click)
        .Handler("Label5Click", &A::Label5Click)
        .Handler("Label7Click", &A::Label7Click);
  });
}

}  // namespace kav
