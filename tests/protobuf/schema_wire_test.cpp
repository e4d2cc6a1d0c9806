// Wire form of the nine schema files: the golden byte vectors, the invalid UTF-8 rules and
// the unknown-field round trip, with messages made by full name through reflection, and a
// round trip of every message with every field filled.

#include <google/protobuf/descriptor.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/message.h>
#include <google/protobuf/text_format.h>
#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "schema_test_support.h"
#include "tessel.pb.h"

namespace {

using google::protobuf::Descriptor;
using google::protobuf::DescriptorPool;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::MessageFactory;
using google::protobuf::Reflection;
using ts::test::hex_bytes;
using ts::test::to_hex_text;

// The kind picks the branch of golden_bytes that runs, and with it the meaning of the other
// columns. `text` is text-format input for encode, the exact expected debug string for decode,
// unused for reject, and a bare field name for write_bad_utf8.
enum class kind {
  encode,         // build from `text`; serializes to `hex`, which parses back to the same
  decode,         // `hex` parses to `text` (unknown fields by number) and serializes to `out`
  reject,         // `hex` does not parse; the runtime logs `log`
  write_bad_utf8  // the string field `text` holds FF: serializes to `hex`, logs `log`,
                  // and the result does not parse
};

// One row of the table, an aggregate filled in column order. The last two members have defaults,
// so encode rows can stop after `hex`. The pointers refer to string literals, which live for the
// whole program, so a row can be copied freely into the test parameters.
struct wire_case {
  const char* type;  // message name without the "ts.protobuf." prefix
  kind what;
  const char* text;
  // Written in the hex_bytes notation, so "08 FFx9 01" means eleven bytes: the tag 08, nine FF and
  // a final 01. A token that does not have exactly two digits before the optional x makes
  // hex_bytes throw.
  const char* hex;
  // Read only for decode. It must be spelled out even when it equals `hex`, because an omitted
  // value means that the message is expected to serialize to nothing.
  const char* out = "";
  // The full name of the field that the runtime must mention. In a reject row an empty text skips
  // the log checks, which suits broken framing where no field is to blame; a write_bad_utf8 row
  // has its log checked in every case.
  const char* log = "";
};

// GoogleTest finds this operator by argument-dependent lookup when it prints a test parameter, so
// it has to stay in the same namespace as wire_case. Without it a failing row would be shown as
// the raw bytes of its pointers.
std::ostream& operator<<(std::ostream& os, const wire_case& c) {
  return os << c.type << " [" << c.text << "] " << c.hex;
}

// A tag is the field number times eight plus the wire type, itself stored as a varint. Field 3 as
// a varint gives 18, while field 16 gives 128, hence the two bytes 80 01. Varints carry seven bits
// per byte, lowest first: 30720 is 240 times 128, so it becomes 80 F0 01. In the wide varint 81 80
// 80 80 10 the value is 4294967297, whose low 32 bits are 1. Tests are numbered by position here,
// so a row inserted in the middle renumbers the ones after it.
const wire_case wire_cases[] = {
    // Service envelope: the selected kind is always written, default status is not.
    {"base_message", kind::encode, R"(req { get_devices { user_uid: "idk" uid: "1" } })",
     "0A 0A 0A 08 0A 03 69 64 6B 12 01 31"},
    {"base_message", kind::encode, "req { get_com_ports { } }", "0A 02 2A 00"},
    {"base_message", kind::encode, R"(resp { device_cmd { result: SUCCESS uid: "1" command: "\001\002" } })",
     "12 09 32 07 0A 02 01 02 12 01 31"},
    {"res_get_devices", kind::encode, R"(result: DEVICE_NOT_FOUND uid: "1")", "10 D9 04 1A 01 31"},
    {"req_download_file", kind::encode, R"(uid: "1")", "0A 01 31"},
    {"req_download_file", kind::encode, R"(uid: "1" offset: 30720)", "0A 01 31 18 80 F0 01"},
    {"res_occupy", kind::decode, "result: 650", "08 8A 05", "08 8A 05"},
    {"device", kind::decode, R"(uid: "1" status: DEVICE_NOT_FOUND 13: 5)", "68 05 0A 01 31 60 D9 04",
     "0A 01 31 60 D9 04 68 05"},
    {"req_device_cmd", kind::reject, "", "12 01 FF", "", "ts.protobuf.req_device_cmd.uid"},
    {"req_device_cmd", kind::decode, R"(command: "\377")", "0A 01 FF", "0A 01 FF"},
    {"base_message", kind::reject, "", "0A 05 0A 03 12 01 FF", "", "ts.protobuf.req_get_devices.uid"},
    {"base_message", kind::reject, "", "0A 05 0A 02 12", ""},  // truncated
    {"base_message", kind::reject, "", "0A 02 0A", ""},        // length runs past the end
    {"base_message", kind::reject, "", "08 FFx10", ""},        // varint longer than ten bytes

    // Shared value messages: int64_array is packed on writing, either form on reading.
    {"int64_array", kind::encode, "data: [1, -1]", "0A 0B 01 FFx9 01"},
    {"int64_array", kind::decode, "data: 1 data: -1", "08 01 08 FFx9 01", "0A 0B 01 FFx9 01"},
    {"pair", kind::encode, "first: 1 second: 2", "08 01 10 02"},

    // Driver parameter messages.
    {"driver.param_int_value", kind::encode, "id: 65537 value: 5", "08 81 80 04 10 05"},
    {"driver.param_int_value", kind::encode, "id: 65537 value: 0", "08 81 80 04"},
    {"driver.param_double_value", kind::encode, "id: 1 value: 1.5", "08 01 11 00 00 00 00 00 00 F8 3F"},
    {"driver.param_datetime_value", kind::encode, "id: 1 value: 1700000000", "08 01 10 80 E2 CF AA 06"},
    {"driver.param_int_value", kind::encode, "id: -1", "08 FFx9 01"},
    {"driver.param_string_value", kind::decode, R"(value: "\377")", "12 01 FF", "12 01 FF"},
    {"driver.param_exec_driver_script", kind::reject, "", "0A 01 FF", "",
     "ts.protobuf.driver.param_exec_driver_script.code"},
    {"driver.param_file_upload", kind::reject, "", "12 01 FF", "", "ts.protobuf.driver.param_file_upload.path"},
    {"driver.param_file_download", kind::encode, "offset: 0", ""},
    {"driver.param_file_download", kind::decode, "", "", ""},

    // Empty messages keep what they do not know.
    {"fm.close_receipt_res", kind::decode, "1: 1", "08 01", "08 01"},
    {"fm.open_receipt_res", kind::encode, "", ""},

    // Two-byte tags from field 16 on.
    {"fm.registration_res", kind::encode, "service_mode: 1", "80 01 01"},
    {"fm.registration_res", kind::encode, "fp_keys_expire_days: 1", "80 02 01"},
    {"fm.registration_res", kind::encode, R"(fpd_number: "\001\002")", "B2 02 02 01 02"},
    {"memory.get_printer_settings_res", kind::encode, "cliche_header_lines_count: 1", "80 01 01"},
    {"memory.get_printer_settings_res", kind::encode, "open_drawer_by_receipt: true", "E0 01 01"},
    {"memory.get_printer_settings_res", kind::encode, "pattern: 300", "D8 01 AC 02"},
    {"memory.ecr_registers", kind::encode, "flags { }", "A2 01 00"},
    {"memory.ecr_registers", kind::encode, "tax_total { }", "82 01 00"},
    {"memory.get_device_type_res", kind::encode, R"(name: "A")", "42 01 41"},
    {"printer.init_req", kind::encode, R"(logical_number: "\001")", "7A 01 01"},
    {"printer.init_req", kind::encode, R"(ts_version: "A")", "4A 01 41"},
    {"printer.init_req", kind::encode, R"(ts_actual_version: "A")", "52 01 41"},
    {"hw.set_system_datetime_req", kind::encode, "last_doc_unixtime: 1", "40 01"},
    {"hw.set_system_date_req", kind::encode, "last_doc_unixtime: 1", "28 01"},
    {"hw.set_system_time_req", kind::encode, "last_doc_unixtime: 1", "28 01"},
    {"hw.init_res", kind::encode, R"(current_time: 1 ts_actual_version: "1")", "10 01 1A 01 31"},

    // Signed 32-bit and 64-bit values take ten bytes; unsigned ones are never sign-extended.
    {"fm.close_fiscal_mode_res", kind::encode, "fd_number: -1", "08 FFx9 01"},
    {"fm.set_payment_req", kind::encode, "payment_code: 4294967295", "08 FF FF FF FF 0F"},
    {"fm.add_position_req", kind::encode, "discount: -1", "48 FFx9 01"},
    {"fm.close_position_req", kind::encode, "discount: -1", "58 FFx9 01"},
    {"fm.get_ecr_mode_res", kind::encode, "mode: -1", "08 FFx9 01"},
    {"fm.fm_res", kind::encode, "error_code: 4294967295", "08 FF FF FF FF 0F"},
    {"fn.switch_speed_req", kind::encode, "speed: -1", "08 FFx9 01"},
    {"fn.counter_structure", kind::encode, "total: -1", "10 FFx9 01"},
    {"fn.submit_marking_code_verification_to_fn_res", kind::encode, "result_checking_the_km_in_fn: -1", "08 FFx9 01"},
    {"fn.get_notification_session_or_its_state_req", kind::encode, "code_commands: 4294967295", "08 FF FF FF FF 0F"},
    {"memory.ecr_settings", kind::encode, "serial_number: -1", "10 FFx9 01"},
    {"memory.protocol_flags", kind::encode, "not_printed_doc: -1", "28 FFx9 01"},
    {"memory.get_cashier_res", kind::encode, "number: -1", "18 FFx9 01"},
    {"ofd.get_status_exchange_res", kind::encode, "status: -1", "08 FFx9 01"},
    {"ofd.send_error", kind::encode, "error: 4294967295", "18 FF FF FF FF 0F"},
    {"ofd.get_status_exchange_res", kind::encode, "doc_unixtime: 4294967296", "28 80 80 80 80 10"},
    {"printer.custom_beep", kind::encode, "divider: -1 duration: 0", "08 FFx9 01"},
    {"printer.init_req", kind::encode, "fn_error: -1", "58 FFx9 01"},
    {"fn.get_status_res", kind::encode, "last_doc_unixtime: 1700000000", "30 80 E2 CF AA 06"},
    {"fn.generate_request_marking_code_req", kind::encode, "date_and_time_request: 1700000000", "08 80 E2 CF AA 06"},
    {"fn.generate_request_marking_code_req", kind::encode, "is_accessing_not_send: true", "40 01"},
    {"fn.counter_structure", kind::encode, "total_tax_10_110: 1", "68 01"},

    // Ascending field numbers, whatever the order of setting.
    {"fm.registration_req", kind::encode, R"(cashier: "B" kkt_ffd_version: 2 kkt_serial_num: "A")",
     "0A 01 41 18 02 22 01 42"},
    {"fn.get_key_update_server_address_res", kind::encode,
     R"(error: 7 conteins_url_okp: true url_ac_okp: "\001\002" work_with_mark: true support_command: true need_to_update_verification_keys: 1)",
     "08 01 10 01 18 01 22 02 01 02 28 01 30 07"},
    {"fm.get_registration_data_for_remote_status", kind::encode,
     "is_bso: true is_service: true is_auto: true is_offline: true is_encryption: true",
     "20 01 28 01 30 01 38 01 40 01"},
    {"fm.fn_settings_req", kind::encode, "ecr_mode_ext: 1", "60 01"},
    {"fm.add_position_req", kind::encode, "tax_code: 1", "20 01"},
    {"fm.close_position_req", kind::encode, "tax_code: 1", "28 01"},
    {"fm.add_position_req", kind::encode, R"(name: "A")", "52 01 41"},
    {"fm.close_position_req", kind::encode, R"(name: "A")", "62 01 41"},
    {"ofd.transfer_ticket_res", kind::encode, R"(result: 1 data: "\253")", "08 01 12 01 AB"},
    {"ofd.init_res", kind::encode, R"(ofd_status: "\253" fn_error: 2)", "0A 01 AB 10 02"},
    {"ofd.get_params_status", kind::encode, R"(send_to_ism: true tlv_list: "\001\002\003")", "28 01 32 03 01 02 03"},
    {"ofd.check_mark_time", kind::encode, "full_sanding_mark_time: 1", "20 01"},
    {"hw.get_ethernet_settings_res", kind::encode, "dhcp: true port: 5000", "08 01 28 88 27"},
    {"hw.get_ethernet_settings_res", kind::encode, R"(dhcp: true port: 5000 ip: "\001\002\003\004")",
     "08 01 12 04 01 02 03 04 28 88 27"},

    // Message fields: written when present, even empty; a second occurrence merges.
    {"fm.get_ticket_by_number_res", kind::encode, "", ""},
    {"fm.get_ticket_by_number_res", kind::encode, "ticket_data { }", "0A 00"},
    {"fm.get_ticket_by_number_res", kind::encode, "ticket_data { } is_empty: true", "0A 00 10 01"},
    {"fm.get_shifts_open_close_res", kind::encode, "", ""},
    {"fm.get_shifts_open_close_res", kind::decode, "open_shift { }", "0A 00", "0A 00"},
    {"fm.get_shifts_open_close_res", kind::encode, "close_shift { type: 1 }", "12 02 08 01"},
    {"fm.get_shifts_open_close_res", kind::decode, "open_shift { type: 1 has_ofd_ticket: true }",
     "0A 02 08 01 0A 02 10 01", "0A 04 08 01 10 01"},
    {"fn.get_shift_counters_res", kind::decode, "", "", ""},
    {"fn.get_shift_counters_res", kind::encode, "counter_structure_corrections { }", "3A 00"},
    {"fn.get_shift_counters_res", kind::encode, "shift_number: 1 counter_structure_coming { quantity: 2 }",
     "08 01 1A 02 08 02"},
    {"fn.get_shift_counters_res", kind::decode, "counter_structure_coming { quantity: 2 total: 5 }",
     "1A 02 08 02 1A 02 10 05", "1A 04 08 02 10 05"},
    {"memory.ecr_registers", kind::encode, "", ""},
    {"memory.eeprom", kind::encode, "", ""},
    {"memory.eeprom_map_area", kind::encode, "settings_area { }", "0A 00"},
    {"memory.ecr_registers", kind::encode, "registration_sum { data: [1, 2] }", "0A 04 0A 02 01 02"},

    // Repeated fields: one tag per message or bytes element, empty ones included; numbers packed.
    {"memory.eeprom_blocks", kind::encode, "settings_blocks { }", "0A 00"},
    {"memory.get_printer_settings_res", kind::encode, "cliche_lines { }", "7A 00"},
    {"memory.get_printer_settings_res", kind::encode, "cliche_lines { type: 1 }", "7A 02 08 01"},
    {"memory.table_users", kind::encode, "items { }", "0A 00"},
    {"memory.table_cliches", kind::encode, R"(items: "" items: "ab")", "0A 00 0A 02 61 62"},
    {"printer.all_registrations", kind::encode, R"(docs: "" docs: "\377")", "0A 00 0A 01 FF"},
    {"printer.all_registrations", kind::decode, R"(docs: "" docs: "\377")", "0A 00 0A 01 FF", "0A 00 0A 01 FF"},
    {"memory.get_nonfiscal_cash_data_res", kind::encode, "", ""},
    {"memory.get_nonfiscal_cash_data_res", kind::encode, "non_nullable_sum_inflow_detail: [1, 2]", "5A 02 01 02"},
    {"memory.get_nonfiscal_cash_data_res", kind::encode, "non_nullable_sum_inflow_detail: [0]", "5A 01 00"},
    {"memory.get_nonfiscal_cash_data_res", kind::encode, "non_nullable_sum_inflow_detail: [-1]", "5A 0A FFx9 01"},
    {"memory.get_nonfiscal_cash_data_res", kind::decode,
     "non_nullable_sum_inflow_detail: 1 non_nullable_sum_inflow_detail: 2", "58 01 58 02", "5A 02 01 02"},
    {"memory.get_nonfiscal_cash_data_res", kind::decode,
     "non_nullable_sum_outflow_return_detail: 1 non_nullable_sum_outflow_return_detail: 2 "
     "non_nullable_sum_outflow_return_detail: 3 non_nullable_sum_outflow_return_detail: 4",
     "72 01 01 70 02 72 02 03 04", "72 04 01 02 03 04"},

    // Open enum, bool normalisation, low 32 bits of a wide varint.
    {"printer.non_fiscal_string", kind::encode, "type: BARCODE", "08 02"},
    {"printer.non_fiscal_string", kind::encode, "type: LINE", ""},
    {"printer.non_fiscal_string", kind::decode, "type: 7", "08 07", "08 07"},
    {"printer.get_state_res", kind::encode, "", ""},
    {"printer.get_state_res", kind::encode, "is_cover_open: true", "28 01"},
    {"printer.get_state_res", kind::decode, "is_cover_open: true", "28 02", "28 01"},
    {"fm.archive_data", kind::decode, "has_ofd_ticket: true", "18 02", "18 01"},
    {"fn.get_key_update_server_address_res", kind::decode, "support_command: true", "10 02", "10 01"},
    {"memory.result_processing_mk_data", kind::decode, "incorrect_mk: true", "08 02", "08 01"},
    {"hw.get_ethernet_settings_res", kind::decode, "dhcp: true", "08 02", "08 01"},
    {"fn.get_key_update_server_address_req", kind::decode, "request_code: 1", "08 81 80 80 80 10", "08 01"},

    // Same numbers, other names: twin messages read the same bytes alike.
    {"fn.counter_structure_correction", kind::decode, "quantity: 3 quantity_coming: 1 total_coming: 100",
     "08 03 10 01 18 64", "08 03 10 01 18 64"},
    {"fn.get_counters_not_passed_doc_res", kind::decode, "quantity: 3 quantity_coming: 1 total_coming: 100",
     "08 03 10 01 18 64", "08 03 10 01 18 64"},
    {"hw.set_system_date_req", kind::decode,
     "day: 1 month: 2 year: 3 fn_state: 4 last_doc_unixtime: 5 is_shift_open: 6", "08 01 10 02 18 03 20 04 28 05 30 06",
     "08 01 10 02 18 03 20 04 28 05 30 06"},
    {"hw.set_system_time_req", kind::decode,
     "hour: 1 minute: 2 second: 3 fn_state: 4 last_doc_unixtime: 5 is_shift_open: 6",
     "08 01 10 02 18 03 20 04 28 05 30 06", "08 01 10 02 18 03 20 04 28 05 30 06"},

    // A known number with another wire type is kept as an unknown field and written back.
    {"fm.close_fiscal_mode_res", kind::decode, R"(1: "")", "0A 00", "0A 00"},
    {"fn.get_shift_counters_res", kind::decode, "3: 1", "18 01", "18 01"},
    {"fn.get_results_km_check_req", kind::decode, R"(1: "\000")", "0A 01 00", "0A 01 00"},

    // Invalid UTF-8: a string field refuses it, naming the field; a bytes field keeps it.
    {"fm.registration_res", kind::reject, "", "0A 01 FF", "", "ts.protobuf.fm.registration_res.doc_name"},
    {"fm.registration_res", kind::decode, R"(total_fn_count: "\377")", "9A 02 01 FF", "9A 02 01 FF"},
    {"fm.set_cashier_req", kind::reject, "", "0A 01 FF", "", "ts.protobuf.fm.set_cashier_req.name"},
    {"fm.fn_settings_req", kind::decode, R"(user_name: "\377")", "1A 01 FF", "1A 01 FF"},
    {"fn.get_number_res", kind::decode, R"(fn_number: "\377\376")", "0A 02 FF FE", "0A 02 FF FE"},
    {"fn.submit_marking_code_verification_to_fn_req", kind::decode, R"(km: "\377\376")", "1A 02 FF FE", "1A 02 FF FE"},
    {"memory.ecr_settings", kind::reject, "", "1A 01 FF", "", "ts.protobuf.memory.ecr_settings.name"},
    {"memory.ecr_settings_2", kind::reject, "", "12 01 FF", "", "ts.protobuf.memory.ecr_settings_2.serial_number"},
    {"memory.ecr_settings_2", kind::reject, "", "1A 01 FF", "", "ts.protobuf.memory.ecr_settings_2.name"},
    {"memory.get_device_type_res", kind::reject, "", "42 01 FF", "", "ts.protobuf.memory.get_device_type_res.name"},
    {"memory.eeprom_block", kind::decode, R"(data: "\377")", "1A 01 FF", "1A 01 FF"},
    {"memory.read_table_res", kind::decode, R"(value: "\377")", "12 01 FF", "12 01 FF"},
    {"memory.get_cliche_line_res", kind::reject, "", "12 01 FF", "", "ts.protobuf.memory.get_cliche_line_res.line"},
    {"memory.get_cliche_line_res", kind::decode, R"(picture_data: "\377")", "2A 01 FF", "2A 01 FF"},
    {"memory.field_user", kind::decode, R"(name: "\377")", "0A 01 FF", "0A 01 FF"},
    {"memory.table_cliches", kind::decode, R"(items: "\377")", "0A 01 FF", "0A 01 FF"},
    {"memory.get_printer_settings_res", kind::reject, "", "7A 03 12 01 FF", "",
     "ts.protobuf.memory.get_cliche_line_res.line"},
    {"ofd.ofd_connection_data", kind::reject, "", "0A 01 FF", "", "ts.protobuf.ofd.ofd_connection_data.addr"},
    {"ofd.connection_diagnostic_req", kind::reject, "", "0A 01 FF", "",
     "ts.protobuf.ofd.connection_diagnostic_req.addr"},
    {"ofd.send_data_header", kind::reject, "", "0A 01 FF", "", "ts.protobuf.ofd.send_data_header.addr"},
    {"ofd.ofd_connection_data", kind::decode, R"(data: "\377")", "1A 01 FF", "1A 01 FF"},
    {"ofd.init_res", kind::decode, R"(ofd_status: "\377")", "0A 01 FF", "0A 01 FF"},
    {"ofd.get_params_status", kind::decode, R"(tlv_list: "\377")", "32 01 FF", "32 01 FF"},
    {"printer.init_req", kind::reject, "", "4A 01 FF", "", "ts.protobuf.printer.init_req.ts_version"},
    {"printer.init_req", kind::reject, "", "52 01 FF", "", "ts.protobuf.printer.init_req.ts_actual_version"},
    {"printer.init_req", kind::reject, "", "6A 01 FF", "", "ts.protobuf.printer.init_req.serial_number"},
    {"printer.cash_operation", kind::reject, "", "0A 01 FF", "", "ts.protobuf.printer.cash_operation.reg_num"},
    {"printer.cash_operation", kind::reject, "", "12 01 FF", "", "ts.protobuf.printer.cash_operation.inn"},
    {"printer.non_fiscal_string", kind::decode, R"(string: "\377")", "12 01 FF", "12 01 FF"},
    {"printer.user_line", kind::decode, R"(line: "\377")", "12 01 FF", "12 01 FF"},
    {"printer.print_barcode", kind::decode, R"(data: "\377")", "0A 01 FF", "0A 01 FF"},
    {"printer.print_picture_from_pc", kind::decode, R"(data: "\377")", "2A 01 FF", "2A 01 FF"},
    {"printer.print_extra_line", kind::decode, R"(data: "\377")", "3A 01 FF", "3A 01 FF"},
    {"hw.init_req", kind::reject, "", "12 01 FF", "", "ts.protobuf.hw.init_req.serial_number"},
    {"hw.init_res", kind::reject, "", "1A 01 FF", "", "ts.protobuf.hw.init_res.ts_actual_version"},
    {"hw.init_req", kind::decode, R"(device: "\377")", "0A 01 FF", "0A 01 FF"},

    // Serializing invalid UTF-8 does not fail, but logs and produces bytes no reader accepts.
    {"memory.ecr_settings_2", kind::write_bad_utf8, "serial_number", "12 01 FF", "",
     "ts.protobuf.memory.ecr_settings_2.serial_number"},
    {"printer.cash_operation", kind::write_bad_utf8, "reg_num", "0A 01 FF", "",
     "ts.protobuf.printer.cash_operation.reg_num"},
    {"hw.init_req", kind::write_bad_utf8, "serial_number", "12 01 FF", "", "ts.protobuf.hw.init_req.serial_number"},
    {"device", kind::write_bad_utf8, "uid", "0A 01 FF", "", "ts.protobuf.device.uid"},
};

// Makes an empty message from a name such as "fm.fm_res" by way of its descriptor and the
// prototype the generated factory keeps for it. The lookup only finds schemas whose generated code
// is linked into the program. The prototype stays with the factory; the new instance belongs to
// the caller.
std::unique_ptr<Message> new_message(const std::string& type) {
  const std::string full = "ts.protobuf." + type;
  const Descriptor* d = DescriptorPool::generated_pool()->FindMessageTypeByName(full);
  // Null is returned rather than passed on to the factory, so that the caller can fail its own
  // test and name the type that was asked for.
  if (d == nullptr) {
    return nullptr;
  }
  return std::unique_ptr<Message>(MessageFactory::generated_factory()->GetPrototype(d)->New());
}

// GoogleTest builds a fresh fixture for each row, so every row starts with an empty log and the
// previous handler is put back when the row ends.
class schema_wire : public ::testing::TestWithParam<wire_case> {
 protected:
  // The captured records sit in one static list shared by all captures, and constructing another
  // capture clears it. A test body of this fixture must therefore not create a second one.
  ts::test::protobuf_log_capture log_;
};

// Runs one row. The message is made by name, then the row's kind decides whether the bytes are the
// expected output (encode, write_bad_utf8) or the input (decode, reject). The fatal assertions
// leave the test at once, so later steps can rely on the earlier ones.
TEST_P(schema_wire, golden_bytes) {
  const wire_case& c = GetParam();
  const std::string bytes = hex_bytes(c.hex);
  std::unique_ptr<Message> m = new_message(c.type);
  ASSERT_NE(m, nullptr) << "no message ts.protobuf." << c.type;

  switch (c.what) {
    case kind::encode: {
      // Text format accepts fields in any order and the short list form [1, -1], so a row may set
      // fields out of order to show that the written bytes still ascend by field number.
      ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(c.text, m.get())) << c.text;
      std::string written;
      // Scalar fields holding their default are left out: `id: 65537 value: 0` yields only 08 81
      // 80 04, the tag and the id, since 65537 is 1 plus 4 times 16384.
      ASSERT_TRUE(m->SerializeToString(&written));
      // Both sides are compared as hexadecimal text, so that a mismatch shows readable bytes
      // instead of raw binary.
      EXPECT_EQ(to_hex_text(written), to_hex_text(bytes));
      // New() on an existing message gives an empty one of the same type, so no second lookup by
      // name is needed.
      std::unique_ptr<Message> back(m->New());
      ASSERT_TRUE(back->ParseFromString(written));
      EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(*m, *back))
          << m->ShortDebugString() << " / " << back->ShortDebugString();
      // The log has to be checked separately, because serializing a string field with invalid
      // UTF-8 still returns true and only leaves a record.
      EXPECT_EQ(log_.joined(), "");
      break;
    }
    case kind::decode: {
      ASSERT_TRUE(m->ParseFromString(bytes)) << log_.joined();
      // The comparison is exact, so the text must follow the printer's form: one line, single
      // spaces, repeated numbers written one by one as `data: 1 data: -1`, and unknown fields by
      // number after the known ones. An empty message prints as an empty text.
      EXPECT_EQ(m->ShortDebugString(), c.text);
      std::string written;
      ASSERT_TRUE(m->SerializeToString(&written));
      // Writing may normalise what was read, which is why `out` is separate from `hex`. A bool
      // sent as 28 02 comes back as 28 01, the unpacked 08 01 08 FFx9 01 becomes the packed 0A 0B
      // 01 FFx9 01, and in the device row the unknown 68 05 moves from the front to behind the
      // known fields.
      EXPECT_EQ(to_hex_text(written), to_hex_text(hex_bytes(c.out)));
      EXPECT_EQ(log_.joined(), "");
      break;
    }
    case kind::reject: {
      EXPECT_FALSE(m->ParseFromString(bytes));
      // Truncated input, a length past the end or an overlong varint fails without concerning a
      // particular string field, so those rows leave `log` empty and only the failed parse counts.
      if (*c.log != '\0') {
        // The quotes around the name are part of the search, so a longer field name that merely
        // contains the expected one does not match.
        EXPECT_NE(log_.joined().find(std::string("'") + c.log + "'"), std::string::npos) << log_.joined();
        // The runtime words its UTF-8 complaint differently for reading and writing; this makes
        // sure that the record came from the parse.
        EXPECT_NE(log_.joined().find("parsing"), std::string::npos) << log_.joined();
      }
      break;
    }
    case kind::write_bad_utf8: {
      // Here `text` is not text format but the field's short name, looked up in the message's own
      // descriptor.
      const FieldDescriptor* f = m->GetDescriptor()->FindFieldByName(c.text);
      ASSERT_NE(f, nullptr);
      // Bytes fields share the C++ type of string fields, so SetString would accept one as well.
      // Only TYPE_STRING is subject to the UTF-8 rule, so a row naming a bytes field must stop
      // here.
      ASSERT_EQ(f->type(), FieldDescriptor::TYPE_STRING);
      // Reflection stores the byte unchecked, which is how the message comes to hold a value that
      // no successful parse could have put there.
      m->GetReflection()->SetString(m.get(), f, "\xFF");
      std::string written;
      // Success is expected although the content is invalid: the bytes are written in full, for
      // example 12 01 FF for field 2, and the problem shows up only in the log.
      EXPECT_TRUE(m->SerializeToString(&written));
      EXPECT_EQ(to_hex_text(written), to_hex_text(bytes));
      EXPECT_NE(log_.joined().find(std::string("'") + c.log + "'"), std::string::npos) << log_.joined();
      EXPECT_NE(log_.joined().find("serializing"), std::string::npos) << log_.joined();
      // The parse comes after the log checks because it adds a record of its own; up to this point
      // the log holds only what serializing produced.
      std::unique_ptr<Message> back(m->New());
      EXPECT_FALSE(back->ParseFromString(written));
      break;
    }
  }
}

