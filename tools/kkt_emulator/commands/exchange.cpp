// The register's exchange records: the exchanges it opens, the blocks it sends on the driver's
// requests, the answers it fetches and checks, its reachability checks and the remote relay; and
// the FN's documents it sends to the OFD its settings name.
#include "kkt_emulator/commands/exchange.h"

#include <arpa/inet.h>

#include <algorithm>
#include <ctime>
#include <optional>

#include "dictionary/device_setting_info.h"
#include "fake_servers/container.h"
#include "kkt_emulator/commands/documents.h"
#include "kkt_emulator/model/fn_registrations.h"

namespace ts::kkt_emulator {

namespace {

constexpr std::uint8_t marker = 0xDB;
constexpr std::uint8_t check_code = 0x00;
constexpr std::uint8_t open_code = 0x01;
constexpr std::uint8_t block_request_code = 0x02;
constexpr std::uint8_t block_code = 0x03;
constexpr std::uint8_t failed_code = 0x04;
constexpr std::uint8_t enabled_code = 0x05;
constexpr std::uint8_t connected_code = 0x06;
constexpr std::uint8_t remote_code = 0x07;
constexpr const char* fault_kind = "device_cmd";
// A block count is one byte.
constexpr std::size_t max_blocks = 255;

// The register's settings of its OFD: host, port, and the exchange channel
// (driver::ofd_channel_setting), whose value 5 sends the FN's exchange through the driver.
constexpr std::uint16_t ofd_host_setting = 273;
constexpr std::uint16_t ofd_port_setting = 274;
constexpr std::uint8_t through_driver = 5;

constexpr std::uint8_t exchange_channels[] = {exchange_channel::ofd, exchange_channel::oism, exchange_channel::okp,
                                              exchange_channel::check_mark};

bool is_exchange_channel(std::uint8_t channel) {
  for (std::uint8_t c : exchange_channels)
    if (c == channel) return true;
  return false;
}

fake_servers::container_kind kind_of(std::uint8_t channel) {
  switch (channel) {
    case exchange_channel::ofd:
      return fake_servers::container_kind::ofd;
    case exchange_channel::okp:
      return fake_servers::container_kind::okp;
    default:
      return fake_servers::container_kind::oism;
  }
}

void put_port(bytes& record, std::uint16_t port) {
  record.push_back(static_cast<std::uint8_t>(port & 0xFF));
  record.push_back(static_cast<std::uint8_t>(port >> 8));
}

// The host as the register writes it: its alternative code page shows ASCII as it is.
void put_host(bytes& record, const std::string& host) { record.insert(record.end(), host.begin(), host.end()); }

const server_address& server_of(exchange_state& state, std::uint8_t channel) { return state.servers[channel]; }

struct ofd_cells {
  cell_address host;
  cell_address port;
  cell_address channel;
};

// Looked up once: the register checks them after every task and on every wake of its loop.
const ofd_cells& ofd_cells_of() {
  static const ofd_cells cells{setting_address(ofd_host_setting), setting_address(ofd_port_setting),
                               setting_address(driver::ofd_channel_setting)};
  return cells;
}

// A text cell's value as the register keeps it, without the blanks and zeros that pad it.
std::string cell_text(const setting_cell& cell) {
  std::string text(cell.value.begin(), cell.value.end());
  while (!text.empty() && (text.back() == '\0' || text.back() == ' ')) text.pop_back();
  return text;
}

// What follows the end of an exchange of a document of the archive: the next document, the same
// one again at once (the exchange was given up, not refused), or the same one after the pause.
enum class after { deliver, retry_now, retry_later };

bool is_marking_channel(std::uint8_t channel) {
  return channel == exchange_channel::oism || channel == exchange_channel::okp ||
         channel == exchange_channel::check_mark;
}

// The network error codes of the register's exchange status, and the server's error codes of its
// answer, that the read 91 49 gives for the marking system's last exchange.
constexpr std::uint8_t no_server_connection = 2;
constexpr std::uint8_t answer_time_out = 5;
constexpr std::uint8_t connection_lost = 6;
constexpr std::uint8_t too_long_to_send = 3;
constexpr std::uint8_t bad_answer_format = 2;
constexpr std::uint8_t wrong_fn_number = 4;

// The register keeps the errors of the marking system's last exchange, and when one last went
// through.
void note_marking_errors(exchange_state& state, const exchange_outcome& outcome) {
  if (!is_marking_channel(outcome.channel)) return;
  marking_exchange_errors& e = state.marking_errors;
  e.document = outcome.document;
  e.network = 0;
  e.server = 0;
  const std::string& r = outcome.result;
  if (r == "delivered") {
    e.last_success = static_cast<std::int64_t>(std::time(nullptr));
  } else if (r.rfind("bad answer", 0) == 0) {
    e.server = r.find("wrong FN number") != std::string::npos ? wrong_fn_number : bad_answer_format;
  } else if (r.rfind("given up", 0) == 0) {
    e.network = answer_time_out;
  } else if (r.rfind("abandoned", 0) == 0) {
    e.network = connection_lost;
  } else if (r.rfind("too long", 0) == 0) {
    e.network = too_long_to_send;
  } else {
    e.network = no_server_connection;
  }
}

// Only an exchange of a container tells the errors of an exchange, not a reachability check.
void keep_outcome(exchange_state& state, exchange_outcome outcome, bool of_exchange) {
  outcome.at = std::chrono::steady_clock::now();
  if (of_exchange) note_marking_errors(state, outcome);
  state.outcomes.push_back(std::move(outcome));
}

// A container of the outbox after its exchange: delivered, it leaves the outbox. A check's
// request goes once: whatever came of it, the check reads its verdict from this outcome and the
// request is not sent again (given up by the link or the driver's reset, it goes again at once,
// its check still waiting). A container of another channel that failed waits the pause in the
// outbox, while the other channels' containers go.
void settle_container(exchange_state& state, const running_exchange& run, bool delivered, after next) {
  auto& waiting = state.outbox[run.channel];
  const auto entry =
      std::find_if(waiting.begin(), waiting.end(), [&](const outbox_entry& e) { return e.request == run.request; });
  if (entry == waiting.end()) return;
  if (delivered || (run.channel == exchange_channel::check_mark && next != after::retry_now)) {
    waiting.erase(entry);
  } else if (next == after::retry_later) {
    state.channel_retry[run.channel] = std::chrono::steady_clock::now() + state.retry_pause;
  }
}

void finish(exchange_state& state, const std::string& result, bytes answer_body = {}, after next = after::retry_later) {
  running_exchange& run = *state.current;
  exchange_outcome outcome;
  outcome.channel = run.channel;
  outcome.document = run.document;
  outcome.request = run.request;
  outcome.result = result;
  outcome.answer_body = std::move(answer_body);
  outcome.check_server_connected = run.check_server_connected;
  const bool delivered = result == "delivered";
  keep_outcome(state, std::move(outcome), true);
  if (run.from_archive && next == after::retry_later) {
    state.next_try = std::chrono::steady_clock::now() + state.retry_pause;
  }
  if (!run.from_archive) settle_container(state, run, delivered, next);
  state.current.reset();
}

// Ends the running exchange; while the driver relays, the next container waiting goes (after a
// document of the archive, a container of the outbox goes first; the next document follows on
// the register's next turn).
void finish_then_outbox(exchange_state& state, fault_plan& faults, const std::string& result, bytes answer_body = {},
                        after next = after::retry_later) {
  finish(state, result, std::move(answer_body), next);
  if (state.enabled) begin_exchange(state, faults);
}

void note_outcome(exchange_state& state, std::uint8_t channel, const std::string& result, std::uint32_t document = 0,
                  std::uint64_t request = 0) {
  exchange_outcome outcome;
  outcome.channel = channel;
  outcome.document = document;
  outcome.request = request;
  outcome.result = result;
  keep_outcome(state, std::move(outcome), request != 0);
}

void fetch(exchange_state& state, std::uint8_t channel, std::uint8_t index) {
  state.records.push_back({marker, block_request_code, channel, index});
}

void on_answer_block(exchange_state& state, const bytes& record, fault_plan& faults) {
  running_exchange& run = *state.current;
  const std::uint8_t index = record[3];
  if (index != run.answer_blocks.size()) {
    state.stray_records.push_back(record);
    return;
  }
  run.answer_blocks.emplace_back(record.begin() + 4, record.end());
  if (run.answer_blocks.size() < run.answer_count) {
    fetch(state, run.channel, static_cast<std::uint8_t>(run.answer_blocks.size()));
    return;
  }
  bytes answer;
  for (const bytes& block : run.answer_blocks) answer.insert(answer.end(), block.begin(), block.end());
  bytes body;
  const auto check = fake_servers::check_container(answer, kind_of(run.channel), state.fn_number, &body);
  if (check != fake_servers::container_check::complete) {
    finish_then_outbox(state, faults, std::string("bad answer: ") + fake_servers::check_name(check));
    return;
  }
  if (run.from_archive) {
    const std::uint32_t document = run.document;
    const auto ticket = fake_servers::read_ticket(body);
    if (!ticket || ticket->number != document || ticket->fn_number != state.fn_number) {
      finish_then_outbox(state, faults, "bad answer: no ticket for document " + std::to_string(document));
    } else {
      state.tickets[document] += 1;
      finish_then_outbox(state, faults, "delivered", std::move(body), after::deliver);
    }
    return;
  }
  if (run.document != 0) state.tickets[run.document] += 1;
  finish_then_outbox(state, faults, "delivered", std::move(body));
}

}  // namespace

bool set_exchange_server(exchange_state& state, std::uint8_t channel, const std::string& host, std::uint16_t port) {
  if (!loopback_address(host)) return false;
  state.servers[channel] = server_address{host, port};
  return true;
}

std::uint64_t queue_container(exchange_state& state, std::uint8_t channel, const bytes& body, std::uint32_t document) {
  if (!is_exchange_channel(channel)) return 0;
  const std::uint64_t request = state.next_request++;
  state.outbox[channel].push_back(
      {document, fake_servers::make_container(kind_of(channel), state.fn_number, body), request});
  return request;
}

void withdraw_requests(exchange_state& state, std::uint8_t channel) {
  auto& waiting = state.outbox[channel];
  const std::uint64_t running =
      state.current && !state.current->from_archive && state.current->channel == channel ? state.current->request : 0;
  waiting.erase(
      std::remove_if(waiting.begin(), waiting.end(), [running](const outbox_entry& e) { return e.request != running; }),
      waiting.end());
}

namespace {

// Opens the exchange of a container: record 1 names the server and the count of blocks. A
// container longer than a block count can announce cannot go: false, with its outcome.
bool open_exchange(exchange_state& state, std::uint8_t channel, std::uint32_t document, std::uint64_t request,
                   const bytes& container, const server_address& server, bool from_archive, fault_plan& faults) {
  running_exchange run;
  run.channel = channel;
  run.document = document;
  run.request = request;
  run.from_archive = from_archive;
  for (std::size_t at = 0; at < container.size(); at += exchange_block_size) {
    const std::size_t end = std::min(container.size(), at + exchange_block_size);
    run.blocks.emplace_back(container.begin() + static_cast<long>(at), container.begin() + static_cast<long>(end));
  }
  if (run.blocks.size() > max_blocks) {
    note_outcome(state, channel, "too long: " + std::to_string(run.blocks.size()) + " blocks", document, request);
    return false;
  }
  bytes record{marker, open_code, channel, static_cast<std::uint8_t>(run.blocks.size())};
  put_port(record, server.port);
  put_host(record, server.host);
  if (faults.take(fault::exchange_short_record, fault_kind, false)) record.resize(3);
  state.records.push_back(std::move(record));
  state.current = std::move(run);
  state.last_heard = std::chrono::steady_clock::now();
  return true;
}

// The FN's message of a document: its summary and its own TLVs (fake_servers/container.h).
bytes document_message(const exchange_state& state, const fn_document& d) {
  bytes own;
  if (!d.tlvs_gone) {
    for (const tlv& t : d.tags) {
      const bytes one = tlv_bytes(t);
      own.insert(own.end(), one.begin(), one.end());
    }
  }
  return fake_servers::make_document_message(d.type, d.number, state.fn_number, static_cast<std::uint32_t>(d.time),
                                             d.fiscal_sign, own);
}

}  // namespace

bool begin_exchange(exchange_state& state, fault_plan& faults) {
  if (state.current) return false;
  const auto now = std::chrono::steady_clock::now();
  for (std::uint8_t channel : exchange_channels) {
    const auto waiting = state.outbox.find(channel);
    if (waiting == state.outbox.end() || waiting->second.empty()) continue;
    const auto pause = state.channel_retry.find(channel);
    if (pause != state.channel_retry.end() && now < pause->second) continue;
    const outbox_entry entry = waiting->second.front();
    if (open_exchange(state, channel, entry.document, entry.request, entry.container, server_of(state, channel), false,
                      faults)) {
      return true;
    }
    waiting->second.pop_front();  // it can never go
  }
  return false;
}

void check_server(exchange_state& state, std::uint8_t channel) {
  const server_address& server = server_of(state, channel);
  bytes record{marker, check_code, channel};
  put_port(record, server.port);
  put_host(record, server.host);
  state.records.push_back(std::move(record));
}

void ping_marking_server(exchange_state& state) {
  marking_ping& ping = state.ping;
  ping = marking_ping{};
  ping.began = std::chrono::steady_clock::now();
  ping.outcomes_before = state.outcomes.size();
  auto named = state.servers.find(exchange_channel::check_mark);
  if (named == state.servers.end()) named = state.servers.find(exchange_channel::oism);
  if (!state.enabled || named == state.servers.end()) {
    ping.at = marking_ping::state::unnamed;
    return;
  }
  // The driver reaches a server of the marking system on the channel of its notices.
  bytes record{marker, check_code, exchange_channel::oism};
  put_port(record, named->second.port);
  put_host(record, named->second.host);
  state.records.push_back(std::move(record));
  ping.at = marking_ping::state::waiting;
}

const marking_ping& marking_ping_status(exchange_state& state) {
  marking_ping& ping = state.ping;
  if (ping.at != marking_ping::state::waiting) return ping;
  for (std::size_t i = ping.outcomes_before; i < state.outcomes.size(); ++i) {
    const exchange_outcome& o = state.outcomes[i];
    if (o.channel != exchange_channel::oism || (o.result != "reached" && o.result != "not reached")) continue;
    ping.at = o.result == "reached" ? marking_ping::state::reached : marking_ping::state::not_reached;
    const auto took = o.at - ping.began;
    ping.answer_ms = static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count());
    break;
  }
  return ping;
}

