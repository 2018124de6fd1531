// The package's version: the Version property editor of the security manager and the form
// policy, and the About dialog it opens.
#pragma once

#include <kav/platform/designide/PropertyEditor.h>
#include <kav/platform/forms/Form.h>
#include <kav/platform/forms/Label.h>

namespace kav {

inline constexpr const char* kavPackageVersion = "2.4.0.1";

// Shows the package's version whatever the component stores, and ignores typed values. The
// inherited AllEqual compares the stored texts, so differing ones show as not shared.
class TVersionEditor : public TPropertyEditor {
 public:
  KAV_CLASS(TVersionEditor, TPropertyEditor)

  using TPropertyEditor::TPropertyEditor;

  // Shows the About dialog modally and frees it.
  void Edit() override;
  TPropertyAttributes GetAttributes() override { return {paDialog, paMultiSelect, paRevertable}; }
  String GetValue() override { return kavPackageVersion; }
  void SetValue(const String&) override {}
};

// The About dialog, read from its form definition: the banner, the product title with the
// version, and three links (the web address and two e-mail addresses, as the labels show them)
// opened with the desktop's opener. OK closes it with mrOk.
class TfrmAboutKavUtilities : public TForm {
 public:
  KAV_CLASS(TfrmAboutKavUtilities, TForm)

  // Created without owner and freed by its creator.
  explicit TfrmAboutKavUtilities(TComponent* owner);

  TLabel* labTitle() const { return Label("labTitle"); }
  TLabel* Label1() const { return Label("Label1"); }
  TLabel* Label5() const { return Label("Label5"); }
  TLabel* Label7() const { return Label("Label7"); }

  // Published handlers.
  void FormCreate(TObject* sender);  // appends the version to the title
  void Label1Click(TObject* sender);
  void Label5Click(TObject* sender);
  void Label7Click(TObject* sender);

 private:
  TLabel* Label(std::string_view name) const;
};

// Enters the About dialog's class and handlers into the class registry, after the desktop
// forms' classes. Repeating it changes nothing.
void RegisterAboutKavSecurity();

}  // namespace kav
