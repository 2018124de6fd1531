#include <kav/platform/iw/IWTabControl.h>

#include <algorithm>

#include <kav/platform/iw/IWHtml.h>

namespace kav {

namespace {
String BackgroundCSS(TColor color) {
  return color == clNone ? String() : "background-color:" + ColorToCSS(color) + ";";
}

// The tab that labels a page.
String TabId(const TIWTabPage& page) {
  return page.Name() + "-tab";
}
}  // namespace

TIWTabControl::TIWTabControl(TComponent* owner) : TIWControl(owner) {}

std::vector<TIWTabPage*> TIWTabControl::PageList() const {
  std::vector<TIWTabPage*> pages;
  if (!Owner()) return pages;
  for (int i = 0; i < Owner()->ComponentCount(); ++i) {
    auto* page = dynamic_cast<TIWTabPage*>(Owner()->Components(i));
    if (page && page->Parent() == this) pages.push_back(page);
  }
  return pages;
}

int TIWTabControl::PageCount() const {
  return static_cast<int>(PageList().size());
}

TIWTabPage* TIWTabControl::Pages(int index) const {
  std::vector<TIWTabPage*> pages = PageList();
  if (index < 0 || index >= static_cast<int>(pages.size()))
    throw EListError("List index out of bounds (" + IntToStr(index) + ")");
  return pages[index];
}

int TIWTabControl::ShownPage() const {
  std::vector<TIWTabPage*> pages = PageList();
  auto visible = [&](int i) {
    return i >= 0 && i < static_cast<int>(pages.size()) && pages[i]->IsVisible();
  };
  if (visible(FActivePage)) return FActivePage;
  for (int i = 0; i < static_cast<int>(pages.size()); ++i)
    if (visible(i)) return i;
  return -1;
}

int TIWTabControl::IndexOfPage(const TIWTabPage* page) const {
  std::vector<TIWTabPage*> pages = PageList();
  auto it = std::find(pages.begin(), pages.end(), page);
  return it == pages.end() ? -1 : static_cast<int>(it - pages.begin());
}

bool TIWTabControl::CanShowPage(int64_t page) const {
  std::vector<TIWTabPage*> pages = PageList();
  return page >= 0 && page < static_cast<int64_t>(pages.size()) && pages[page]->IsVisible();
}

String TIWTabControl::TabStyle(bool active) const {
  return BackgroundCSS(active ? FActiveTabColor : FInactiveTabColor) +
         FontCSS(active ? *FActiveTabFont : *FInactiveTabFont);
}

void TIWTabControl::RenderHTML(TIWRenderContext& context) const {
  const std::vector<TIWTabPage*> pages = PageList();
  const int shown = ShownPage();
  const String active = TabStyle(true), inactive = TabStyle(false);
  context.Html += "<div class=\"iw-tabs\"" + ElementAttributes() +
                  " data-iw-tabs data-iw-active=\"" + IntToStr(shown) +
                  "\" data-iw-active-style=\"" + HtmlEscape(active) +
                  "\" data-iw-inactive-style=\"" + HtmlEscape(inactive) +
                  "\"><div class=\"iw-tab-bar\" role=\"tablist\" data-iw-part>";
  for (size_t i = 0; i < pages.size(); ++i) {
    if (!pages[i]->IsVisible()) continue;
    const bool isShown = static_cast<int>(i) == shown;
    // Arrow keys move between the tabs: only the shown one is a tab stop.
    context.Html += "<button type=\"button\" role=\"tab\" id=\"" + HtmlEscape(TabId(*pages[i])) +
                    "\" aria-controls=\"" + HtmlEscape(pages[i]->Name()) + "\" aria-selected=\"" +
                    (isShown ? "true\"" : "false\" tabindex=\"-1\"") + " class=\"iw-tab" +
                    String(isShown ? " iw-tab-active" : "") + "\" data-iw-tab=\"" +
                    IntToStr(static_cast<int64_t>(i)) + "\" style=\"" +
                    HtmlEscape(isShown ? active : inactive) + "\"";
    if (!IsEnabled()) context.Html += " disabled";
    context.Html += ">" + HtmlEscape(pages[i]->Title()) + "</button>";
  }
  context.Html += "</div><div class=\"iw-tab-body\" data-iw-slot>";
  RenderChildren(context);
  context.Html += "</div></div>";
}

bool TIWTabControl::HandlesEvent(std::string_view eventName) const {
  return eventName == "OnShowPage";
}

bool TIWTabPage::Shown() const {
  auto* tabs = dynamic_cast<const TIWTabControl*>(Parent());
  return !tabs || tabs->IndexOfPage(this) == tabs->ShownPage();
}

void TIWTabPage::RenderHTML(TIWRenderContext& context) const {
  // The page fills the frame, whatever size it was given.
  String style = "right:0;bottom:0;" + BackgroundCSS(FColor);
  if (Width() > 0) style += "width:auto;";
  if (Height() > 0) style += "height:auto;";
  auto* tabs = dynamic_cast<const TIWTabControl*>(Parent());
  const int index = tabs ? tabs->IndexOfPage(this) : -1;
  if (!Shown()) style += "display:none;";
  context.Html += "<div class=\"iw-tab-page\" role=\"tabpanel\" aria-labelledby=\"" +
                  HtmlEscape(TabId(*this)) + "\"" + ElementAttributes(style) + " data-iw-page=\"" +
                  IntToStr(index) + "\" data-iw-slot";
  if (!WritesControls()) context.Html += " data-iw-unwritten";
  context.Html += ">";
  if (WritesControls()) RenderChildren(context);
  context.Html += "</div>";
}

}  // namespace kav
