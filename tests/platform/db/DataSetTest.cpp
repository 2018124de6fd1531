#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <set>
#include <thread>

#include <kav/platform/db/RowSet.h>

#include "UsersFixture.h"

namespace kav {

using Names = std::vector<String>;

namespace {
// Records what listeners hear and, optionally, acts from inside the notice.
class RecordingListener : public TDataSetListener {
 public:
  std::vector<TRecordChange> Changes;
  std::function<void(const TRecordChange&)> OnChange;
  TDataSet* Destroyed = nullptr;

  void DataSetChanged(const TRecordChange& change) override {
    Changes.push_back(change);
    if (OnChange) OnChange(change);
  }
  void DataSetDestroying(TDataSet* dataSet) override { Destroyed = dataSet; }
};

void ExpectDatabaseError(const std::function<void()>& call, const String& message) {
  try {
    call();
    ADD_FAILURE() << "no error, expected: " << message;
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), message);
  }
}
}  // namespace

class DataSetTest : public UsersFixture {};
INSTANTIATE_TEST_SUITE_P(Kinds, DataSetTest,
                         testing::Values(DataSetKind::Memory, DataSetKind::SQLite,
                                         DataSetKind::Postgres),
                         KindName);

TEST_P(DataSetTest, AppendThenCancelLeavesNothing) {
  Users->Next();
  Users->Append();
  EXPECT_EQ(Users->State(), dsInsert);
  EXPECT_TRUE(Users->FieldByName("UserName")->IsNull());
  Users->FieldByName("UserName")->SetAsString("dave");
  Users->Cancel();
  EXPECT_EQ(Users->State(), dsBrowse);
  EXPECT_EQ(Current(), "bob");  // back on the row it was on
  EXPECT_EQ(UserNames(Reread()), (Names{"alice", "bob", "carol"}));
}

TEST_P(DataSetTest, EditThenPostWrites) {
  ASSERT_TRUE(Users->Locate("UserName", "bob"));
  Users->Edit();
  Users->FieldByName("FullName")->SetAsString("Robert");
  Users->FieldByName("AccessCount")->SetAsString("7");
  EXPECT_EQ(Users->FieldByName("FullName")->AsString(), "Robert");  // reads the pending row
  Users->Post();
  EXPECT_EQ(Users->State(), dsBrowse);
  TDataSet* again = Reread();
  ASSERT_TRUE(again->Locate("UserName", "bob"));
  EXPECT_EQ(again->FieldByName("FullName")->AsString(), "Robert");
  EXPECT_EQ(again->FieldByName("AccessCount")->AsInteger(), 7);
  EXPECT_EQ(again->FieldByName("Enabled")->AsBoolean(), true);
}

TEST_P(DataSetTest, InsertGoesBeforeTheCurrentRowAndAppendAtTheEnd) {
  Users->Next();
  Users->Insert();
  Users->FieldByName("UserName")->SetAsString("ann");
  Users->Post();
  EXPECT_EQ(Current(), "ann");
  Users->Append();
  Users->FieldByName("UserName")->SetAsString("zed");
  Users->Post();
  EXPECT_EQ(Current(), "zed");
  // A table's own posts do not make it read the file again (which would order rows by rowid).
  EXPECT_EQ(UserNames(Users), (Names{"alice", "ann", "bob", "carol", "zed"}));
  EXPECT_EQ(Users->RecordCount(), 5);
}

TEST_P(DataSetTest, EditThenDeleteDeletesAndMovesToTheNextRow) {
  ASSERT_TRUE(Users->Locate("UserName", "bob"));
  Users->Edit();
  Users->FieldByName("FullName")->SetAsString("dropped");
  Users->Delete();
  EXPECT_EQ(Users->State(), dsBrowse);
  EXPECT_EQ(Current(), "carol");
  EXPECT_EQ(Current("FullName"), "Carol C");
  EXPECT_EQ(Users->RecordCount(), 2);

  Users->Delete();  // the last row: the row before it becomes current
  EXPECT_EQ(Current(), "alice");
  EXPECT_FALSE(Users->Eof());
  Users->Delete();
  EXPECT_TRUE(Users->Eof());
  EXPECT_TRUE(Users->FieldByName("UserName")->IsNull());
  EXPECT_EQ(UserNames(Reread()), Names{});
}

