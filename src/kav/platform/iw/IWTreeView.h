// TIWTreeView: a tree of items in one flat collection. Each item names its parent; an item's
// children are the items whose parent it is, in flat order. A click on an item posts
// OnTreeItemClick with the item's id.
//
// Folding: the browser folds and unfolds at once and tells the server in the background
// (OnTreeFold, collapsed like key-ups), so the server knows which items are shown. A folded
// item's children are not written (the browser drops them when it folds); an unfold brings them
// with the answer. Every item stays in the model, so clicks, selection and patches work alike
// for items never sent.
//
// An item's element id is the tree's Name, "-" and the item's Id(), a serial that is never
// reused within the tree, so freeing an item changes no other element of the page. An item is
// <li id class><a>caption</a><ul>children</ul></li>: the fold marker and the image are drawn by
// CSS (an image is a class per registered image), which keeps the markup of an item small.
//
// Hiding: a hidden item stays in the model with its children, its selection and its fold state,
// but is neither written nor counted by the window, and refuses clicks as a freed item does. A
// find box filters by hiding, so clearing it brings the items back without building them again;
// over a model it hides rows, which get no item for it.
//
// Windowing: a tree with a height and more top-level items than fit in a few of its boxes sends a
// window of them, with the padding the others would take, so that it scrolls as the whole list;
// as the user scrolls, the browser tells the server (OnTreeScroll, collapsed like key-ups) and
// gets the window there. A newly selected item is brought into the window and scrolled to
// (TIWTreeWindow).
//
// While the browser holds the items, the tree notes which items were added, removed or
// changed, so a patch carries only those it holds: the cost of an event does not grow with the
// tree (TIWTreeHeld).
//
// Model: a tree can show the rows of a TIWTreeModel instead (SetModel). It then makes the item
// of a row only when the row is shown, unfolded, selected or asked for by index, and keeps it;
// the items read and act as those of a tree built item by item from the model, the form's own
// items after them (TIWTreeModelRows). Rows the model inserts or removes render the tree again
// with the next patch.
#pragma once

#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <kav/platform/iw/IWControl.h>
#include <kav/platform/iw/IWTreeHeld.h>
#include <kav/platform/iw/IWTreeModel.h>
#include <kav/platform/iw/IWTreeWindow.h>
#include <kav/platform/rtl/Collection.h>
#include <kav/platform/rtl/Event.h>
#include <kav/platform/rtl/Graphics.h>

namespace kav {

class TIWImageClasses;

class TIWTreeModelRows;
class TIWTreeView;
class TIWTreeViewItem;
class TIWTreeViewItems;

// The children of one item, in order: a walk along their ring of sibling links, from the one
// after the last (the first) round to the last.
class TIWTreeViewChildren {
 public:
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = TIWTreeViewItem*;
    using difference_type = std::ptrdiff_t;
    using pointer = TIWTreeViewItem* const*;
    using reference = TIWTreeViewItem* const&;
    iterator() = default;
    iterator(TIWTreeViewItem* item, TIWTreeViewItem* last) : FItem(item), FLast(last) {}
    reference operator*() const { return FItem; }
    iterator& operator++();
    iterator operator++(int) {
      iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const iterator& other) const { return FItem == other.FItem; }

   private:
    TIWTreeViewItem* FItem = nullptr;
    TIWTreeViewItem* FLast = nullptr;
  };
  explicit TIWTreeViewChildren(TIWTreeViewItem* last) : FLast(last) {}
  iterator begin() const;
  iterator end() const { return iterator(nullptr, FLast); }
  bool empty() const { return FLast == nullptr; }
  size_t size() const;

 private:
  TIWTreeViewItem* FLast;
};

// A text in 16 bytes rather than a String's 32: up to 15 bytes inline, the last byte holding the
// length; a longer one in a heap block of its own size. Most captions are short names.
class TTreeItemText {
 public:
  TTreeItemText() { FBytes[kTagAt] = 0; }
  ~TTreeItemText() { Release(); }
  TTreeItemText(const TTreeItemText&) = delete;
  TTreeItemText& operator=(const TTreeItemText&) = delete;

  std::string_view View() const;
  // `text` may view this one.
  void Assign(std::string_view text);

 private:
  static constexpr size_t kInline = 15;
  static constexpr size_t kTagAt = 15;      // the inline length, or kOnHeap
  static constexpr uint8_t kOnHeap = 0xFF;  // the pointer, then a uint32 size
  bool OnHeap() const { return static_cast<uint8_t>(FBytes[kTagAt]) == kOnHeap; }
  void Release();
  alignas(8) char FBytes[16];
};

class TIWTreeViewItem : public TCollectionItem {
 public:
  KAV_CLASS(TIWTreeViewItem, TCollectionItem)

