#include "kkt_emulator/commands/documents.h"

#include <ctime>

#include "kkt_emulator/commands/wire.h"

namespace ts::kkt_emulator {

std::string date_time_text(std::int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm parts{};
  gmtime_r(&t, &parts);
  char text[32] = {};
  std::strftime(text, sizeof text, "%d.%m.%y %H:%M", &parts);
  return text;
}

bytes document_answer(register_model& model, const std::vector<std::string>& lines, bool on_paper) {
  if (on_paper) model.tape.print(lines);
  bytes answer = success_answer({0x00});
  const bytes text = utf8_to_register_text(paper_tape::joined(lines));
  answer.insert(answer.end(), text.begin(), text.end());
  return answer;
}

unsent_documents unsent_of(const register_model& model) {
  unsent_documents unsent;
  for (const fn_document& d : model.fn.documents()) {
    if (model.exchange.tickets.count(d.number) != 0) continue;
    ++unsent.count;
    if (unsent.first == nullptr) unsent.first = &d;
  }
  return unsent;
}

const fn_document& sign_document(register_model& model, std::uint8_t type, std::vector<tlv> tags,
                                 std::vector<std::string> lines) {
  fn_document document;
  document.type = type;
  document.time = model.clock.now();
  document.shift = model.shift.number;
  // The cashier first, then the tags written for the document in the order written, then the
  // document's own; a cashier written inside an open receipt stands instead of the login's.
  for (const tlv& t : model.cashier)
    if (find_tlv(tags, t.tag) == nullptr) document.tags.push_back(t);
  for (tlv& pending : model.pending_tags) document.tags.push_back(std::move(pending));
  model.pending_tags.clear();
  for (tlv& own : tags) document.tags.push_back(std::move(own));
  fn_document& stored = model.fn.add(std::move(document));
  lines.push_back(date_time_text(stored.time));
  lines.push_back("ФН " + model.fn.serial);
  lines.push_back("ФД " + std::to_string(stored.number) + " ФП " + std::to_string(stored.fiscal_sign));
  stored.text = std::move(lines);
  return stored;
}

}  // namespace ts::kkt_emulator
