#pragma once

// What the families that print documents share: the printed form of the register's documents
// and the answer that carries that text back in register text.

#include <cstdint>
#include <string>
#include <vector>

#include "kkt_emulator/model/register_state.h"

namespace ts::kkt_emulator {

// "DD.MM.YY HH:MM" of the register's clock.
std::string date_time_text(std::int64_t seconds);

// Prints the lines (unless the document goes out in electronic form only) and answers with
// marker 00, status 00, one reserved byte and the text in register text.
bytes document_answer(register_model& model, const std::vector<std::string>& lines, bool on_paper = true);

// The FN's documents the OFD has not taken yet: how many, and the first of them (nullptr when
// none waits).
struct unsent_documents {
  std::uint32_t count = 0;
  const fn_document* first = nullptr;
};
unsent_documents unsent_of(const register_model& model);

// The FN's warnings at the register's clock, as its status tells them: bit 0 its validity ends
// within 30 days, bit 1 it has run out (or the archive has no room), bit 2 the archive is 99 %
// full, bit 3 a document has waited for the OFD more than 20 days, and the bits a test forces
// (`fn_status::warnings`).
std::uint8_t fn_warnings(const register_model& model);
// The register's error byte when the FN signs no new document now: its validity run out, its
// archive full, a document waiting for the OFD past 30 days; 0 when it signs.
std::uint8_t fn_refusal(const register_model& model);

// A text tag as it prints: its text without the blanks that fill its field.
std::string printed_text(const tlv& t);

// The settlement a receipt type makes, as its receipt and the shift's reports title it:
// "ПРИХОД", "ВОЗВРАТ ПРИХОДА", "РАСХОД" or "ВОЗВРАТ РАСХОДА".
const char* settlement_title(std::uint8_t receipt_type);
// A payment type's name on paper: cash is "НАЛИЧНЫМИ", every other type the name the register's
// payment settings give it (240 to 248).
std::string payment_name(const register_model& model, std::uint8_t payment_type);

// The shift's totals as the X and Z reports print them: the receipts, each settlement's sum
// with its forms of payment, the corrections of each settlement the shift had, the cash put in
// and taken out and the cash in the drawer.
std::vector<std::string> shift_totals_lines(const register_model& model);
// Totals counters as the FN keeps them: the shift's (1194, from FFD 1.1 on) or the FN's own
// (1157) of `counters`: the receipts and corrections of all settlements, each settlement's
// counters, and those of the corrections.
tlv totals_counters(std::uint16_t tag, const register_counters& counters);
// The documents the OFD has not taken yet as a report prints them.
std::vector<std::string> unsent_lines(const unsent_documents& unsent);

// The requisites of the user and of the register, from the FN's registration, that a report
// carries: the user (1048) and its INN (1018), the address and the place of settlement (1009,
// 1187) and the registration number (1037); of them only those the tags written for the report
// do not give already. None before a registration.
std::vector<tlv> report_requisites(const register_model& model);
// Those requisites among a report's tags as it prints them, in that order.
std::vector<std::string> requisite_lines(const std::vector<tlv>& tags);

// The tags a document signed now holds of those given, beside the cashier: the tags written for
// it, then its own.
std::vector<tlv> written_with(const register_model& model, const std::vector<tlv>& own);
inline void append_lines(std::vector<std::string>& lines, const std::vector<std::string>& more) {
  lines.insert(lines.end(), more.begin(), more.end());
}

// Signs a fiscal document of the register's FN with the cashier logged in and the tags written
// for it, and keeps its printed form, which ends with the cashier the document names, the date,
// the FN serial, the document number and fiscal sign. Before the FN's registration (or after
// its archive's closing) only a registration is signed: any other document is the register's
// non-fiscal one (`register_model::non_fiscal`), number 0, marked so on paper.
const fn_document& sign_document(register_model& model, std::uint8_t type, std::vector<tlv> tags,
                                 std::vector<std::string> lines);

}  // namespace ts::kkt_emulator
