#include <gtest/gtest.h>

#include <kav/platform/forms/Form.h>
#include <kav/platform/forms/Forms.h>
#include <kav/platform/forms/Image.h>
#include <kav/platform/rtl/ClassBuilder.h>

namespace kav {

void RegisterFormsTestResources();

namespace {
// A value other than the default for each simple property kind.
Variant OtherValue(const TPropInfo& prop) {
  switch (prop.Kind) {
    case tkBoolean:
      return !prop.Default.AsBoolean();
    case tkInteger:
      return 7;
    case tkColor:
      return RGBColor(213, 228, 248);
    case tkEnumeration:
      return static_cast<int64_t>(prop.EnumNames.size() - 1);
    case tkString:
      return "TEST_GIF";  // also a valid name and a picture resource
    default:
      return {};
  }
}
}  // namespace

TEST(FormsRegistration, EveryControlClassKeepsWhatItsPropertiesAreSetTo) {
  RegisterForms();
  RegisterFormsTestResources();
  TOwned<TForm> form(new TForm(nullptr));
  for (const char* name : {"TForm", "TLabel", "TButton", "TImage", "TBevel", "TTreeView"}) {
    const TClassInfo* cls = GetClass(name);
    ASSERT_TRUE(cls->CreateComponent) << name;
    TComponent* owner = cls == TForm::StaticClass() ? nullptr : form.get();
    TOwned<TComponent> made(cls->CreateComponent(owner));
    for (const TPropInfo* prop : cls->Properties()) {
      if (!prop->IsSimple()) continue;
      EXPECT_EQ(prop->GetValue(made.get()), prop->Default) << name << "." << prop->Name;
      Variant value = OtherValue(*prop);
      prop->SetValue(made.get(), value);
      EXPECT_EQ(prop->GetValue(made.get()), value) << name << "." << prop->Name;
    }
  }
}

TEST(Image, ShowsANamedResourceAndRefusesAnUnknownName) {
  RegisterFormsTestResources();
  TOwned<TImage> image(new TImage(nullptr));
  EXPECT_EQ(image->PictureData(), nullptr);
  image->SetPicture("TEST_GIF");
  ASSERT_NE(image->PictureData(), nullptr);
  EXPECT_EQ(image->PictureData()->ContentType, "image/gif");
  EXPECT_THROW(image->SetPicture("NO_SUCH_PICTURE"), EResNotFound);
  EXPECT_EQ(image->Picture(), "TEST_GIF");
  image->SetPicture("");
  EXPECT_EQ(image->PictureData(), nullptr);
}

}  // namespace kav