TEST_P(DataSetTest, DeleteInInsertStateCancelsTheNewRow) {
  Users->Append();
  Users->FieldByName("UserName")->SetAsString("dave");
  Users->Delete();
  EXPECT_EQ(Users->State(), dsBrowse);
  EXPECT_EQ(Current(), "alice");
  EXPECT_EQ(UserNames(Reread()), (Names{"alice", "bob", "carol"}));
}

TEST_P(DataSetTest, MovingOnPostsThePendingRow) {
  Users->Edit();
  Users->FieldByName("FullName")->SetAsString("Alice Z");
  Users->Next();
  EXPECT_EQ(Users->State(), dsBrowse);
  EXPECT_EQ(Current(), "bob");
  ASSERT_TRUE(Reread()->Locate("FullName", "Alice Z"));
}

TEST_P(DataSetTest, CallsInTheWrongStateRaise) {
  const String closed = "Users: Cannot perform this operation on a closed dataset";
  const String notEditing = "Users: Dataset not in edit or insert mode";
  const String empty = "Users: Cannot perform this operation on an empty dataset";
  TField* name = Users->FieldByName("UserName");
  ExpectDatabaseError([&] { Users->Post(); }, notEditing);
  ExpectDatabaseError([&] { name->SetAsString("x"); }, notEditing);

  Users->Close();
  EXPECT_EQ(Users->State(), dsInactive);
  EXPECT_TRUE(Users->Eof());
  for (auto call : std::vector<std::function<void()>>{
           [&] { Users->First(); }, [&] { Users->Next(); }, [&] { Users->Append(); },
           [&] { Users->Insert(); }, [&] { Users->Edit(); }, [&] { Users->Post(); },
           [&] { Users->Delete(); }, [&] { Users->RecordCount(); },
           [&] { Users->Locate("UserName", "bob"); }, [&] { name->AsString(); }})
    ExpectDatabaseError(call, closed);
  Users->Cancel();  // nothing pending: nothing to do

  Users->Open();
  while (!Users->Eof()) Users->Delete();
  ExpectDatabaseError([&] { Users->Edit(); }, empty);
  ExpectDatabaseError([&] { Users->Delete(); }, empty);
}

TEST_P(DataSetTest, FieldsAreFoundByNameWithoutCase) {
  Users->Close();  // the field list is known without reading rows
  TStringList names;
  Users->GetFieldNames(&names);
  EXPECT_EQ(names.Items(), (Names{"UserName", "FullName", "Enabled", "AccessCount", "ID"}));
  EXPECT_EQ(Users->FieldByName("enabled")->DataType(), ftBoolean);
  EXPECT_EQ(Users->FindField("AccessCount")->DataType(), ftInteger);
  EXPECT_EQ(Users->FindField("Password"), nullptr);
  ExpectDatabaseError([&] { Users->FieldByName("Password"); }, "Users: Field 'Password' not found");
}

TEST_P(DataSetTest, LocateMatchesExactlyAndStaysPutWhenNothingMatches) {
  Users->Next();
  struct {
    const char* fields;
    Variant values;
    bool found;
    const char* at;
  } cases[] = {
      {"UserName", "carol", true, "carol"},
      {"UserName", "CAROL", false, "bob"},
      {"UserName", "caro", false, "bob"},
      {"UserName;AccessCount", VarArrayOf({"alice", 1}), true, "alice"},
      {"UserName; AccessCount", VarArrayOf({"alice", "1"}), true, "alice"},  // converted
      {"UserName;AccessCount", VarArrayOf({"alice", 2}), false, "bob"},
      {"AccessCount", "not a number", false, "bob"},
      {"Enabled;username", VarArrayOf({false, "carol"}), true, "carol"},
      {"FullName", Null, false, "bob"},
  };
  for (auto& c : cases) {
    Users->First();
    Users->Next();
    EXPECT_EQ(Users->Locate(c.fields, c.values), c.found) << c.fields << " " << c.at;
    EXPECT_EQ(Current(), c.at) << c.fields;
  }
  ExpectDatabaseError([&] { Users->Locate("Nickname", "bob"); },
                      "Users: Field 'Nickname' not found");
  ExpectDatabaseError([&] { Users->Locate("UserName;AccessCount", "bob"); },
                      "Users: Locate: 2 fields but 1 values");
}

