#pragma once

namespace ts::driver::dialogs {

// Registers the dialogs' bundled font, logo and icon with Qt's resource system (once).
void register_dialog_resources();

}  // namespace ts::driver::dialogs
