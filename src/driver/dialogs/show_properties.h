#pragma once

#include <string>

namespace ts::driver::dialogs {

class device_link_base;

// Shows the connection properties dialog of a checked handle's device, reached through `link`,
// on the calling thread (see libkvit_show_properties) and returns its result, or -1 when the
// dialog cannot be shown there; where there is no display, the device's error says so.
int show_properties(device_link_base& link, int parent_kind, void* parent, const std::string& version);

}  // namespace ts::driver::dialogs