TEST_P(DataSetTest, LocateFollowsChangedRows) {
  ASSERT_TRUE(Users->Locate("UserName", "carol"));  // builds the index
  Users->First();
  Users->Insert();  // shifts carol one row down
  Users->FieldByName("UserName")->SetAsString("aaron");
  Users->Post();
  ASSERT_TRUE(Users->Locate("UserName", "carol"));
  EXPECT_EQ(Current("FullName"), "Carol C");

  Users->AppendRecord({"dave", "Dave D", true, 4});
  ASSERT_TRUE(Users->Locate("UserName", "dave"));
  ASSERT_TRUE(Users->Locate("Enabled", true));
  EXPECT_EQ(Current(), "alice");  // the first of equal keys

  ASSERT_TRUE(Users->Locate("UserName", "bob"));
  Users->Edit();
  Users->FieldByName("UserName")->SetAsString("rob");
  Users->Post();
  EXPECT_FALSE(Users->Locate("UserName", "bob"));
  ASSERT_TRUE(Users->Locate("UserName", "rob"));
  Users->Delete();
  EXPECT_FALSE(Users->Locate("UserName", "rob"));
}

TEST_P(DataSetTest, LocateNextWalksEveryMatchInTableOrder) {
  auto walk = [&](const Variant& enabled) {
    Names seen;
    for (bool found = Users->Locate("Enabled", enabled); found;
         found = Users->LocateNext("Enabled", enabled))
      seen.push_back(Current());
    return seen;
  };
  EXPECT_EQ(walk(true), (Names{"alice", "bob"}));
  Users->AppendRecord({"dave", "Dave D", true, 4});  // joins the walk without a rebuild
  EXPECT_EQ(walk(true), (Names{"alice", "bob", "dave"}));
  EXPECT_EQ(walk(false), (Names{"carol"}));
  // From a row that does not match: the next match after it; past the last one it stays.
  ASSERT_TRUE(Users->Locate("UserName", "carol"));
  ASSERT_TRUE(Users->LocateNext("Enabled", true));
  EXPECT_EQ(Current(), "dave");
  EXPECT_FALSE(Users->LocateNext("Enabled", true));
  EXPECT_FALSE(Users->LocateNext("AccessCount", "not a number"));
  EXPECT_EQ(Current(), "dave");
  ASSERT_TRUE(Users->Locate("UserName", "bob"));
  Users->Edit();
  Users->FieldByName("Enabled")->SetAsBoolean(false);
  Users->Post();
  EXPECT_EQ(walk(true), (Names{"alice", "dave"}));
}

