#pragma once

#include <QString>
#include <functional>

#include "dialogs/dialog_operation.h"

namespace ts::driver::dialogs {

// The register as a dialog reaches it: each call is one dialog operation (one task of the driver
// thread, waited for in a local event loop with the dialog busy). A device that is gone answers
// -1, false or an empty text.
class dialog_device {
 public:
  dialog_device(device_link_base* link, std::function<void(bool)> busy) : link_(link), busy_(std::move(busy)) {}

  int open();
  int close();
  void set_param_int(int id, int value);
  void set_param_bool(int id, bool value);
  void set_param_str(int id, const QString& value);
  int get_param_int(int id);
  bool get_param_bool(int id);
  QString get_param_str(int id);
  int query_data();
  int util_mapping();
  QString get_settings();
  int set_settings(const QString& json);
  int write_device_setting();
  int begin_read_records();
  int read_next_record();
  int end_read_records();
  int error_code();
  // Empty when the device is gone; see gone_description.
  QString error_description();

  device_link_base* link() const { return link_; }

  static QString gone_description();

 private:
  std::any run(const device_step& step);

  device_link_base* link_;
  std::function<void(bool)> busy_;
};

}  // namespace ts::driver::dialogs
