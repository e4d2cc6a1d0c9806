#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "command/command_registry.h"
#include "dictionary/step.h"

namespace ts::driver {

class command_engine;

// The `reply` argument of a queued pseudo-step that waits for no register answer.
inline constexpr bool no_reply = false;
// The prefix of a document tag write (TAG_WRITE of a receipt's or an FN document's tag).
inline const std::vector<std::uint8_t> document_tag_prefix = {0x01, 0x01, 0x00};

// Each family of commands adds its rows: its device commands and the pseudo-steps they queue.
void add_connection_commands(command_registry& registry);
void add_file_commands(command_registry& registry);
void add_shift_and_cash_commands(command_registry& registry);
void add_receipt_commands(command_registry& registry);
void add_printing_commands(command_registry& registry);
void add_report_commands(command_registry& registry);
void add_register_data_commands(command_registry& registry);
void add_fn_data_commands(command_registry& registry);
void add_fn_operation_commands(command_registry& registry);
void add_setting_commands(command_registry& registry);
void add_record_commands(command_registry& registry);
void add_sales_notice_commands(command_registry& registry);
void add_utility_commands(command_registry& registry);
void add_marking_commands(command_registry& registry);
void add_picture_commands(command_registry& registry);

// The one list of families.
inline void add_all_families(command_registry& registry) {
  add_connection_commands(registry);
  add_file_commands(registry);
  add_shift_and_cash_commands(registry);
  add_receipt_commands(registry);
  add_printing_commands(registry);
  add_report_commands(registry);
  add_register_data_commands(registry);
  add_fn_data_commands(registry);
  add_fn_operation_commands(registry);
  add_setting_commands(registry);
  add_record_commands(registry);
  add_sales_notice_commands(registry);
  add_utility_commands(registry);
  add_marking_commands(registry);
  add_picture_commands(registry);
}

// The FN's registration data (FN_QUERY_DATA of REG_INFO): the query of each registration tag,
// and their answers as outputs under the tag numbers, the activity flags of tag 1290 split
// into their tags and parameters.
void queue_registration_info(command_engine& engine);
bool registration_info_result(command_engine& engine);

// The reads of the register's print line (its characters per line and receipt font); the
// pseudo-step picture_parameters after them carries the command on by its type. False when
// the command has no room for them (its error stored).
bool queue_print_line_reads(command_engine& engine);
// PRINT_TEXT once the print line is read: the text as lines of at most `characters` (those of
// the line's own font when it was read, half as many in double width), wrapped by
// LIBKVIT_PARAM_TEXT_WRAP.
void queue_wrapped_text(command_engine& engine, std::uint32_t characters);

// A command that waits as a plain device command and takes no register code but 0.
command_row plain_command(command_type type, void (*queue)(command_engine&, const std::string&),
                          bool (*result)(command_engine&) = nullptr);

// The row of a command that makes no register document: the caller's fiscal tags wait for the
// next command (see command_row::keeps_caller_tags).
command_row making_no_document(command_row row);

// The `takes_tag` of a command that checks the caller's fiscal tags itself, or writes them all.
bool checks_its_own_tags(const command_engine& engine, int tag);
// The tags of the shift's reports, which the FN keeps with them: the cashier (1021, 1203) and
// the place of settlement (1009, 1187), in writing order; each written only when set.
inline constexpr int shift_report_tags[] = {1021, 1203, 1009, 1187};
bool shift_report_tag(int tag);
// Writes those the caller set; false when the command cannot go on.
bool write_shift_report_tags(command_engine& engine);
// Writes the tag, or each of the tags in the order given, that the caller set to the document
// being formed; false when the command cannot go on.
bool write_given(command_engine& e, int tag);
bool write_given(command_engine& e, std::initializer_list<int> tags);

// OPEN_RECEIPT once the register's state and FFD version are read, before a shift is opened
// for it: keeps what the receipt is signed under, and ends the command, true then, for what
// that FFD has no place for (a return correction under FFD 1.05, tags of FFD 1.2 below it).
bool refuses_receipt_under_its_ffd(command_engine& engine);

// Ends the command with 8 when one of the inputs is missing, the first missing one named as
// refuse_missing names it; false then.
bool require(command_engine& e, std::initializer_list<int> ids);
// Ends the command with 8 for a tag or parameter it requires and the caller did not set, named
// in the error's description; a tag also in LIBKVIT_PARAM_ERROR_TAG_NUMBER. False.
bool refuse_missing(command_engine& e, int id);
// Ends the command with 11 for an input whose value the driver or the register does not carry
// out, the input and its value named in the description. False.
bool refuse_unsupported(command_engine& e, int id, std::uint64_t value);
// The register's rate code of LIBKVIT_PARAM_TAX_TYPE, which the caller has set; none, with the
// command ended with 144, for a value that is no LIBKVIT_TAX_ type.
std::optional<std::uint8_t> tax_code_input(command_engine& e);

// An amount (factor 100) or a quantity (factor 1000) as `size` packed-BCD bytes appended to
// `out`, halves rounded away from zero; false for a value without that form (negative,
// non-finite or too wide for the field), with nothing appended.
[[nodiscard]] bool append_scaled_bcd(double value, std::uint32_t factor, std::size_t size,
                                     std::vector<std::uint8_t>& out);
// A small number as `size` packed-BCD bytes; false when it has too many digits.
[[nodiscard]] bool append_number_bcd(std::uint64_t value, std::size_t size, std::vector<std::uint8_t>& out);

// A fractional quantity "n/d" of decimal integers, 0 < n < d (at most 17 digits each, so that n × 100 still fits 64
// bits); false for any other text.
[[nodiscard]] bool parse_fraction(const QString& text, std::uint64_t& n, std::uint64_t& d);

// A number as the serialized uint32 message that orders to the OFD actor carry.
std::string uint32_value_text(std::uint32_t value);

// A polling pseudo-step: reads the byte at `offset` of the last answer of `polled`; while
// `ready` says no, queues `polled` again after poll_delay_ms, then the pseudo-step itself.
// `ready` gives nullopt when the pseudo-step's own data do not fit.
inline constexpr std::int64_t poll_delay_ms = 2000;
void poll_until_ready(command_engine& e, const device_request& request, step polled, std::size_t offset,
                      std::optional<bool> (*ready)(std::uint8_t value, const device_request& request));

}  // namespace ts::driver
