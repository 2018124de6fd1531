#include <kav/platform/iw/IWTreeView.h>

#include <algorithm>
#include <unordered_set>

#include <kav/platform/iw/IWEventRequest.h>
#include <kav/platform/iw/IWHtml.h>
#include <kav/platform/iw/IWPatch.h>
#include <kav/platform/iw/IWServerInternalFiles.h>

namespace kav {

namespace {
constexpr std::string_view kItemClick = "OnTreeItemClick";
constexpr std::string_view kFold = "OnTreeFold";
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
  String images;
  if (FImagesWidth != 16 || FImagesHeight != 16)
    images = "--iw-image-width:" + IntToStr(FImagesWidth) +
             "px;--iw-image-height:" + IntToStr(FImagesHeight) + "px;";
  context.Html += "<div class=\"" + classes + "\"" + ElementAttributes("overflow:auto;" + images) +
                  " data-iw-tree><ul data-iw-slot>";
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
  if (item.Expanded() && !item.Children().empty()) {
    html += "<ul>";
    for (const TIWTreeViewItem* child : item.Children()) RenderItem(*child, html);
    html += "</ul>";
  }
  html += "</li>";
}

void TIWTreeView::RenderItemShell(const TIWTreeViewItem& item, String& html) const {
  RenderItemStart(item, html);
  html += "</li>";
}

const String& TIWTreeView::ImageOf(const TIWTreeViewItem& item) const {
  const String& image = item.Children().empty() ? item.Image()
                        : item.Expanded()       ? item.ImageUnfolded()
                                                : item.ImageFolded();
  return image.empty() ? item.Image() : image;
}

void TIWTreeView::RenderItemStart(const TIWTreeViewItem& item, String& html) const {
  String classes;
  if (!item.Children().empty()) classes = item.Expanded() ? "iw-u" : "iw-f";
  const String& image = ImageOf(item);
  const String imageClass = FUseItemImages ? TIWServerInternalFiles::ImageClass(image) : String();
  if (!imageClass.empty()) classes += (classes.empty() ? "" : " ") + imageClass;
  html += "<li id=\"" + HtmlEscape(ItemElementId(item.Id())) + "\"";
  if (!classes.empty()) html += " class=\"" + classes + "\"";
  html += "><a";
  if (item.FontColor() != clNone) html += " style=\"color:" + ColorToCSS(item.FontColor()) + "\"";
  html += ">";
  // An image this server does not serve has no class: it goes as an element of its own.
  if (FUseItemImages && imageClass.empty() && !image.empty())
    html += "<img src=\"" + HtmlEscape(image) + "\" alt=\"\">";
  html += item.Caption() + "</a>";
}

void TIWTreeViewItem::SetExpanded(bool expanded) {
  if (expanded == FExpanded) return;
  FExpanded = expanded;
  Changed();
}

void TIWTreeView::ItemChanged(TIWTreeViewItem& item) {
  if (!FTracking || FItemsStale || item.FQueued) return;
  item.FQueued = true;
  FChanged.push_back(item.Id());
}

void TIWTreeView::ItemRemoved(const TIWTreeViewItem& item) {
  if (!FTracking || FItemsStale) return;
  if (Holds(item)) FRemoved.emplace_back(item.Id(), item.Parent() ? item.Parent()->Id() : -1);
  if (item.Parent() && item.Parent()->Children().empty()) item.Parent()->Changed();  // a leaf now
}

void TIWTreeView::MarkSent(TIWTreeViewItem& item) const {
  item.FSentIn = FGeneration;
  item.FSentFolds = !item.Children().empty();
  if (!item.Expanded()) {
    if (HoldsChildrenOf(&item)) ForgetSent(item);
    return;
  }
  item.FChildrenIn = FGeneration;
  for (TIWTreeViewItem* child : item.Children()) MarkSent(*child);
}

void TIWTreeView::ForgetSent(TIWTreeViewItem& item) const {
  item.FChildrenIn = 0;
  for (TIWTreeViewItem* child : item.Children()) {
    if (!Holds(*child)) continue;
    child->FSentIn = 0;
    if (HoldsChildrenOf(child)) ForgetSent(*child);
  }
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
  // Items new where the browser shows their parent's children, and items that started or
  // stopped folding or unfold for the first time, go whole with the children they show.
  std::unordered_set<int64_t> whole;
  for (int64_t id : FChanged) {
    const TIWTreeViewItem* item = FItems->FindById(id);
    if (!item || !HoldsChildrenOf(item->Parent())) continue;
    const bool folds = !item->Children().empty();
    if (!Holds(*item) || item->FSentFolds != folds ||
        (folds && item->Expanded() && !HoldsChildrenOf(item)))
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
    // What the browser does not hold is written when it is first shown.
    if (!HoldsChildrenOf(item->Parent()) || insideWhole(*item)) continue;
    String html;
    if (!Holds(*item)) {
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
}

void TIWTreeView::ContentSent() const {
  ForgetChanges();
  FTracking = true;
  FItemsStale = false;
  ++FGeneration;
  for (int i = 0; i < FItems->Count(); ++i) {
    TIWTreeViewItem* item = FItems->Items(i);
    if (!item->Parent()) MarkSent(*item);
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
  return eventName == kItemClick || eventName == kFold;
}

void TIWTreeView::CheckEventParameter(std::string_view eventName, const String& parameter) const {
  if (eventName == kItemClick) return static_cast<void>(ItemOfParameter(parameter));
  if (eventName == kFold) return static_cast<void>(FoldsOfParameter(parameter));
  TIWControl::CheckEventParameter(eventName, parameter);
}

void TIWTreeView::DoEvent(std::string_view eventName, const String& parameter) {
  if (eventName == kItemClick) FOnTreeItemClick(this, ItemOfParameter(parameter));
  if (eventName != kFold) return;
  for (const auto& [item, expanded] : FoldsOfParameter(parameter)) {
    // The browser drew the fold already and dropped the children of a folded item; only
    // another image and the children of an unfolded one go back.
    const bool sameImage = item->ImageFolded() == item->ImageUnfolded();
    const bool queued = item->FQueued;
    item->SetExpanded(expanded);
    if (!expanded && Holds(*item) && HoldsChildrenOf(item)) ForgetSent(*item);
    if (sameImage && !queued && !expanded) {
      item->FQueued = false;
      std::erase(FChanged, item->Id());
    }
  }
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

std::vector<std::pair<TIWTreeViewItem*, bool>> TIWTreeView::FoldsOfParameter(
    const String& parameter) const {
  std::vector<std::pair<TIWTreeViewItem*, bool>> folds;
  size_t from = 0;
  while (from <= parameter.size()) {
    const size_t end = std::min(parameter.find(',', from), parameter.size());
    const String entry = parameter.substr(from, end - from);
    const size_t colon = entry.find(':');
    const String state = colon == String::npos ? String() : entry.substr(colon + 1);
    if (state != "0" && state != "1") throw EIWRefused(400, "Malformed fold of " + Name());
    TIWTreeViewItem* item = ItemOfParameter(entry.substr(0, colon));
    if (item->Children().empty()) throw EIWRefused(400, "Item " + entry + " does not fold");
    folds.emplace_back(item, state == "1");
    from = end + 1;
  }
  return folds;
}

}  // namespace kav
