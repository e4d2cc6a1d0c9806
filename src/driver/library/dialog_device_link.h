#pragma once

#include <any>

#include "dialogs/dialog_operation.h"

namespace ts::driver {

// The driver's own link for its dialogs: each step is one task of the driver thread, queued
// with the exported calls of every other thread, and it runs only while the handle still names
// a live device.
class dialog_device_link final : public dialogs::device_link_base {
 public:
  explicit dialog_device_link(void* handle) : handle_(handle) {}
  std::any run(const dialogs::device_step& step) override;

 private:
  void* handle_;
};

}  // namespace ts::driver
