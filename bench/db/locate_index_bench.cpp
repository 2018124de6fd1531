// Building the locate indexes the security pages use over the user grants: by permission (a
// permission's holders, the self-protection check), by user (a user's rights) and by both (a
// grant's check). 5 grants per user over 500 permissions, so a permission key has users / 100
// rows.
#include <benchmark/benchmark.h>

#include <kav/platform/db/RowSet.h>

namespace kav {

namespace {
constexpr int kGrantsPerUser = 5;
constexpr int kPermissions = 500;

TRowSet Grants(int users) {
  std::vector<TDataRow> rows;
  rows.reserve(static_cast<size_t>(users) * kGrantsPerUser);
  for (int u = 0; u < users; ++u)
    for (int g = 0; g < kGrantsPerUser; ++g)
      rows.push_back(TDataRow{static_cast<int64_t>(rows.size()) + 1,
                              {String("user" + IntToStr(u)),
                               String("permission" + IntToStr((u * 7 + g * 101) % kPermissions))}});
  return TRowSet(std::move(rows));
}
}  // namespace

static void BM_BuildGrantIndexes(benchmark::State& state) {
  const TRowSet grants = Grants(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    auto rows = std::make_unique<TRowSet>(grants);  // shares the rows, no index yet
    state.ResumeTiming();
    for (const std::vector<int>& fields : {std::vector<int>{1}, {0}, {0, 1}})
      benchmark::DoNotOptimize(&rows->Index(fields));
    state.PauseTiming();
    rows.reset();
    state.ResumeTiming();
  }
  state.counters["rows"] = grants.Count();
}
BENCHMARK(BM_BuildGrantIndexes)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace kav