// ValuesIn copies the table, and each row becomes a separate test whose name ends in the row's
// index, so one failing vector does not hide the others.
INSTANTIATE_TEST_SUITE_P(vectors, schema_wire, ::testing::ValuesIn(wire_cases));

// --- every message of the nine files, every field filled, through serialization and back

const char* const schema_files[] = {
    "tessel.proto",         "tessel_fm.proto", "tessel_fn.proto",     "tessel_memory.proto", "tessel_ofd.proto",
    "tessel_printer.proto", "tessel_hw.proto", "tessel_driver.proto", "tessel_remote.proto",
};

// Declared ahead because the two functions call each other: fill walks the fields of a message,
// and fill_field goes back to fill for each nested message.
void fill(Message* m, int depth);

// Sets one field through reflection, choosing the setter by the field's C++ type. A singular field
// gets the value for i == 0 only; a repeated field gets two elements. Nested messages are created
// here and filled recursively down to a fixed depth.
void fill_field(Message* m, const FieldDescriptor* f, int depth) {
  const Reflection* r = m->GetReflection();
  // Reflection treats a Set call on a repeated field, or an Add call on a singular one, as a fatal
  // usage error, so every case below has to choose between the two.
  const bool rep = f->is_repeated();
  // Two distinct values per repeated field; extremes that a wrong width or encoding would lose.
  for (int i = 0; i < (rep ? 2 : 1); ++i) {
    switch (f->cpp_type()) {
      case FieldDescriptor::CPPTYPE_INT32: {
        // The minimum is sign-extended to 64 bits on the wire in a plain int32 field and takes ten
        // bytes, so a reader that mishandled the sign or the width would return another number.
        const int32_t v = i == 0 ? std::numeric_limits<int32_t>::min() : -7;
        rep ? r->AddInt32(m, f, v) : r->SetInt32(m, f, v);
        break;
      }
      case FieldDescriptor::CPPTYPE_INT64: {
        // The minimum has only the top bit set, which is lost if the value passes through anything
        // narrower than 64 bits; -1 has all bits set.
        const int64_t v = i == 0 ? std::numeric_limits<int64_t>::min() : -1;
        rep ? r->AddInt64(m, f, v) : r->SetInt64(m, f, v);
        break;
      }
      case FieldDescriptor::CPPTYPE_UINT32: {
        // The maximum must stay unsigned: as a varint it takes five bytes, FF FF FF FF 0F, and not
        // the ten of a sign-extended -1.
        const uint32_t v = i == 0 ? std::numeric_limits<uint32_t>::max() : 1;
        rep ? r->AddUInt32(m, f, v) : r->SetUInt32(m, f, v);
        break;
      }
      case FieldDescriptor::CPPTYPE_UINT64: {
        const uint64_t v = i == 0 ? std::numeric_limits<uint64_t>::max() : 1;
        rep ? r->AddUInt64(m, f, v) : r->SetUInt64(m, f, v);
        break;
      }
      case FieldDescriptor::CPPTYPE_DOUBLE:
        // 0.1 has no exact binary form, and its float and double roundings differ, so the value
        // compares equal afterwards only if it kept its full precision.
        rep ? r->AddDouble(m, f, -0.1) : r->SetDouble(m, f, -0.1);
        break;
      case FieldDescriptor::CPPTYPE_FLOAT:
        rep ? r->AddFloat(m, f, -0.1f) : r->SetFloat(m, f, -0.1f);
        break;
      case FieldDescriptor::CPPTYPE_BOOL:
        // False is the default and would not be written for a plain singular field, so only true
        // proves that the field travels.
        rep ? r->AddBool(m, f, true) : r->SetBool(m, f, true);
        break;
      // The setters that take a plain number are needed, since SetEnum and AddEnum expect the
      // descriptor of a declared value.
      case FieldDescriptor::CPPTYPE_ENUM: {
        // A number outside the enumeration: the field must keep it.
        rep ? r->AddEnumValue(m, f, 77) : r->SetEnumValue(m, f, 77);
        break;
      }
      case FieldDescriptor::CPPTYPE_STRING: {
        // The bytes value needs its explicit length, because the 00 in the middle would otherwise
        // end the literal after one byte. It is also invalid UTF-8, which a string field would
        // refuse on parsing, so string fields get valid text with multi-byte characters instead.
        const std::string v =
            f->type() == FieldDescriptor::TYPE_BYTES ? std::string("\xFF\x00\xFE", 3) : std::string("Кассир №1");
        rep ? r->AddString(m, f, v) : r->SetString(m, f, v);
        break;
      }
      case FieldDescriptor::CPPTYPE_MESSAGE: {
        // Both calls make the nested message present even if nothing is set in it, so one left
        // empty is still written, as a tag and a zero length.
        Message* sub = rep ? r->AddMessage(m, f) : r->MutableMessage(m, f);
        // The limit ends the recursion for message types that contain themselves, and it bounds
        // the growth from repeated fields, which double the work at each level. Starting from
        // depth 0, messages nested one to four levels down are filled; those at the fifth level
        // are created but stay empty.
        if (depth < 4) {
          fill(sub, depth + 1);
        }
        break;
      }
    }
  }
}

