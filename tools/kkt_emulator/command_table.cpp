#include "kkt_emulator/command_table.h"

#include <algorithm>

#include "kkt_emulator/commands/families.h"
#include "kkt_emulator/commands/wire.h"

namespace ts::kkt_emulator {

namespace {

template <typename Map>
auto longest_prefix(const Map& map, const bytes& request) {
  auto best = map.end();
  std::size_t best_length = 0;
  for (auto it = map.begin(); it != map.end(); ++it) {
    const bytes& key = it->first;
    if (key.size() > request.size() || key.size() < best_length) continue;
    if (!std::equal(key.begin(), key.end(), request.begin())) continue;
    if (best == map.end() || key.size() > best_length) {
      best = it;
      best_length = key.size();
    }
  }
  return best;
}

}  // namespace

command_table::command_table() { add_all_families(*this); }

void command_table::add(const bytes& command, command_handler handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  handlers_[command] = std::move(handler);
}

void command_table::set_canned(const bytes& command, const bytes& answer) {
  std::lock_guard<std::mutex> lock(mutex_);
  canned_[command] = answer;
}

void command_table::clear_canned() {
  std::lock_guard<std::mutex> lock(mutex_);
  canned_.clear();
}

bytes command_table::answer(register_model& model, const bytes& request) const {
  // A raster's chunks come one command after the other; any other command ends the picture, so
  // that two prints of one picture are two pictures. The FN's exchange, which the driver relays
  // on its own whenever documents wait, may fall between two chunks and ends none.
  constexpr std::uint8_t raster_print = 0x8E;
  constexpr std::uint8_t exchange_record = 0xDB;
  if (request.empty() || (request[0] != raster_print && request[0] != exchange_record)) model.tape.end_raster();
  command_handler handler;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto canned = longest_prefix(canned_, request);
    if (canned != canned_.end()) return canned->second;
    const auto found = longest_prefix(handlers_, request);
    if (found == handlers_.end()) return not_supported_answer();
    handler = found->second;
  }
  return handler(model, request);
}

}  // namespace ts::kkt_emulator
