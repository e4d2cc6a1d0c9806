#pragma once

#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ts::protobuf {
// Status of a service response (tessel.proto); declared here so that this header does not pull
// in the generated schema headers.
enum error : int;
}  // namespace ts::protobuf

namespace ts::driver::error {

// Driver error codes. Enumerator names drop the LIBKVIT_ERROR_ / LIBKVIT_ prefix of the public
// constants, which the C header defines as macros. Only the listed numbers are codes; any other
// number stored in a `value` is not one and validates to not_supported.
enum value : std::uint16_t {
  ok = 0,
  connection_disabled = 1,
  no_connection = 2,
  port_busy = 3,
  port_not_available = 4,
  incorrect_data = 5,
  internal = 6,
  unsupported_cast = 7,
  no_required_param = 8,
  invalid_settings = 9,
  not_configured = 10,
  not_supported = 11,
  invalid_mode = 12,
  invalid_param = 13,
  not_loaded = 14,
  unknown = 15,
  invalid_sum = 16,
  invalid_quantity = 17,
  cash_counter_overflow = 18,
  last_operation_storno_denied = 19,
  storno_by_code_denied = 20,
  last_operation_not_repeatable = 21,
  discount_not_repeatable = 22,
  discount_denied = 23,
  invalid_commodity_code = 24,
  invalid_commodity_barcode = 25,
  invalid_command_format = 26,
  invalid_command_length = 27,
  blocked_in_date_input_mode = 28,
  need_date_accept = 29,
  no_more_data = 30,
  no_accept_or_cancel = 31,
  blocked_by_report_interruption = 32,
  disable_cash_control_denied = 33,
  mode_blocked = 34,
  check_date_time = 35,
  date_time_less_than_fs = 36,
  close_archive_denied = 37,
  commodity_not_found = 38,
  weight_barcode_with_invalid_quantity = 39,
  receipt_buffer_overflow = 40,
  quantity_too_few = 41,
  storno_too_much = 42,
  blocked_commodity_not_found = 43,
  no_paper = 44,
  cover_opened = 45,
  printer_fault = 46,
  mechanical_fault = 47,
  invalid_receipt_type = 48,
  invalid_unit_type = 49,
  no_memory = 50,
  picture_not_found = 51,
  noncach_payments_too_much = 52,
  return_denied = 53,
  payments_overflow = 54,
  busy = 55,
  gsm = 56,
  invalid_discount = 57,
  operation_after_discount_denied = 58,
  invalid_department = 59,
  invalid_payment_type = 60,
  multiplication_overflow = 61,
  denied_by_settings = 62,
  total_overflow = 63,
  denied_in_annulation_receipt = 64,
  journal_overflow = 65,
  not_fully_paid = 66,
  denied_in_return_receipt = 67,
  shift_expired = 68,
  denied_in_sell_receipt = 69,
  fiscal_memory_overflow = 70,
  invalid_password = 71,
  journal_busy = 72,
  denied_in_closed_shift = 73,
  invalid_table_number = 74,
  invalid_row_number = 75,
  invalid_field_number = 76,
  invalid_date_time = 77,
  invalid_storno_sum = 78,
  change_calculation = 79,
  no_cash = 80,
  denied_in_closed_receipt = 81,
  denied_in_opened_receipt = 82,
  denied_in_opened_shift = 83,
  serial_number_already_entered = 84,
  too_much_reregistrations = 85,
  invalid_shift_number = 86,
  invalid_serial_number = 87,
  invalid_rnm_vatin = 88,
  fiscal_printer_not_activated = 89,
  serial_number_not_entered = 90,
  no_more_reports = 91,
  mode_not_activated = 92,
  record_not_found_in_journal = 93,
  need_full_reset = 95,
  discount_cancellation_denied = 97,
  close_receipt_denied = 98,
  invalid_route_number = 99,
  invalid_start_zone_number = 100,
  invalid_end_zone_number = 101,
  invalid_rate_type = 102,
  invalid_rate = 103,
  fiscal_module_exchange = 104,
  need_technical_support = 105,
  shift_numbers_did_not_match = 106,
  device_not_found = 107,
  external_device_connection = 108,
  dispenser_invalid_state = 109,
  invalid_positions_count = 110,
  dispenser_invalid_number = 111,
  invalid_divider = 112,
  fn_activation_denied = 113,
  printer_overheat = 114,
  fn_exchange = 115,
  fn_invalid_format = 116,
  fn_invalid_state = 117,
  fn_fault = 118,
  fn_crypto_fault = 119,
  fn_expired = 120,
  fn_overflow = 121,
  fn_invalid_date_time = 122,
  fn_no_more_data = 123,
  fn_total_overflow = 124,
  buffer_overflow = 125,
  print_second_copy_denied = 126,
  need_reset_journal = 127,
  tax_sum_too_much = 128,
  tax_on_last_operation_denied = 129,
  invalid_fn_number = 130,
  tax_cancel_denied = 131,
  low_battery = 132,
  fn_invalid_command = 133,
  fn_command_overflow = 134,
  fn_no_transport_connection = 135,
  fn_crypto_has_expired = 136,
  fn_resource_has_expired = 137,
  invalid_message_from_ofd = 138,
  fn_has_not_send_documents = 139,
  fn_timeout = 140,
  fn_shift_expired = 141,
  fn_invalid_time_difference = 142,
  invalid_taxation_type = 143,
  invalid_tax_type = 144,
  invalid_commodity_payment_type = 145,
  invalid_commodity_code_type = 146,
  excisable_commodity_denied = 147,
  fiscal_property_write = 148,
  invalid_counter_type = 149,
  cutter_fault = 150,
  report_interrupted = 151,
  invalid_left_margin = 152,
  invalid_alignment = 153,
  invalid_tax_mode = 154,
  file_not_found = 155,
  picture_too_big = 156,
  invalid_barcode_params = 157,
  fiscal_property_denied = 158,
  fn_interface = 159,
  data_duplicate = 160,
  no_required_fiscal_property = 161,
  fn_read_document = 162,
  float_overflow = 163,
  invalid_setting_value = 164,
  hard_fault = 165,
  fn_not_found = 166,
  invalid_agent_fiscal_property = 167,
  invalid_fiscal_property_value_1002_1056 = 168,
  invalid_fiscal_property_value_1002_1017 = 169,
  script = 170,
  invalid_user_memory_index = 171,
  no_active_operator = 172,
  registration_report_interrupted = 173,
  close_fn_report_interrupted = 174,
  open_shift_report_interrupted = 175,
  ofd_exchange_report_interrupted = 176,
  close_receipt_interrupted = 177,
  fn_query_interrupted = 178,
  rtc_fault = 179,
  memory_fault = 180,
  chip_fault = 181,
  templates_corrupted = 182,
  invalid_mac_address = 183,
  invalid_script_number = 184,
  scripts_fault = 185,
  invalid_scripts_version = 186,
  invalid_cliche_format = 187,
  wait_for_reboot = 188,
  invalid_ffd_version = 190,
  change_setting_denied = 191,
  invalid_nomenclature_type = 192,
  invalid_gtin = 193,
  negative_math_result = 194,
  fiscal_properties_combination = 195,
  operator_login = 196,
  invalid_internet_channel = 197,
  datetime_not_syncronized = 198,
  journal = 199,
  denied_in_opened_doc = 200,
  denied_in_closed_doc = 201,
  need_cancel_document = 203,
  registers_not_initialized = 204,
  total_required = 205,
  settings_fault = 206,
  counters_fault = 207,
  user_memory_fault = 208,
  service_counters_fault = 209,
  attributes_fault = 210,
  already_in_update_mode = 211,
  invalid_firmware = 212,
  invalid_channel = 213,
  interface_down = 214,
  invalid_fiscal_property_value_1212_1030 = 215,
  invalid_fiscal_property_value_1214 = 216,
  invalid_fiscal_property_value_1212 = 217,
  sync_time = 218,
  vat18_vat20_in_receipt = 219,
  picture_not_closed = 220,
  interface_busy = 221,
  invalid_picture_number = 222,
  invalid_container = 223,
  archive_closed = 224,
  need_registration = 225,
  denied_during_update = 226,
  invalid_total = 227,
  marking_code_conflict = 228,
  invalid_records_id = 229,
  invalid_signature = 230,
  invalid_excise_sum = 231,
  no_documents_found_in_journal = 232,
  invalid_script_type = 233,
  invalid_script_name = 234,
  invalid_positions_count_with_1162 = 235,
  invalid_uc_counter = 236,
  invalid_uc_tag = 237,
  invalid_uc_idx = 238,
  invalid_uc_size = 239,
  invalid_uc_config = 240,
  connection_lost = 241,
  universal_counters_fault = 242,
  invalid_tax_sum = 243,
  invalid_marking_code_type = 244,
  document_canceled = 249,
  invalid_script_params = 250,
  cliche_too_long = 251,
  commodities_table_fault = 252,
  commodities_table = 253,
  commodities_table_invalid_tag = 254,
  commodities_table_invalid_tag_size = 255,
  commodities_table_no_tag_data = 256,
  commodities_table_no_free_memory = 257,
  invalid_cache = 258,
  scheduler_not_ready = 259,
  scheduler_invalid_task = 260,
  minipos_no_position_payment = 261,
  minipos_command_time_out = 262,
  minipos_mode_fr_disabled = 263,
  entry_not_found_in_otp = 264,
  base_marking = 400,
  marking_code_validation_in_progress = 401,
  no_connection_with_server = 402,
  marking_code_validation_canceled = 403,
  invalid_marking_code_status = 404,
  invalid_gs1 = 405,
  marking_work_denied = 406,
  marking_work_temporary_blocked = 407,
  marks_overflow = 408,
  invalid_marking_code = 409,
  invalid_state = 410,
  ofd_exchange = 411,
  invalid_measurement_unit = 412,
  operation_denied_in_current_ffd = 413,
  marking_operation_denied = 414,
  no_data_to_send = 415,
  no_marked_position = 416,
  has_not_send_notices = 417,
  update_keys_required = 418,
  update_keys_service = 419,
  mark_not_checked = 420,
  marking_end = 499,
  base_web = 500,
  receipt_parse_error = 501,
  interrupted_by_previous_errors = 502,
  driver_script_error = 503,
  validate_func_not_found = 504,
  web_fail = 505,
  web_end = 599,
  base_rpc = 600,
  rcp_server_busy = 601,
  rcp_server_version = 602,
  rcp_server_exchange = 603,
  rpc_end = 699,
  users_scripts_base = 1000,
  users_scripts_end = 1999,
};

// One row of the code list: the code, its public constant name ("LIBKVIT_ERROR_NOT_SUPPORTED")
// and its description as UTF-8 text.
struct code_entry {
  value code;
  std::string_view constant_name;
  std::string_view description_utf8;
};

inline constexpr std::size_t code_count = 293;

// Every code in ascending order (the script engine exports each under its constant name).
const std::array<code_entry, code_count>& code_entries();

// True when the number is one of the codes; the whole number counts, nothing is truncated.
bool is_code(std::int64_t number);

// The code's description; "NOT_SUPPORTED" for a value that is not a code. The int form takes
// the whole number (a script's 65547 is not code 11).
QString description(value code);
QString description(std::int64_t number);

// The code's public constant name; empty for a value that is not a code.
std::string_view constant_name(value code);

// The code as an int; not_supported (11) for a value that is not a code.
int to_int(value code);

// The int as a code when it is one, else not_supported (11). An int outside the 16-bit range is
// never a code, so 65536 is not mistaken for ok.
value from_int(int number);

// Compact device error number of a register reply's error byte and sub-code (the sub-code
// matters for 0xF6 only): 0 for error byte 0x00, 1 to 137 for the listed bytes and 0xF6
// sub-codes, unknown_device_error for any other non-zero byte or 0xF6 sub-code.
inline constexpr std::uint8_t unknown_device_error = 138;
std::uint8_t device_error_from_byte(std::uint8_t error_byte, std::uint8_t sub_code);

// Driver code of a compact device error number: 0 gives ok, unknown_device_error gives unknown
// (15), a number above unknown_device_error gives not_supported (11).
value from_device_error(unsigned int device_error);

// Driver code of a register reply's error byte and sub-code (pass 0 as sub-code when the reply
// ends before it): device_error_from_byte, from_device_error and validation in one. A non-zero
// byte the table does not know gives unknown (15), never ok; a caller that wants to log such a
// reply can test device_error_from_byte() == unknown_device_error.
value from_register_error(std::uint8_t error_byte, std::uint8_t sub_code);

// Driver code of a service response status; a status without a row gives unknown (15).
value from_service_error(ts::protobuf::error status);

}  // namespace ts::driver::error