  // A top-level item of `collection`, which must be a TIWTreeViewItems.
  explicit TIWTreeViewItem(TCollection* collection);
  // Frees the descendants and the attached object, and clears the tree's selection when it
  // is among them.
  ~TIWTreeViewItem() override;

  TIWTreeViewItem* Parent() const { return FParent; }
  // Rendered as HTML, taken as given: whoever sets it escapes what must show literally. The view
  // lasts until the caption is set again.
  std::string_view Caption() const { return FCaption.View(); }
  void SetCaption(std::string_view caption);
  // The text the form knows the item by, not shown; empty until set. Most keys read as their
  // caption, so a key equal to the caption takes no storage of its own. The view lasts until the
  // key or the caption is set again.
  std::string_view Key() const;
  void SetKey(std::string_view key);
  // clNone: the tree's font colour.
  TColor FontColor() const { return FHasRare ? FindRare()->FontColor : clNone; }
  void SetFontColor(TColor color);
  // Image URLs; empty: none. An item with children shows the folded or unfolded one, an item
  // without children the plain one.
  const String& ImageFolded() const;
  void SetImageFolded(const String& url);
  const String& ImageUnfolded() const;
  void SetImageUnfolded(const String& url);
  const String& Image() const;
  void SetImage(const String& url);
  // The attached object, owned by the item; setting another frees the previous one.
  TObject* Data() const { return FHasRare ? FindRare()->Data : nullptr; }
  void SetData(TObject* data);
  int Tag() const { return FHasRare ? FindRare()->Tag : 0; }
  void SetTag(int tag);
  // The platform name; "li" followed by the id until set.
  String ItemName() const;
  void SetItemName(const String& name);
  int64_t Id() const { return FId; }
  // In flat order; in a model-backed tree, as if it had been built item by item (this hides the
  // collection's own position, which there follows the order items were made in).
  int Index() const;

  // The children in the order they were added (a model's rows first).
  TIWTreeViewChildren Children() const { return TIWTreeViewChildren(FLastChild); }
  // Whether the item shows its children (the browser's fold state, told to the server).
  bool Expanded() const { return FExpanded; }
  void SetExpanded(bool expanded);
  String GetDisplayName() const override { return String(Caption()); }
  // Moving an item in the flat order renders the whole tree again with the next patch; the
  // items of a model-backed tree keep their order.
  void SetIndex(int index) override;
  // Hiding or showing an item renders the whole tree again with the next patch (only the window
  // of a windowed tree), scrolled to its top or, in the browser, to the selected item.
  bool Hidden() const { return FHidden; }
  void SetHidden(bool hidden);
  // Neither it nor an item above it is hidden.
  bool Shown() const;
  // An item stays in the tree it was made in: what few items have is kept by that tree.
  void SetCollection(TCollection* collection) override;

 private:
  friend class TIWTreeViewItems;
  friend class TIWTreeView;
  friend class TIWTreeModelRows;
  friend class TIWTreeWindow;
  friend class TIWTreeHeld;
  TIWTreeViewItems* Items() const;
  // Queues the item for the next patch.
  void Changed();

  friend class TIWTreeViewChildren;
  void AppendChild(TIWTreeViewItem* child);
  void RemoveChild(TIWTreeViewItem* child);
  void SortChildren(
      const std::function<bool(const TIWTreeViewItem*, const TIWTreeViewItem*)>& before);

  // What few items have, kept by the tree for the items that have it: a key other than the
  // caption, a platform name, an attached object, a tag, a font colour (the page colours only
  // the selected item and the one before it).
  struct TRare {
    String Key;  // when the key is not the caption
    std::optional<String> ItemName;
    TObject* Data = nullptr;
    int Tag = 0;
    TColor FontColor = clNone;
  };
  const TRare* FindRare() const;
  TRare& Rare();
  void DropRareIfEmpty();

  // Small members side by side, the widest first: a tree holds tens of thousands of items, each
  // in its own heap block, so every 16 bytes off the item is 16 off its block (88 bytes: a
  // block of 96).
  // Children are linked through their siblings rather than held in a list of each parent's own.
  // A model's row: its row among its parent's rows. Otherwise, in a tree built item by item:
  // its index among the top-level items, when it is one.
  int FRow = -1;
  TIWTreeViewItem* FParent = nullptr;
  TIWTreeViewItem* FLastChild = nullptr;
  TIWTreeViewItem* FNextSibling = nullptr;  // after the last child: the first
  TTreeItemText FCaption;
  int64_t FId;
  uint32_t FSentIn = 0;      // the tree's page generation in which the browser holds it
  uint32_t FChildrenIn = 0;  // ... holds its children
  // Indexes into the collection's image table: a tree has few images and many items.
  uint16_t FImageFolded = 0, FImageUnfolded = 0, FImage = 0;
  bool FExpanded : 1 = false;
  bool FHidden : 1 = false;
  bool FKeyIsCaption : 1 = false;
  bool FQueued : 1 = false;     // in the tree's list of changed items
  bool FSentFolds : 1 = false;  // whether the browser got it as an item that folds
  bool FHasRare : 1 = false;    // the tree keeps a TRare for it
  bool FFromModel : 1 = false;  // the item of a model's row
};

