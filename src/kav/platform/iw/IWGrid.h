// TIWGrid: a table of text with a heading over each column, for screen readers too (the headings
// are the columns' header cells). It takes no input; every cell is shown as text.
#pragma once

#include <vector>

#include <kav/platform/iw/IWControl.h>
#include <kav/platform/rtl/Strings.h>

namespace kav {

class TIWGrid : public TIWControl {
 public:
  KAV_CLASS(TIWGrid, TIWControl)

  using TIWControl::TIWControl;
  // The columns' headings; their number is the number of columns.
  TStrings* Columns() const { return FColumns.get(); }
  // What the table is, for screen readers; empty: nothing said.
  const String& Caption() const { return FCaption; }
  void SetCaption(const String& caption) { FCaption = caption; }
  int RowCount() const { return static_cast<int>(FCells.size()); }
  // New rows are empty.
  void SetRowCount(int count);
  // EListError outside the rows and columns.
  const String& Cell(int row, int column) const;
  void SetCell(int row, int column, const String& text);

  void RenderHTML(TIWRenderContext& context) const override;

 private:
  void Check(int row, int column) const;

  TOwned<TStringList> FColumns{new TStringList()};
  String FCaption;
  std::vector<std::vector<String>> FCells;
};

}  // namespace kav
