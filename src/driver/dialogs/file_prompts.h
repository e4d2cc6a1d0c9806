#pragma once

#include <QString>
#include <functional>

namespace ts::driver::dialogs {

// How the dialogs ask for a file: the standard file dialogs, replaceable so that a host without a
// user (a test) answers the question itself. Each takes the title, the proposed path or folder and
// the filter, and gives the chosen path or an empty text.
struct file_prompts {
  std::function<QString(const QString&, const QString&, const QString&)> save_file;
  std::function<QString(const QString&, const QString&, const QString&)> open_file;
};

file_prompts& current_file_prompts();

}  // namespace ts::driver::dialogs
