#pragma once

// A register's OFD actor: it relays the exchange of the register's fiscal storage (FN) with its
// servers over the computer's network. The register sends exchange records as the results of
// the buffered-task actor's always-pending EoT task; the actor opens the TCP connections they
// name (the OFD, the marking server OISM, the key server OKP, a remote server), passes the FN's
// containers to the servers and their answers back to the register, block by block, as records
// that the buffered-task actor sends as exchange-record tasks. The command actor starts and
// stops the relay and tells it the FN number and the FFD version.
//
// The TCP clients have no thread: the actor polls them every 100 ms from a message it sends
// itself, so their callbacks run on the actor's own handler.
//
// Messages taken:
//   (terminate_atom)                                       -> error::value 0, the actor quits
// initial behaviour:
//   (init_atom, command actor, buffered-task actor, std::string uid) -> error::value 0
// main behaviour:
//   (new_command_atom, ofd_type, std::string, uint8_t)    the start order with its mode byte
//   (new_command_atom, ofd_type, std::string)             configure, FN number, FFD version
//   (new_command_atom, ofd_type)                           enable, disable, relay mode, status, stop
//   (command_task_result_atom, error::value, bytes)        a record of the register
//   (start_work_buffer_atom)                               the register's tasks were reset (from
//                                                          the buffered-task actor)
//   (loop_atom)                                            the poll loop (from itself)
//
// Sent: (new_buffer_ofd_task_atom, bytes) to the buffered-task actor for every record to the
// register; (command_task_result_atom, error::value, bytes) to the command actor as the answer
// to orders 3, 4 and 6.
//
// Beyond the bare relay:
// - a server's answer bytes are emptied when an exchange opens and on every failure, and the
//   stop order and the start order stop every client and reset every exchange, so nothing of
//   an earlier exchange or opening reaches the register;
// - an answer of more than 255 blocks, which block counts cannot announce, fails the exchange;
// - the remote relay connects only while the register exchanges through this driver, and only
//   the server's end of file is taken for a remote close;
// - a record shorter than its fixed fields gets its refusal record; one without a channel (or
//   remote code) byte is logged and dropped;
// - channels 1 and 2 share one client: opening an exchange while another one still connects or
//   reads ends that one first (the register hears nothing more of it);
// - a record that comes before the start order (the register offers its exchange as soon as the
//   opening has armed the EoT task) is kept and carried out, or refused, once the start order has
//   said whether the relay is on; a block or block request of a channel with no exchange open is
//   refused, so that the register gives its exchange up and offers it again;
// - the register's tasks reset (an Abort, at every opening among others) ends every exchange and
//   connection, as the register gives its own exchange up; the second start order of an opening
//   keeps what the first one began.

#include <QString>
#include <array>
#include <caf/event_based_actor.hpp>
#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "common/ofd_type.h"
#include "dictionary/error.h"
#include "ofd/container_header.h"
#include "ofd/ofd_tcp_client.h"

namespace ts {
class timeouts_base;
namespace logger {
class logger_base;
}
}  // namespace ts

namespace ts::driver {

// Exchange records, both ways: 0xDB, the record code, then its fields.
namespace ofd_record {
inline constexpr std::uint8_t marker = 0xDB;
inline constexpr std::uint8_t check = 0x00;          // reach a server once
inline constexpr std::uint8_t open = 0x01;           // register: open an exchange; driver: answer complete
inline constexpr std::uint8_t block_request = 0x02;  // send me block n
inline constexpr std::uint8_t block = 0x03;          // one block
inline constexpr std::uint8_t failed = 0x04;         // the exchange failed or was refused
inline constexpr std::uint8_t enabled = 0x05;        // the exchange channel is enabled
inline constexpr std::uint8_t connected = 0x06;      // connected to the marking-code check server
inline constexpr std::uint8_t remote = 0x07;         // the remote relay
}  // namespace ofd_record

// One exchange of the FN with one server.
struct server_exchange {
  std::uint8_t channel = 0;  // the channel that opened it (channels 1 and 2 share one)
  std::uint8_t block_count = 0;
  std::vector<std::vector<std::uint8_t>> outgoing;  // the FN's container, in index order
  std::vector<std::vector<std::uint8_t>> incoming;  // the server's answer in blocks of 62 bytes
  QString host;
  std::uint16_t port = 0;
  bool connecting = false;  // its client is in use and polled

