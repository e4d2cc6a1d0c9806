#pragma once

// What the register's fiscal storage (FN) keeps of its exchange with its servers when it
// exchanges through the driver (setting 276 = 5): the servers it names, an outbox of containers
// per channel, the exchange that runs, the records that wait for the driver's end-of-transfer
// slot, each exchange's outcome and the documents the servers have taken. The fiscal documents
// the FN signs wait for the OFD in the FN's archive itself, each until its ticket comes.
//
// Channels: 1 the OFD, 2 the marking server, 3 the key server, 5 the marking-code check, 7 the
// remote server.

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kkt_emulator/frame_codec.h"

namespace ts::kkt_emulator {

namespace exchange_channel {
inline constexpr std::uint8_t ofd = 1;
inline constexpr std::uint8_t oism = 2;
inline constexpr std::uint8_t okp = 3;
inline constexpr std::uint8_t check_mark = 5;
inline constexpr std::uint8_t remote = 7;
}  // namespace exchange_channel

// The only host the register names: the tests' servers run on this machine.
inline constexpr const char* exchange_host = "127.0.0.1";

struct server_address {
  std::string host = exchange_host;
  std::uint16_t port = 0;
};

// A container the FN sends: a fiscal document (number above 0) or another message. `request`
// numbers it among every container the FN queued, so that an exchange's outcome names the
// request it answers (a marking check reads the verdict of its own request only).
struct outbox_entry {
  std::uint32_t document = 0;
  bytes container;
  std::uint64_t request = 0;
};

// How one exchange, check or remote connection ended.
struct exchange_outcome {
  std::uint8_t channel = 0;
  std::uint32_t document = 0;
  std::uint64_t request = 0;            // the container's request; 0 for a document of the archive
  std::string result;                   // "delivered", "failed", "bad answer: ...", "reached", "not reached", ...
  bytes answer_body;                    // a delivered answer's body (on channel 5: the check results)
  bool check_server_connected = false;  // channel 5: the driver reported the connection first
  std::chrono::steady_clock::time_point at{};  // when it ended
};

// The exchange that runs.
struct running_exchange {
  enum class phase { sending, waiting_answer, fetching };
  std::uint8_t channel = 0;
  std::uint32_t document = 0;
  std::uint64_t request = 0;
  std::vector<bytes> blocks;  // the container cut into blocks
  phase at = phase::sending;
  std::uint8_t answer_count = 0;
  std::vector<bytes> answer_blocks;
  bool check_server_connected = false;
  // A document of the FN's archive: only the OFD's ticket for it delivers it.
  bool from_archive = false;
};

// The errors of the FN's last exchange with the marking system (channels 2, 3 and 5), as the
// register keeps them for its read 91 49: the network error (the exchange-status code), the
// server's error, the request's document and when an exchange last went through.
struct marking_exchange_errors {
  std::uint8_t network = 0;
  std::uint8_t server = 0;
  std::uint32_t document = 0;
  std::int64_t last_success = 0;  // wall-clock seconds; 0: never
};

// A ping of the marking server (55 45): the outcome it waits for, and when it began.
struct marking_ping {
  enum class state { none, unnamed, waiting, reached, not_reached };
  state at = state::none;
  std::size_t outcomes_before = 0;
  std::chrono::steady_clock::time_point began{};
  std::uint32_t answer_ms = 0;
};

struct exchange_state {
  std::string fn_number = "9999078900012345";
  bool enabled = false;  // the driver reported its channel enabled
  // By channel, for the containers of the outbox. The OFD of the FN's own documents is the one
  // the register's settings 273 (host) and 274 (port) name.
  std::map<std::uint8_t, server_address> servers;
  std::map<std::uint8_t, std::deque<outbox_entry>> outbox;
  std::uint64_t next_request = 1;
  // By channel: a container of the outbox whose exchange failed waits until then, and the
  // other channels' containers go meanwhile.
  std::map<std::uint8_t, std::chrono::steady_clock::time_point> channel_retry;
  marking_exchange_errors marking_errors;
  marking_ping ping;
  std::optional<running_exchange> current;
  std::deque<bytes> records;  // register records waiting for an armed end-of-transfer slot
  std::vector<exchange_outcome> outcomes;
  std::vector<bytes> stray_records;  // driver records that belong to no exchange that runs
  bytes remote_received;             // what the remote server sent through the driver
  bool drop_link = false;            // the register drops the link after this request
  // By document number: the OFD tickets the FN took, one per delivered document. The FN's
  // archive of fiscal documents joins this record.
  std::map<std::uint32_t, int> tickets;
  // An exchange of a document of the archive, or of a container of channels 1 to 3, that failed
  // is tried again no sooner than this after it, as a register retries on a timer of its own.
  std::chrono::milliseconds retry_pause{2000};
  std::chrono::steady_clock::time_point next_try{};
  // An exchange that hears nothing of the driver this long (no record of it goes out, none comes
  // back) is given up and offered again, as a register gives up on its own time-out.
  std::chrono::milliseconds answer_wait{60000};
  // A marking check whose request has no outcome this long (its exchange queued behind another
  // channel's, or never answered) ends with the FN's own result, as the FN's check gives up.
  std::chrono::milliseconds check_wait{30000};
  std::chrono::steady_clock::time_point last_heard{};
};

}  // namespace ts::kkt_emulator
