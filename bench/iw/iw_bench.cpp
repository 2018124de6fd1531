// The cost of one click: the event is checked and run, and every control's element compared
// with the page's; the answer carries only the label that changed.
#include <benchmark/benchmark.h>

#include <kav/platform/iw/IWButton.h>
#include <kav/platform/iw/IWLabel.h>
#include <kav/platform/iw/IWTestClient.h>
#include <kav/platform/iw/Iw.h>
#include <kav/platform/rtl/ClassBuilder.h>
#include "BenchSession.h"

namespace kav {

namespace {
// A form with one button and `Labels` labels.
class TBenchForm : public TIWAppForm {
 public:
  KAV_CLASS(TBenchForm, TIWAppForm)

 public:
  static inline int Labels = 0;
  explicit TBenchForm(TComponent* owner) : TIWAppForm(owner) {
    auto* button = new TIWButton(this);
    button->SetName("btClick");
    button->OnClick().Set([this](TObject*) {
      if (auto* first = dynamic_cast<TIWLabel*>(FindComponent("lb0")))
        first->SetCaption("Clicked " + IntToStr(++Clicks) + " times");
    });
    for (int i = 0; i < Labels; ++i) {
      auto* label = new TIWLabel(this);
      label->SetName("lb" + IntToStr(i));
      label->SetCaption("Label number " + IntToStr(i));
      label->SetTop(20 * i);
    }
  }
  int Clicks = 0;
};

void BM_Click(benchmark::State& state) {
  RegisterIw();
  RegisterClass<TBenchForm>();
  TIWAppForm::SetAsMainForm<TBenchForm>();
  TBenchForm::Labels = static_cast<int>(state.range(0));
  TIWServerController controller;
  TBenchSession session(controller);
  session.Load();
  size_t bytes = 0;
  for (auto _ : state) {
    THttpResponse answer = session.Post("btClick", "OnClick");
    if (answer.Status != 200) state.SkipWithError("click refused");
    bytes = answer.Body.size();
  }
  state.counters["answer_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_Click)->Arg(10)->Arg(100)->Arg(1000);

void BM_NewSession(benchmark::State& state) {
  RegisterIw();
  RegisterClass<TBenchForm>();
  TIWAppForm::SetAsMainForm<TBenchForm>();
  TBenchForm::Labels = 10;
  TIWServerController controller;
  controller.SetMaxSessions(1 << 30);
  for (auto _ : state) {
    TIWTestClient client(controller);
    client.Start();
  }
  state.counters["sessions"] = controller.SessionCount();
}
BENCHMARK(BM_NewSession)->Iterations(2000);
}  // namespace

}  // namespace kav
