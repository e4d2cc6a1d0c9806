// Boost.Asio's memory fences are invisible to ThreadSanitizer, which warns about each one it
// inlines; its own locks order the I/O thread's work.
#if defined(__SANITIZE_THREAD__) && defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wtsan"
#endif

#include "link/serial_actor.h"

#include <boost/asio/post.hpp>
#include <boost/system/system_error.hpp>
#include <cerrno>

#ifndef _WIN32
#include <sys/file.h>
#endif

#include "common/type_ids.h"
#include "logger/logger_base.h"

namespace ts {

namespace {

constexpr std::chrono::seconds idle_interval{2};
constexpr std::size_t read_buffer_size = 1024;

}  // namespace

serial_actor::serial_actor(caf::actor_config& config, ts::protobuf::device_interface interface, std::string port_name,
                           int baud_rate, logger::logger_base* logger, bool* opened, bool* busy)
    : caf::event_based_actor(config),
      prefix_("[serial_actor]: "),
      logger_(logger),
      interface_(std::move(interface)),
      port_name_(std::move(port_name)),
      baud_rate_(baud_rate),
      self_(address()),
      port_(io_),
      idle_timer_(io_) {
  using boost::asio::serial_port_base;
  bool ok = true;
  try {
    port_.open(port_name_);
#ifndef _WIN32
    // One till per register: the port is held as Linux serial programs hold theirs, by an
    // exclusive lock on the device that ends with the handle (also when the process dies), so a
    // second till is refused instead of talking over the first. Windows opens a COM port for
    // one handle only by itself.
    if (::flock(port_.native_handle(), LOCK_EX | LOCK_NB) != 0) {
      const int why = errno;
      if (busy != nullptr) *busy = why == EWOULDBLOCK;
      throw boost::system::system_error(boost::system::error_code(why, boost::system::system_category()),
                                        "the port is held by another program");
    }
#endif
    // Set up here rather than on the I/O thread, so that a device that is no serial port is
    // refused at once instead of leaving a link that never moves a byte.
    port_.set_option(serial_port_base::baud_rate(static_cast<unsigned int>(baud_rate_)));
    port_.set_option(serial_port_base::character_size(8));
    port_.set_option(serial_port_base::stop_bits(serial_port_base::stop_bits::one));
    port_.set_option(serial_port_base::parity(serial_port_base::parity::none));
  } catch (const boost::system::system_error& e) {
    boost::system::error_code ignored;
    port_.close(ignored);
    logger_->debug(prefix_ + QString("Ошибка при открытие порта %1: %2")
                                 .arg(QString::fromStdString(port_name_), QString::fromStdString(e.what())));
    ok = false;
  }
  // The whole prefix before the I/O thread starts: that thread logs with it.
  prefix_ += QString("%1:%2 ").arg(QString::fromStdString(port_name_)).arg(baud_rate_);
  if (ok) {
    read_buffer_.resize(read_buffer_size);
    io_thread_ = std::thread([this] { run_io(); });
  } else {
    running_ = false;
  }
  logger_->debug(prefix_ + "spawned");
  if (opened) *opened = ok;
}

serial_actor::~serial_actor() { stop_io(); }

caf::behavior serial_actor::make_behavior() {
  return {
      [](conn_id_atom) { return std::string(conn_id); },
      [this](registration_atom, const std::string& name, const caf::actor& receiver) {
        logger_->debug(prefix_ + QString("registration_atom uid = %1").arg(QString::fromStdString(name)));
        std::lock_guard<std::mutex> lock(receivers_mutex_);
        receivers_.emplace(name, receiver);
        return ts::error::success;
      },
      [this](start_read_bytes_atom) { forwarding_ = true; },
      [this](write_bytes_atom, const std::string& conn, const std::vector<std::uint8_t>& bytes) {
        if (conn != conn_id) {
          logger_->debug(prefix_ + "write_bytes_atom wrong conn_id=" + QString::fromStdString(conn));
          return;
        }
        queue_write(bytes);  // a copy: the message's buffer stays its sender's
      },
      [this](stop_work_buffer_atom) { on_block_written(); },
  };
}

void serial_actor::on_exit() {
  logger_->debug(prefix_ + "on_exit()");
  stop_io();
  std::lock_guard<std::mutex> lock(receivers_mutex_);
  receivers_.clear();
}

void serial_actor::stop_io() {
  running_ = false;
  if (io_thread_.joinable()) {
    io_.stop();
    io_thread_.join();
  }
}

void serial_actor::send_to_receivers(const caf::message& message) {
  std::lock_guard<std::mutex> lock(receivers_mutex_);
  for (const auto& entry : receivers_) caf::anon_send(entry.second, message);
}

// --- I/O thread

void serial_actor::run_io() {
  try {
    arm_idle_timer();
    start_read();
    io_.run();
  } catch (const std::exception& e) {
    logger_->debug(prefix_ + "Ошибка при работе serial thread_function: " + QString::fromStdString(e.what()));
    writable_ = false;
    fail_connection(false);
  }
  boost::system::error_code ignored;
  port_.close(ignored);
}

void serial_actor::start_read() {
  port_.async_read_some(boost::asio::buffer(read_buffer_), [this](const boost::system::error_code& ec, std::size_t n) {
    if (ec) {
      logger_->debug(prefix_ +
                     QString("Ошибка чтения в %1: %2").arg(QString::fromStdString(port_name_)).arg(ec.value()));
      fail_connection(false);  // blocks already queued are still written while the port takes them
      return;
    }
    if (forwarding_ && n > 0) {
      std::vector<std::uint8_t> bytes(read_buffer_.begin(), read_buffer_.begin() + static_cast<std::ptrdiff_t>(n));
      send_to_receivers(caf::make_message(read_bytes_atom_v, interface_.id(), std::string(conn_id), std::move(bytes)));
    }
    if (running_) start_read();
  });
}

void serial_actor::start_write() {
  if (!write_in_progress_ || !writable_) return;
  std::unique_lock<std::mutex> lock(queue_mutex_);
  if (write_queue_.empty()) return;
  std::vector<std::uint8_t>& head = write_queue_.front();  // stays in place while the queue grows
  if (head.empty()) {
    lock.unlock();
    if (auto self = caf::actor_cast<caf::actor>(self_)) caf::anon_send(self, stop_work_buffer_atom_v);
    return;
  }
  auto buffer = boost::asio::buffer(head);
  lock.unlock();
  port_.async_write_some(buffer, [this](const boost::system::error_code& ec, std::size_t n) {
    if (ec) {
      logger_->debug(prefix_ +
                     QString("Ошибка записи в %1: %2").arg(QString::fromStdString(port_name_)).arg(ec.value()));
      fail_connection(true);
      return;
    }
    arm_idle_timer();
    bool done = false;
    {
      std::lock_guard<std::mutex> lock(queue_mutex_);
      if (write_queue_.empty()) return;
      auto& head = write_queue_.front();
      head.erase(head.begin(), head.begin() + static_cast<std::ptrdiff_t>(std::min(n, head.size())));
      done = head.empty();
    }
    if (!done) {
      start_write();
    } else if (auto self = caf::actor_cast<caf::actor>(self_)) {
      caf::anon_send(self, stop_work_buffer_atom_v);
    }
  });
}

void serial_actor::arm_idle_timer() {
  idle_timer_.expires_after(idle_interval);  // cancels the wait that was pending
  idle_timer_.async_wait([this](const boost::system::error_code& ec) {
    if (ec) return;  // re-armed or stopped
    if (auto self = caf::actor_cast<caf::actor>(self_))
      caf::anon_send(self, write_bytes_atom_v, std::string(conn_id), std::vector<std::uint8_t>{0x00});
    arm_idle_timer();
  });
}

// A port that fails takes no more blocks and reads no more; the receivers learn of it once.
// After a failed write the queue is dropped (no write is under way then): nothing after the
// failed block could reach the register in order.
void serial_actor::fail_connection(bool write_failed) {
  running_ = false;
  if (write_failed) {
    writable_ = false;
    std::lock_guard<std::mutex> lock(queue_mutex_);
    write_queue_.clear();
    write_in_progress_ = false;
  }
  boost::system::error_code ignored;
  idle_timer_.cancel(ignored);
  if (closed_.exchange(true)) return;
  send_to_receivers(caf::make_message(req_close_connection_atom_v, interface_.id(), std::string(conn_id)));
}

// --- actor side

void serial_actor::queue_write(std::vector<std::uint8_t> bytes) {
  forwarding_ = true;  // the first write also starts forwarding what is read
  if (!running_) return;
  bool was_empty = false;
  {
    std::lock_guard<std::mutex> lock(queue_mutex_);
    was_empty = write_queue_.empty();
    write_queue_.push_back(std::move(bytes));
  }
  if (was_empty) {
    write_in_progress_ = true;
    boost::asio::post(io_, [this] { start_write(); });
  }
}

void serial_actor::on_block_written() {
  write_in_progress_ = false;
  bool more = false;
  {
    std::lock_guard<std::mutex> lock(queue_mutex_);
    if (!write_queue_.empty()) write_queue_.pop_front();
    more = !write_queue_.empty();
  }
  // Also after a failed read: the blocks queued before it are written while the port takes them.
  if (more && writable_) {
    write_in_progress_ = true;
    boost::asio::post(io_, [this] { start_write(); });
  }
}

}  // namespace ts