void remote_connect(exchange_state& state) {
  const server_address& server = server_of(state, exchange_channel::remote);
  bytes record{marker, remote_code, 0x00};
  put_port(record, server.port);
  put_host(record, server.host);
  state.records.push_back(std::move(record));
}

void remote_send(exchange_state& state, const bytes& data) {
  bytes record{marker, remote_code, 0x02, 0x00};
  record.insert(record.end(), data.begin(), data.end());
  state.records.push_back(std::move(record));
}

void remote_disconnect(exchange_state& state) { state.records.push_back({marker, remote_code, 0x01}); }

void abandon_exchange(exchange_state& state, const std::string& why) {
  state.records.clear();
  // The document of the archive is offered again as soon as the driver relays anew.
  if (state.current) finish(state, "abandoned: " + why, {}, after::retry_now);
}

bool give_up_unanswered(exchange_state& state, fault_plan& faults) {
  if (!state.current || std::chrono::steady_clock::now() - state.last_heard < state.answer_wait) return false;
  state.records.clear();
  const bool from_archive = state.current->from_archive;
  finish(state, "given up: no answer from the driver");
  if (!from_archive && state.enabled) begin_exchange(state, faults);
  return true;
}

void on_driver_record(exchange_state& state, const bytes& record, fault_plan& faults) {
  if (record.size() < 2 || record[0] != marker) {
    state.stray_records.push_back(record);
    return;
  }
  const std::uint8_t code = record[1];
  if (code == enabled_code) {
    state.enabled = true;
    begin_exchange(state, faults);
    return;
  }
  if (record.size() < 3) {
    state.stray_records.push_back(record);
    return;
  }
  const std::uint8_t channel = record[2];
  if (code == remote_code) {
    const std::uint8_t sub = record[2];
    if (sub == 0x00 && record.size() == 4) {
      note_outcome(state, exchange_channel::remote, record[3] == 0x01 ? "reached" : "not reached");
    } else if (sub == 0x02 && record.size() == 6 && record[3] == 0x00) {
      note_outcome(state, exchange_channel::remote,
                   record[4] == 0x00 && record[5] == 0x00 ? "remote connected" : "remote failed");
    } else if (sub == 0x02 && record.size() >= 4 && record[3] == 0x01) {
      state.remote_received.insert(state.remote_received.end(), record.begin() + 4, record.end());
    } else {
      state.stray_records.push_back(record);
    }
    return;
  }
  if (code == check_code) {
    note_outcome(state, channel, record.size() == 4 && record[3] == 0x01 ? "reached" : "not reached");
    return;
  }
  const bool ours = state.current && state.current->channel == channel;
  if (ours) state.last_heard = std::chrono::steady_clock::now();
  if (code == failed_code) {
    if (ours) {
      finish_then_outbox(state, faults, "failed");
    } else {
      note_outcome(state, channel, "failed");
    }
    return;
  }
  if (!ours) {
    state.stray_records.push_back(record);
    return;
  }
  running_exchange& run = *state.current;
  switch (code) {
    case block_request_code: {
      const std::uint8_t index = record.size() > 3 ? record[3] : 0xFF;
      // A block may be asked for again (the driver asks for the next one it misses).
      if (run.at == running_exchange::phase::fetching || index >= run.blocks.size()) {
        state.stray_records.push_back(record);
        return;
      }
      bytes block{marker, block_code, channel, index};
      block.insert(block.end(), run.blocks[index].begin(), run.blocks[index].end());
      if (faults.take(fault::exchange_block_twice, fault_kind, false)) state.records.push_back(block);
      state.records.push_back(std::move(block));
      if (index + 1u == run.blocks.size()) run.at = running_exchange::phase::waiting_answer;
      return;
    }
    case connected_code:
      run.check_server_connected = true;
      return;
    case open_code: {
      if (record.size() != 4 || run.at == running_exchange::phase::fetching || record[3] == 0) {
        state.stray_records.push_back(record);
        return;
      }
      run.at = running_exchange::phase::fetching;
      run.answer_count = record[3];
      if (faults.take(fault::exchange_drop_link, fault_kind, false)) {
        state.drop_link = true;
        return;
      }
      if (faults.take(fault::exchange_index_past_end, fault_kind, false)) fetch(state, channel, run.answer_count);
      fetch(state, channel, 0);
      return;
    }
    case block_code:
      if (run.at != running_exchange::phase::fetching || record.size() < 4) {
        state.stray_records.push_back(record);
        return;
      }
      on_answer_block(state, record, faults);
      return;
    default:
      state.stray_records.push_back(record);
      return;
  }
}

