#pragma once

// The link of one register interface over a serial port. The port's reads, writes and its idle
// timer run on an I/O thread of the link's own; what that thread has to tell an actor, the link
// included, goes as a message. Blocks it is sent are written one at a time, in order; with nothing
// written for 2 seconds it writes one 0x00 byte. When the port fails, reading or writing, every
// receiver gets one close notice and the link takes no more blocks; after a failed read the
// blocks queued before it are still written while the port takes them.
//
// Messages taken:
//   (conn_id_atom)                                     -> std::string, always "1"
//   (registration_atom, std::string name, receiver)    -> error::success; a receiver of what is
//                                                         read and of the close notice
//   (start_read_bytes_atom)                            start passing what is read on
//   (write_bytes_atom, std::string conn_id, bytes)     a block to write; dropped for another
//                                                      connection id
//   (stop_work_buffer_atom)                            own, from the I/O thread: the block at the
//                                                      head of the queue is written
//
// Receivers get (read_bytes_atom, interface id, conn_id, bytes) for what is read and, once,
// (req_close_connection_atom, interface id, conn_id) when the port fails.

#include <QString>
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/serial_port.hpp>
#include <boost/asio/steady_timer.hpp>
#include <caf/event_based_actor.hpp>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tessel.pb.h"

namespace ts {

namespace logger {
class logger_base;
}

class serial_actor : public caf::event_based_actor {
 public:
  static constexpr const char* conn_id = "1";

  // `opened` tells the spawner whether the port could be opened and set up, `busy` (when given)
  // whether it could not because another handle holds the port.
  serial_actor(caf::actor_config& config, ts::protobuf::device_interface interface, std::string port_name,
               int baud_rate, logger::logger_base* logger, bool* opened, bool* busy = nullptr);
  ~serial_actor() override;

  caf::behavior make_behavior() override;
  void on_exit() override;

 private:
  // I/O thread
  void run_io();
  void start_read();
  void start_write();
  void arm_idle_timer();
  void fail_connection(bool write_failed);

  // actor side
  void queue_write(std::vector<std::uint8_t> bytes);
  void on_block_written();
  void stop_io();

  void send_to_receivers(const caf::message& message);

  QString prefix_;
  logger::logger_base* logger_;
  ts::protobuf::device_interface interface_;
  std::string port_name_;
  int baud_rate_;
  caf::actor_addr self_;  // weak: the I/O thread must not keep the link alive

  std::mutex receivers_mutex_;
  std::map<std::string, caf::actor> receivers_;

  std::atomic<bool> forwarding_{false};
  std::atomic<bool> running_{true};
  std::atomic<bool> writable_{true};  // cleared when a write or the I/O thread fails
  std::atomic<bool> write_in_progress_{false};
  std::atomic<bool> closed_{false};  // the close notice has gone out

  std::mutex queue_mutex_;
  std::deque<std::vector<std::uint8_t>> write_queue_;  // the head is the block being written

  boost::asio::io_context io_;
  boost::asio::serial_port port_;
  boost::asio::steady_timer idle_timer_;
  std::vector<std::uint8_t> read_buffer_;
  std::thread io_thread_;
};

}  // namespace ts