// The matches found at once, as the Locate walk finds them, while a page edits the table.
TEST_P(DataSetTest, MatchingRowsAreTheLocateWalksRowsAndLeaveTheCursorAndEditAlone) {
  TField* name = Users->FieldByName("UserName");
  auto names = [&](const Variant& enabled) {
    Names seen;
    for (int row : Users->MatchingRows("Enabled", enabled))
      seen.push_back(Users->ValueAt(row, name).AsString());
    return seen;
  };
  Users->AppendRecord({"dave", "Dave D", true, 4});
  ASSERT_TRUE(Users->Locate("UserName", "carol"));
  Users->Edit();
  Users->FieldByName("UserName")->SetAsString("pending");
  EXPECT_EQ(names(true), (Names{"alice", "bob", "dave"}));
  EXPECT_EQ(names(false), (Names{"carol"}));  // as stored, not as being edited
  EXPECT_EQ(Users->MatchingRows("AccessCount", "not a number"), std::vector<int>{});
  EXPECT_EQ(Users->State(), dsEdit);
  EXPECT_EQ(Users->FieldByName("UserName")->AsString(), "pending");
  Users->Cancel();
  EXPECT_EQ(Current(), "carol");
  ExpectDatabaseError([&] { Users->ValueAt(Users->RecordCount(), name); },
                      "Users: No row at position 4");
  // Many at once, as one at a time.
  Names many;
  for (const Variant& v : Users->RowsSnapshot()->Values({3, 0, 3, 1}, name->Index()))
    many.push_back(v.AsString());
  EXPECT_EQ(many, (Names{"dave", "alice", "dave", "bob"}));
  // Matched against another's rows (here its own): by the stored value when the types agree,
  // converted when they do not (a text that is no number matches nothing).
  Users->AppendRecord({"eve", "2", false, 2});
  TField* count = Users->FieldByName("AccessCount");
  TField* fullName = Users->FieldByName("FullName");
  using Pairs = std::vector<std::pair<int, int>>;
  struct {
    const char* keyField;
    TField* otherField;
    std::vector<int> positions;
    Pairs rows;
  } cases[] = {
      {"AccessCount", count, {4, 1, 3}, {{0, 1}, {0, 4}, {1, 1}, {1, 4}, {2, 3}}},
      {"AccessCount", fullName, {0, 4}, {{1, 1}, {1, 4}}},
      {"UserName", fullName, {0, 1, 2, 3, 4}, {}},
      {"UserName", name, {2, 2}, {{0, 2}, {1, 2}}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Users->MatchingRowsOfEach(c.keyField, *Users, c.otherField, c.positions), c.rows)
        << c.keyField << " by " << c.otherField->FieldName();
}

// A snapshot keeps the rows as they stood, positions and values, through the dataset's later
// inserts, edits and deletes, which the dataset itself shows.
TEST_P(DataSetTest, ARowsSnapshotStaysAsItWasThroughLaterWrites) {
  auto namesIn = [&](const TRowSet& rows) {
    Names names;
    for (int row = 0; row < rows.Count(); ++row)
      names.push_back(rows.Value(row, Users->FieldByName("UserName")->Index()).AsString());
    return names;
  };
  std::shared_ptr<const TRowSet> snapshot = Users->RowsSnapshot();
  const Names before = namesIn(*snapshot);
  ASSERT_EQ(before, (Names{"alice", "bob", "carol"}));
  Users->AppendRecord({"dave"});
  ASSERT_TRUE(Users->Locate("UserName", "alice"));
  Users->Edit();
  Users->FieldByName("UserName")->SetAsString("alicia");
  Users->Post();
  ASSERT_TRUE(Users->Locate("UserName", "bob"));
  Users->Delete();
  EXPECT_EQ(namesIn(*snapshot), before);
  EXPECT_EQ(namesIn(*Users->RowsSnapshot()), (Names{"alicia", "carol", "dave"}));
}

TEST_P(DataSetTest, ListenersHearPostsAndDeletesWithOldAndNewValues) {
  RecordingListener listener;
  Users->AddListener(&listener);
  ASSERT_TRUE(Users->Locate("UserName", "bob"));
  Users->Edit();
  Users->FieldByName("UserName")->SetAsString("rob");
  Users->Post();
  Users->AppendRecord({"dave"});
  ASSERT_TRUE(Users->Locate("UserName", "alice"));
  Users->Delete();
  Users->Append();
  Users->Cancel();  // nothing stored, nothing heard

  ASSERT_EQ(listener.Changes.size(), 3u);
  const TRecordChange& rename = listener.Changes[0];
  EXPECT_EQ(rename.Kind, rcEdit);
  EXPECT_EQ(rename.DataSet, Users);
  EXPECT_EQ(rename.OldValue("UserName"), Variant("bob"));
  EXPECT_EQ(rename.NewValue("username"), Variant("rob"));
  EXPECT_EQ(rename.NewValue("AccessCount"), Variant(2));
  EXPECT_EQ(listener.Changes[1].Kind, rcInsert);
  EXPECT_EQ(listener.Changes[1].NewValue("UserName"), Variant("dave"));
  EXPECT_TRUE(listener.Changes[1].OldValue("UserName").IsNull());
  EXPECT_EQ(listener.Changes[2].Kind, rcDelete);
  EXPECT_EQ(listener.Changes[2].OldValue("FullName"), Variant("Alice A"));
  EXPECT_THROW(rename.OldValue("Password"), EDatabaseError);

  Users->RemoveListener(&listener);
  Users->AppendRecord({"erin"});
  EXPECT_EQ(listener.Changes.size(), 3u);
}

// The security core keeps link tables consistent from inside a notice: a deleted user takes
// its memberships with it, while the application's own events still fire.
TEST_P(DataSetTest, ListenerCanChangeOtherDataSetsFromItsNotice) {
  auto* members = new TMemDataSet(Owner.get());
  members->AddField("UserName", ftString);
  members->AddField("GroupName", ftString);
  members->Open();
  members->AppendRecord({"bob", "admins"});
  members->AppendRecord({"alice", "admins"});
  members->AppendRecord({"bob", "staff"});

  std::vector<String> log;
  RecordingListener cascade;
  cascade.OnChange = [&](const TRecordChange& change) {
    log.push_back("listener");
    if (change.Kind != rcDelete) return;
    while (members->Locate("UserName", change.OldValue("UserName"))) members->Delete();
  };
  Users->BeforeDelete().Set([&](TDataSet*) { log.push_back("BeforeDelete"); });
  Users->AfterDelete().Set(
      [&](TDataSet* ds) { log.push_back("AfterDelete in state " + IntToStr(ds->State())); });
  Users->AddListener(&cascade);
  ASSERT_TRUE(Users->Locate("UserName", "bob"));
  Users->Delete();
  EXPECT_EQ(log, (Names{"BeforeDelete", "listener", "AfterDelete in state 1"}));
  EXPECT_EQ(members->RecordCount(), 1);
  EXPECT_TRUE(members->Locate("UserName;GroupName", VarArrayOf({"alice", "admins"})));
  Users->RemoveListener(&cascade);
}

TEST_P(DataSetTest, ARefusedPostOrDeleteKeepsTheRowAndTellsNoOne) {
  RecordingListener listener;
  Users->AddListener(&listener);
  Users->BeforePost().Set([](TDataSet* ds) {
    if (ds->FieldByName("UserName")->AsString().empty()) throw EDatabaseError("name required");
  });
  Users->BeforeDelete().Set([](TDataSet*) { throw EDatabaseError("not now"); });
  Users->Append();
  EXPECT_THROW(Users->Post(), EDatabaseError);
  EXPECT_EQ(Users->State(), dsInsert);
  Users->FieldByName("UserName")->SetAsString("dave");
  Users->Post();
  EXPECT_THROW(Users->Delete(), EDatabaseError);
  EXPECT_EQ(Current(), "dave");
  EXPECT_EQ(listener.Changes.size(), 1u);
  EXPECT_EQ(UserNames(Reread()), (Names{"alice", "bob", "carol", "dave"}));
  Users->RemoveListener(&listener);
}

TEST_P(DataSetTest, ListenerHearsWhenTheDataSetGoes) {
  RecordingListener listener;
  Users->AddListener(&listener);
  Users->Free();
  EXPECT_EQ(listener.Destroyed, Users);
}

}  // namespace kav