// Sets every field the descriptor lists, in order of declaration. Setting a oneof member clears
// the one set before it, so after the loop such a group holds its last declared member.
void fill(Message* m, int depth) {
  const Descriptor* d = m->GetDescriptor();
  for (int i = 0; i < d->field_count(); ++i) {
    const FieldDescriptor* f = d->field(i);
    // Of a oneof only the last member set stays; fill them all so each is exercised
    // by the top-level round trip of its own case below.
    fill_field(m, f, depth);
  }
}

// Takes each top-level message of the listed files through fill, serialize, parse and serialize
// again. It compares the messages as well as the two byte strings, and counts what it visited so
// that an empty or shortened file cannot pass unnoticed.
TEST(schema_round_trip, every_message_survives_with_every_field_set) {
  // The capture has to exist before the first message is written, because the final check expects
  // the whole run to be silent.
  ts::test::protobuf_log_capture log;
  int messages = 0;
  for (const char* file_name : schema_files) {
    // Files are found under the name they were registered with; a null result means that the
    // schema is not linked in or is registered under another path.
    const google::protobuf::FileDescriptor* file = DescriptorPool::generated_pool()->FindFileByName(file_name);
    ASSERT_NE(file, nullptr) << file_name;
    // This count covers top-level messages only. Types declared inside another message are reached
    // only where a field uses them.
    for (int i = 0; i < file->message_type_count(); ++i) {
      const Descriptor* d = file->message_type(i);
      // The descriptor is already at hand, so the prototype is fetched directly instead of going
      // through new_message.
      std::unique_ptr<Message> m(MessageFactory::generated_factory()->GetPrototype(d)->New());
      fill(m.get(), 0);
      std::string bytes;
      ASSERT_TRUE(m->SerializeToString(&bytes)) << d->full_name();
      std::unique_ptr<Message> back(m->New());
      ASSERT_TRUE(back->ParseFromString(bytes)) << d->full_name();
      // The comparison is by content and includes unknown fields, so a value that came back under
      // a bare number instead of in its own field is reported as a difference.
      EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(*m, *back))
          << d->full_name() << ": " << m->ShortDebugString() << " / " << back->ShortDebugString();
      // The copy serializes to the very same bytes (deterministic, nothing lost or added).
      std::string again;
      ASSERT_TRUE(back->SerializeToString(&again));
      EXPECT_EQ(to_hex_text(again), to_hex_text(bytes)) << d->full_name();
      ++messages;
    }
  }
  // The sum is 259 and counts top-level messages, not nested ones. Adding a message to a schema
  // file or removing one requires the matching change here.
  EXPECT_EQ(messages, 35 + 61 + 51 + 56 + 22 + 16 + 6 + 11 + 1);
  // All string fields were given valid UTF-8, so any record here points to a field treated as the
  // wrong type.
  EXPECT_EQ(log.joined(), "");
}

