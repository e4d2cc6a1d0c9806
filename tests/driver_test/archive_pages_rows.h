#pragma once

// The names of the read-data and archive pages' widgets, for the check that every named widget
// of the form is in some table.

#include <QString>
#include <set>

namespace ts::test {

void add_archive_page_names(std::set<QString>& known);

}  // namespace ts::test
