#include <gtest/gtest.h>

#include <kav/platform/rtl/Collection.h>
#include <kav/platform/rtl/Strings.h>

namespace kav {

namespace {
class TNamedItem : public TCollectionItem {
 public:
  KAV_CLASS(TNamedItem, TCollectionItem)
  using TCollectionItem::TCollectionItem;
  String Label;
  void Assign(TPersistent* source) override { Label = As<TNamedItem>(source)->Label; }
};

struct Fixture {
  TCollection items{TNamedItem::StaticClass(), TCollection::FactoryOf<TNamedItem>()};
  TNamedItem* Add(const String& label) {
    auto* item = static_cast<TNamedItem*>(items.Add());
    item->Label = label;
    return item;
  }
  String Labels() {
    String out;
    for (int i = 0; i < items.Count(); ++i) out += static_cast<TNamedItem*>(items[i])->Label;
    return out;
  }
};
}  // namespace

TEST(Collection, IndexesFollowInsertDeleteAndMove) {
  Fixture f;
  auto* a = f.Add("a");
  auto* b = f.Add("b");
  f.Add("c");
  EXPECT_EQ(b->Index(), 1);
  auto* x = static_cast<TNamedItem*>(f.items.Insert(0));
  x->Label = "x";
  EXPECT_EQ(f.Labels(), "xabc");
  EXPECT_EQ(a->Index(), 1);
  f.items.Delete(1);
  EXPECT_EQ(f.Labels(), "xbc");
  EXPECT_EQ(b->Index(), 1);
  x->SetIndex(2);
  EXPECT_EQ(f.Labels(), "bcx");
  for (int i = 0; i < f.items.Count(); ++i) EXPECT_EQ(f.items[i]->Index(), i);
  x->Free();  // an item freed directly leaves its collection
  EXPECT_EQ(f.Labels(), "bc");
  f.items.Clear();
  EXPECT_EQ(f.items.Count(), 0);
}

TEST(Collection, IndexErrorsNameTheIndex) {
  Fixture f;
  f.Add("a");
  struct Case {
    std::function<void()> call;
    const char* message;
  } cases[] = {
      {[&] { f.items.Items(1); }, "List index out of bounds (1)"},
      {[&] { f.items.Items(-1); }, "List index out of bounds (-1)"},
      {[&] { f.items.Delete(5); }, "List index out of bounds (5)"},
      {[&] { f.items.Insert(2); }, "List index out of bounds (2)"},
      {[&] { f.items[0]->SetIndex(1); }, "List index out of bounds (1)"},
  };
  for (auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const EListError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  EXPECT_EQ(f.items.Count(), 1);
}

TEST(Collection, AssignCopiesItemsAndSetItemKeepsTheObject) {
  Fixture f, g;
  f.Add("a");
  f.Add("b");
  g.Add("z");
  g.items.Assign(&f.items);
  EXPECT_EQ(g.Labels(), "ab");
  TCollectionItem* second = g.items[1];
  g.items.SetItem(1, f.items[0]);
  EXPECT_EQ(g.items[1], second);
  EXPECT_EQ(g.Labels(), "aa");
  EXPECT_EQ(g.items[0]->GetDisplayName(), "TNamedItem");
  EXPECT_EQ(g.items[0]->GetOwner(), &g.items);
}

TEST(Collection, AssignFromAnotherKindRaisesConvertError) {
  Fixture f;
  TStringList list;
  try {
    f.items.Assign(&list);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Cannot assign a TStringList to a TCollection.");
  }
  EXPECT_THROW(f.items.Assign(nullptr), EConvertError);
}

TEST(Strings, JoinSplitAndIndexOf) {
  TStringList list{"Edit1", "Button1", "edit1"};
  EXPECT_EQ(list.Join(","), "Edit1,Button1,edit1");
  EXPECT_EQ(list.IndexOf("edit1"), 2);  // exact case
  EXPECT_EQ(list.IndexOf("EDIT1"), -1);
  list.Split("", ",");
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Join(","), "");
  list.Split("a,,b", ",");
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list[1], "");
  EXPECT_THROW(list.Strings(3), EListError);
  TStringList copy;
  copy.Assign(&list);
  EXPECT_EQ(copy.Text(), "a\n\nb");
}

}  // namespace kav