namespace kav {

// Sessions on several threads locate in one shared set at once; its index is built once.
TEST(RowSetTest, ThreadsAskingForTheSameIndexAtOnceGetOneWholeIndex) {
  std::vector<TDataRow> rows;
  for (int i = 0; i < 2000; ++i)
    rows.push_back(TDataRow{i + 1, {String(i % 2 ? "odd" : "even"), i}});
  const TRowSet set(std::move(rows));
  std::vector<const TLocateIndex*> seen(8);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < seen.size(); ++t)
    threads.emplace_back([&, t] { seen[t] = &set.Index({0}); });
  for (std::thread& thread : threads) thread.join();
  for (const TLocateIndex* index : seen) EXPECT_EQ(index, seen[0]);
  int odd = 0;
  for (int row = seen[0]->First(seen[0]->KeyOf({String("odd"), 0}), set); row >= 0;
       row = seen[0]->Next(row, set))
    ++odd;
  EXPECT_EQ(odd, 1000);
}

// Many keys make the table grow; each key still leads through its own rows in order, a row
// appended afterwards joins its key's chain, and keys that differ only in kind stay apart.
TEST(RowSetTest, EveryKeyLeadsThroughItsOwnRowsInOrder) {
  std::vector<TDataRow> rows;
  for (int i = 0; i < 3000; ++i) rows.push_back(TDataRow{i + 1, {Variant(i % 1000)}});
  TRowSet set(std::move(rows));
  const TLocateIndex& index = set.Index({0});
  set.Append(TDataRow{3001, {Variant(7)}});
  set.Append(TDataRow{3002, {Variant("7")}});
  auto rowsOf = [&](const Variant& value) {
    std::vector<int> found;
    for (int row = index.First(index.KeyOf({value}), set); row >= 0; row = index.Next(row, set))
      found.push_back(row);
    return found;
  };
  for (int key : {0, 1, 500, 999})
    EXPECT_EQ(rowsOf(key), (std::vector<int>{key, key + 1000, key + 2000}));
  EXPECT_EQ(rowsOf(7), (std::vector<int>{7, 1007, 2007, 3000}));
  EXPECT_EQ(rowsOf("7"), (std::vector<int>{3001}));
  EXPECT_TRUE(rowsOf(1000).empty());
}

