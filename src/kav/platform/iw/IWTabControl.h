// TIWTabControl and its pages: a row of tabs over pages, one shown at a time. The pages are the
// TIWTabPage controls whose parent is the tab control, in the form's order. The shown tab is
// posted with every event and kept as ActivePage, so the next full render shows the tab the user
// was on. A page's controls are written when it is first shown: until then its element is empty,
// and switching to it posts OnShowPage in the background, whose answer brings them. Later
// switches happen in the browser alone.
#pragma once

#include <vector>

#include <kav/platform/iw/IWControl.h>

namespace kav {

class TIWTabPage;

class TIWTabControl : public TIWControl {
 public:
  KAV_CLASS(TIWTabControl, TIWControl)

  explicit TIWTabControl(TComponent* owner);

  // A page index. It is not checked when set (a form definition sets it before its pages
  // exist): a page that is missing or hidden shows the first visible page instead.
  int ActivePage() const { return FActivePage; }
  void SetActivePage(int page) { FActivePage = page; }
  int PageCount() const;
  TIWTabPage* Pages(int index) const;  // EListError when out of range
  // The index of the page shown now, or -1 when no page is visible.
  int ShownPage() const;
  // -1 when `page` is not one of this control's pages.
  int IndexOfPage(const TIWTabPage* page) const;
  // Whether `page` names a visible page (what the browser may have shown).
  bool CanShowPage(int64_t page) const;

  TColor ActiveTabColor() const { return FActiveTabColor; }  // clNone: the page's default
  void SetActiveTabColor(TColor color) { FActiveTabColor = color; }
  TColor InactiveTabColor() const { return FInactiveTabColor; }
  void SetInactiveTabColor(TColor color) { FInactiveTabColor = color; }
  TFont* ActiveTabFont() const { return FActiveTabFont.get(); }
  TFont* InactiveTabFont() const { return FInactiveTabFont.get(); }

  bool IsContainer() const override { return true; }
  void RenderHTML(TIWRenderContext& context) const override;
  bool HandlesEvent(std::string_view eventName) const override;

 private:
  std::vector<TIWTabPage*> PageList() const;
  String TabStyle(bool active) const;

  int FActivePage = 0;
  TColor FActiveTabColor = clNone;
  TColor FInactiveTabColor = clNone;
  TOwned<TFont> FActiveTabFont{new TFont()};
  TOwned<TFont> FInactiveTabFont{new TFont()};
};

// A page of a tab control, holding controls like a region. A hidden page hides its tab and
// its controls.
class TIWTabPage : public TIWControl {
 public:
  KAV_CLASS(TIWTabPage, TIWControl)

  using TIWControl::TIWControl;
  const String& Title() const { return FTitle; }
  void SetTitle(const String& title) { FTitle = title; }
  TColor Color() const { return FColor; }  // clNone: transparent
  void SetColor(TColor color) { FColor = color; }

  bool IsContainer() const override { return true; }
  void RenderHTML(TIWRenderContext& context) const override;
  void WriteContentPatch(TIWPatch&) const override { NoteWritten(); }
  void ContentSent() const override { NoteWritten(); }
  void ContentDropped() const override { FWritten = false; }

 private:
  bool Shown() const;
  // Its controls go with the page from when it is first shown.
  bool WritesControls() const { return FWritten || Shown(); }
  void NoteWritten() const { FWritten = WritesControls(); }

  String FTitle;
  TColor FColor = clNone;
  mutable bool FWritten = false;  // the browser holds the page's controls
};

}  // namespace kav
