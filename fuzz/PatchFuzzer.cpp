// For any form the fuzzer builds and changes step by step (controls of every kind added, moved,
// hidden, disabled, renamed in their texts and freed; tree items and radio choices added and
// freed; trees given models whose rows are inserted, removed and renamed), each answer's patch
// is well-formed JSON whose HTML fragments are balanced elements, and the page the browser
// holds, patched as the client script patches it, is the form rendered whole.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <nlohmann/json.hpp>

#include <kav/platform/iw/IWAppForm.h>
#include <kav/platform/iw/IWApplication.h>
#include <kav/platform/iw/IWButton.h>
#include <kav/platform/iw/IWEdit.h>
#include <kav/platform/iw/IWHtml.h>
#include <kav/platform/iw/IWLabel.h>
#include <kav/platform/iw/IWPage.h>
#include <kav/platform/iw/IWPatch.h>
#include <kav/platform/iw/IWRadioGroup.h>
#include <kav/platform/iw/IWRegion.h>
#include <kav/platform/iw/IWTabControl.h>
#include <kav/platform/iw/IWTreeView.h>
#include <kav/platform/iw/Iw.h>
#include "FuzzCheck.h"
#include "HtmlModel.h"

namespace kav {
namespace {
// Top-level rows with children of their own, which the fuzzer changes.
class TFuzzModel : public TIWTreeModel {
 public:
  struct TRow {
    String Key;
    std::vector<String> Children;
  };
  std::vector<TRow> Rows;

  int64_t RowCount(TIWTreePath parent) const override {
    if (parent.empty()) return static_cast<int64_t>(Rows.size());
    return parent.size() == 1 ? static_cast<int64_t>(Rows[parent[0]].Children.size()) : 0;
  }
  std::string_view Key(TIWTreePath row) const override {
    return row.size() == 1 ? Rows[row[0]].Key : Rows[row[0]].Children[row[1]];
  }
  // At the top level (`row` -1) or under a top-level row.
  void Insert(int64_t row, size_t at, const String& key) {
    if (row < 0) {
      Rows.insert(Rows.begin() + static_cast<std::ptrdiff_t>(at), TRow{key, {}});
    } else {
      auto& children = Rows[row].Children;
      children.insert(children.begin() + static_cast<std::ptrdiff_t>(at), key);
    }
    Notify(&TFuzzModel::NotifyRowsInserted, row, at);
  }
  void Remove(int64_t row, size_t at) {
    if (row < 0)
      Rows.erase(Rows.begin() + static_cast<std::ptrdiff_t>(at));
    else
      Rows[row].Children.erase(Rows[row].Children.begin() + static_cast<std::ptrdiff_t>(at));
    Notify(&TFuzzModel::NotifyRowsRemoved, row, at);
  }
  void Rename(int64_t row, size_t at, const String& key) {
    (row < 0 ? Rows[at].Key : Rows[row].Children[at]) = key;
    Notify(&TFuzzModel::NotifyRowsChanged, row, at);
  }

 private:
  using TNotice = void (TIWTreeModel::*)(TIWTreePath, int64_t, int64_t) const;
  void Notify(TNotice notice, int64_t row, size_t at) {
    std::vector<int64_t> parent;
    if (row >= 0) parent.push_back(row);
    (this->*notice)(parent, static_cast<int64_t>(at), 1);
  }
};

class TFormBuilder {
 public:
  TFormBuilder(TIWAppForm& form, FuzzedDataProvider& input) : FForm(form), FInput(input) {}

  void Step() {
    switch (FInput.ConsumeIntegralInRange(0, 15)) {
      case 0:
        return AddControl();
      case 1:
        return SetText();
      case 2:
        if (TIWControl* c = Pick()) c->SetVisible(!c->Visible());
        return;
      case 3:
        if (TIWControl* c = Pick()) c->SetEnabled(!c->Enabled());
        return;
      case 4:
        return Reparent();
      case 5:
        return FreeControl();
      case 6:
        return AddItem();
      case 7:
        return ChangeItem();
      case 8:
        return ChangeRadioGroup();
      case 9:
        if (auto* tabs = Pick<TIWTabControl>())
          tabs->SetActivePage(FInput.ConsumeIntegralInRange(-1, 3));
        return;
      case 10:
        if (auto* edit = Pick<TIWEdit>()) edit->SetReadOnly(!edit->ReadOnly());
        return;
      case 11:
        FForm.SetRenderInvisibleControls(!FForm.RenderInvisibleControls());
        return;
      case 12:
        return Restrict();
      case 13:
        return ChangeLook();
      case 14:
        return SetModel();
      case 15:
        return ChangeModel();
    }
  }

 private:
  template <class T = TIWControl>
  T* Pick() {
    std::vector<T*> found;
    for (TIWControl* c : FControls)
      if (auto* t = dynamic_cast<T*>(c)) found.push_back(t);
    if (found.empty()) return nullptr;
    return found[FInput.ConsumeIntegralInRange<size_t>(0, found.size() - 1)];
  }