// Every oneof member of the envelopes, selected alone, travels as that member.
TEST(schema_round_trip, each_envelope_kind_keeps_its_case) {
  // These are the messages whose content is chosen by a single oneof; `type` is the short name
  // that new_message completes with the package prefix.
  for (const char* type : {"base_message", "request", "response"}) {
    std::unique_ptr<Message> proto = new_message(type);
    ASSERT_NE(proto, nullptr);
    const Descriptor* d = proto->GetDescriptor();
    // The loop below looks only at the oneof with index 0, so there must be no other. The count
    // also includes the oneofs that protocol buffers create for proto3 `optional` fields, so
    // adding such a field to an envelope fails here.
    ASSERT_EQ(d->oneof_decl_count(), 1);
    const google::protobuf::OneofDescriptor* o = d->oneof_decl(0);
    for (int i = 0; i < o->field_count(); ++i) {
      std::unique_ptr<Message> m(proto->New());
      // MutableMessage alone selects the member; its content stays empty. This requires every
      // member to be of message type, as the call is a fatal error on a scalar field.
      m->GetReflection()->MutableMessage(m.get(), o->field(i));
      std::string bytes;
      ASSERT_TRUE(m->SerializeToString(&bytes));
      std::unique_ptr<Message> back(proto->New());
      ASSERT_TRUE(back->ParseFromString(bytes));
      // Yields null when no member is set, so a selection lost on the way fails the comparison
      // just as a wrong one does. Comparing pointers is enough, since both messages share one
      // descriptor.
      const FieldDescriptor* selected = back->GetReflection()->GetOneofFieldDescriptor(*back, o);
      EXPECT_EQ(selected, o->field(i)) << type << "." << o->field(i)->name();
    }
  }
}

