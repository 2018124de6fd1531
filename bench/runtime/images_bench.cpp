// What a form's creation pays to register the images it shows (already registered after the
// first), and a tree item's look-up of its image's class, from one thread and from eight at
// once, as sessions run in parallel.
#include <benchmark/benchmark.h>

#include <kav/platform/iw/IWServerInternalFiles.h>
#include <kav/runtime/PackageInit.h>

namespace kav {

namespace {
void RegisterTheImagesOnce() {
  static bool registered = [] {
    InitializePackage();
    TIWServerInternalFiles::Add("IW_GFX_userpermission", "/gfx/userpermission.gif");
    return true;
  }();
  (void)registered;
}
}  // namespace

static void BM_RegisterARegisteredImage(benchmark::State& state) {
  RegisterTheImagesOnce();
  for (auto _ : state)
    TIWServerInternalFiles::Add("IW_GFX_userpermission", "/gfx/userpermission.gif");
}
BENCHMARK(BM_RegisterARegisteredImage)->Threads(1)->Threads(8)->UseRealTime();

static void BM_ImageClassOfAnItem(benchmark::State& state) {
  RegisterTheImagesOnce();
  for (auto _ : state)
    benchmark::DoNotOptimize(TIWServerInternalFiles::ImageClass("/gfx/userpermission.gif"));
}
BENCHMARK(BM_ImageClassOfAnItem)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace kav
