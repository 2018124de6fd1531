// A tree-item click on trees of 1,000 and 100,000 items: the whole cycle (check, handler, full
// render of the page), and the part that finds the clicked item, which must not grow with the
// tree. Partial updates are meant to make the first as flat as the second.
#include <benchmark/benchmark.h>

#include "ClassBuilder.h"
#include "IWTestClient.h"
#include "IWTreeView.h"
#include "Iw.h"

namespace {
// One tree of `Items` items: top-level items with nine children each.
class TTreeBenchForm : public TIWAppForm {
  KAV_CLASS(TTreeBenchForm, TIWAppForm)

 public:
  static inline int Items = 0;
  explicit TTreeBenchForm(TComponent* owner) : TIWAppForm(owner) {
    tvItems = new TIWTreeView(this);
    tvItems->SetName("tvItems");
    tvItems->OnTreeItemClick().Set([this](TObject*, TIWTreeViewItem* item) {
      tvItems->SetSelected(item);
      item->SetFontColor(clWhite);
    });
    TIWTreeViewItem* top = nullptr;
    for (int i = 0; i < Items; ++i) {
      TIWTreeViewItem* item = tvItems->Items()->Add(i % 10 == 0 ? nullptr : top);
      if (i % 10 == 0) top = item;
      item->SetCaption("Item number " + IntToStr(i));
      item->SetImage("/gfx/user.gif");
    }
  }
  TIWTreeView* tvItems;
};

void UseTreeForm(int items) {
  RegisterIw();
  RegisterClass<TTreeBenchForm>();
  TIWAppForm::SetAsMainForm<TTreeBenchForm>();
  TTreeBenchForm::Items = items;
}

void BM_TreeItemClick(benchmark::State& state) {
  UseTreeForm(static_cast<int>(state.range(0)));
  TIWServerController controller;
  TIWTestClient client(controller);
  client.Start();
  const int middle = static_cast<int>(state.range(0) / 2);
  for (auto _ : state) {
    if (client.ClickItem("tvItems", middle) != 200) state.SkipWithError("click refused");
  }
  state.counters["answer_bytes"] = static_cast<double>(client.Body().size());
}
BENCHMARK(BM_TreeItemClick)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_TreeItemOfClick(benchmark::State& state) {
  UseTreeForm(static_cast<int>(state.range(0)));
  TIWServerController controller;
  TIWTestClient client(controller);
  client.Start();
  auto* tree = client.Control<TIWTreeView>("tvItems");
  const String id = IntToStr(tree->Items()->Items(static_cast<int>(state.range(0) / 2))->Id());
  for (auto _ : state) {
    tree->CheckEventParameter("OnTreeItemClick", id);
    tree->DoEvent("OnTreeItemClick", id);
  }
}
BENCHMARK(BM_TreeItemOfClick)->Arg(1000)->Arg(100000);
}  // namespace
