#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

namespace ts::driver {

// Descriptor of one register setting: where the register keeps it (table, row,
// field, bit), how the field is stored, and how the settings dialog shows it.
// The default text, the limits and `id` are informational only.
struct device_setting_info {
  // value_type: the type of LIBKVIT_PARAM_SETTING_VALUE for the setting.
  static constexpr int integer_value = 0;
  static constexpr int string_value = 1;
  static constexpr int boolean_value = 2;

  // format: how the register stores the field.
  static constexpr int bcd_format = 0;       // packed BCD
  static constexpr int text_format = 1;      // text in the register's code page
  static constexpr int raw_format = 2;       // big-endian integer, IPv4 address (4-byte text) or text
  static constexpr int inn_text_format = 3;  // text of the INN fields, handled like text_format

  // limit_kind: how minimum and maximum apply.
  static constexpr int range_limit = 0;      // the value lies in minimum..maximum
  static constexpr int free_text_limit = 1;  // free text; each dotted part of an address in minimum..maximum
  static constexpr int list_limit = 2;       // index of a list entry, minimum..maximum

  // editor: the widget that shows the setting.
  static constexpr int text_line_editor = 0;  // the entered text is trimmed
  static constexpr int check_box_editor = 1;
  static constexpr int number_editor = 2;
  static constexpr int list_editor = 3;
  static constexpr int raw_text_line_editor = 4;  // kept exactly as entered (cliche lines)

  QString name;  // empty when the number names no setting
  int value_type = 0;
  int table = 0;
  int row = 0;
  int field = 0;
  int format = 0;
  int size = 0;
  int bit = 0;                // bit inside the field's byte, for a boolean setting
  std::string default_value;  // UTF-8
  int id = 0;
  int limit_kind = 0;
  int minimum = 0;
  int maximum = 0;
  int editor = 0;
  bool readable = true;
  // Passwords, PINs and codes: their values must never reach a log.
  bool secret = false;
};

// The descriptor of a setting number. A number without a setting gives a record
// with an empty name and default, all numbers 0, readable true and secret false.
device_setting_info find_device_setting_info(std::uint16_t number);

// Every setting number the table knows, ascending.
std::vector<std::uint16_t> known_device_settings();

// Whether a secret setting lives in the cell (table, row, field): its raw value must not reach
// a log either.
bool device_setting_cell_secret(int table, int row, int field);

// Settings the driver's commands treat on their own.
inline constexpr std::uint16_t ofd_channel_setting = 276;     // the OFD exchange channel
inline constexpr std::uint16_t cash_accounting_setting = 56;  // stored inverted: 0 means on

}  // namespace ts::driver
