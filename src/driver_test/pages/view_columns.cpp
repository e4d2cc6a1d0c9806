/*
 * Both overloads size the leading columns through one shared template, then walk the table's rows
 * or the tree's items to copy the last column's text into tool tips. They work on what the view
 * holds at the call, so rows added later need another call.
 */
#include "pages/view_columns.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QTreeWidget>
#include <algorithm>

namespace ts::driver_test::ui {
namespace {

template <typename View>
void fit_leading_columns(View* view, QHeaderView* header, int columns) {
  // The bound leaves the last column out: of four columns, 0, 1 and 2 are sized, and a view with
  // one column or none is left alone.
  for (int column = 0; column + 1 < columns; ++column) {
    view->resizeColumnToContents(column);
    header->resizeSection(column, std::max(header->sectionSize(column), header->minimumSectionSize()));
  }
}

void tip_column(QTreeWidgetItem* item, int column) {
  item->setToolTip(column, item->text(column));
  // Recursion reaches collapsed children too, so their tips are ready when the user expands them.
  for (int i = 0; i < item->childCount(); ++i) tip_column(item->child(i), column);
}

}  // namespace

void fit_columns(QTableWidget* table) {
  fit_leading_columns(table, table->horizontalHeader(), table->columnCount());
  const int last = table->columnCount() - 1;
  for (int row = 0; row < table->rowCount(); ++row)
    if (QTableWidgetItem* item = table->item(row, last)) item->setToolTip(item->text());
}

void fit_columns(QTreeWidget* tree) {
  fit_leading_columns(tree, tree->header(), tree->columnCount());
  const int last = tree->columnCount() - 1;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) tip_column(tree->topLevelItem(i), last);
}

}  // namespace ts::driver_test::ui
