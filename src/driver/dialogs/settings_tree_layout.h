#pragma once

#include <QString>
#include <vector>

namespace ts::driver::dialogs {

// One group of the register settings tree: its number, its name and its settings in display order.
struct settings_group {
  int number;
  QString name;
  std::vector<int> settings;
};

// One choice of a list editor: the text shown and the value the setting stores.
struct list_choice {
  int value;
  QString text;
};

// The 13 groups of the tree in display order.
const std::vector<settings_group>& settings_groups();

// The choices of a list setting in order; empty for a setting that has no list.
const std::vector<list_choice>& list_choices(int setting);

}  // namespace ts::driver::dialogs
