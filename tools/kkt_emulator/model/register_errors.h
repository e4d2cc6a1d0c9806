#pragma once

// The register's error bytes, as its answers carry them after 55, and the sub-codes of the one
// that carries a sub-code after it.

#include <cstdint>

namespace ts::kkt_emulator::register_error {

inline constexpr std::uint8_t none = 0x00;
inline constexpr std::uint8_t invalid_command_format = 0x01;
inline constexpr std::uint8_t invalid_sum = 0x08;
inline constexpr std::uint8_t invalid_quantity = 0x0A;
inline constexpr std::uint8_t date_before_last_document = 0x20;  // the clock set before the FN's last document
inline constexpr std::uint8_t invalid_data = 0x46;               // a TLV or a field the register cannot read
inline constexpr std::uint8_t invalid_mode = 0x66;
inline constexpr std::uint8_t no_paper = 0x67;
inline constexpr std::uint8_t printer_mechanical_fault = 0x69;  // the printer cannot print, as with its cover open
inline constexpr std::uint8_t invalid_receipt_type = 0x6A;
inline constexpr std::uint8_t picture_not_found = 0x6F;
inline constexpr std::uint8_t noncash_too_much = 0x71;
inline constexpr std::uint8_t not_fully_paid = 0x72;
inline constexpr std::uint8_t invalid_discount = 0x7B;
inline constexpr std::uint8_t invalid_department = 0x7D;
inline constexpr std::uint8_t invalid_payment_type = 0x7E;
inline constexpr std::uint8_t shift_expired = 0x88;  // no shift open, or open for over a day
inline constexpr std::uint8_t wrong_password = 0x8C;
inline constexpr std::uint8_t no_cash = 0x98;
inline constexpr std::uint8_t receipt_closed = 0x9A;
inline constexpr std::uint8_t receipt_open = 0x9B;
inline constexpr std::uint8_t shift_open = 0x9C;
inline constexpr std::uint8_t no_registrations_left = 0x9F;
inline constexpr std::uint8_t invalid_registration_number = 0xA6;
inline constexpr std::uint8_t invalid_inn = 0xA7;
inline constexpr std::uint8_t fn_invalid_state = 0xD4;    // the FN's phase of life does not allow it
inline constexpr std::uint8_t fn_expired = 0xD7;          // the FN's validity has run out
inline constexpr std::uint8_t fn_archive_full = 0xD8;     // the FN has no room for another document
inline constexpr std::uint8_t fn_storage_expired = 0xEB;  // a document has waited for the OFD past 30 days
inline constexpr std::uint8_t fn_total_overflow = 0xDB;   // a receipt's or a shift's total past its field
inline constexpr std::uint8_t tax_sum_too_much = 0xDF;    // a tax its rate and sums cannot hold
inline constexpr std::uint8_t invalid_length = 0xF2;
inline constexpr std::uint8_t extended = 0xF6;  // the sub-code in the byte after it tells which

namespace extended_code {
inline constexpr std::uint8_t ffd_version = 0x01;        // what the FN's FFD version has no place for
inline constexpr std::uint8_t mark_not_checked = 0x0C;   // a marked item's code the FN did not accept
inline constexpr std::uint8_t requisite_refused = 0x0F;  // a requisite's value, or two that exclude each other
}  // namespace extended_code

}  // namespace ts::kkt_emulator::register_error
