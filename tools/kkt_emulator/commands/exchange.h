#pragma once

// The register's side of its FN's exchange through the driver. The register sends exchange
// records by completing the driver's end-of-transfer slot; the driver answers with records of
// the same form as exchange-record tasks. These functions work on the FN's exchange state only:
// they queue the register's records in state.records, which the buffered-task layer hands to
// the next armed slot.
//
// An exchange: record 1 (channel, block count, port, host), the container's blocks on the
// driver's requests (record 3 on DB 02 c n), and after the driver announces the answer (DB 01 c
// count) its blocks fetched one by one (record 2), reassembled and checked; a complete answer
// of the channel's kind and the FN's number delivers the document.
//
// Besides the outbox, every document the FN signs goes to the OFD: while the driver relays (its
// channel enabled) and the register's settings name the exchange through the driver (276 = 5)
// and an OFD on this machine (273 a 127.x.x.x address, 274 its port), the first document without
// the OFD's ticket goes out in its container, one exchange at a time; only the OFD's ticket for
// that document delivers it, and one that failed is tried again after the exchange's pause.

#include <cstdint>
#include <string>

#include "kkt_emulator/fault.h"
#include "kkt_emulator/model/exchange.h"
#include "kkt_emulator/model/register_state.h"

namespace ts::kkt_emulator {

// The register's block size for its container.
inline constexpr std::size_t exchange_block_size = 62;

// Names the server of a channel; false (and nothing changed) for a host that is no address
// 127.x.x.x of this machine.
bool set_exchange_server(exchange_state& state, std::uint8_t channel, const std::string& host, std::uint16_t port);
// Puts a container with the body into the channel's outbox (channels 1, 2, 3 and 5); the number
// of its request, which its exchange's outcome names, or 0 for another channel.
std::uint64_t queue_container(exchange_state& state, std::uint8_t channel, const bytes& body,
                              std::uint32_t document = 0);
// Takes the channel's containers that wait out of the outbox, so that they are never sent; one
// whose exchange runs ends as it will.
void withdraw_requests(exchange_state& state, std::uint8_t channel);
// Opens the exchange of the first container waiting (channels 1, 2, 3, 5 in turn), enabled or
// not, skipping a channel whose container failed within the exchange's pause; false when one
// runs or nothing waits. A delivered container leaves the outbox; a check's request (channel 5)
// leaves it whatever came of it; another channel's that failed waits the pause.
bool begin_exchange(exchange_state& state, fault_plan& faults);
// Record 0: asks the driver to reach the channel's server once (channels 1, 2 and 7).
void check_server(exchange_state& state, std::uint8_t channel);
// 55 45: the register asks the driver to reach the marking server it names (channel 5's, else
// channel 2's) with record 0 on channel 2; without a server named or the driver's relay the ping
// ends at once, not reached.
void ping_marking_server(exchange_state& state);
// The ping's state, settled by the driver's answer once it came.
const marking_ping& marking_ping_status(exchange_state& state);
// Record 7: connect to the remote server, send data through it, disconnect.
void remote_connect(exchange_state& state);
void remote_send(exchange_state& state, const bytes& data);
void remote_disconnect(exchange_state& state);
// The link or the driver's task buffer was reset: the running exchange and the records waiting
// are given up; its container stays first in the outbox.
void abandon_exchange(exchange_state& state, const std::string& why);
// The running exchange has heard nothing of the driver for answer_wait: it is given up (a
// document of the archive waits its pause; a container of the outbox goes again at once while
// the driver relays); true when it was.
bool give_up_unanswered(exchange_state& state, fault_plan& faults);
// A record the driver sent.
void on_driver_record(exchange_state& state, const bytes& record, fault_plan& faults);

// Whether the host is an address of this machine, 127.0.0.0/8 written as four numbers: the only
// OFD the register sends its documents to.
bool loopback_address(const std::string& host);
// Names the OFD in the register's settings (273 host, 274 port) and its exchange channel (276),
// seeding the settings first; false when a cell refuses the value.
bool name_ofd(register_model& m, std::uint8_t ofd_channel, const std::string& host, std::uint16_t port);
// Opens the exchange of the FN's first document without a ticket when nothing runs and the
// register exchanges its documents through the driver (see above); true when one opened.
bool offer_documents(register_model& m, fault_plan& faults);

}  // namespace ts::kkt_emulator
