// What the signed-in account's check adds to a request: a page load of a small form with and
// without a signed-in user's session hook, at 1,000 and 100,000 users. The check reads one row,
// so the difference must not grow with the users.
#include <benchmark/benchmark.h>

#include <kav/platform/iw/IWButton.h>
#include <kav/platform/iw/IWTestClient.h>
#include <kav/platform/rtl/ClassBuilder.h>
#include "SecurityDatabase.h"

namespace kav {

namespace {
class TBenchForm : public TIWAppForm {
 public:
  KAV_CLASS(TBenchForm, TIWAppForm)
  explicit TBenchForm(TComponent* owner) : TIWAppForm(owner) {
    auto* button = new TIWButton(this);
    button->SetName("btOK");
  }
};

void SeedUsers(TSecurityDatabase& db, int users) {
  TSQLiteConnection* c = db.Security()->Connection();
  c->StartTransaction();
  for (int u = 0; u < users; ++u)
    c->ExecSQL(R"(INSERT INTO "Users" (UserName, Enabled) VALUES (?, 1))", {"user" + IntToStr(u)});
  c->Commit();
}

void PageLoads(benchmark::State& state, bool signedIn) {
  TSecurityDatabase db;
  SeedUsers(db, static_cast<int>(state.range(0)));
  db.AddUser("ann", "pw");
  RegisterClass<TBenchForm>();
  TIWAppForm::SetAsMainForm<TBenchForm>();
  TIWServerController controller;
  TIWTestClient client(controller);
  client.Start();
  if (signedIn) client.Perform([&] { db.Manager()->SignIn("ann", "pw"); });
  if (db.Manager()->SignedIn() != signedIn) state.SkipWithError("the sign-in did not go as meant");
  db.Manager()->UserBindary()->DataSet()->First();  // the rows read once, as after sign-in
  for (auto _ : state) client.Reload();
}
}  // namespace

static void BM_PageLoad_NobodySignedIn(benchmark::State& state) {
  PageLoads(state, false);
}
BENCHMARK(BM_PageLoad_NobodySignedIn)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

static void BM_PageLoad_SignedInAccountChecked(benchmark::State& state) {
  PageLoads(state, true);
}
BENCHMARK(BM_PageLoad_SignedInAccountChecked)
    ->Arg(1000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace kav
