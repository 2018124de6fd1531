// The cost of a tree-item click on trees of 1,000 and 100,000 items: server time and answer size
// (a patch of the two items whose selection changed, so about equal), the part that finds the
// clicked item, the first whole render of the large form, clicks per second over HTTP on
// loopback from 8 sessions at once, and the memory a session holds.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <thread>

#include <kav/platform/iw/IWAppForm.h>
#include <kav/platform/iw/IWApplication.h>
#include <kav/platform/iw/IWTreeView.h>
#include <kav/platform/iw/Iw.h>
#include <kav/platform/rtl/ClassBuilder.h>
#include "BenchSession.h"
#include "LoopbackHttp.h"

namespace kav {

namespace {
// One tree of `Items` items: top-level items with nine children each. A click selects the item
// as the pages do: the one selected before turns blue, the clicked one white.
class TTreeBenchForm : public TIWAppForm {
 public:
  KAV_CLASS(TTreeBenchForm, TIWAppForm)

 public:
  static inline int Items = 0;
  explicit TTreeBenchForm(TComponent* owner) : TIWAppForm(owner) {
    tvItems = new TIWTreeView(this);
    tvItems->SetName("tvItems");
    tvItems->OnTreeItemClick().Set([this](TObject*, TIWTreeViewItem* item) {
      if (TIWTreeViewItem* previous = tvItems->Selected()) previous->SetFontColor(clBlue);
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

// Two items clicked in turn, so every click moves the selection.
String ItemId(int items, int click) {
  return IntToStr(items / 2 + click % 2);
}

void BM_TreeItemClick(benchmark::State& state) {
  const int items = static_cast<int>(state.range(0));
  UseTreeForm(items);
  TIWServerController controller;
  TBenchSession session(controller);
  session.Load();
  int clicks = 0;
  size_t bytes = 0;
  for (auto _ : state) {
    THttpResponse answer = session.Post("tvItems", "OnTreeItemClick", ItemId(items, clicks++));
    if (answer.Status != 200) state.SkipWithError("click refused");
    bytes = answer.Body.size();
  }
  state.counters["answer_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_TreeItemClick)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_TreeItemOfClick(benchmark::State& state) {
  UseTreeForm(static_cast<int>(state.range(0)));
  TIWServerController controller;
  TBenchSession session(controller);
  session.Load();
  auto* tree = controller.FindSession(session.SessionId())->ActiveForm()->FindComponent("tvItems");
  auto* tvItems = As<TIWTreeView>(tree);
  const String id = ItemId(static_cast<int>(state.range(0)), 0);
  for (auto _ : state) {
    tvItems->CheckEventParameter("OnTreeItemClick", id);
    tvItems->DoEvent("OnTreeItemClick", id);
  }
}
BENCHMARK(BM_TreeItemOfClick)->Arg(1000)->Arg(100000);

// A page load of the form already built: the whole page written.
void BM_FirstRender(benchmark::State& state) {
  UseTreeForm(static_cast<int>(state.range(0)));
  TIWServerController controller;
  TBenchSession session(controller);
  size_t bytes = 0;
  for (auto _ : state) bytes = session.Load().Body.size();
  state.counters["page_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_FirstRender)->Arg(100000)->Unit(benchmark::kMillisecond);

// Eight sessions on their own connections, each clicking tree items as fast as answers come.
void BM_ClicksOverHttp(benchmark::State& state) {
  const int items = static_cast<int>(state.range(0));
  constexpr int kSessions = 8, kClicksEach = 250;
  UseTreeForm(items);
  TIWServerController controller;
  controller.SetPort(0);
  const uint16_t port = controller.Start();
  for (auto _ : state) {
    std::vector<std::thread> sessions;
    std::atomic<int> refused = 0;
    for (int s = 0; s < kSessions; ++s) {
      sessions.emplace_back([&] {
        TLoopbackHttp http(port);
        String head;
        String page = http.Exchange("GET", String(), String(), head);
        const String cookieKey = String(TIWServerController::kSessionCookie) + "=";
        size_t at = head.find(cookieKey);
        const String cookie = head.substr(at, head.find(';', at) - at);
        TIWEventRequest event = TBenchSession::EventOf(page);
        event.Sender = "tvItems";
        event.Event = "OnTreeItemClick";
        for (int c = 0; c < kClicksEach; ++c) {
          event.Parameter = ItemId(items, c);
          String answer = http.Exchange("POST", event.Encode(), cookie, head);
          if (!head.starts_with("HTTP/1.1 200")) ++refused;
          event.Seq = TBenchSession::SeqOf(answer);
        }
      });
    }
    for (std::thread& t : sessions) t.join();
    if (refused > 0) state.SkipWithError("clicks refused");
  }
  controller.Stop();
  state.SetItemsProcessed(state.iterations() * kSessions * kClicksEach);
}
BENCHMARK(BM_ClicksOverHttp)->Arg(1000)->UseRealTime()->Unit(benchmark::kMillisecond);

size_t HeapInUse() {
  return mallinfo2().uordblks;
}

// The heap a session holds once its page was loaded: with a form of no items (idle; averaged
// over many sessions, as freed blocks kept for reuse count as held) and with the 100,000-item
// form.
void BM_SessionMemory(benchmark::State& state) {
  const int items = static_cast<int>(state.range(0));
  const int sessions = items == 0 ? 500 : 1;
  UseTreeForm(items);
  TIWServerController controller;
  controller.SetMaxSessions(1 << 20);
  size_t held = 0;
  for (auto _ : state) {
    const size_t before = HeapInUse();
    for (int i = 0; i < sessions; ++i) TBenchSession(controller).Load();
    held = (HeapInUse() - before) / sessions;
  }
  state.counters["session_bytes"] = static_cast<double>(held);
}
BENCHMARK(BM_SessionMemory)->Arg(0)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond);
}  // namespace

}  // namespace kav
