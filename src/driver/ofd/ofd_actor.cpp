/*
 * Carries exchanges between a register and its servers as short binary records inside a CAF actor.
 * The init message switches the behaviour, then a start order sets the relay mode, starts the poll
 * loop and replays records that came early. Records go through on_channel_command, which picks a
 * handler by the record code. An exchange moves in steps: open, collect the blocks in order,
 * connect, send, read until the header parser reports a whole answer, then hand that answer out
 * block by block on request. Client callbacks run from poll() or from a start that fails at once,
 * so they share the actor's state without locks.
 */
#include "ofd/ofd_actor.h"

#include <boost/asio/error.hpp>

#include "codec/codec_text.h"
#include "common/link_text.h"
#include "common/stdout_line.h"
#include "common/timeouts.h"
#include "common/type_ids.h"
#include "logger/logger_base.h"
#include "tessel.pb.h"

namespace ts::driver {

namespace {

using bytes = std::vector<std::uint8_t>;

// Code 700, little-endian: the remote connection failed.
constexpr std::uint8_t remote_failed_low = 0xBC;
// The low byte goes first: 0xBC + 0x02 * 256 = 188 + 512 = 700. A successful remote connect sends
// 0x00 0x00 in the same two places.
constexpr std::uint8_t remote_failed_high = 0x02;
// The exchange code of the register's setting that makes it exchange through this driver.
constexpr std::uint32_t through_driver = 5;
// Mode bytes of the start order.
constexpr std::uint8_t mode_relay_off_until_enabled = 0;
constexpr std::uint8_t mode_enabled_at_once = 2;
// The one channel whose successful connect is reported to the register before the container is
// sent.
constexpr std::uint8_t check_mark_channel = 5;

// Reads a little-endian port: 0x61 0x1E gives 0x61 + 0x1E * 256 = 7777. It checks no bounds, so
// callers first make sure that the record holds byte at + 1.
std::uint16_t port_at(const bytes& record, std::size_t at) {
  return static_cast<std::uint16_t>(record[at] | (record[at + 1] << 8));
}

// Takes everything from `at` to the end of the record as the host name. `at` may equal the record
// size, which gives a zero-length range, but must not exceed it, or the unsigned subtraction
// wraps.
std::string host_at(const bytes& record, std::size_t at) {
  return codec::decode_text_alt(record.data() + at, record.size() - at).toStdString();
}

QString spaced_hex(const bytes& b) { return bytes_to_hex(b, " "); }

}  // namespace

// Channel 0 stands for "no exchange open": later blocks and block requests then fail the channel
// comparison and are refused. The client is not touched here, so callers stop a running one first.
void server_exchange::reset() {
  channel = 0;
  block_count = 0;
  outgoing.clear();
  incoming.clear();
  host.clear();
  port = 0;
  connecting = false;
}

// The channel table ties each channel to its client, exchange, header parser and answer buffer.
// The first two rows share a client and an exchange but keep separate buffers, and the second and
// fourth share one header parser. The table holds pointers to members, valid as long as the actor
// lives.
ofd_actor::ofd_actor(caf::actor_config& config, logger::logger_base* logger_in, timeouts_base* timeouts_in,
                     host_resolver resolver)
    : caf::event_based_actor(config),
      log_prefix(QStringLiteral("[ofd_actor] ")),
      logger(logger_in),
      timeouts(timeouts_in),
      channels{{{&ofd_oism_client, &ofd_oism_exchange, &ofd_header, &ofd_response},
                {&ofd_oism_client, &ofd_oism_exchange, &oism_header, &oism_response},
                {&okp_client, &okp_exchange, &okp_header, &okp_response},
                {&check_mark_client, &check_mark_exchange, &oism_header, &check_mark_response}}} {
  // These two headers have a fixed version; the one of ofd_header comes later with the ffd_version
  // order.
  okp_header.set_version_p(1);
  oism_header.set_version_p(1);
  for (ofd_tcp_client* client : all_clients()) client->set_resolver(resolver);
  // Messages that the current behaviour does not match are dropped without an error reply, for
  // example orders that come before the init message.
  set_default_handler(caf::drop);
}

// Channels 1, 2 and 3 map to slots 0, 1 and 2, and channel 5 to slot 3. Any other number, 4
// included, gives null, which callers have to check.
ofd_actor::channel_parts* ofd_actor::exchange_channel(std::uint8_t channel) {
  switch (channel) {
    case 1:
      return &channels[0];
    case 2:
      return &channels[1];
    case 3:
      return &channels[2];
    case check_mark_channel:
      return &channels[3];
    default:
      return nullptr;
  }
}

// Builds both behaviours up front and starts with the initial one, which knows only terminate and
// init. on_init switches to the main one, so no order is carried out before both partner actors
// are known.
caf::behavior ofd_actor::make_behavior() {
  caf::message_handler terminate{[this](terminate_atom) -> error::value {
    debug(log_prefix + "terminate_atom");
    quit(caf::exit_reason::normal);
    return error::ok;
  }};
  main_behavior = terminate.or_else(
      [this](new_command_atom, ofd_type type, const std::string& text, std::uint8_t mode) {
        // Stored for every order type that carries a mode byte: a later start order without one
        // goes straight to configure(), which uses the mode kept here.
        channel_mode = mode;
        if (type == ofd_type::start) on_start(text, mode);
      },
      [this](new_command_atom, ofd_type type, const std::string& text) { on_text_order(type, text); },
      [this](new_command_atom, ofd_type type) { on_order(type); },
      [this](command_task_result_atom, error::value, const bytes& record) { on_channel_command(record); },
      [this](start_work_buffer_atom) { on_tasks_reset(); }, [this](loop_atom) { on_loop(); });
  initial_behavior = terminate.or_else(
      [this](init_atom, const caf::actor& command, const caf::actor& buffer, const std::string& id) -> error::value {
        on_init(command, buffer, id);
        return error::ok;
      });
  return initial_behavior;
}

// Lets go of the partner actors, since handles held in both directions would otherwise keep actors
// alive through each other.
void ofd_actor::on_exit() {
  stdout_line((log_prefix + "on_exit() ").toStdString());
  buffer_task_actor = nullptr;
  command_actor = nullptr;
}

void ofd_actor::debug(const QString& text) {
  if (logger != nullptr) logger->debug(text);
}

// Puts the register's id in front of the log prefix, so that id 7 logs as "[7][ofd_actor] ", and
// then opens the main behaviour.
void ofd_actor::on_init(const caf::actor& command, const caf::actor& buffer, const std::string& id) {
  command_actor = command;
  buffer_task_actor = buffer;
  log_prefix = QStringLiteral("[%1]%2").arg(QString::fromStdString(id), log_prefix);
  debug(log_prefix + "init");
  become(main_behavior);
}

// `active` has to be set before the rest: on_loop ends at once without it, and on_channel_command
// would put the replayed records back into the early queue.
void ofd_actor::on_start(const std::string& text, std::uint8_t) {
  // Nothing of an earlier opening reaches the register: the stop order, or the task reset every
  // opening begins with, has ended it. A second start order of the same opening keeps what the
  // first one began.
  active = true;
  send(this, loop_atom_v);
  configure(text);
  // The register offers its exchange as soon as the opening has armed its EoT task, which may be
  // before this order: what it offered is carried out now, or refused if the relay is off.
  std::deque<bytes> early;
  early.swap(early_records);
  for (const bytes& record : early) on_channel_command(record);
}

// Leaves `active`, the relay mode and the channel flag as they are, so the loop goes on and the
// register can open a new exchange without another start order.
void ofd_actor::on_tasks_reset() {
  // The register gives up its exchange with its tasks: the driver's side of it ends too, so that
  // no answer of it reaches the register's next one.
  reset_all();
  early_records.clear();
}

// The FN number goes to all three headers, because each server's container is parsed with its own
// header type. Types without a text meaning are ignored.
void ofd_actor::on_text_order(ofd_type type, const std::string& text) {
  switch (type) {
    case ofd_type::start:
      configure(text);
      break;
    case ofd_type::fn_number: {
      const QString number = QString::fromUtf8(text.data(), static_cast<int>(text.size()));
      okp_header.set_fn_number(number);
      oism_header.set_fn_number(number);
      ofd_header.set_fn_number(number);
      break;
    }
    case ofd_type::ffd_version: {
      protobuf::uint32_value m;
      (void)m.ParseFromString(text);
      ofd_header.set_version_p(static_cast<std::uint8_t>(m.value()));
      break;
    }
    default:
      break;
  }
}

// Enabling and disabling count only in relay mode 1. Disabling changes the flag alone: later
// records are refused through accepted(), while a connection already running is still polled.
void ofd_actor::on_order(ofd_type type) {
  switch (type) {
    case ofd_type::enable_channel:
      if (relay_mode == 1) enable_channel();
      break;
    case ofd_type::disable_channel:
      if (relay_mode == 1) channel_enabled = false;
      break;
    case ofd_type::relay_mode:
      send(command_actor, command_task_result_atom_v, error::ok, bytes{static_cast<std::uint8_t>(relay_mode & 0xFF)});
      break;
    case ofd_type::status:
      send(command_actor, command_task_result_atom_v, error::ok, bytes{status_byte});
      break;
    case ofd_type::stop:
      // Ends the poll loop at its next message, and sends records that come from now on to the
      // early queue until the next start order.
      active = false;
      if (relay_mode == 1) channel_enabled = false;
      reset_all();
      early_records.clear();
      send(command_actor, command_task_result_atom_v, error::ok, bytes());
      break;
    default:
      break;
  }
}

// The setting and the stored mode byte decide together. Setting 5 with mode 2 relays at once; 5
// with mode 0 turns the relay on but refuses records until an enable order; any other pair, such
// as 5 with mode 1, turns the relay off.
void ofd_actor::configure(const std::string& text) {
  protobuf::uint32_value m;
  (void)m.ParseFromString(text);
  if (m.value() == through_driver && channel_mode == mode_enabled_at_once) {
    enable_channel();
    relay_mode = 1;
  } else if (m.value() == through_driver && channel_mode == mode_relay_off_until_enabled) {
    relay_mode = 1;
    channel_enabled = false;
  } else {
    relay_mode = 0;
    channel_enabled = false;
  }
}

// The register is told with the two-byte record DB 05, sent each time, even when the channel was
// enabled already.
void ofd_actor::enable_channel() {
  channel_enabled = true;
  send_record({ofd_record::marker, ofd_record::enabled});
}

void ofd_actor::send_record(const bytes& record) { send(buffer_task_actor, new_buffer_ofd_task_atom_v, record); }

std::array<ofd_tcp_client*, 7> ofd_actor::all_clients() {
  return {&ofd_oism_client,        &check_mark_client,        &okp_client,   &ofd_diagnostic_client,
          &oism_diagnostic_client, &remote_diagnostic_client, &remote_client};
}

// Clients are stopped before their exchanges are cleared, because the callbacks they hold refer to
// those exchanges and buffers. Three resets cover four channels, since channels 1 and 2 share an
// exchange, but each of the four answer buffers is cleared.
void ofd_actor::reset_all() {
  for (ofd_tcp_client* client : all_clients()) {
    if (client->in_use()) client->stop();
  }
  ofd_diagnostic_active = false;
  oism_diagnostic_active = false;
  remote_diagnostic_active = false;
  remote_active = false;
  for (server_exchange* e : {&ofd_oism_exchange, &okp_exchange, &check_mark_exchange}) e->reset();
  for (bytes* r : {&ofd_response, &oism_response, &check_mark_response, &okp_response}) r->clear();
}

// Polls only clients whose flag says they are in use. The next round is ordered after the polling,
// so the period runs from the end of one round to the start of the next. Once `active` is false
// nothing is ordered and the loop ends.
void ofd_actor::on_loop() {
  if (!active) return;
  if (ofd_diagnostic_active) ofd_diagnostic_client.poll();
  if (oism_diagnostic_active) oism_diagnostic_client.poll();
  if (remote_diagnostic_active) remote_diagnostic_client.poll();
  if (check_mark_exchange.connecting) check_mark_client.poll();
  if (okp_exchange.connecting) okp_client.poll();
  if (ofd_oism_exchange.connecting) ofd_oism_client.poll();
  if (remote_active) remote_client.poll();
  delayed_send(this, poll_period, loop_atom_v);
}

// Drops anything without the marker and a code byte. Before the start order, records are queued
// instead of judged, as the relay mode is not known yet.
void ofd_actor::on_channel_command(const bytes& record) {
  if (record.empty() || record[0] != ofd_record::marker || record.size() < 2) return;
  if (!active) {
    // At 16 kept records the oldest one makes room for the new one.
    if (early_records.size() == max_early_records) early_records.pop_front();
    early_records.push_back(record);
    debug(log_prefix + "record before the start order kept: " + spaced_hex(record));
    return;
  }
  const std::uint8_t code = record[1];
  // Codes 04 to 06 travel only towards the register, so they are dropped here like unknown ones.
  if (code != ofd_record::check && code != ofd_record::open && code != ofd_record::block_request &&
      code != ofd_record::block && code != ofd_record::remote) {
    return;
  }
  if (record.size() < 3) {
    debug(log_prefix + "record without a channel: " + spaced_hex(record));
    return;
  }
  switch (code) {
    case ofd_record::check:
      return on_check(record);
    case ofd_record::open:
      return on_open(record);
    case ofd_record::block_request:
      return on_block_request(record);
    case ofd_record::block:
      return on_block(record);
    default:
      return on_remote(record);
  }
}

// Tries a single connect and reports whether it worked. The fields are the target at byte 2, the
// port at 3 and 4, and the host from 5. Targets 1, 2 and 7 have a client each, so their checks can
// run side by side; other targets get no answer once the record is accepted.
void ofd_actor::on_check(const bytes& record) {
  const std::uint8_t c = record[2];
  if (!accepted() || record.size() < 5) {
    send_record({ofd_record::marker, ofd_record::check, c, 0x00});
    return;
  }
  ofd_tcp_client* client = nullptr;
  bool* flag = nullptr;
  bytes reached;
  bytes not_reached;
  switch (c) {
    case 1:
      client = &ofd_diagnostic_client;
      flag = &ofd_diagnostic_active;
      break;
    case 2:
      client = &oism_diagnostic_client;
      flag = &oism_diagnostic_active;
      break;
    case 7:
      client = &remote_diagnostic_client;
      flag = &remote_diagnostic_active;
      break;
    default:
      return;
  }
  // Target 7 is answered under the remote code, as DB 07 00 and the result, not as DB 00 07.
  if (c == 7) {
    reached = {ofd_record::marker, ofd_record::remote, 0x00, 0x01};
    not_reached = {ofd_record::marker, ofd_record::remote, 0x00, 0x00};
  } else {
    reached = {ofd_record::marker, ofd_record::check, c, 0x01};
    not_reached = {ofd_record::marker, ofd_record::check, c, 0x00};
  }
  // Runs on either outcome. Stopping comes last because it clears the client's callbacks, and the
  // flag is cleared so that the loop no longer polls the client.
  auto done = [this, client, flag](const bytes& answer) {
    send_record(answer);
    *flag = false;
    client->stop();
  };
  client->set_on_connect([done, reached] { done(reached); });
  client->set_on_error([done, not_reached](const boost::system::error_code&) { done(not_reached); });
  *flag = true;
  client->start(host_at(record, 5), std::to_string(port_at(record, 3)), timeouts->ofd_check_connect());
}

void ofd_actor::refuse_exchange(std::uint8_t channel) {
  send_record({ofd_record::marker, ofd_record::failed, channel, 0x00, 0x01});
}

// The fields are the channel at byte 2, the number of blocks at 3, the port at 4 and 5, and the
// host from 6. Nothing is dialled yet: the address is kept until the last block is in, and the
// register is asked for block 0.
void ofd_actor::on_open(const bytes& record) {
  const std::uint8_t c = record[2];
  if (!accepted() || record.size() < 6) return refuse_exchange(c);
  if (channel_parts* parts = exchange_channel(c)) {
    server_exchange& e = *parts->exchange;
    // A client still busy with an earlier exchange (of this channel or of the one that shares
    // the client) lets go of its connection: that exchange ends here, unanswered.
    if (e.connecting) parts->client->stop();
    e.reset();
    // Clears the answer buffers of both channels that use this exchange, so opening channel 2 also
    // drops a partial answer of channel 1.
    for (channel_parts& other : channels) {
      if (other.exchange == parts->exchange) other.response->clear();
    }
    e.channel = c;
    e.block_count = record[3];
    e.port = port_at(record, 4);
    e.host = QString::fromStdString(host_at(record, 6));
  }
  send_record({ofd_record::marker, ofd_record::block_request, c, 0x00});
}

// Hands out one block of a finished answer. The blocks stay in `incoming` until the exchange is
// reset or replaced, so the register may ask for the same one again.
void ofd_actor::on_block_request(const bytes& record) {
  const std::uint8_t c = record[2];
  if (!accepted() || record.size() < 4) return refuse_exchange(c);
  channel_parts* parts = exchange_channel(c);
  if (parts == nullptr) return;
  // An exchange the driver does not have (ended by a reset, or by the other channel of the
  // client) cannot go on: the register hears so and offers it again.
  if (parts->exchange->channel != c) return refuse_exchange(c);
  const std::uint8_t index = record[3];
  const auto& incoming = parts->exchange->incoming;
  // Also the case while the answer is still being read, when `incoming` is empty: the request goes
  // unanswered.
  if (index >= incoming.size()) return;
  bytes answer{ofd_record::marker, ofd_record::block, c, index};
  answer.insert(answer.end(), incoming[index].begin(), incoming[index].end());
  send_record(answer);
}

// Collects the container strictly in order. With three blocks announced and block 0 stored, a
// repeated block 0 or an early block 2 is not stored, and block 1 is asked for again; index 3 is
// out of range and ignored.
void ofd_actor::on_block(const bytes& record) {
  const std::uint8_t c = record[2];
  if (!accepted() || record.size() < 4) return refuse_exchange(c);
  channel_parts* parts = exchange_channel(c);
  if (parts == nullptr) return;
  if (parts->exchange->channel != c) return refuse_exchange(c);
  server_exchange& e = *parts->exchange;
  const std::uint8_t index = record[3];
  if (index >= e.block_count) return;
  bool appended = false;
  if (index == e.outgoing.size()) {
    e.outgoing.emplace_back(record.begin() + 4, record.end());
    appended = true;
  }
  if (e.outgoing.size() == e.block_count) {
    // A block sent again after the last one does not start the connection twice.
    if (appended) start_exchange(c, *parts);
    return;
  }
  // Always the block that is missing next, so that neither a repeated nor a skipped block
  // stalls the transfer.
  send_record({ofd_record::marker, ofd_record::block_request, c, static_cast<std::uint8_t>(e.outgoing.size())});
}

// Sets the callbacks that carry the exchange on: connect sends the joined blocks, the finished
// write starts reading, and each read is tested for a whole answer. They must be set anew for
// every exchange, because stopping the client clears them.
void ofd_actor::start_exchange(std::uint8_t c, channel_parts& parts) {
  ofd_tcp_client& client = *parts.client;
  server_exchange& e = *parts.exchange;
  client.set_on_connect([this, c, &client, &e] {
    if (c == check_mark_channel) send_record({ofd_record::marker, ofd_record::connected, check_mark_channel});
    bytes joined;
    for (const bytes& block : e.outgoing) joined.insert(joined.end(), block.begin(), block.end());
    client.write(joined);
  });
  client.set_on_write([this, &client] { client.start_read(timeouts->ofd_read()); });
  client.set_on_read([this, c, &parts](const bytes& received) {
    bytes& response = *parts.response;
    response.insert(response.end(), received.begin(), received.end());
    // The limit is 255 * 62 = 15810 bytes. An answer of exactly that size still fits, as its block
    // count goes into one byte below.
    if (response.size() > max_blocks * block_size) {
      // More blocks than a block count can announce: the answer cannot reach the register whole.
      debug(log_prefix +
            QStringLiteral("answer of channel %1 longer than %2 bytes").arg(c).arg(max_blocks * block_size));
      return exchange_failed(c, parts);
    }
    bool complete = false;
    (void)parts.header->parse(response, complete);
    // The parser gets all bytes received so far each time. While the answer is incomplete,
    // returning is enough, since the client goes on reading by itself.
    if (!complete) return;
    server_exchange& exchange = *parts.exchange;
    exchange.incoming.clear();
    // Cuts the answer into blocks of 62 bytes, the last one shorter: 150 bytes become 62, 62 and
    // 26, announced to the register as 3 blocks.
    for (std::size_t at = 0; at < response.size(); at += block_size) {
      const std::size_t end = std::min(response.size(), at + block_size);
      exchange.incoming.emplace_back(response.begin() + static_cast<long>(at),
                                     response.begin() + static_cast<long>(end));
    }
    exchange.connecting = false;
    response.clear();
    send_record({ofd_record::marker, ofd_record::open, c, static_cast<std::uint8_t>(exchange.incoming.size())});
    // Stopping the client keeps it from starting another read after this callback returns.
    parts.client->stop();
  });
  client.set_on_error([this, c, &parts](const boost::system::error_code&) { exchange_failed(c, parts); });
  client.start(e.host.toStdString(), std::to_string(e.port), timeouts->ofd_connect());
  // A start that failed at once (no such host) has already reported.
  if (!client.stopped()) e.connecting = true;
}

// Drops the partial answer, but `channel` and the collected blocks stay until the next open or
// reset.
void ofd_actor::exchange_failed(std::uint8_t c, channel_parts& parts) {
  refuse_exchange(c);
  parts.response->clear();
  parts.exchange->connecting = false;
  parts.client->stop();
}

void ofd_actor::remote_failed() {
  remote_active = false;
  send_record({ofd_record::marker, ofd_record::remote, 0x02, 0x00, remote_failed_low, remote_failed_high});
}

// Byte 2 selects the step: 0 connects, 2 passes data on, 1 closes. Connecting depends on the relay
// mode alone, not on the channel flag.
void ofd_actor::on_remote(const bytes& record) {
  const std::uint8_t sub = record[2];
  if (sub == 0x00) {
    // The register may make the computer dial out only while it exchanges through the driver.
    if (relay_mode != 1 || record.size() < 5) return remote_failed();
    remote_active = true;
    remote_client.set_on_connect([this] {
      // Reading starts right after the connect, as the server may speak first.
      remote_client.start_read(timeouts->remote_read());
      send_record({ofd_record::marker, ofd_record::remote, 0x02, 0x00, 0x00, 0x00});
    });
    remote_client.set_on_read([this](const bytes& received) {
      debug(log_prefix + QStringLiteral("on read tcp client: %1").arg(spaced_hex(received)));
      bytes answer{ofd_record::marker, ofd_record::remote, 0x02, 0x01};
      answer.insert(answer.end(), received.begin(), received.end());
      send_record(answer);
    });
    remote_client.set_on_write([] {});
    remote_client.set_on_error([this](const boost::system::error_code& code) {
      debug(log_prefix + "TCP CLIENT ERROR = " + QString::number(code.value()));
      // An end of file sends no record to the register. A timeout comes with code 0, so it does
      // count as a failure.
      if (code != boost::asio::error::eof) remote_failed();
    });
    const std::string host(record.begin() + 5, record.end());
    remote_client.start(host, std::to_string(port_at(record, 3)), timeouts->ofd_check_connect());
  } else if (sub == 0x02) {
    if (record.size() < 4 || record[3] != 0x00 || !remote_active) return;
    const bytes payload(record.begin() + 4, record.end());
    remote_client.write(payload);
    debug(log_prefix + "server data write = [" + spaced_hex(payload) + "]");
  } else if (sub == 0x01) {
    remote_active = false;
    // With remote_active false the loop no longer polls this client, so the handlers cancelled by
    // the stop are run out here.
    if (remote_client.is_open()) {
      remote_client.stop();
      remote_client.poll();
    }
  }
}

}  // namespace ts::driver
