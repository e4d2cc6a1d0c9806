/*
 * Frames outgoing payloads and cuts incoming bytes back into frames, one frame_reader per (link,
 * connection). send_frame notes each id in pending_ids_ and parse_bytes takes it out when the
 * answer comes, so a repeated answer to one request finds nothing and goes no further. Readers,
 * busy times and pending ids are all keyed by connection; forget_connection and forget_link must
 * clear all three. This state is touched only while the actor handles a message, one at a time, so
 * it needs no lock.
 */
#include "link/transport_actor.h"

#include "common/line_busy.h"
#include "common/type_ids.h"
#include "logger/logger_base.h"

namespace ts {

namespace {

// Removes the entries of every connection of one link from a map keyed by (link, connection).
template <typename Map>
void erase_link_entries(Map& map, const std::string& link_name) {
  // erase() returns the entry after the removed one; incrementing the removed iterator instead
  // would be undefined.
  for (auto it = map.begin(); it != map.end();) {
    if (it->first.first == link_name)
      it = map.erase(it);
    else
      ++it;
  }
}

}  // namespace

transport_actor::transport_actor(caf::actor_config& config, caf::actor upstream, link_table links,
                                 logger::logger_base* logger)
    : caf::event_based_actor(config),
      upstream_(std::move(upstream)),
      links_(std::move(links)),
      prefix_("[transport_actor]: "),
      logger_(logger) {
  // Logged before "client " joins the prefix, which the later lines then carry.
  logger_->debug(prefix_ + "spawned");
  prefix_ += "client ";
}

caf::behavior transport_actor::make_behavior() {
  return {
      [this](read_bytes_atom, const std::string& link_name, const std::string& conn_id,
             const std::vector<std::uint8_t>& bytes) { parse_bytes(link_name, conn_id, bytes); },
      [this](resp_transport_cmd_atom, const std::string& link_name, const std::string& conn_id,
             const std::vector<std::uint8_t>& payload) { send_frame(link_name, conn_id, payload); },
      [this](registration_atom, const std::string& link_name, const caf::actor& link) {
        // emplace keeps an entry already there, so a name must be unregistered before another
        // actor can take it.
        links_.emplace(link_name, link);
      },
      [this](unregistration_atom, const std::string& link_name) {
        links_.erase(link_name);
        forget_link(link_name);
      },
      [this](start_read_bytes_atom) {
        for (const auto& entry : links_) send(entry.second, start_read_bytes_atom_v);
      },
      [this](req_close_connection_atom, const std::string& link_name, const std::string& conn_id) {
        // The state goes before the notice, so a connection that comes back under this id starts
        // with a fresh reader.
        forget_connection(link_name, conn_id);
        send(upstream_, req_close_connection_atom_v, link_name, conn_id);
      },
  };
}

// Drops the actor handles: actors that hold each other would otherwise stay alive after they end.
void transport_actor::on_exit() {
  links_.clear();
  upstream_ = nullptr;
}

void transport_actor::send_frame(const std::string& link_name, const std::string& conn_id,
                                 const std::vector<std::uint8_t>& payload) {
  const auto link = links_.find(link_name);
  if (link == links_.end()) return;
  // The header cannot describe a longer payload: it would put STX or ESC into the length bytes
  // and throw the register's reader out of step. The requester runs into its time-out.
  if (payload.size() > frame::max_payload) {
    logger_->write(prefix_ + "error: payload too long", 0);
    return;
  }
  // Ids run from 1 to last_request_id and start again: at the last one the counter drops to 0 and
  // the increment below makes it 1, so 0 is never given to a request.
  if (frame_counter_ == frame::last_request_id) frame_counter_ = 0;
  const std::uint8_t id = ++frame_counter_;
  pending_ids_.emplace(link_name, conn_id, id);
  send(link->second, write_bytes_atom_v, conn_id, make_frame(id, payload));
}

void transport_actor::parse_bytes(const std::string& link_name, const std::string& conn_id,
                                  const std::vector<std::uint8_t>& bytes) {
  const reader_key key(link_name, conn_id);
  // Created at the first bytes of a connection and kept between messages, since a frame may arrive
  // in several pieces.
  frame_reader& reader = readers_[key];
  for (std::uint8_t byte : bytes) {
    switch (reader.push(byte)) {
      case frame_reader::outcome::more:
        break;
      case frame_reader::outcome::error:
        report_error(QString::fromLatin1(reader.error_text()), link_name, conn_id);
        break;
      case frame_reader::outcome::frame: {
        const std::uint8_t id = reader.id();
        // An async frame answers no request, so it is not looked up. For other ids erase() gives 1
        // the first time and 0 for a repeat.
        const bool accepted = id == frame::async_id || pending_ids_.erase({link_name, conn_id, id}) > 0;
        if (accepted) send(upstream_, read_bytes_atom_v, id, link_name, conn_id, reader.payload());
        // Comes after the payload was read from the reader, and also clears a frame that was not
        // accepted.
        reset_parser(link_name, conn_id);
        break;
      }
    }
  }
  // Checked once after the whole batch: a full frame followed by the first bytes of another still
  // counts as busy.
  if (reader.current_state() != frame_reader::state::wait_stx) tell_busy(key);
}

void transport_actor::tell_busy(const reader_key& key) {
  const auto now = std::chrono::steady_clock::now();
  const auto told = busy_told_.find(key);
  // The time outlives the frame it was noted for, so the interval also holds across successive
  // frames.
  if (told != busy_told_.end() && now - told->second < line_busy_interval) return;
  busy_told_[key] = now;
  send(upstream_, line_busy_atom_v, key.first, key.second);
}

void transport_actor::reset_parser(const std::string& link_name, const std::string& conn_id) {
  // find, not [], so that a reset creates no reader.
  const auto reader = readers_.find(reader_key(link_name, conn_id));
  if (reader != readers_.end()) reader->second.reset();
}

void transport_actor::report_error(const QString& text, const std::string& link_name, const std::string& conn_id) {
  logger_->write(prefix_ + QString("error: %1").arg(text), 0);
  reset_parser(link_name, conn_id);
}

void transport_actor::forget_connection(const std::string& link_name, const std::string& conn_id) {
  readers_.erase(reader_key(link_name, conn_id));
  busy_told_.erase(reader_key(link_name, conn_id));
  // The set sorts by link, connection, then id, so the bounds 0 and 0xFF enclose every id of this
  // one connection.
  auto first = pending_ids_.lower_bound({link_name, conn_id, 0});
  auto last = pending_ids_.upper_bound({link_name, conn_id, 0xFF});
  pending_ids_.erase(first, last);
}

void transport_actor::forget_link(const std::string& link_name) {
  erase_link_entries(readers_, link_name);
  erase_link_entries(busy_told_, link_name);
  // The elements are tuples rather than map entries, so erase_link_entries does not fit here.
  for (auto it = pending_ids_.begin(); it != pending_ids_.end();) {
    if (std::get<0>(*it) == link_name)
      it = pending_ids_.erase(it);
    else
      ++it;
  }
}

}  // namespace ts
