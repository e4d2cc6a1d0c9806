#pragma once

#include <QString>
#include <any>
#include <functional>

namespace ts::driver {

class device_base;

namespace dialogs {

// One register access of a dialog: a call of one device operation on the driver thread.
using device_step = std::function<std::any(device_base&)>;

// Where a dialog's steps run. run() is called on a pool thread and blocks until the step has run;
// an empty result means the step could not run (the device is gone or the driver stopped).
class device_link_base {
 public:
  virtual ~device_link_base() = default;
  virtual std::any run(const device_step& step) = 0;
};

// Runs the step on Qt's global pool and waits for it in a local event loop, so the window keeps
// repainting; `busy` is called with true before and false after, whatever the result.
std::any run_dialog_operation(device_link_base& link, const device_step& step, const std::function<void(bool)>& busy);

// The result of an operation read with the type the operation fixes; a missing or mistyped
// result reads as the failure value.
int result_int(const std::any& value, int failure = -1);
bool result_bool(const std::any& value, bool failure = false);
QString result_text(const std::any& value);

}  // namespace dialogs
}  // namespace ts::driver