inline TIWTreeViewChildren::iterator& TIWTreeViewChildren::iterator::operator++() {
  FItem = FItem == FLast ? nullptr : FItem->FNextSibling;
  return *this;
}

inline TIWTreeViewChildren::iterator TIWTreeViewChildren::begin() const {
  return iterator(FLast ? FLast->FNextSibling : nullptr, FLast);
}

inline size_t TIWTreeViewChildren::size() const {
  size_t count = 0;
  for (auto it = begin(); it != end(); ++it) ++count;
  return count;
}

class TIWTreeViewItems : public TCollection {
 public:
  KAV_CLASS(TIWTreeViewItems, TCollection)

  explicit TIWTreeViewItems(TIWTreeView* tree);
  ~TIWTreeViewItems() override;

  TIWTreeView* Tree() const { return FTree; }
  // Appends an item under `parent` (null: top level); no existing index changes.
  TIWTreeViewItem* Add(TIWTreeViewItem* parent = nullptr);
  // With a model, its rows count, as their items would (these hide the collection's own).
  int Count() const;
  TIWTreeViewItem* Items(int index) const;  // EListError when out of range
  TIWTreeViewItem* operator[](int index) const { return Items(index); }
  // The living item with that id, or null; as quick for any number of items.
  TIWTreeViewItem* FindById(int64_t id) const;
  // With a model: the item of the row at `path`, made when it has none; null when the form freed
  // it (or the tree has no model).
  TIWTreeViewItem* ItemOfRow(TIWTreePath path) const;
  // With a model: hides or shows a top-level row as SetHidden does its item, without making an
  // item for it; its item, when one is made, is hidden. A freed row stays gone.
  void SetRootRowHidden(int64_t row, bool hidden);
  // Frees every item, and lets the model go. They all go, so no ring of siblings is mended on
  // the way: mending walks a parent's ring once per child, which grows with the square of a
  // long list of children.
  void Clear();

 private:
  friend class TIWTreeViewItem;
  friend class TIWTreeView;
  friend class TIWTreeModelRows;
  TIWTreeViewItem* AddItem(TIWTreeViewItem* parent);
  // The index of `url` in the image table, added when new.
  uint16_t ImageIndex(const String& url);
  const String& ImageUrl(uint16_t index) const { return FImageUrls[index]; }

  TIWTreeView* FTree;
  int64_t FNextId = 0;
  std::vector<String> FImageUrls{String()};  // index 0: no image
  // The living items by id: ids only grow, so appending keeps the table sorted, and the items
  // hold their ids. Far smaller than a hash table of every item. A freed item leaves it at once,
  // as it leaves the collection's list.
  std::vector<TIWTreeViewItem*> FById;
  // What few items have, by item: an item knows whether it has an entry.
  std::unordered_map<const TIWTreeViewItem*, TIWTreeViewItem::TRare> FRares;
  bool FClearing = false;  // every item goes: their sibling rings are undone, their ids forgotten
  std::unique_ptr<TIWTreeModelRows> FModelRows;  // with a model
  std::vector<TIWTreeViewItem*>::const_iterator ByIdAt(int64_t id) const;
  void ForgetId(int64_t id);
};

// Sender, the clicked item.
using TIWTreeItemClickEvent = TEvent<TObject*, TIWTreeViewItem*>;

class TIWTreeView : public TIWControl {
 public:
  KAV_CLASS(TIWTreeView, TIWControl)

  explicit TIWTreeView(TComponent* owner);
  ~TIWTreeView() override;

  TIWTreeViewItems* Items() const { return FItems.get(); }
  // The items become the model's rows (null: none); the items there were are freed first. The
  // next patch carries the change as it carries the same items cleared and added.
  void SetModel(std::shared_ptr<const TIWTreeModel> model);
  const TIWTreeModel* Model() const;
  // Set by the form (a click does not set it); freeing the item clears it. The browser scrolls
  // the item it is given next into view, within the tree's box.
  TIWTreeViewItem* Selected() const { return FSelected; }
  void SetSelected(TIWTreeViewItem* item);

