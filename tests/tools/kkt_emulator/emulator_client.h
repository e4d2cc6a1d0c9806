/*
 * Carries a test's commands to the emulator and its answers back. After connect_tcp or open_pty,
 * send_package serializes a request, and send_frame wraps it in a frame and, in chunk mode, in a
 * chunk. On the way back read_raw collects bytes, read_items runs them through the chunk reader
 * and the frame decoder into pending_, and read_response parses the first item. Half-received
 * frames and surplus items stay in the client between calls, so one client belongs to one
 * connection. The free functions build the byte strings and request packages it sends.
 */
#pragma once

// A bare register-link client for the emulator's tests: writes frames built with the
// emulator's codec over TCP or a pty and decodes what comes back.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kkt_emulator/chunk_codec.h"
#include "kkt_emulator/frame_codec.h"
#include "tessel.pb.h"

namespace ts::test {

using kkt_emulator::bytes;

// Spaces are dropped first and the digits then taken in pairs, so "C1 01" and "C101" both give the
// bytes C1 01. A single digit left at the end is ignored, and a pair such as "zz" makes std::stoi
// throw.
inline bytes hex_bytes(const std::string& text) {
  bytes out;
  std::string digits;
  for (char c : text)
    if (c != ' ') digits += c;
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  return out;
}

// The parts one after another.
inline bytes joined(const std::vector<bytes>& parts) {
  bytes out;
  for (const bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A TLV as the register takes it: the tag and the value's length, two bytes each, low byte first.
inline bytes tlv_bytes(std::uint16_t tag, const bytes& value) {
  // Tag 0x0411 with a two-byte value starts 11 04 02 00. The length field has 16 bits, so the
  // value may have at most 65535 bytes.
  return joined({{static_cast<std::uint8_t>(tag & 0xFF), static_cast<std::uint8_t>(tag >> 8),
                  static_cast<std::uint8_t>(value.size() & 0xFF), static_cast<std::uint8_t>(value.size() >> 8)},
                 value});
}

class emulator_client {
 public:
  emulator_client() = default;
  // The client owns its descriptor; a copy would close the same one a second time.
  emulator_client(const emulator_client&) = delete;
  emulator_client& operator=(const emulator_client&) = delete;
  ~emulator_client() {
    if (fd_ >= 0) ::close(fd_);
  }

  // The choice of chunks holds for both directions and for the life of the connection. On failure
  // the descriptor stays in fd_ and the destructor closes it.
  bool connect_tcp(std::uint16_t port, bool chunks = false) {
    chunks_ = chunks;
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return false;
    // Sends each small frame at once instead of letting TCP hold it back to join it with later
    // data.
    const int on = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return true;
  }

  bool open_pty(const std::string& path) {
    // O_NOCTTY keeps the pty from becoming the test program's controlling terminal.
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) return false;
    // Without raw mode the terminal layer would echo input, translate line ends and hold data
    // until a newline, which breaks binary frames.
    termios raw{};
    ::tcgetattr(fd_, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(fd_, TCSANOW, &raw);
    return true;
  }

  // write may take only a part, so it is repeated from where it stopped. An error ends it without
  // a report; the test notices by the answer that does not come.
  void write_raw(const bytes& data) {
    std::size_t done = 0;
    while (done < data.size()) {
      const ssize_t n = ::write(fd_, data.data() + done, data.size() - done);
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }

  void send_frame(std::uint8_t id, const std::string& payload) {
    const bytes frame = kkt_emulator::encode_frame(id, payload);
    write_raw(chunks_ ? kkt_emulator::encode_chunk(frame) : frame);
  }

  void send_package(std::uint8_t id, const ts::protobuf::base_message& package) {
    send_frame(id, package.SerializeAsString());
  }

  // Raw bytes read within the time limit (stops early when `enough` bytes came); nullopt at
  // end of stream.
  std::optional<bytes> read_raw(std::chrono::milliseconds limit, std::size_t enough = 1) {
    bytes got;
    // One deadline covers the whole call: each poll waits only for the time left, so slowly
    // dripping bytes cannot stretch the limit.
    const auto until = std::chrono::steady_clock::now() + limit;
    while (got.size() < enough) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
      if (left <= 0) break;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left)) <= 0) break;
      std::uint8_t buffer[4096];
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n <= 0) {
        // Bytes already read are handed over first, and the end of the stream is reported by the
        // next call. An empty result, unlike nullopt, means that the time ran out.
        if (got.empty()) return std::nullopt;
        break;
      }
      got.insert(got.end(), buffer, buffer + n);
    }
    return got;
  }

  // The next decoded frames or decoder problems, waiting up to `limit` for `count` of them.
  std::vector<kkt_emulator::frame_decoder::item> read_items(std::size_t count,
                                                            std::chrono::milliseconds limit = std::chrono::seconds(3)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    // Items left from an earlier call count first, so the call may return without reading at all.
    while (pending_.size() < count) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      const auto got = read_raw(left);
      if (!got) {
        closed_ = true;
        break;
      }
      std::vector<bytes> pieces;
      if (chunks_) {
        // Once a chunk was bad, the && skips the reader: no further frames are decoded and
        // chunks_ok() stays false.
        chunks_ok_ = chunks_ok_ && chunk_reader_.feed(got->data(), got->size(), pieces);
      } else {
        pieces.push_back(*got);
      }
      // A piece need not hold a whole frame: the decoder is kept across calls, and one piece may
      // add no item or several.
      for (const auto& piece : pieces) decoder_.feed(piece.data(), piece.size(), pending_);
    }
    std::vector<kkt_emulator::frame_decoder::item> out;
    // Hands out at most count items, oldest first; the rest wait in pending_ for the next call.
    while (!pending_.empty() && out.size() < count) {
      out.push_back(pending_.front());
      pending_.erase(pending_.begin());
    }
    return out;
  }

  // The response of the next good frame; nullopt when none comes or it does not parse.
  std::optional<std::pair<std::uint8_t, ts::protobuf::response>> read_response(
      std::chrono::milliseconds limit = std::chrono::seconds(3)) {
    // The item is taken out even when it turns out to be a decoder problem or no response, so the
    // next call goes on with the one after it.
    const auto items = read_items(1, limit);
    if (items.empty() || items[0].error != kkt_emulator::frame_decoder::problem::none) return std::nullopt;
    ts::protobuf::base_message package;
    if (!package.ParseFromString(items[0].payload) || !package.has_resp()) return std::nullopt;
    return std::make_pair(items[0].id, package.resp());
  }

  bool closed() const { return closed_; }
  bool chunks_ok() const { return chunks_ok_; }
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
  bool chunks_ = false;
  bool closed_ = false;
  bool chunks_ok_ = true;
  kkt_emulator::frame_decoder decoder_;
  kkt_emulator::chunk_decoder chunk_reader_;
  std::vector<kkt_emulator::frame_decoder::item> pending_;
};