  void reset();
};

class ofd_actor : public caf::event_based_actor {
 public:
  // `resolver` looks the servers' host names up (the system's resolver unless a test gives one).
  ofd_actor(caf::actor_config& config, logger::logger_base* logger, timeouts_base* timeouts,
            host_resolver resolver = system_host_resolver());

  caf::behavior make_behavior() override;
  void on_exit() override;

  static constexpr std::chrono::milliseconds poll_period{100};
  // Records kept while the relay has not started; older ones go first.
  static constexpr std::size_t max_early_records = 16;
  static constexpr std::size_t block_size = 62;
  static constexpr std::size_t max_blocks = 255;

 private:
  using bytes = std::vector<std::uint8_t>;

  // What one exchange channel works with.
  struct channel_parts {
    ofd_tcp_client* client;
    server_exchange* exchange;
    ecr::fn_core::base_header* header;
    bytes* response;
  };
  channel_parts* exchange_channel(std::uint8_t channel);

  void on_init(const caf::actor& command, const caf::actor& buffer, const std::string& id);
  void on_start(const std::string& text, std::uint8_t mode);
  void on_text_order(ofd_type type, const std::string& text);
  void on_order(ofd_type type);
  void configure(const std::string& text);
  void enable_channel();
  void on_loop();
  void on_channel_command(const bytes& record);
  void on_tasks_reset();
  void on_check(const bytes& record);
  void on_open(const bytes& record);
  void on_block_request(const bytes& record);
  void on_block(const bytes& record);
  void on_remote(const bytes& record);
  void start_exchange(std::uint8_t channel, channel_parts& parts);
  void exchange_failed(std::uint8_t channel, channel_parts& parts);
  void refuse_exchange(std::uint8_t channel);
  void remote_failed();
  std::array<ofd_tcp_client*, 7> all_clients();
  // Stops every client and resets every exchange and answer buffer.
  void reset_all();
  bool accepted() const { return relay_mode == 1 && channel_enabled; }
  void send_record(const bytes& record);
  void debug(const QString& text);

  QString log_prefix;
  logger::logger_base* logger;
  timeouts_base* timeouts;
  caf::behavior main_behavior;
  caf::behavior initial_behavior;
  caf::actor buffer_task_actor;
  caf::actor command_actor;
  bool active = false;
  bool channel_enabled = false;
  std::deque<bytes> early_records;  // taken before the start order, carried out after it
  std::uint8_t channel_mode = 0;
  std::int32_t relay_mode = 0;
  ofd_tcp_client ofd_oism_client{"OFD(OISM)"};
  ofd_tcp_client check_mark_client{"OISM_CHECK_MARK"};
  ofd_tcp_client okp_client{"OKP"};
  bool ofd_diagnostic_active = false;
  ofd_tcp_client ofd_diagnostic_client{"OFD_DIAGNOSTIC"};
  bool oism_diagnostic_active = false;
  ofd_tcp_client oism_diagnostic_client{"OISM_DIAGNOSTIC"};
  bool remote_diagnostic_active = false;
  ofd_tcp_client remote_diagnostic_client{"REMOTE_DIAGNOSTIC"};
  bool remote_active = false;
  ofd_tcp_client remote_client{"REMOTE"};
  std::uint8_t status_byte = 0;
  server_exchange check_mark_exchange;
  server_exchange okp_exchange;
  ecr::fn_core::okp_header okp_header;
  bytes okp_response;
  ecr::fn_core::oism_header oism_header;
  bytes oism_response;
  bytes check_mark_response;
  ecr::fn_core::ofd_header ofd_header;
  bytes ofd_response;
  server_exchange ofd_oism_exchange;

  // Channels 1, 2, 3 and 5, in that order.
  std::array<channel_parts, 4> channels;
};

}  // namespace ts::driver
