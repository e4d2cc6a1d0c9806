/*
 * Registers the dialogs' Qt resource bundle from a function-local static, so repeated calls
 * initialise it once.
 */
#include "dialogs/dialog_style.h"

#include <QtGlobal>

// Stands outside the namespace because Q_INIT_RESOURCE declares a global function.
static void init_dialog_bundle() { Q_INIT_RESOURCE(dialogs); }

namespace ts::driver::dialogs {

void register_dialog_resources() {
  static const bool registered = [] {
    init_dialog_bundle();
    return true;
  }();
  (void)registered;
}

}  // namespace ts::driver::dialogs