bool loopback_address(const std::string& host) {
  in_addr address{};
  return ::inet_pton(AF_INET, host.c_str(), &address) == 1 && (ntohl(address.s_addr) >> 24) == 127;
}

bool name_ofd(register_model& m, std::uint8_t ofd_channel, const std::string& host, std::uint16_t port) {
  if (!m.settings.seeded()) m.settings.seed(ofd_channel);
  const bytes text(host.begin(), host.end());
  return !m.settings.write(ofd_cells_of().host, text) &&
         !m.settings.write(ofd_cells_of().port,
                           {static_cast<std::uint8_t>(port >> 8), static_cast<std::uint8_t>(port & 0xFF)}) &&
         !m.settings.write(ofd_cells_of().channel, {ofd_channel});
}

namespace {

// The OFD the register's settings name (273, 274); nullopt while its settings are not seeded,
// or when they name no address of this machine.
std::optional<server_address> ofd_of_settings(const settings_tables& settings) {
  const setting_cell* host = settings.find(ofd_cells_of().host);
  const setting_cell* port = settings.find(ofd_cells_of().port);
  if (host == nullptr || port == nullptr || port->value.size() != 2) return std::nullopt;
  server_address ofd;
  ofd.host = cell_text(*host);
  ofd.port = static_cast<std::uint16_t>(port->value[0] << 8 | port->value[1]);
  if (!loopback_address(ofd.host)) return std::nullopt;
  return ofd;
}

}  // namespace

bool offer_documents(register_model& m, fault_plan& faults) {
  exchange_state& state = m.exchange;
  if (state.current || !state.enabled || std::chrono::steady_clock::now() < state.next_try) return false;
  const setting_cell* channel = m.settings.find(ofd_cells_of().channel);
  if (channel == nullptr || channel->value != bytes{through_driver}) return false;
  const std::optional<server_address> ofd = ofd_of_settings(m.settings);
  if (!ofd) return false;
  const fn_document* first = unsent_of(m).first;
  if (first == nullptr) return false;
  const bytes container =
      fake_servers::make_container(fake_servers::container_kind::ofd, state.fn_number, document_message(state, *first));
  if (open_exchange(state, exchange_channel::ofd, first->number, 0, container, *ofd, true, faults)) return true;
  state.next_try = std::chrono::steady_clock::now() + state.retry_pause;
  return false;
}

}  // namespace ts::kkt_emulator
