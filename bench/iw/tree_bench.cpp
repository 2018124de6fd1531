// The cost of a tree-item click on trees of 1,000 and 100,000 items: server time and answer size
// (a patch of the two items whose selection changed, so about equal), the part that finds the
// clicked item, the first whole render of the large form, clicks per second over HTTP on
// loopback from 8 sessions at once, and the memory a session holds. Then freeing one item of a
// tree shaped as the users list (each user with five permissions) of 10,000 and 100,000 users,
// the browser holding a window of it: a permission (a revoke) and a user with its permissions.
// Last, opening a windowed tree of 100,000 items built item by item and over a model shared by
// the sessions: the time and the heap a session keeps.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include <kav/platform/iw/IWAppForm.h>
#include <kav/platform/iw/IWApplication.h>
#include <kav/platform/iw/IWPatch.h>
#include <kav/platform/iw/IWTreeView.h>
#include <kav/platform/iw/Iw.h>
#include <kav/platform/rtl/ClassBuilder.h>
#include "BenchSession.h"
#include "LoopbackHttp.h"

namespace kav {

namespace {
// The form's tree as a model: top-level rows with nine children each, captioned by their flat
// index as the form builds them; its flat walks by arithmetic.
class TTenRowsModel : public TIWTreeModel {
 public:
  explicit TTenRowsModel(int items) {
    for (int i = 0; i < items; ++i) FKeys.push_back("Item number " + IntToStr(i));
  }
  int64_t RowCount(TIWTreePath parent) const override {
    const auto items = static_cast<int64_t>(FKeys.size());
    if (parent.empty()) return (items + 9) / 10;
    return parent.size() > 1 ? 0 : std::min<int64_t>(9, items - parent[0] * 10 - 1);
  }
  std::string_view Key(TIWTreePath row) const override {
    return FKeys[static_cast<size_t>(FlatIndex(row))];
  }
  const String& Image(TIWTreePath) const override { return FImage; }
  int64_t FlatCount() const override { return static_cast<int64_t>(FKeys.size()); }
  int64_t FlatSize(TIWTreePath row) const override {
    return row.size() == 1 ? 1 + RowCount(row) : 1;
  }
  int64_t FlatIndex(TIWTreePath row) const override {
    return row[0] * 10 + (row.size() > 1 ? 1 + row[1] : 0);
  }
  std::vector<int64_t> PathAtFlatIndex(int64_t index) const override {
    if (index % 10 == 0) return {index / 10};
    return {index / 10, index % 10 - 1};
  }

 private:
  std::vector<String> FKeys;
  String FImage = "/gfx/user.gif";
};

// One tree of `Items` items: top-level items with nine children each, or the rows of `Model`
// when one is set. A click selects the item as the pages do: the one selected before turns
// blue, the clicked one white.
class TTreeBenchForm : public TIWAppForm {
 public:
  KAV_CLASS(TTreeBenchForm, TIWAppForm)

 public:
  static inline int Items = 0;
  static inline int Height = 0;
  static inline std::shared_ptr<const TIWTreeModel> Model;
  explicit TTreeBenchForm(TComponent* owner) : TIWAppForm(owner) {
    tvItems = new TIWTreeView(this);
    tvItems->SetName("tvItems");
    tvItems->SetHeight(Height);
    tvItems->OnTreeItemClick().Set([this](TObject*, TIWTreeViewItem* item) {
      if (TIWTreeViewItem* previous = tvItems->Selected()) previous->SetFontColor(clBlue);
      tvItems->SetSelected(item);
      item->SetFontColor(clWhite);
    });
    if (Model) {
      tvItems->SetModel(Model);
      return;
    }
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

// A users list as the administration page holds it, rendered once so that its changes are
// tracked: `users` top-level items with five children each, in a box that sends a window.
struct TUsersTree {
  TComponent Owner{nullptr};
  TIWTreeView* Tree = new TIWTreeView(&Owner);

  explicit TUsersTree(int users) {
    Tree->SetName("tvUsers");
    Tree->SetHeight(314);
    for (int u = 0; u < users; ++u) {
      TIWTreeViewItem* user = Tree->Items()->Add();
      user->SetCaption("user" + IntToStr(u));
      for (int p = 0; p < 5; ++p) Tree->Items()->Add(user)->SetCaption("perm" + IntToStr(p));
    }
    TIWRenderContext context;
    Tree->RenderHTML(context);
    Tree->ContentSent();
  }
  TIWTreeViewItem* User(int index) const { return Tree->Items()->Items(index * 6); }
};

template <class F>
double SecondsOf(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The first permission of a user from the middle on goes, each time another one's, then a new
// one is added (untimed), which lies at the end of the items.
void BM_FreeChildItem(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  TUsersTree users(count);
  std::vector<TIWTreeViewItem*> subjects;
  for (int u = count / 2; u < count; ++u) subjects.push_back(users.User(u));
  size_t next = 0;
  for (auto _ : state) {
    TIWTreeViewItem* user = subjects[next++ % subjects.size()];
    TIWTreeViewItem* first = *user->Children().begin();
    state.SetIterationTime(SecondsOf([&] { first->Free(); }));
    users.Tree->Items()->Add(user)->SetCaption("perm0");
    TIWPatch patch;
    users.Tree->WriteContentPatch(patch);
  }
}
BENCHMARK(BM_FreeChildItem)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// A user near the top goes with its permissions, then the patch is written; a new user is added
// at the end (untimed) to keep the size.
void BM_FreeTopItem(benchmark::State& state) {
  TUsersTree users(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TIWTreeViewItem* user = users.User(10);
    state.SetIterationTime(SecondsOf([&] {
      user->Free();
      TIWPatch patch;
      users.Tree->WriteContentPatch(patch);
    }));
    TIWTreeViewItem* added = users.Tree->Items()->Add();
    for (int p = 0; p < 5; ++p) users.Tree->Items()->Add(added);
  }
}
BENCHMARK(BM_FreeTopItem)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The membership list's rebuild starts by clearing it: 100 groups holding two members per user.
void BM_ClearMembersTree(benchmark::State& state) {
  const int users = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    TComponent owner(nullptr);
    auto* tree = new TIWTreeView(&owner);
    std::vector<TIWTreeViewItem*> groups;
    for (int g = 0; g < 100; ++g) groups.push_back(tree->Items()->Add());
    for (int g = 0; g < 100; ++g)
      for (int m = 0; m < users * 2 / 100; ++m) tree->Items()->Add(groups[g]);
    state.ResumeTiming();
    tree->Items()->Clear();
  }
}
BENCHMARK(BM_ClearMembersTree)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A new session opening the form with a windowed tree of `items` items, built item by item
// (0) or over one model that all sessions share (1): the time and the heap the session keeps.
void BM_OpenTree(benchmark::State& state) {
  const int items = static_cast<int>(state.range(0));
  UseTreeForm(items);
  TTreeBenchForm::Height = 180;
  if (state.range(1)) TTreeBenchForm::Model = std::make_shared<TTenRowsModel>(items);
  TIWServerController controller;
  controller.SetMaxSessions(1 << 20);
  size_t held = 0;
  for (auto _ : state) {
    const size_t before = HeapInUse();
    if (TBenchSession(controller).Load().Status != 200) state.SkipWithError("page refused");
    held = HeapInUse() - before;
  }
  state.counters["session_bytes"] = static_cast<double>(held);
  TTreeBenchForm::Model.reset();
  TTreeBenchForm::Height = 0;
}
BENCHMARK(BM_OpenTree)
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
}  // namespace

}  // namespace kav
