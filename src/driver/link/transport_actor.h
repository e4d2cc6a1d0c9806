#pragma once

// The frame layer of the device link, one for all links: wraps each outgoing payload into a
// frame with a fresh id and sends it to its link, and cuts every connection's incoming bytes into
// frames, passing each good answer's payload upstream.
//
// An answer is accepted only from the connection its request went out on, and a connection's
// reader and outstanding ids end with the connection: the same link name and connection id may
// come back with another register behind them.
//
// Messages taken:
//   (resp_transport_cmd_atom, std::string link_name, std::string conn_id, bytes payload)
//                                                      a payload of the package actor: framed and
//                                                      sent to the link as (write_bytes_atom,
//                                                      conn_id, bytes); dropped for an unknown link
//                                                      or one too long for a frame
//   (read_bytes_atom, std::string link_name, std::string conn_id, bytes)
//                                                      bytes a link read; each good answer goes
//                                                      upstream as (read_bytes_atom, std::uint8_t
//                                                      frame_id, link_name, conn_id, bytes payload)
//   (registration_atom, std::string link_name, link)   a link to serve
//   (unregistration_atom, std::string link_name)       a link gone: its readers and ids go too
//   (start_read_bytes_atom)                            passed to every link
//   (req_close_connection_atom, std::string link_name, std::string conn_id)
//                                                      a connection ended: its reader and ids go,
//                                                      and the notice goes upstream
//
// A frame still arriving is told upstream as (line_busy_atom, link_name, conn_id), at most once
// per line_busy_interval for each connection (see common/line_busy.h).

#include <QString>
#include <caf/event_based_actor.hpp>
#include <chrono>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "link/frame_codec.h"
#include "link/frame_reader.h"
#include "link/transport_spawn_base.h"

namespace ts {

namespace logger {
class logger_base;
}

class transport_actor : public caf::event_based_actor {
 public:
  using reader_key = std::pair<std::string, std::string>;  // (link name, connection id)

  transport_actor(caf::actor_config& config, caf::actor upstream, link_table links, logger::logger_base* logger);

  caf::behavior make_behavior() override;
  void on_exit() override;

  static std::uint8_t crc8(std::uint8_t id, const std::vector<std::uint8_t>& payload) { return ts::crc8(id, payload); }
  static std::vector<std::uint8_t> make_frame(std::uint8_t id, const std::vector<std::uint8_t>& payload) {
    return ts::make_frame(id, payload);
  }

 private:
  void send_frame(const std::string& link_name, const std::string& conn_id, const std::vector<std::uint8_t>& payload);
  void parse_bytes(const std::string& link_name, const std::string& conn_id, const std::vector<std::uint8_t>& bytes);
  void reset_parser(const std::string& link_name, const std::string& conn_id);
  // Tells upstream that a frame is still arriving on the connection, unless told lately.
  void tell_busy(const reader_key& key);
  void report_error(const QString& text, const std::string& link_name, const std::string& conn_id);
  void forget_connection(const std::string& link_name, const std::string& conn_id);
  void forget_link(const std::string& link_name);

  caf::actor upstream_;
  link_table links_;
  std::uint8_t frame_counter_ = 0;
  // Outstanding ids by the connection they were sent on.
  std::set<std::tuple<std::string, std::string, std::uint8_t>> pending_ids_;
  std::map<reader_key, frame_reader> readers_;
  // When each connection's frame in progress was last told upstream.
  std::map<reader_key, std::chrono::steady_clock::time_point> busy_told_;
  QString prefix_;
  logger::logger_base* logger_;
};

}  // namespace ts