// Request packages as the driver sends them.
inline ts::protobuf::base_message occupy_request(const std::string& uid, bool occupy = true,
                                                 ts::protobuf::occupy_type type = ts::protobuf::OCCUPY_DEVICE) {
  ts::protobuf::base_message m;
  // With occupy false the same uid and type go into an unoccupy request instead.
  if (occupy) {
    m.mutable_req()->mutable_occupy()->set_uid(uid);
    m.mutable_req()->mutable_occupy()->set_type(type);
  } else {
    m.mutable_req()->mutable_unoccupy()->set_uid(uid);
    m.mutable_req()->mutable_unoccupy()->set_type(type);
  }
  return m;
}

inline ts::protobuf::base_message device_cmd_request(const std::string& uid, const bytes& command) {
  ts::protobuf::base_message m;
  m.mutable_req()->mutable_device_cmd()->set_uid(uid);
  // Copied by iterators, so zero bytes inside the command are kept.
  m.mutable_req()->mutable_device_cmd()->set_command(std::string(command.begin(), command.end()));
  return m;
}

// A piece of a file of the type, written from the offset on.
inline ts::protobuf::base_message upload_request(const std::string& uid, std::uint32_t type, std::uint32_t offset,
                                                 const std::string& chunk) {
  ts::protobuf::base_message m;
  auto* u = m.mutable_req()->mutable_upload_file();
  u->set_uid(uid);
  u->set_file_type(type);
  u->set_offset(offset);
  u->set_chunk(chunk);
  return m;
}

// A response without a device command gives empty bytes, since protobuf then returns the default
// message.
inline bytes command_of(const ts::protobuf::response& r) {
  return bytes(r.device_cmd().command().begin(), r.device_cmd().command().end());
}

}  // namespace ts::test