// The generated classes answer for the same descriptors that reflection finds by name.
TEST(schema_round_trip, generated_classes_and_pool_agree) {
  // Pointer equality is intended: it shows that the generated class and the lookup by name use the
  // same registered descriptor, not two equal copies.
  EXPECT_EQ(ts::protobuf::base_message::descriptor(),
            DescriptorPool::generated_pool()->FindMessageTypeByName("ts.protobuf.base_message"));
  ts::protobuf::base_message m;
  // The repeated mutable_ calls return the same nested messages, so the second line adds to what
  // the first one set.
  m.mutable_req()->mutable_get_devices()->set_user_uid("idk");
  m.mutable_req()->mutable_get_devices()->set_uid("1");
  // Read from the outside in: 0A 0A is req with ten bytes, 0A 08 is get_devices with eight, 0A 03
  // 69 64 6B is user_uid "idk", and 12 01 31 is uid "1". The first row of wire_cases expects the
  // same bytes from a message built by reflection.
  EXPECT_EQ(to_hex_text(m.SerializeAsString()), "0A 0A 0A 08 0A 03 69 64 6B 12 01 31");
  // The generated _Name function returns an empty text for an undeclared number, so this also
  // shows that MAIN is a declared value of the enumeration.
  EXPECT_EQ(ts::protobuf::interface_module_Name(ts::protobuf::MAIN), "MAIN");
}

}  // namespace
