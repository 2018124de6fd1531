// One password policy check, as the change-password and user editing pages make it: a typical
// pass phrase, a common password, and the longest passwords taken (the costliest for the
// estimator), from one thread and from eight at once.
#include <benchmark/benchmark.h>

#include <kav/core-contract/uKavPasswordPolicy.h>

namespace kav {

namespace {
const TkavPasswordPolicy& Policy() {
  static TkavPasswordPolicy policy(nullptr);
  return policy;
}

void Check(benchmark::State& state, const String& password) {
  for (auto _ : state)
    benchmark::DoNotOptimize(Policy().Check(password, "alice", "Alice Wonderland"));
}

void BM_PassPhrase(benchmark::State& state) {
  Check(state, "sunflower-harbor-nine");
}
void BM_CommonPassword(benchmark::State& state) {
  Check(state, "password1234");
}
// One letter repeated to the limit took the estimator longest of the shapes tried.
void BM_LongestRepeated(benchmark::State& state) {
  Check(state, String(TkavPasswordPolicy::kMaximumBytes, 'a'));
}
void BM_LongestWords(benchmark::State& state) {
  String words;
  while (words.size() + 9 <= TkavPasswordPolicy::kMaximumBytes) words += "harbor-9 ";
  Check(state, words);
}
}  // namespace

BENCHMARK(BM_PassPhrase)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_PassPhrase)->Unit(benchmark::kMicrosecond)->Threads(8);
BENCHMARK(BM_CommonPassword)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_LongestRepeated)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();
BENCHMARK(BM_LongestRepeated)->Unit(benchmark::kMillisecond)->Threads(8);
BENCHMARK(BM_LongestWords)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

}  // namespace kav
