/*
 * Maps a step code to the command bytes that open its request, through one constant table searched
 * by bisection. The enum overloads at the end convert their argument and forward to the number
 * overloads, which share find_step, so both forms agree on which steps are known. The table's size
 * and order are checked while compiling, because the search gives wrong answers on unsorted rows.
 * An unknown code produces an empty vector or false, not an error.
 */
#include "dictionary/command_codes.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>

namespace ts::driver {

namespace {

struct step_row {
  step code;
  // Needed because zero can be a real command byte: receipt_tax sends B8 00 00, so the length
  // cannot be found by looking for the first zero.
  std::size_t size;
  // Wide enough for the longest command, receipt_total_round with five bytes; shorter rows are
  // filled up with zeros that must not be sent.
  std::array<std::uint8_t, 5> bytes;
};

// Step, number of command bytes, the bytes; in ascending order of the step code.
constexpr step_row steps[] = {
    {step::beep, 1, {0x47}},
    {step::status_read, 1, {0x3F}},
    {step::mode_read, 1, {0x45}},
    {step::model_read, 1, {0xA5}},
    {step::register_read, 1, {0x91}},
    {step::setting_read, 1, {0x46}},
    {step::setting_write, 1, {0x50}},
    {step::command_ef, 1, {0xEF}},
    {step::picture_info_read, 1, {0x90}},
    {step::version_read, 1, {0x9D}},
    {step::picture_array_read, 1, {0x7D}},
    {step::fn_status_read, 2, {0xA4, 0x30}},
    {step::fn_number_read, 2, {0xA4, 0x31}},
    {step::fn_command_32, 2, {0xA4, 0x32}},
    {step::fn_info_read, 2, {0xA4, 0x33}},
    {step::fn_registration_read, 3, {0xA4, 0x44, 0x00}},
    {step::ofd_exchange_status_read, 2, {0xA4, 0x20}},
    {step::fn_error_detail_read, 2, {0xA4, 0x35}},
    {step::fn_counters_read, 2, {0xA4, 0x36}},
    {step::fn_unsent_counters_read, 2, {0xA4, 0x37}},
    {step::fn_unconfirmed_read, 2, {0xA4, 0x39}},
    {step::fn_document_read, 2, {0xA4, 0x40}},
    {step::fn_ticket_read, 2, {0xA4, 0x41}},
    {step::fn_archive_begin, 2, {0xA4, 0x45}},
    {step::shift_open, 1, {0x9A}},
    {step::cash_income, 1, {0x49}},
    {step::cash_outcome, 1, {0x4F}},
    {step::tag_write, 1, {0xE8}},
    {step::text_print, 1, {0x4C}},
    {step::text_area_print, 1, {0x87}},
    {step::reboot, 2, {0xCE, 0x41}},
    {step::paper_cut, 1, {0x75}},
    {step::cliche_print, 1, {0x6C}},
    {step::raster_print, 1, {0x8E}},
    {step::picture_print, 1, {0x8D}},
    {step::barcode_print, 1, {0xC1}},
    {step::drawer_open, 1, {0x80}},
    {step::drawer_impulse, 1, {0x85}},
    {step::pictures_clear, 2, {0x8A, 0x00}},
    {step::date_time_write, 1, {0xED}},
    {step::settings_reset, 1, {0x6B}},
    {step::settings_init, 1, {0x71}},
    {step::serial_number_write, 1, {0x61}},
    {step::picture_row_append, 1, {0x8B}},
    {step::picture_close, 1, {0x9E}},
    {step::picture_row_read, 1, {0x86}},
    {step::x_report, 1, {0x67}},
    {step::shift_close, 1, {0x5A}},
    {step::receipt_open, 1, {0x92}},
    {step::receipt_cancel, 1, {0x59}},
    {step::position_begin, 4, {0xEA, 0x00, 0x01, 0x00}},
    {step::position_write, 1, {0xEB}},
    {step::receipt_tax, 3, {0xB8, 0x00, 0x00}},
    {step::payment, 2, {0x99, 0x00}},
    {step::receipt_close, 2, {0x4A, 0x00}},
    {step::receipt_total_round, 5, {0x43, 0x00, 0x00, 0x01, 0x00}},
    {step::fn_operation, 1, {0xA6}},
    {step::fn_archive_close, 1, {0xA7}},
    {step::beep_tone, 1, {0x88}},
    {step::report_print, 1, {0x82}},
    {step::last_document_print, 1, {0x95}},
    {step::document_print, 1, {0xAB}},
    {step::registrations_print, 1, {0xA8}},
    {step::fn_archive_read, 2, {0xA4, 0x46}},
    {step::fn_registration_archive_read, 2, {0xA4, 0x47}},
    {step::command_10_01, 2, {0x10, 0x01}},
    {step::mgm_init, 3, {0xA4, 0x60, 0x16}},
    {step::login, 2, {0x56, 0x01}},
    {step::tag_query, 1, {0xE9}},
    {step::check_mark_time, 2, {0x55, 0x47}},
    {step::json_validate, 1, {0x12}},
    {step::fn_free_memory_read, 2, {0xA4, 0x3D}},
    {step::fn_totals_read, 2, {0xA4, 0x38}},
    {step::ism_exchange_status_read, 2, {0xA4, 0xBA}},
    {step::marking_mode_read, 2, {0xA4, 0xB0}},
    {step::marking_code_begin, 2, {0x55, 0x40}},
    {step::marking_result_clear, 2, {0xA4, 0xB3}},
    {step::marking_code_answer, 2, {0xA4, 0xB2}},
    {step::marking_status_read, 2, {0x55, 0x41}},
    {step::marking_code_cancel, 2, {0x55, 0x44}},
    {step::okp_address_read, 2, {0xA4, 0xD7}},
    {step::key_update_start, 2, {0x55, 0xD0}},
    {step::key_update_status, 2, {0x55, 0xD1}},
    {step::key_check, 2, {0x55, 0xD7}},
    {step::marking_block_write, 2, {0x62, 0x51}},
    {step::fn_features_read, 2, {0xA4, 0x3F}},
    {step::sales_notice_counters, 2, {0xA4, 0xD3}},
    {step::sales_notice_next, 2, {0xA4, 0xD4}},
    {step::sales_notice_piece_read, 2, {0xA4, 0xD5}},
    {step::sales_notice_confirm, 2, {0xA4, 0xD6}},
    {step::marking_server_ping, 2, {0x55, 0x45}},
    {step::marking_server_status, 2, {0x55, 0x46}},
    {step::file_sync, 1, {0x11}},
    {step::mgm_status, 2, {0xA4, 0x61}},
    {step::software_crc_read, 1, {0x13}},
    {step::ffd_versions_read, 2, {0xA4, 0x3A}},
    {step::lk_exchange_start, 2, {0x14, 0x00}},
    {step::lk_exchange_status, 2, {0x14, 0x01}},
    {step::font_info_read, 1, {0x15}},
    {step::position_register, 1, {0xE7}},
};

// Adding or dropping a row means changing this count too, so a row lost by accident stops the
// build.
static_assert(std::size(steps) == 100, "100 step codes have command bytes");

constexpr bool ascending() {
  for (std::size_t i = 1; i < std::size(steps); ++i) {
    // Equal codes fail as well, so a step cannot have two rows of which the search would find just
    // one.
    if (steps[i - 1].code >= steps[i].code) {
      return false;
    }
  }
  return true;
}
static_assert(ascending(), "step codes ascend for the binary search");

const step_row* find_step(std::uint32_t code) {
  // Larger codes do not fit a signed 32-bit value, so they are treated as unknown before the cast.
  if (code > 0x7FFFFFFFu) return nullptr;
  const auto wanted = static_cast<step>(code);
  const auto it = std::lower_bound(std::begin(steps), std::end(steps), wanted,
                                   [](const step_row& row, step s) { return row.code < s; });
  // lower_bound stops at the first code not below the wanted one, which may be the next known step
  // or the end. The end test comes first, since that position must not be read.
  return it != std::end(steps) && it->code == wanted ? &*it : nullptr;
}

}  // namespace

std::vector<std::uint8_t> step_command_codes(std::uint32_t step) {
  const step_row* row = find_step(step);
  if (row == nullptr) {
    return {};
  }
  // Copies just the used bytes: fn_status_read has size 2, so the result is A4 30 without the
  // three filler zeros.
  return std::vector<std::uint8_t>(row->bytes.begin(), row->bytes.begin() + row->size);
}

bool has_step_command_codes(std::uint32_t step) { return find_step(step) != nullptr; }

}  // namespace ts::driver

namespace ts::driver {

// The cast selects the number overload; passing s on unchanged would call this same function again
// without end.
std::vector<std::uint8_t> step_command_codes(step s) { return step_command_codes(static_cast<std::uint32_t>(s)); }

bool has_step_command_codes(step s) { return has_step_command_codes(static_cast<std::uint32_t>(s)); }

}  // namespace ts::driver
