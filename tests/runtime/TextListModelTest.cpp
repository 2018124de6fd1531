// A flat list of texts for a panel that shows a window of a long answer.
#include <gtest/gtest.h>

#include <kav/runtime/uIWTextListModel.h>

namespace kav {

// Texts made by a function are made when first asked for, once, and only for the rows asked
// for; they read as given texts do, and a row out of range is refused.
TEST(TextListModel, TextsMadeWhenFirstAskedForReadAsGivenOnes) {
  using Row = std::vector<int64_t>;
  std::vector<int64_t> made;
  TkavTextListModel lazy(
      1000,
      [&](int64_t i) {
        made.push_back(i);
        return "line " + IntToStr(i);
      },
      "/gfx/user.gif");
  TkavTextListModel given({"line 0", "line 1", "line 2"}, "/gfx/user.gif");
  for (const TkavTextListModel* model : {&lazy, &given}) {
    EXPECT_EQ(model->Key(Row{1}), "line 1");
    EXPECT_EQ(model->Image(Row{1}), "/gfx/user.gif");
    EXPECT_EQ(model->RowCount(Row{1}), 0);
    EXPECT_EQ(model->PathAtFlatIndex(2), (std::vector<int64_t>{2}));
  }
  EXPECT_EQ(lazy.RowCount({}), 1000);
  EXPECT_EQ(lazy.FlatCount(), 1000);
  const std::string_view last = lazy.Key(Row{999});
  EXPECT_EQ(last, "line 999");
  EXPECT_EQ(lazy.Key(Row{999}).data(), last.data());  // the text made before, where it was
  EXPECT_EQ(made, (std::vector<int64_t>{1, 999}));
  EXPECT_THROW(lazy.Key(Row{1000}), EListError);
  EXPECT_THROW(lazy.PathAtFlatIndex(1000), EListError);
}

}  // namespace kav
