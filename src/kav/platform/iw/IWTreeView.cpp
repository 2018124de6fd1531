#include <kav/platform/iw/IWTreeView.h>

#include <algorithm>
#include <unordered_set>

#include <kav/platform/iw/IWEventRequest.h>
#include <kav/platform/iw/IWHtml.h>
#include <kav/platform/iw/IWPatch.h>

namespace kav {

namespace {
constexpr std::string_view kItemClick = "OnTreeItemClick";

String ImageElement(const String& url, int width, int height, std::string_view extra = {}) {
  return "<img class=\"iw-tree-image\" src=\"" + HtmlEscape(url) + "\" width=\"" + IntToStr(width) +
         "\" height=\"" + IntToStr(height) + "\" alt=\"\"" + String(extra) + ">";
}
}  // namespace

TIWTreeViewItem::TIWTreeViewItem(TCollection* collection) : TCollectionItem(collection) {
  TIWTreeViewItems* items = Items();
  FId = items->FNextId++;
  FItemName = "li" + IntToStr(FId);
  items->FById.emplace(FId, this);
  Changed();
}

TIWTreeViewItem::~TIWTreeViewItem() {
  while (!FChildren.empty()) FChildren.back()->Free();
  if (FParent) std::erase(FParent->FChildren, this);
  SetData(nullptr);
  if (TIWTreeViewItems* items = Items()) {
    items->FById.erase(FId);
    items->Tree()->ItemRemoved(*this);
    if (items->Tree()->Selected() == this) items->Tree()->SetSelected(nullptr);
  }
}

void TIWTreeViewItem::Changed() {
  if (TIWTreeViewItems* items = Items()) items->Tree()->ItemChanged(*this);
}

void TIWTreeViewItem::SetIndex(int index) {
  if (index == Index()) return;
  TCollectionItem::SetIndex(index);
  if (TIWTreeViewItems* items = Items()) items->Tree()->FItemsStale = true;
}

TIWTreeViewItems* TIWTreeViewItem::Items() const {
  return As<TIWTreeViewItems>(Collection());
}

void TIWTreeViewItem::SetData(TObject* data) {
  if (data == FData) return;
  TObject* previous = FData;
  FData = data;
  if (previous) previous->Free();
}

TIWTreeViewItems::TIWTreeViewItems(TIWTreeView* tree)
    : TCollection(TIWTreeViewItem::StaticClass(), FactoryOf<TIWTreeViewItem>()), FTree(tree) {}

TIWTreeViewItems::~TIWTreeViewItems() {
  // The items still use the id table while they go.
  Clear();
}

TIWTreeViewItem* TIWTreeViewItems::Add(TIWTreeViewItem* parent) {
  if (parent && parent->Collection() != this)
    throw EInvalidOperation("The parent item belongs to another tree");
  auto* item = static_cast<TIWTreeViewItem*>(TCollection::Add());
  item->FParent = parent;
  if (parent) {
    parent->FChildren.push_back(item);
    if (parent->FChildren.size() == 1) parent->Changed();  // it folds now
  }
  return item;
}

TIWTreeViewItem* TIWTreeViewItems::Items(int index) const {
  return static_cast<TIWTreeViewItem*>(TCollection::Items(index));
}

TIWTreeViewItem* TIWTreeViewItems::FindById(int64_t id) const {
  auto it = FById.find(id);
  return it == FById.end() ? nullptr : it->second;
}

TIWTreeView::TIWTreeView(TComponent* owner)
    : TIWControl(owner), FItems(new TIWTreeViewItems(this)) {}

TIWTreeView::~TIWTreeView() {
  FTracking = false;  // nothing to note while the items go
  FItems.reset();
}

void TIWTreeView::RenderHTML(TIWRenderContext& context) const {
  String classes = "iw-tree";
  if (FUseFrame) classes += " iw-tree-frame";
  if (!FAutoIndent) classes += " iw-tree-flat";
  context.Html += "<div class=\"" + classes + "\"" + ElementAttributes("overflow:auto;") +
                  " data-iw-tree><ul class=\"iw-tree-children\" data-iw-slot>";
  for (int i = 0; i < FItems->Count() && !context.ShellsOnly; ++i) {
    const TIWTreeViewItem* item = FItems->Items(i);
    if (!item->Parent()) RenderItem(*item, context.Html);
  }
  context.Html += "</ul></div>";
}

String TIWTreeView::ItemElementId(int64_t id) const {
  return Name() + "-" + IntToStr(id);
}

void TIWTreeView::RenderItem(const TIWTreeViewItem& item, String& html) const {
  RenderItemStart(item, html);
  if (!item.Children().empty()) {
    html += "<ul class=\"iw-tree-children\" data-iw-slot>";
    for (const TIWTreeViewItem* child : item.Children()) RenderItem(*child, html);
    html += "</ul>";
  }
  html += "</li>";
}

void TIWTreeView::RenderItemShell(const TIWTreeViewItem& item, String& html) const {
  RenderItemStart(item, html);
  html += "</li>";
}

void TIWTreeView::RenderItemStart(const TIWTreeViewItem& item, String& html) const {
  const String id = IntToStr(item.Id());
  const bool folds = !item.Children().empty();
  html += "<li id=\"" + HtmlEscape(Name()) + "-" + id + "\" class=\"iw-tree-item";
  if (folds) html += " iw-folded";
  html += "\" data-iw-item=\"" + id + "\">";
  html += folds ? "<span class=\"iw-tree-toggle\" data-iw-toggle></span>"
                : "<span class=\"iw-tree-leaf\"></span>";
  html += "<span class=\"iw-tree-label\" data-iw-item-click>";
  if (FUseItemImages) {
    const String& folded = item.ImageFolded().empty() ? item.Image() : item.ImageFolded();
    const String& unfolded = item.ImageUnfolded().empty() ? item.Image() : item.ImageUnfolded();
    if (!folds && !item.Image().empty()) {
      html += ImageElement(item.Image(), FImagesWidth, FImagesHeight);
    } else if (folds && !folded.empty()) {
      // The browser swaps the image when the item folds or unfolds.
      html += ImageElement(folded, FImagesWidth, FImagesHeight,
                           " data-iw-folded=\"" + HtmlEscape(folded) + "\" data-iw-unfolded=\"" +
                               HtmlEscape(unfolded) + "\"");
    }
  }
  html += "<span class=\"iw-tree-caption\"";
  if (item.FontColor() != clNone) html += " style=\"color:" + ColorToCSS(item.FontColor()) + "\"";
  html += ">" + item.Caption() + "</span></span>";
}

void TIWTreeView::ItemChanged(TIWTreeViewItem& item) {
  if (!FTracking || FItemsStale || item.FQueued) return;
  item.FQueued = true;
  FChanged.push_back(item.Id());
}

void TIWTreeView::ItemRemoved(const TIWTreeViewItem& item) {
  if (!FTracking || FItemsStale) return;
  if (item.Id() < FSentBelow)
    FRemoved.emplace_back(item.Id(), item.Parent() ? item.Parent()->Id() : -1);
  if (item.Parent() && item.Parent()->Children().empty()) item.Parent()->Changed();  // a leaf now
}

void TIWTreeView::MarkSent(TIWTreeViewItem& item) {
  item.FSentFolds = !item.Children().empty();
  for (TIWTreeViewItem* child : item.Children()) MarkSent(*child);
}

void TIWTreeView::WriteContentPatch(TIWPatch& patch) const {
  if (FItemsStale || !FTracking) {
    TIWRenderContext whole;
    RenderHTML(whole);
    patch.Replace(whole.Html);
    ContentSent();
    return;
  }
  std::unordered_set<int64_t> removed;
  for (const auto& [id, parent] : FRemoved) removed.insert(id);
  // An item inside a removed one goes with it.
  for (const auto& [id, parent] : FRemoved)
    if (!removed.contains(parent)) patch.Remove(ItemElementId(id));
  // New items, and items that started or stopped folding, go whole with their children.
  std::unordered_set<int64_t> whole;
  for (int64_t id : FChanged) {
    const TIWTreeViewItem* item = FItems->FindById(id);
    if (item && (id >= FSentBelow || item->FSentFolds != !item->Children().empty()))
      whole.insert(id);
  }
  auto insideWhole = [&](const TIWTreeViewItem& item) {
    for (const TIWTreeViewItem* p = item.Parent(); p; p = p->Parent())
      if (whole.contains(p->Id())) return true;
    return false;
  };
  for (int64_t id : FChanged) {
    TIWTreeViewItem* item = FItems->FindById(id);
    if (!item) continue;
    item->FQueued = false;
    if (insideWhole(*item)) continue;
    String html;
    if (id >= FSentBelow) {
      RenderItem(*item, html);
      patch.Insert(html, item->Parent() ? ItemElementId(item->Parent()->Id()) : Name(), String());
      MarkSent(*item);
    } else if (whole.contains(id)) {
      RenderItem(*item, html);
      patch.Replace(html);
      MarkSent(*item);
    } else {
      RenderItemShell(*item, html);
      patch.UpdateItem(html);
    }
  }
  FChanged.clear();
  FRemoved.clear();
  FSentBelow = FItems->FNextId;
}

void TIWTreeView::ContentSent() const {
  ForgetChanges();
  FTracking = true;
  FItemsStale = false;
  FSentBelow = FItems->FNextId;
  for (int i = 0; i < FItems->Count(); ++i) {
    TIWTreeViewItem* item = FItems->Items(i);
    item->FSentFolds = !item->Children().empty();
  }
}

void TIWTreeView::ContentDropped() const {
  ForgetChanges();
  FTracking = false;
}

void TIWTreeView::ForgetChanges() const {
  for (int64_t id : FChanged)
    if (TIWTreeViewItem* item = FItems->FindById(id)) item->FQueued = false;
  FChanged.clear();
  FRemoved.clear();
}

bool TIWTreeView::HandlesEvent(std::string_view eventName) const {
  return eventName == kItemClick;
}

void TIWTreeView::CheckEventParameter(std::string_view eventName, const String& parameter) const {
  if (eventName != kItemClick) return TIWControl::CheckEventParameter(eventName, parameter);
  ItemOfParameter(parameter);
}

void TIWTreeView::DoEvent(std::string_view eventName, const String& parameter) {
  if (eventName == kItemClick) FOnTreeItemClick(this, ItemOfParameter(parameter));
}

TIWTreeViewItem* TIWTreeView::ItemOfParameter(const String& parameter) const {
  int64_t id;
  try {
    id = StrToInt(parameter);
  } catch (const EConvertError&) {
    throw EIWRefused(400, "Malformed item of " + Name());
  }
  TIWTreeViewItem* item = FItems->FindById(id);
  if (!item) throw EIWRefused(404, "No item " + IntToStr(id) + " in " + Name());
  return item;
}

}  // namespace kav