  // Children indented under their parents.
  bool AutoIndent() const { return FAutoIndent; }
  void SetAutoIndent(bool v) { FAutoIndent = v; }
  bool UseItemImages() const { return FUseItemImages; }
  void SetUseItemImages(bool v) {
    FUseItemImages = v;
    FHeld.MarkAllStale();
  }
  int TreeViewImagesWidth() const { return FImagesWidth; }
  void SetTreeViewImagesWidth(int v) {
    FImagesWidth = v;
    FHeld.MarkAllStale();
  }
  int TreeViewImagesHeigth() const { return FImagesHeight; }
  void SetTreeViewImagesHeigth(int v) {
    FImagesHeight = v;
    FHeld.MarkAllStale();
  }
  // A border around the tree.
  bool UseFrame() const { return FUseFrame; }
  void SetUseFrame(bool v) { FUseFrame = v; }
  // Kept for form definitions; the browser always folds at once and tells the server.
  bool DoServerSidePlusMinus() const { return FDoServerSidePlusMinus; }
  void SetDoServerSidePlusMinus(bool v) { FDoServerSidePlusMinus = v; }

  TIWTreeItemClickEvent& OnTreeItemClick() { return FOnTreeItemClick; }

  void RenderHTML(TIWRenderContext& context) const override;
  bool PatchedInPlace() const override { return true; }
  void WriteContentPatch(TIWPatch& patch) const override;
  void ContentSent() const override;
  void ContentDropped() const override;
  bool HandlesEvent(std::string_view eventName) const override;
  // OnTreeItemClick takes the id of a living item of this tree; else 400 or 404.
  void CheckEventParameter(std::string_view eventName, const String& parameter) const override;
  using TIWControl::DoEvent;
  void DoEvent(std::string_view eventName, const String& parameter) override;

  // The element of one item with the descendants it shows, with the image classes of the render.
  void RenderItem(const TIWTreeViewItem& item, const TIWImageClasses& images, String& html) const;

 private:
  friend class TIWTreeViewItem;
  friend class TIWTreeViewItems;
  friend class TIWTreeModelRows;
  friend class TIWTreeWindow;
  TIWTreeViewItem* ItemOfParameter(const String& parameter) const;
  // "id:1,id:0": items unfolded (1) or folded (0), each a living item with children.
  std::vector<std::pair<TIWTreeViewItem*, bool>> FoldsOfParameter(const String& parameter) const;
  // The scroll position in pixels the browser posts with OnTreeScroll.
  int64_t ScrollOfParameter(const String& parameter) const;

  TIWTreeModelRows* ModelRows() const { return FItems ? FItems->FModelRows.get() : nullptr; }
  // The model inserted or removed rows: all items go again.
  void RowsMoved();
  // Rows were hidden or shown.
  void ShownRowsChanged();
  // The list of rows; `scroll`: the browser scrolls to the window's scroll position.
  void RenderRows(const TIWImageClasses& images, String& html, bool scroll) const;
  String ItemElementId(int64_t id) const;
  // The item's element without its children, and its start (up to the children).
  void RenderItemShell(const TIWTreeViewItem& item, const TIWImageClasses& images,
                       String& html) const;
  void RenderItemStart(const TIWTreeViewItem& item, const TIWImageClasses& images,
                       String& html) const;
  // The image the item shows in its fold state; empty: none.
  const String& ImageOf(const TIWTreeViewItem& item) const;
  // Whether an item under `parent` (null: top level) goes to the browser when it is new; a
  // windowed tree sends its top-level items with the window.
  bool ShowsChildrenOf(const TIWTreeViewItem* parent) const {
    return parent ? FHeld.HoldsChildrenOf(parent) : !FWindow.SentWindowed();
  }
  bool Sendable(const TIWTreeViewItem& item) const {
    return FHeld.Holds(item) || (!item.Hidden() && ShowsChildrenOf(item.Parent()));
  }
  void ItemChanged(TIWTreeViewItem& item);
  void ItemAdded(TIWTreeViewItem& item);
  void ItemRemoved(const TIWTreeViewItem& item);

  TOwned<TIWTreeViewItems> FItems;
  TIWTreeViewItem* FSelected = nullptr;
  bool FAutoIndent = true;
  bool FUseItemImages = true;
  int FImagesWidth = 16;
  int FImagesHeight = 16;
  bool FUseFrame = true;
  bool FDoServerSidePlusMinus = false;
  TIWTreeItemClickEvent FOnTreeItemClick;

  // Rendering bookkeeping, so kept by const rendering: the rows as the browser lays them out,
  // and what it holds of them.
  mutable TIWTreeWindow FWindow{*this};
  mutable TIWTreeHeld FHeld;
};

}  // namespace kav
