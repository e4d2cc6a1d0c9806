/*
 * Holds one pair of file choosers for the whole process, built on the first call with Qt's own
 * dialogs. The returned reference is mutable, so assigning a member replaces that chooser for
 * later callers.
 */
#include "dialogs/file_prompts.h"

#include <QFileDialog>

namespace ts::driver::dialogs {

file_prompts& current_file_prompts() {
  static file_prompts prompts{[](const QString& title, const QString& proposed, const QString& filter) {
                                return QFileDialog::getSaveFileName(nullptr, title, proposed, filter);
                              },
                              [](const QString& title, const QString& folder, const QString& filter) {
                                return QFileDialog::getOpenFileName(nullptr, title, folder, filter);
                              }};
  return prompts;
}

}  // namespace ts::driver::dialogs
