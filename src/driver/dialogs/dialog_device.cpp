/*
 * Forwards a dialog's calls to the register, wrapping each in a step that run passes on with the
 * shared link and busy callback. The step's answer comes back as a std::any, which the result
 * helpers turn into a plain value. A sequence such as set_param_int followed by query_data is
 * therefore several operations, not one.
 */
#include "dialogs/dialog_device.h"

#include "device/device_base.h"

namespace ts::driver::dialogs {

// The link is dereferenced here, so it must not be null. The steps capture arguments by reference,
// which relies on this call not returning before the step is done.
std::any dialog_device::run(const device_step& step) { return run_dialog_operation(*link_, step, busy_); }

int dialog_device::open() {
  return result_int(run([](device_base& d) -> std::any { return d.open(); }));
}

int dialog_device::close() {
  return result_int(run([](device_base& d) -> std::any { return d.close(); }));
}

// The step returns true only to have a value to give back. The result of run is dropped, so the
// caller isn't told when the device is gone; the other setters do the same.
void dialog_device::set_param_int(int id, int value) {
  run([&](device_base& d) -> std::any {
    d.set_param_int(id, value);
    return true;
  });
}

void dialog_device::set_param_bool(int id, bool value) {
  run([&](device_base& d) -> std::any {
    d.set_param_bool(id, value);
    return true;
  });
}

void dialog_device::set_param_str(int id, const QString& value) {
  run([&](device_base& d) -> std::any {
    d.set_param_str(id, value);
    return true;
  });
}

// A std::any keeps the exact type put into it, hence the cast to int. Unlike the other int calls,
// this one passes 0 to result_int as well.
int dialog_device::get_param_int(int id) {
  return result_int(run([&](device_base& d) -> std::any { return static_cast<int>(d.get_param_int(id)); }), 0);
}

bool dialog_device::get_param_bool(int id) {
  return result_bool(run([&](device_base& d) -> std::any { return d.get_param_bool(id); }));
}

QString dialog_device::get_param_str(int id) {
  return result_text(run([&](device_base& d) -> std::any { return d.get_param_str(id); }));
}

int dialog_device::query_data() {
  return result_int(run([](device_base& d) -> std::any { return d.query_data(); }));
}

int dialog_device::util_mapping() {
  return result_int(run([](device_base& d) -> std::any { return d.util_mapping(); }));
}

QString dialog_device::get_settings() {
  return result_text(run([](device_base& d) -> std::any { return d.get_settings(); }));
}

int dialog_device::set_settings(const QString& json) {
  return result_int(run([&](device_base& d) -> std::any { return d.set_settings(json); }));
}

int dialog_device::write_device_setting() {
  return result_int(run([](device_base& d) -> std::any { return d.write_device_setting(); }));
}

int dialog_device::begin_read_records() {
  return result_int(run([](device_base& d) -> std::any { return d.begin_read_records(); }));
}

// Reading a list costs one operation, with its own wait, per record.
int dialog_device::read_next_record() {
  return result_int(run([](device_base& d) -> std::any { return d.read_next_record(); }));
}

int dialog_device::end_read_records() {
  return result_int(run([](device_base& d) -> std::any { return d.end_read_records(); }));
}

int dialog_device::error_code() {
  return result_int(run([](device_base& d) -> std::any { return d.error_code(); }));
}

QString dialog_device::error_description() {
  // An any without a value means no answer came, and the fixed text is returned instead. An empty
  // description from the device still counts as a value and goes through result_text.
  const std::any value = run([](device_base& d) -> std::any { return d.error_description(); });
  if (!value.has_value()) return gone_description();
  return result_text(value);
}

QString dialog_device::gone_description() { return QStringLiteral("Устройство недоступно"); }

}  // namespace ts::driver::dialogs
