#include <kav/platform/iw/IWGrid.h>

#include <kav/platform/iw/IWHtml.h>

namespace kav {

void TIWGrid::SetRowCount(int count) {
  if (count < 0) throw EListError("List count out of bounds (" + IntToStr(count) + ")");
  FCells.resize(static_cast<size_t>(count));
}

void TIWGrid::Check(int row, int column) const {
  if (row < 0 || row >= RowCount())
    throw EListError("List index out of bounds (" + IntToStr(row) + ")");
  if (column < 0 || column >= FColumns->Count())
    throw EListError("List index out of bounds (" + IntToStr(column) + ")");
}

const String& TIWGrid::Cell(int row, int column) const {
  Check(row, column);
  static const String kEmpty;
  const std::vector<String>& cells = FCells[static_cast<size_t>(row)];
  return static_cast<size_t>(column) < cells.size() ? cells[static_cast<size_t>(column)] : kEmpty;
}

void TIWGrid::SetCell(int row, int column, const String& text) {
  Check(row, column);
  std::vector<String>& cells = FCells[static_cast<size_t>(row)];
  if (cells.size() <= static_cast<size_t>(column)) cells.resize(static_cast<size_t>(column) + 1);
  cells[static_cast<size_t>(column)] = text;
}

void TIWGrid::RenderHTML(TIWRenderContext& context) const {
  String& html = context.Html;
  html += "<table class=\"iw-grid\"" + ElementAttributes() + ">";
  if (!FCaption.empty()) html += "<caption>" + HtmlEscape(FCaption) + "</caption>";
  html += "<thead><tr>";
  for (int c = 0; c < FColumns->Count(); ++c)
    html += "<th scope=\"col\">" + HtmlEscape(FColumns->Strings(c)) + "</th>";
  html += "</tr></thead><tbody>";
  for (int r = 0; r < RowCount(); ++r) {
    html += "<tr>";
    for (int c = 0; c < FColumns->Count(); ++c) html += "<td>" + HtmlEscape(Cell(r, c)) + "</td>";
    html += "</tr>";
  }
  html += "</tbody></table>";
}

}  // namespace kav
