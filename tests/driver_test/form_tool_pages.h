#pragma once

// The named widgets of the programming, FN, low-level, service, update, JSON, scripts and logs
// pages, for the check that every named widget of the form stands in a table.

#include <QString>
#include <vector>

namespace ts::test {

std::vector<QString> tool_page_widget_names();

}  // namespace ts::test
