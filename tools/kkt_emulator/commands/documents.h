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

// Signs a fiscal document of the register's FN with the cashier logged in and the tags written
// for it, and keeps its printed form, which ends with the date, the FN serial, the document
// number and fiscal sign.
const fn_document& sign_document(register_model& model, std::uint8_t type, std::vector<tlv> tags,
                                 std::vector<std::string> lines);

}  // namespace ts::kkt_emulator
