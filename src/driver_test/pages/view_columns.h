#pragma once

// Columns of a table or tree that show what tells their rows apart: each column but the last as
// wide as its widest text, never narrower than its header allows; the last takes the rest of the
// view's width, which decides how much of a long text shows, so each of its texts is also whole in
// its cell's tool tip. Called once the view is filled (a tree expanded as it is shown).

class QTableWidget;
class QTreeWidget;

namespace ts::driver_test::ui {

void fit_columns(QTableWidget* table);
void fit_columns(QTreeWidget* tree);

// Fits `table`'s columns when it goes, however the filling ends.
class columns_fitted_at_end {
 public:
  explicit columns_fitted_at_end(QTableWidget* table) : table_(table) {}
  ~columns_fitted_at_end() { fit_columns(table_); }
  columns_fitted_at_end(const columns_fitted_at_end&) = delete;
  columns_fitted_at_end& operator=(const columns_fitted_at_end&) = delete;

 private:
  QTableWidget* table_;
};

}  // namespace ts::driver_test::ui