// An index answers alike however it came to be: built at once over rows, built row by row as
// they are appended, kept through erases, replaces and appends, or built anew over rows that
// other indexes have been following through erases. Each key leads through exactly its rows in
// order, as a scan of the rows finds them, and a key whose rows all went leads nowhere.
TEST(RowSetTest, IndexesBuiltAtOnceRowByRowAndKeptThroughChangesAgreeWithAScan) {
  std::mt19937 random(7);
  const std::vector<std::vector<int>> indexes{{0}, {1}, {0, 1}};
  using TChains = std::map<String, std::vector<int>>;
  std::map<std::vector<int>, std::set<String>> keysSeen;
  auto scanned = [&](const TRowSet& rows, const std::vector<int>& fields) {
    TChains found;
    for (int row = 0; row < rows.Count(); ++row) {
      String key = rows.KeyOf(row, fields);
      keysSeen[fields].insert(key);
      found[key].push_back(row);
    }
    return found;
  };
  auto indexed = [&](const TRowSet& rows, const std::vector<int>& fields) {
    const TLocateIndex& index = rows.Index(fields);
    TChains found;
    // A chain longer than the rows has a loop: stop there, so that it fails rather than hangs.
    for (const String& key : keysSeen[fields]) {
      for (int at = index.First(key, rows); at >= 0 && found[key].size() <= size_t(rows.Count());
           at = index.Next(at, rows))
        found[key].push_back(at);
      if (found[key].size() > size_t(rows.Count())) continue;
      std::vector<int> atOnce;
      index.AppendRowsOf(key, rows, atOnce);
      EXPECT_EQ(atOnce, found[key]) << "all of a key's rows at once";
    }
    std::erase_if(found, [](const auto& chain) { return chain.second.empty(); });
    return found;
  };
  auto expectAgree = [&](const TRowSet& rows, const char* how, int step) {
    for (const auto& fields : indexes) {
      TChains expected = scanned(rows, fields);
      ASSERT_EQ(indexed(rows, fields), expected) << how << ", step " << step;
    }
  };

  std::vector<TDataRow> rows;
  int64_t nextId = 1;
  for (int i = 0; i < 120; ++i) rows.push_back(TDataRow{nextId++, {Variant(i % 30), Variant(i)}});
  TRowSet byRow;
  for (const auto& fields : indexes) byRow.Index(fields);
  for (const TDataRow& row : rows) byRow.Append(row);
  TRowSet atOnce(rows);
  ASSERT_NO_FATAL_FAILURE(expectAgree(atOnce, "built at once", -1));
  ASSERT_NO_FATAL_FAILURE(expectAgree(byRow, "built row by row", -1));
  // Follows the changes with one index only; a copy of it (which keeps that one) builds the
  // others over rows some of which went since.
  TRowSet oneIndex(rows);
  oneIndex.Index(indexes[0]);

  for (int step = 0; step < 600; ++step) {
    int position = static_cast<int>(random() % static_cast<unsigned>(byRow.Count()));
    std::vector<TRowSet*> both{&byRow, &atOnce, &oneIndex};
    switch (random() % 3) {
      case 0:
        for (TRowSet* set : both) set->Erase(position);
        break;
      case 1: {  // another key, or the same one
        TDataRow row{byRow.RowId(position),
                     {Variant(static_cast<int>(random() % 36)),
                      random() % 2 ? byRow.Value(position, 1) : Variant(step)}};
        for (TRowSet* set : both) set->Replace(position, row);
        break;
      }
      default: {
        TDataRow row{nextId++, {Variant(static_cast<int>(random() % 36)), Variant(step)}};
        for (TRowSet* set : both) set->Append(row);
      }
    }
    if (byRow.Count() < 20) {
      TDataRow row{nextId++, {Variant(1), Variant(step)}};
      for (TRowSet* set : both) set->Append(row);
    }
    ASSERT_NO_FATAL_FAILURE(expectAgree(byRow, "kept from a build row by row", step));
    ASSERT_NO_FATAL_FAILURE(expectAgree(atOnce, "kept from a build at once", step));
    if (step % 7 == 0) {
      TRowSet copy(oneIndex);
      ASSERT_NO_FATAL_FAILURE(expectAgree(copy, "built after erases", step));
    }
  }
}