  TIWControl* PickContainer() {
    if (FInput.ConsumeBool()) return nullptr;
    std::vector<TIWControl*> found;
    for (TIWControl* c : FControls)
      if (c->IsContainer()) found.push_back(c);
    if (found.empty()) return nullptr;
    return found[FInput.ConsumeIntegralInRange<size_t>(0, found.size() - 1)];
  }

  String Text() { return FInput.ConsumeRandomLengthString(24); }

  void AddControl() {
    if (FControls.size() >= kMaxControls) return;
    TIWControl* control = nullptr;
    switch (FInput.ConsumeIntegralInRange(0, 7)) {
      case 0:
        control = new TIWLabel(&FForm);
        break;
      case 1:
        control = new TIWButton(&FForm);
        break;
      case 2:
        control = new TIWEdit(&FForm);
        break;
      case 3:
        control = new TIWRegion(&FForm);
        break;
      case 4:
        control = new TIWTabControl(&FForm);
        break;
      case 5:
        control = new TIWTabPage(&FForm);
        break;
      case 6:
        control = new TIWRadioGroup(&FForm);
        break;
      case 7:
        control = new TIWTreeView(&FForm);
        break;
    }
    control->SetName("c" + IntToStr(FNextName++));
    FControls.push_back(control);
    TrySetParent(*control, PickContainer());
  }

  static void TrySetParent(TIWControl& control, TIWControl* parent) {
    try {
      control.SetParent(parent);
    } catch (const EInvalidOperation&) {
      // a parent inside the control itself
    }
  }

  void SetText() {
    TIWControl* c = Pick();
    if (!c) return;
    String text = Text();
    if (auto* label = dynamic_cast<TIWLabel*>(c)) label->SetCaption(text);
    if (auto* button = dynamic_cast<TIWButton*>(c)) button->SetCaption(text);
    if (auto* edit = dynamic_cast<TIWEdit*>(c)) edit->SetText(text);
    if (auto* page = dynamic_cast<TIWTabPage*>(c)) page->SetTitle(text);
  }

  // As a form policy does, over the control's own state.
  void Restrict() {
    TIWControl* c = Pick();
    if (!c) return;
    auto what = static_cast<TIWRestriction>(FInput.ConsumeIntegralInRange(0, 2));
    c->Restrict(what, FInput.ConsumeBool());
  }

  // What goes into style attributes: fonts, colours, places.
  void ChangeLook() {
    TIWControl* c = Pick();
    if (!c) return;
    switch (FInput.ConsumeIntegralInRange(0, 4)) {
      case 0:
        return c->Font()->SetName(Text());
      case 1:
        return c->Font()->SetSize(FInput.ConsumeIntegral<int>());
      case 2:
        return c->Font()->SetColor(FInput.ConsumeIntegral<int>());
      case 3:
        return c->SetLeft(FInput.ConsumeIntegral<int>());
      case 4:
        if (auto* region = dynamic_cast<TIWRegion*>(c))
          region->SetColor(FInput.ConsumeIntegral<int>());
        return;
    }
  }

  void Reparent() {
    if (TIWControl* c = Pick()) TrySetParent(*c, PickContainer());
  }

  void FreeControl() {
    TIWControl* c = Pick();
    if (!c) return;
    std::erase(FControls, c);
    c->Free();
  }

  TIWTreeViewItem* PickItem(TIWTreeView& tree) {
    int count = tree.Items()->Count();
    if (count == 0) return nullptr;
    return tree.Items()->Items(FInput.ConsumeIntegralInRange(0, count - 1));
  }

  // Captions of items and choices are markup; like the pages, escape what they show.
  void AddItem() {
    auto* tree = Pick<TIWTreeView>();
    if (!tree || tree->Items()->Count() >= kMaxItems) return;
    TIWTreeViewItem* parent = FInput.ConsumeBool() ? PickItem(*tree) : nullptr;
    tree->Items()->Add(parent)->SetCaption(HtmlEscape(Text()));
  }

  void ChangeItem() {
    auto* tree = Pick<TIWTreeView>();
    TIWTreeViewItem* item = tree ? PickItem(*tree) : nullptr;
    if (!item) return;
    switch (FInput.ConsumeIntegralInRange(0, 6)) {
      case 0:
        return item->Free();
      case 1:
        return item->SetCaption(HtmlEscape(Text()));
      case 2:
        return item->SetFontColor(FInput.ConsumeIntegral<int>());
      case 3:
        return item->SetImage(Text());
      case 4:
        if (tree->Model()) return;  // the items of a model keep their order
        return item->SetIndex(FInput.ConsumeIntegralInRange(0, tree->Items()->Count() - 1));
      case 5:
        return item->SetHidden(!item->Hidden());
      case 6:
        return tree->SetSelected(tree->Selected() == item ? nullptr : item);
    }
  }

