#include <kav/platform/iw/IWTreeView.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <unordered_set>

#include <kav/platform/iw/IWEventRequest.h>
#include <kav/platform/iw/IWHtml.h>
#include <kav/platform/iw/IWPatch.h>
#include <kav/platform/iw/IWServerInternalFiles.h>
#include <kav/platform/iw/IWTreeModelRows.h>

namespace kav {

namespace {
constexpr std::string_view kItemClick = "OnTreeItemClick";
constexpr std::string_view kFold = "OnTreeFold";
constexpr std::string_view kScroll = "OnTreeScroll";
constexpr int kRowHeight = TIWTreeWindow::kRowHeight;
}  // namespace

std::string_view TTreeItemText::View() const {
  if (!OnHeap()) return {FBytes, static_cast<uint8_t>(FBytes[kTagAt])};
  const char* heap;
  uint32_t size;
  std::memcpy(&heap, FBytes, sizeof heap);
  std::memcpy(&size, FBytes + sizeof heap, sizeof size);
  return {heap, size};
}

void TTreeItemText::Assign(std::string_view text) {
  if (text.size() <= kInline) {
    char copy[kInline];
    std::memcpy(copy, text.data(), text.size());
    Release();
    std::memcpy(FBytes, copy, text.size());
    FBytes[kTagAt] = static_cast<char>(text.size());
    return;
  }
  if (text.size() > std::numeric_limits<uint32_t>::max())
    throw EInvalidOperation("An item's text is at most 4 GiB");
  char* heap = new char[text.size()];
  std::memcpy(heap, text.data(), text.size());
  Release();
  auto size = static_cast<uint32_t>(text.size());
  std::memcpy(FBytes, &heap, sizeof heap);
  std::memcpy(FBytes + sizeof heap, &size, sizeof size);
  FBytes[kTagAt] = static_cast<char>(kOnHeap);
}

void TTreeItemText::Release() {
  if (OnHeap()) {
    char* heap;
    std::memcpy(&heap, FBytes, sizeof heap);
    delete[] heap;
  }
  FBytes[kTagAt] = 0;
}

static_assert(sizeof(TIWTreeViewItem) <= 88, "a tree item fits a 96-byte heap block");

TIWTreeViewItem::TIWTreeViewItem(TCollection* collection) : TCollectionItem(collection) {
  TIWTreeViewItems* items = Items();
  FId = items->FNextId++;
  items->FById.push_back(this);
  Changed();
}

TIWTreeViewItem::~TIWTreeViewItem() {
  while (FLastChild) FLastChild->FNextSibling->Free();
  TIWTreeViewItems* items = Items();
  if (FParent && !(items && items->FClearing)) FParent->RemoveChild(this);
  SetData(nullptr);
  if (items) {
    if (items->FModelRows) items->FModelRows->Freed(*this);
    if (FHasRare) items->FRares.erase(this);
    items->ForgetId(FId);
    items->Tree()->ItemRemoved(*this);
    if (items->Tree()->FSelected == this) items->Tree()->FSelected = nullptr;
  }
}

// The items it leaves and takes show it to screen readers.
void TIWTreeView::SetSelected(TIWTreeViewItem* item) {
  if (item == FSelected) return;
  if (FSelected) FSelected->Changed();
  FSelected = item;
  FHeld.SetRevealSelected(item != nullptr);
  if (FSelected) FSelected->Changed();
}

void TIWTreeViewItem::Changed() {
  if (TIWTreeViewItems* items = Items()) items->Tree()->ItemChanged(*this);
}

int TIWTreeViewItem::Index() const {
  TIWTreeViewItems* items = Items();
  return items && items->FModelRows ? items->FModelRows->IndexOf(*this) : TCollectionItem::Index();
}

void TIWTreeViewItem::SetIndex(int index) {
  if (index == Index()) return;
  if (Items() && Items()->FModelRows)
    throw EInvalidOperation("The items of a model-backed tree keep their order");
  TCollectionItem::SetIndex(index);
  if (TIWTreeViewItems* items = Items()) {
    items->Tree()->FHeld.MarkAllStale();
    items->Tree()->FWindow.RootsMoved();
  }
}

void TIWTreeViewItem::SetHidden(bool hidden) {
  if (hidden == FHidden) return;
  FHidden = hidden;
  if (TIWTreeViewItems* items = Items()) {
    if (items->FModelRows) items->FModelRows->RootsChanged();
    items->Tree()->ShownRowsChanged();
  }
}

bool TIWTreeViewItem::Shown() const {
  for (const TIWTreeViewItem* item = this; item; item = item->FParent)
    if (item->FHidden) return false;
  return true;
}

void TIWTreeViewItem::SetCaption(std::string_view caption) {
  if (FKeyIsCaption && caption != Caption()) {
    Rare().Key = Caption();
    FKeyIsCaption = false;
  }
  FCaption.Assign(caption);
  if (!FKeyIsCaption && FHasRare && FindRare()->Key == Caption()) {
    Rare().Key.clear();
    FKeyIsCaption = true;
  }
  DropRareIfEmpty();
  Changed();
}

std::string_view TIWTreeViewItem::Key() const {
  if (FKeyIsCaption) return Caption();
  return FHasRare ? std::string_view(FindRare()->Key) : std::string_view();
}

void TIWTreeViewItem::SetKey(std::string_view key) {
  FKeyIsCaption = key == Caption();
  if (FKeyIsCaption) {
    if (FHasRare) Rare().Key.clear();
  } else {
    Rare().Key = key;
  }
  DropRareIfEmpty();
}

void TIWTreeViewItem::SetItemName(const String& name) {
  Rare().ItemName = name;
}

void TIWTreeViewItem::SetFontColor(TColor color) {
  if (color != FontColor()) {
    Rare().FontColor = color;
    DropRareIfEmpty();
  }
  Changed();
}

void TIWTreeViewItem::SetTag(int tag) {
  if (tag == Tag()) return;
  Rare().Tag = tag;
  DropRareIfEmpty();
}

const TIWTreeViewItem::TRare* TIWTreeViewItem::FindRare() const {
  return &Items()->FRares.at(this);
}

TIWTreeViewItem::TRare& TIWTreeViewItem::Rare() {
  FHasRare = true;
  return Items()->FRares[this];
}

void TIWTreeViewItem::DropRareIfEmpty() {
  if (!FHasRare) return;
  const TRare& rare = *FindRare();
  if (rare.Key.empty() && !rare.ItemName && !rare.Data && rare.Tag == 0 &&
      rare.FontColor == clNone) {
    Items()->FRares.erase(this);
    FHasRare = false;
  }
}

void TIWTreeViewItem::SetCollection(TCollection* collection) {
  if (collection != Collection())
    throw EInvalidOperation("A tree item cannot move to another collection");
}

void TIWTreeViewItem::AppendChild(TIWTreeViewItem* child) {
  child->FNextSibling = FLastChild ? FLastChild->FNextSibling : child;
  if (FLastChild) FLastChild->FNextSibling = child;
  FLastChild = child;
}

void TIWTreeViewItem::RemoveChild(TIWTreeViewItem* child) {
  TIWTreeViewItem* before = FLastChild;
  while (before->FNextSibling != child) before = before->FNextSibling;
  if (before == child) {
    FLastChild = nullptr;  // it was the only one
  } else {
    before->FNextSibling = child->FNextSibling;
    if (FLastChild == child) FLastChild = before;
  }
  child->FNextSibling = nullptr;
}

void TIWTreeViewItem::SortChildren(
    const std::function<bool(const TIWTreeViewItem*, const TIWTreeViewItem*)>& before) {
  std::vector<TIWTreeViewItem*> children(Children().begin(), Children().end());
  if (children.empty()) return;
  std::stable_sort(children.begin(), children.end(), before);
  for (size_t i = 0; i < children.size(); ++i)
    children[i]->FNextSibling = children[(i + 1) % children.size()];
  FLastChild = children.back();
}

TIWTreeViewItems* TIWTreeViewItem::Items() const {
  return As<TIWTreeViewItems>(Collection());
}

void TIWTreeViewItem::SetData(TObject* data) {
  TObject* previous = Data();
  if (data == previous) return;
  Rare().Data = data;
  DropRareIfEmpty();
  if (previous) previous->Free();
}

String TIWTreeViewItem::ItemName() const {
  const TRare* rare = FHasRare ? FindRare() : nullptr;
  return rare && rare->ItemName ? *rare->ItemName : "li" + IntToStr(FId);
}

const String& TIWTreeViewItem::ImageFolded() const {
  return Items()->ImageUrl(FImageFolded);
}

void TIWTreeViewItem::SetImageFolded(const String& url) {
  FImageFolded = Items()->ImageIndex(url);
  Changed();
}

const String& TIWTreeViewItem::ImageUnfolded() const {
  return Items()->ImageUrl(FImageUnfolded);
}

void TIWTreeViewItem::SetImageUnfolded(const String& url) {
  FImageUnfolded = Items()->ImageIndex(url);
  Changed();
}

const String& TIWTreeViewItem::Image() const {
  return Items()->ImageUrl(FImage);
}

void TIWTreeViewItem::SetImage(const String& url) {
  FImage = Items()->ImageIndex(url);
  Changed();
}

TIWTreeViewItems::TIWTreeViewItems(TIWTreeView* tree)
    : TCollection(TIWTreeViewItem::StaticClass(), FactoryOf<TIWTreeViewItem>()), FTree(tree) {}

TIWTreeViewItems::~TIWTreeViewItems() {
  // The items still use the id table while they go.
  Clear();
}

uint16_t TIWTreeViewItems::ImageIndex(const String& url) {
  auto known = std::find(FImageUrls.begin(), FImageUrls.end(), url);
  if (known != FImageUrls.end()) return static_cast<uint16_t>(known - FImageUrls.begin());
  if (FImageUrls.size() > std::numeric_limits<uint16_t>::max())
    throw EListError("A tree holds at most 65,536 different images");
  FImageUrls.push_back(url);
  return static_cast<uint16_t>(FImageUrls.size() - 1);
}

TIWTreeViewItem* TIWTreeViewItems::Add(TIWTreeViewItem* parent) {
  if (parent && parent->Collection() != this)
    throw EInvalidOperation("The parent item belongs to another tree");
  TIWTreeViewItem* item = AddItem(parent);
  FTree->ItemAdded(*item);
  return item;
}

TIWTreeViewItem* TIWTreeViewItems::AddItem(TIWTreeViewItem* parent) {
  auto* item = static_cast<TIWTreeViewItem*>(TCollection::Add());
  item->FParent = parent;
  if (parent) {
    parent->AppendChild(item);
    if (item->FNextSibling == item) parent->Changed();  // its first child: it folds now
  }
  return item;
}

int TIWTreeViewItems::Count() const {
  return FModelRows ? FModelRows->ItemCount() : TCollection::Count();
}

// The collection frees its items from the last one back, so children go before their parents
// unless an item was moved above its parent; then each is unlinked as it goes.
void TIWTreeViewItems::Clear() {
  FModelRows.reset();
  const int count = TCollection::Count();
  auto itemAt = [this](int i) { return static_cast<TIWTreeViewItem*>(TCollection::Items(i)); };
  bool parentsFirst = true;
  for (int i = 0; i < count && parentsFirst; ++i) {
    const TIWTreeViewItem* parent = itemAt(i)->FParent;
    parentsFirst = !parent || parent->TCollectionItem::Index() < i;
  }
  if (parentsFirst) {
    FClearing = true;
    for (int i = 0; i < count; ++i) {
      TIWTreeViewItem* item = itemAt(i);
      item->FLastChild = item->FNextSibling = nullptr;
      item->FRow = -1;
    }
    FTree->FWindow.RootsCleared();
  }
  TCollection::Clear();
  FClearing = false;
  FById.clear();
}

TIWTreeViewItem* TIWTreeViewItems::Items(int index) const {
  if (FModelRows) return FModelRows->ItemAt(index);
  return static_cast<TIWTreeViewItem*>(TCollection::Items(index));
}

// Each id is used once and they only grow, so the item with `id` is at most id - (the first id)
// places in: there at once when no item before it was freed, else found searching back from
// there in steps that double, as few as the doublings of the gaps before it.
std::vector<TIWTreeViewItem*>::const_iterator TIWTreeViewItems::ByIdAt(int64_t id) const {
  if (FById.empty() || id < FById.front()->FId) return FById.end();
  const auto furthest = static_cast<uint64_t>(id - FById.front()->FId);
  size_t high = static_cast<size_t>(std::min<uint64_t>(furthest, FById.size() - 1)) + 1;
  size_t low = high - 1;  // the item, when living, is in [low, high)
  for (size_t step = 1; low > 0 && FById[low]->FId > id; step *= 2) {
    high = low;
    low = low > step ? low - step : 0;
  }
  auto it = std::lower_bound(
      FById.begin() + static_cast<std::ptrdiff_t>(low),
      FById.begin() + static_cast<std::ptrdiff_t>(high), id,
      [](const TIWTreeViewItem* item, int64_t wanted) { return item->FId < wanted; });
  return it != FById.begin() + static_cast<std::ptrdiff_t>(high) && (*it)->FId == id ? it
                                                                                     : FById.end();
}

TIWTreeViewItem* TIWTreeViewItems::ItemOfRow(TIWTreePath path) const {
  return FModelRows ? FModelRows->ItemOfRow(path) : nullptr;
}

void TIWTreeViewItems::SetRootRowHidden(int64_t row, bool hidden) {
  if (!FModelRows) throw EInvalidOperation("The tree has no model");
  FModelRows->SetRootHidden(row, hidden);
}

TIWTreeViewItem* TIWTreeViewItems::FindById(int64_t id) const {
  auto it = ByIdAt(id);
  return it == FById.end() ? nullptr : *it;
}

void TIWTreeViewItems::ForgetId(int64_t id) {
  if (FClearing) return;  // the table goes whole afterwards
  auto it = ByIdAt(id);
  if (it != FById.end()) FById.erase(it);
}

TIWTreeView::TIWTreeView(TComponent* owner)
    : TIWControl(owner), FItems(new TIWTreeViewItems(this)) {}

TIWTreeView::~TIWTreeView() {
  FHeld.Dropped();  // nothing to note while the items go
  FItems.reset();
}

void TIWTreeView::SetModel(std::shared_ptr<const TIWTreeModel> model) {
  FItems->Clear();
  if (model)
    FItems->FModelRows = std::make_unique<TIWTreeModelRows>(FItems.get(), std::move(model));
  FWindow.RootsMoved();
  // A tree that shows every top-level row gets their items now, in order, so that the next patch
  // carries them as it carries items the form adds.
  if (!FWindow.Windowed())
    for (int i = 0; i < FWindow.RootCount(); ++i) FWindow.RootAt(i);
}

const TIWTreeModel* TIWTreeView::Model() const {
  return ModelRows() ? &ModelRows()->Model() : nullptr;
}

void TIWTreeView::RowsMoved() {
  FHeld.MarkAllStale();
  FWindow.RootsMoved();
}

void TIWTreeView::ShownRowsChanged() {
  RowsMoved();
  // Other rows: the list starts at its top again, or where the selection shows.
  FWindow.StartAtTop();
  FHeld.SetRevealSelected(FSelected != nullptr);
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
                  " data-iw-tree>";
  if (context.ShellsOnly) {
    context.Html +=
        "<ul id=\"" + HtmlEscape(Name()) + "-rows\" role=\"tree\" data-iw-slot></ul></div>";
    return;
  }
  FWindow.Place();
  // A new element starts at the top.
  RenderRows(TIWServerInternalFiles::ImageClasses(), context.Html, FWindow.ScrollTop() > 0);
  context.Html += "</div>";
}

void TIWTreeView::RenderRows(const TIWImageClasses& images, String& html, bool scroll) const {
  html += "<ul id=\"" + HtmlEscape(Name()) + "-rows\" role=\"tree\" data-iw-slot";
  const int count = FWindow.RootCount();
  int first = 0, last = count;
  if (FWindow.Windowed()) {
    first = FWindow.First();
    last = std::min(last, first + FWindow.Size());
    html += " data-iw-window style=\"padding:" + IntToStr(FWindow.RowsBefore(first) * kRowHeight) +
            "px 0 " +
            IntToStr((FWindow.RowsBefore(count) - FWindow.RowsBefore(last)) * kRowHeight) + "px\"";
  }
  if (scroll) html += " data-iw-scroll=\"" + IntToStr(FWindow.ScrollTop()) + "\"";
  html += ">";
  for (int i = first; i < last; ++i) RenderItem(*FWindow.RootAt(i), images, html);
  html += "</ul>";
}

String TIWTreeView::ItemElementId(int64_t id) const {
  return Name() + "-" + IntToStr(id);
}

void TIWTreeView::RenderItem(const TIWTreeViewItem& item, const TIWImageClasses& images,
                             String& html) const {
  RenderItemStart(item, images, html);
  if (item.Expanded() && !item.Children().empty()) {
    html += "<ul>";
    for (const TIWTreeViewItem* child : item.Children())
      if (!child->Hidden()) RenderItem(*child, images, html);
    html += "</ul>";
  }
  html += "</li>";
}

void TIWTreeView::RenderItemShell(const TIWTreeViewItem& item, const TIWImageClasses& images,
                                  String& html) const {
  RenderItemStart(item, images, html);
  html += "</li>";
}

const String& TIWTreeView::ImageOf(const TIWTreeViewItem& item) const {
  const String& image = item.Children().empty() ? item.Image()
                        : item.Expanded()       ? item.ImageUnfolded()
                                                : item.ImageFolded();
  return image.empty() ? item.Image() : image;
}

void TIWTreeView::RenderItemStart(const TIWTreeViewItem& item, const TIWImageClasses& images,
                                  String& html) const {
  String classes;
  if (!item.Children().empty()) classes = item.Expanded() ? "iw-u" : "iw-f";
  const String& image = ImageOf(item);
  static const String none;
  const String& imageClass = FUseItemImages ? images.Of(image) : none;
  if (!imageClass.empty()) classes += (classes.empty() ? "" : " ") + imageClass;
  html += "<li id=\"" + HtmlEscape(ItemElementId(item.Id())) + "\"";
  if (!classes.empty()) html += " class=\"" + classes + "\"";
  // The rest of the tree pattern's attributes follow from the markup: the browser adds them.
  if (&item == FSelected) html += " aria-selected=\"true\"";
  if (&item == FSelected && FHeld.RevealSelected()) html += " data-iw-reveal";
  html += "><a";
  if (item.FontColor() != clNone) html += " style=\"color:" + ColorToCSS(item.FontColor()) + "\"";
  html += ">";
  // An image this server does not serve has no class: it goes as an element of its own.
  if (FUseItemImages && imageClass.empty() && !image.empty())
    html += "<img src=\"" + HtmlEscape(image) + "\" alt=\"\">";
  html += item.Caption();
  html += "</a>";
}

void TIWTreeViewItem::SetExpanded(bool expanded) {
  if (expanded == FExpanded) return;
  FExpanded = expanded;
  if (TIWTreeViewItems* items = Items()) items->Tree()->FWindow.FoldChanged(*this);
  Changed();
}

void TIWTreeView::ItemChanged(TIWTreeViewItem& item) {
  FHeld.Changed(item);
}

void TIWTreeView::ItemAdded(TIWTreeViewItem& item) {
  if (TIWTreeModelRows* rows = ModelRows()) rows->Added(item);
  FWindow.Added(item);
}

void TIWTreeView::ItemRemoved(const TIWTreeViewItem& item) {
  FWindow.Removed(item);
  FHeld.Removed(item);
}

void TIWTreeView::WriteContentPatch(TIWPatch& patch) const {
  if (FHeld.AllStale()) {
    TIWRenderContext whole;
    RenderHTML(whole);
    patch.Replace(whole.Html);
    ContentSent();
    return;
  }
  FWindow.Place();
  const TIWImageClasses images = TIWServerInternalFiles::ImageClasses();
  // A window moved, or one whose padding changed, goes again whole: no more than a few boxes.
  if (FWindow.Stale() && (FWindow.Windowed() || FWindow.SentWindowed())) {
    String rows;
    RenderRows(images, rows, FWindow.ScrollMoved());
    patch.Replace(rows);
    ContentSent();
    return;
  }
  std::unordered_set<int64_t> removed;
  for (const auto& [id, parent] : FHeld.RemovedIds()) removed.insert(id);
  // An item inside a removed one goes with it.
  for (const auto& [id, parent] : FHeld.RemovedIds())
    if (!removed.contains(parent)) patch.Remove(ItemElementId(id));
  // Items new where the browser shows their parent's children, and items that started or
  // stopped folding or unfold for the first time, go whole with the children they show.
  std::unordered_set<int64_t> whole;
  for (int64_t id : FHeld.ChangedIds()) {
    const TIWTreeViewItem* item = FItems->FindById(id);
    if (!item || !Sendable(*item)) continue;
    const bool folds = !item->Children().empty();
    if (!FHeld.Holds(*item) || item->FSentFolds != folds ||
        (folds && item->Expanded() && !FHeld.HoldsChildrenOf(item)))
      whole.insert(id);
  }
  auto insideWhole = [&](const TIWTreeViewItem& item) {
    for (const TIWTreeViewItem* p = item.Parent(); p; p = p->Parent())
      if (whole.contains(p->Id())) return true;
    return false;
  };
  for (int64_t id : FHeld.ChangedIds()) {
    TIWTreeViewItem* item = FItems->FindById(id);
    // What the browser does not hold is written when it is first shown.
    if (!item || !Sendable(*item) || insideWhole(*item)) continue;
    String html;
    if (!FHeld.Holds(*item)) {
      RenderItem(*item, images, html);
      patch.Insert(html, item->Parent() ? ItemElementId(item->Parent()->Id()) : Name(), String());
      FHeld.MarkSent(*item);
    } else if (whole.contains(id)) {
      RenderItem(*item, images, html);
      patch.Replace(html);
      FHeld.MarkSent(*item);
    } else {
      RenderItemShell(*item, images, html);
      patch.UpdateItem(html);
    }
  }
  FHeld.ForgetChanges(*FItems);
  FHeld.SetRevealSelected(false);
}

void TIWTreeView::ContentSent() const {
  FHeld.ForgetChanges(*FItems);
  FHeld.PageSent();
  FWindow.Sent();
  const int count = FWindow.RootCount();
  const int first = FWindow.SentWindowed() ? FWindow.First() : 0;
  const int last = FWindow.SentWindowed() ? std::min(count, first + FWindow.Size()) : count;
  for (int i = first; i < last; ++i) FHeld.MarkSent(*FWindow.RootAt(i));
}

void TIWTreeView::ContentDropped() const {
  FHeld.ForgetChanges(*FItems);
  FHeld.Dropped();
}

bool TIWTreeView::HandlesEvent(std::string_view eventName) const {
  return eventName == kItemClick || eventName == kFold || eventName == kScroll;
}

void TIWTreeView::CheckEventParameter(std::string_view eventName, const String& parameter) const {
  if (eventName == kItemClick) return static_cast<void>(ItemOfParameter(parameter));
  if (eventName == kFold) return static_cast<void>(FoldsOfParameter(parameter));
  if (eventName == kScroll) return static_cast<void>(ScrollOfParameter(parameter));
  TIWControl::CheckEventParameter(eventName, parameter);
}

void TIWTreeView::DoEvent(std::string_view eventName, const String& parameter) {
  if (eventName == kItemClick) FOnTreeItemClick(this, ItemOfParameter(parameter));
  if (eventName == kScroll) FWindow.Scrolled(ScrollOfParameter(parameter));
  if (eventName != kFold) return;
  for (const auto& [item, expanded] : FoldsOfParameter(parameter)) {
    // The browser drew the fold already and dropped the children of a folded item; only
    // another image and the children of an unfolded one go back.
    const bool sameImage = item->ImageFolded() == item->ImageUnfolded();
    const bool queued = item->FQueued;
    item->SetExpanded(expanded);
    if (!expanded && FHeld.Holds(*item) && FHeld.HoldsChildrenOf(item)) FHeld.ForgetSent(*item);
    if (sameImage && !queued && !expanded) FHeld.Unqueue(*item);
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
  if (!item || !item->Shown()) throw EIWRefused(404, "No item " + IntToStr(id) + " in " + Name());
  return item;
}

int64_t TIWTreeView::ScrollOfParameter(const String& parameter) const {
  try {
    const int64_t top = StrToInt(parameter);
    if (top >= 0) return top;
  } catch (const EConvertError&) {
  }
  throw EIWRefused(400, "Malformed scroll position of " + Name());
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