// What a row of one set finds in another is kept with the rows that ask. Whatever happens to
// either side (rows appended, erased, replaced by another key; either set copied, as a write to
// shared rows copies them, and a copy growing apart from its original), each row's first match
// is the one a scan finds.
TEST(RowSetTest, JoinsKeptThroughChangesOfEitherSideAgreeWithAScan) {
  std::mt19937 random(41);
  int64_t nextId = 1;
  // Links name a key in field 0; targets hold keys in field 1, some twice, some never.
  auto link = [&] { return TDataRow{nextId++, {Variant("k" + IntToStr(random() % 50)), Null}}; };
  auto target = [&] { return TDataRow{nextId++, {Null, Variant("k" + IntToStr(random() % 40))}}; };
  auto links = std::make_unique<TRowSet>();
  links->Index({0});
  auto targets = std::make_unique<TRowSet>();
  for (int i = 0; i < 200; ++i) links->Append(link());
  for (int i = 0; i < 30; ++i) targets->Append(target());
  auto expectAgree = [&](const TRowSet& in, int step) {
    std::map<String, int> firstOf;
    for (int t = in.Count() - 1; t >= 0; --t) firstOf[in.KeyOf(t, {1})] = t;
    std::vector<int> all, expected;
    for (int row = 0; row < links->Count(); ++row) {
      all.push_back(row);
      auto found = firstOf.find(links->KeyOf(row, {0}));
      expected.push_back(found == firstOf.end() ? -1 : found->second);
    }
    ASSERT_EQ(links->FirstMatchesIn(in, in.Index({1}), {0}, all), expected) << "step " << step;
    const std::vector<int> some{all.back(), all.front(), all.back()};
    ASSERT_EQ(links->FirstMatchesIn(in, in.Index({1}), {0}, some),
              (std::vector<int>{expected.back(), expected.front(), expected.back()}))
        << "step " << step;
  };
  for (int step = 0; step < 600; ++step) {
    const bool linkSide = random() % 2;
    TRowSet& side = linkSide ? *links : *targets;
    const int position = static_cast<int>(random() % static_cast<unsigned>(side.Count()));
    switch (random() % 5) {
      case 0:
        side.Erase(position);
        break;
      case 1: {
        TDataRow row = linkSide ? link() : target();
        row.RowId = side.RowId(position);
        side.Replace(position, row);
        break;
      }
      case 2:
        side.Append(linkSide ? link() : target());
        break;
      case 3:
        (linkSide ? links : targets) = std::make_unique<TRowSet>(side);
        break;
      default: {  // the links asked of a copy that grew apart, then of the original again
        TRowSet sibling(*targets);
        for (int i = 0; i < 3; ++i) {
          sibling.Append(target());
          targets->Append(target());
        }
        ASSERT_NO_FATAL_FAILURE(expectAgree(sibling, step));
      }
    }
    for (TRowSet* set : {links.get(), targets.get()})
      if (set->Count() < 20) set->Append(set == targets.get() ? target() : link());
    ASSERT_NO_FATAL_FAILURE(expectAgree(*targets, step));
  }
}

}  // namespace kav
