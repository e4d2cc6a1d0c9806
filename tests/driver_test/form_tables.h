#pragma once

// The names of the widgets that the page tables of each test file check, gathered for the test
// that every named widget of the form stands in some table.

#include <QString>
#include <initializer_list>
#include <set>

namespace ts::test {

inline std::set<QString>& tabled_widget_names() {
  static std::set<QString> names;
  return names;
}

// Adds names at static initialisation: `const tabled_names receipt_names{...};`.
struct tabled_names {
  template <typename Rows>
  explicit tabled_names(const Rows& rows) {
    for (const auto& row : rows) tabled_widget_names().insert(QString::fromLatin1(row.name));
  }
};

}  // namespace ts::test
