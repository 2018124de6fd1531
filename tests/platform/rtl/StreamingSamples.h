// Small classes with one published property of every kind, for the streaming tests.
#pragma once

#include <kav/platform/rtl/ClassBuilder.h>
#include <kav/platform/rtl/Rtl.h>
#include <kav/platform/rtl/Strings.h>

namespace kav {

// A fixed underlying type, so a test can store an ordinal that has no name.
enum TLayout : int { loFlow, loGrid, loAnchors };

// A control: a visual parent and one property of each kind.
class TTestControl : public TComponent {
 public:
  KAV_CLASS(TTestControl, TComponent)
  explicit TTestControl(TComponent* owner) : TComponent(owner) { ++Live; }
  ~TTestControl() override { --Live; }
  static inline int Live = 0;  // instances alive, to show that failed reads leave none

  TComponent* GetParentComponent() const override { return FParent; }
  void SetParentComponent(TComponent* parent) override { FParent = parent; }

  const String& Caption() const { return FCaption; }
  void SetCaption(const String& v) { FCaption = v; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool v) { FVisible = v; }
  int Width() const { return FWidth; }
  void SetWidth(int v) { FWidth = v; }
  double Opacity() const { return FOpacity; }
  void SetOpacity(double v) { FOpacity = v; }
  uint8_t Rank() const { return FRank; }
  void SetRank(uint8_t v) { FRank = v; }
  TLayout Layout() const { return FLayout; }
  void SetLayout(TLayout v) { FLayout = v; }
  TColor Color() const { return FColor; }
  void SetColor(TColor v) { FColor = v; }
  TFont* Font() const { return &FFont; }
  TStrings* Lines() const { return &FLines; }
  TTestControl* Buddy() const { return FBuddy; }
  void SetBuddy(TTestControl* v) { FBuddy = v; }
  TNotifyEvent& OnClick() { return FOnClick; }

  void Loaded() override { BuddyWhenLoaded = FBuddy; }
  TTestControl* BuddyWhenLoaded = nullptr;

 private:
  TComponent* FParent = nullptr;
  String FCaption;
  bool FVisible = true;
  int FWidth = 100;
  double FOpacity = 1.0;
  uint8_t FRank = 0;
  TLayout FLayout = loFlow;
  TColor FColor = clNone;
  mutable TFont FFont;
  mutable TStringList FLines;
  TTestControl* FBuddy = nullptr;
  TNotifyEvent FOnClick;
};

// An item that refers to a component, like the entries of an ignore list.
class TRefItem : public TCollectionItem {
 public:
  KAV_CLASS(TRefItem, TCollectionItem)
  using TCollectionItem::TCollectionItem;
  TComponent* Component() const { return FComponent; }
  void SetComponent(TComponent* c) { FComponent = c; }

 private:
  TComponent* FComponent = nullptr;
};

class TRefCollection : public TCollection {
 public:
  KAV_CLASS(TRefCollection, TCollection)
  TRefCollection() : TCollection(TRefItem::StaticClass(), FactoryOf<TRefItem>()) {}
};

// A non-visual component holding a collection of references.
class TTestDialog : public TComponent {
 public:
  KAV_CLASS(TTestDialog, TComponent)
  using TComponent::TComponent;
  TRefCollection* IgnoreList() const { return &FIgnoreList; }

 private:
  mutable TRefCollection FIgnoreList;
};

class TTestForm : public TComponent {
 public:
  KAV_CLASS(TTestForm, TComponent)
  using TComponent::TComponent;
  const String& Title() const { return FTitle; }
  void SetTitle(const String& v) { FTitle = v; }
  TNotifyEvent& OnCreate() { return FOnCreate; }

  void FormCreate(TObject*) {}
  void ButtonClick(TObject* sender) { Clicked = sender; }
  void ItemPicked(TObject*, int) {}  // fits no TNotifyEvent
  TObject* Clicked = nullptr;

 private:
  String FTitle;
  TNotifyEvent FOnCreate;
};

// A form whose constructor makes a component that its stored form names again.
class TFormWithHeader : public TTestForm {
 public:
  KAV_CLASS(TFormWithHeader, TTestForm)
  explicit TFormWithHeader(TComponent* owner) : TTestForm(owner) {
    Header = new TTestControl(this);
    Header->SetName("lbHeader");
  }
  TTestControl* Header;
};

inline void RegisterStreamingSamples() {
  RegisterRtl();
  RegisterClass<TTestControl>()
      .Property("Caption", &TTestControl::Caption, &TTestControl::SetCaption, String())
      .Property("Visible", &TTestControl::Visible, &TTestControl::SetVisible, true)
      .Property("Width", &TTestControl::Width, &TTestControl::SetWidth, 100)
      .Property("Opacity", &TTestControl::Opacity, &TTestControl::SetOpacity, 1.0)
      .Property("Rank", &TTestControl::Rank, &TTestControl::SetRank, 0)
      .Enum("Layout", "TLayout", {"loFlow", "loGrid", "loAnchors"}, &TTestControl::Layout,
            &TTestControl::SetLayout, 0)
      .Color("Color", &TTestControl::Color, &TTestControl::SetColor, clNone)
      .Object("Font", &TTestControl::Font)
      .Object("Lines", &TTestControl::Lines)
      .Reference("Buddy", &TTestControl::Buddy, &TTestControl::SetBuddy)
      .Event("OnClick", &TTestControl::OnClick);
  RegisterClass<TRefItem>().Reference("Component", &TRefItem::Component, &TRefItem::SetComponent);
  RegisterClass<TTestDialog>().Object("IgnoreList", &TTestDialog::IgnoreList);
  RegisterClass<TTestForm>()
      .Property("Title", &TTestForm::Title, &TTestForm::SetTitle, String())
      .Event("OnCreate", &TTestForm::OnCreate)
      .Handler("FormCreate", &TTestForm::FormCreate)
      .Handler("ButtonClick", &TTestForm::ButtonClick)
      .Handler("ItemPicked", &TTestForm::ItemPicked);
  RegisterClass<TFormWithHeader>();
}

}  // namespace kav
