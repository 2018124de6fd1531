// Component model costs that every page pays: name lookup and published-property lookup.
#include <benchmark/benchmark.h>

#include <kav/platform/rtl/ClassBuilder.h>
#include <kav/platform/rtl/Rtl.h>

namespace kav {

static void BM_FindComponentAmong100(benchmark::State& state) {
  TOwned<TComponent> form(new TComponent(nullptr));
  for (int i = 0; i < 100; ++i) (new TComponent(form.get()))->SetName("Control" + IntToStr(i));
  for (auto _ : state) benchmark::DoNotOptimize(form->FindComponent("CONTROL99"));
}
BENCHMARK(BM_FindComponentAmong100);

static void BM_PublishedPropertyLookup(benchmark::State& state) {
  RegisterRtl();
  const TClassInfo* cls = TComponent::StaticClass();
  for (auto _ : state) benchmark::DoNotOptimize(cls->FindProperty("tag"));
}
BENCHMARK(BM_PublishedPropertyLookup);

static void BM_CollectionAddThenClear(benchmark::State& state) {
  TCollection items(TCollectionItem::StaticClass(), TCollection::FactoryOf<TCollectionItem>());
  for (auto _ : state) {
    for (int i = 0; i < state.range(0); ++i) items.Add();
    items.Clear();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CollectionAddThenClear)->Arg(100000);

}  // namespace kav