  // A model of a few rows, or none; the tree's items go with the model it had.
  void SetModel() {
    auto* tree = Pick<TIWTreeView>();
    if (!tree) return;
    if (FInput.ConsumeBool()) return tree->SetModel(nullptr);
    auto model = std::make_shared<TFuzzModel>();
    const int rows = FInput.ConsumeIntegralInRange(0, kMaxItems / 2);
    for (int i = 0; i < rows; ++i) {
      TFuzzModel::TRow row{HtmlEscape(Text()), {}};
      const int children = FInput.ConsumeIntegralInRange(0, 2);
      for (int c = 0; c < children; ++c) row.Children.push_back(HtmlEscape(Text()));
      model->Rows.push_back(row);
    }
    FModels.push_back(model);
    tree->SetModel(model);
  }

  // Keys are escaped as the pages escape them.
  void ChangeModel() {
    auto* tree = Pick<TIWTreeView>();
    if (!tree || !tree->Model()) return;
    TFuzzModel* rows = nullptr;
    for (const auto& model : FModels)
      if (model.get() == tree->Model()) rows = model.get();
    const int64_t row = rows->Rows.empty() || FInput.ConsumeBool()
                            ? -1
                            : FInput.ConsumeIntegralInRange<int64_t>(
                                  0, static_cast<int64_t>(rows->Rows.size()) - 1);
    const size_t count = row < 0 ? rows->Rows.size() : rows->Rows[row].Children.size();
    switch (FInput.ConsumeIntegralInRange(0, 2)) {
      case 0:
        if (count < kMaxItems)
          rows->Insert(row, FInput.ConsumeIntegralInRange<size_t>(0, count), HtmlEscape(Text()));
        return;
      case 1:
        if (count > 0) rows->Remove(row, FInput.ConsumeIntegralInRange<size_t>(0, count - 1));
        return;
      case 2:
        if (count > 0)
          rows->Rename(row, FInput.ConsumeIntegralInRange<size_t>(0, count - 1),
                       HtmlEscape(Text()));
        return;
    }
  }

  void ChangeRadioGroup() {
    auto* group = Pick<TIWRadioGroup>();
    if (!group) return;
    if (FInput.ConsumeBool() && group->Items()->Count() < kMaxItems) {
      group->Items()->Add(HtmlEscape(Text()));
    } else {
      group->SetItemIndex(FInput.ConsumeIntegralInRange(-1, group->Items()->Count() - 1));
    }
  }

  // Small forms find the faults as well as large ones, many times faster.
  static constexpr size_t kMaxControls = 16;
  static constexpr int kMaxItems = 16;
  TIWAppForm& FForm;
  FuzzedDataProvider& FInput;
  std::vector<TIWControl*> FControls;
  std::vector<std::shared_ptr<TFuzzModel>> FModels;  // the models outlive their trees
  int FNextName = 0;
};

// The text of a page as the browser decodes it: bytes that are not UTF-8 become U+FFFD, as in
// the answers' JSON.
String AsBrowserDecodes(const String& html) {
  return nlohmann::json::parse(JsonQuote(html)).get<String>();
}

// The answer to one event: the patch, applied to the page the browser holds.
void CheckPatch(const TIWAppForm& form, TIWRendering& last, THtmlPage& page) {
  TIWPatch patch;
  PatchPage(form, last, patch);
  String answer = PatchAnswer(last, String(32, '0'), patch, String());
  nlohmann::json parsed;
  try {
    parsed = nlohmann::json::parse(answer);
  } catch (const nlohmann::json::exception& e) {
    std::fprintf(stderr, "%s\n%s\n", answer.c_str(), e.what());
    FuzzCheck(false, "an answer is well-formed JSON");
  }
  String whole;
  RenderForm(form, whole);
  try {
    for (const auto& op : parsed.at("patch")) page.Apply(op);
    String patched = page.Canonical(), rendered = THtmlPage(AsBrowserDecodes(whole)).Canonical();
    if (patched != rendered)
      std::fprintf(stderr, "answer: %s\npatched: %s\nwhole:   %s\n", answer.c_str(),
                   patched.c_str(), rendered.c_str());
    FuzzCheck(patched == rendered, "the patched page is the form rendered whole");
  } catch (const EHtmlModel& e) {
    std::fprintf(stderr, "%s\n%s\n", answer.c_str(), e.what());
    FuzzCheck(false, "a patch applies to the page the browser holds");
  }
}

constexpr int kMaxAnswers = 24;

void Run(FuzzedDataProvider& input) {
  TOwned<TIWApplication> application(new TIWApplication(
      nullptr, [](TSerialQueue::TTask task) { task(); }, 16));
  TIWApplicationScope scope(application.get());
  auto* form = new TIWAppForm(nullptr);
  TFormBuilder builder(*form, input);
  while (input.remaining_bytes() > 0 && input.ConsumeBool()) builder.Step();
  String body;
  TIWRendering last = RenderForm(*form, body);
  PageSent(*form, last);
  THtmlPage page(AsBrowserDecodes(body));
  for (int answers = 0; answers < kMaxAnswers && input.remaining_bytes() > 0; ++answers) {
    int steps = input.ConsumeIntegralInRange(1, 4);
    for (int i = 0; i < steps; ++i) builder.Step();
    CheckPatch(*form, last, page);
  }
}
}  // namespace
}  // namespace kav

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kav::RegisterIw();
  FuzzedDataProvider input(data, size);
  kav::Run(input);
  return 0;
}
