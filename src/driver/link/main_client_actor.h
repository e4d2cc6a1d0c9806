#pragma once

// The driver's one client of the register service protocol and the owner of the links. Each
// distinct connection setting gets one link and one interface id ("1", "2", ...); registers
// with the same setting share it. Commands become service requests to the package actor, and
// each response becomes a reply to the device-manager actor for the register that asked.
//
// The actor never waits inside a handler: a new link is opened (port opened or TCP connection
// made, its connection id asked for, the transport registered with it) by a helper actor of its
// own, and the register's OPEN_CONNECTION is answered when the helper reports back. A response
// is taken only for a register listed on the interface it arrived on.
//
// Messages taken before init:
//   (init_atom, device manager, package actor, transport actor) -> error::ok
// after init:
//   (terminate_atom)                                   -> error::ok; closes every link, answers a
//                                                         waiting OPEN_CONNECTION port_not_available
//                                                         and quits
//   (req_device_cmd_atom, std::string uid, command_type, std::string data)
//                                                      a connection command, file transfer or
//                                                      register request (SEND_FROM_DEVICE) of the
//                                                      device manager; another command type, and
//                                                      a service mode other than 0 and 1, is
//                                                      answered nothing
//   (req_open_connection_atom, std::string interface_id, link, std::string conn_id, error::value)
//                                                      -> error::value; the link helper's report
//   (req_close_connection_atom, std::string interface_id, std::string conn_id)
//                                                      a link's connection ended: each register on
//                                                      it is answered connection_lost at once, for
//                                                      a register request and for a service request
//                                                      still unanswered, and is no longer listed
//   An occupation a serial line's register answers DEVICE_OCCUPIED_ALREADY is an earlier session's
//   of the same line: the register is released and occupied again, and the device hears the second
//   occupation's answer. An occupation held by another connection (DEVICE_OCCUPIED_FOR_DIFFERENT_CONN,
//   or DEVICE_OCCUPIED_ALREADY on a TCP link) is answered port_busy.
//   A register request a serial line's register answers DEVICE_NOT_OCCUPIED was refused by a
//   register that restarted behind its line: the register is occupied again and the request, not
//   carried out, sent once more; the device hears the second answer.
//   (line_busy_atom, std::string interface_id, std::string conn_id)
//                                                      an answer still arriving on that connection:
//                                                      told to the device manager as (line_busy_atom,
//                                                      uid) for each register listed on it
//   (res_occupy_atom | res_unoccupy_atom | res_get_devices_atom | res_upload_file_atom |
//    res_download_file_atom, std::string interface_id, std::string conn_id, std::string response)
//   (res_device_cmd_atom, std::uint8_t frame_id, std::string interface_id, std::string conn_id,
//    std::string response)                             the package actor's responses; one that does
//                                                      not parse, or names a register not listed on
//                                                      that interface and connection, is dropped
//
// It sends service requests (req_*_atom, interface_id, conn_id, std::string request) to the
// package actor, and to the device manager (res_to_device_atom, uid, command_type, error::value,
// std::string) for a command and (res_to_device_atom, uid, std::uint8_t frame_id, error::value,
// std::string bytes) for a register answer.

#include <QString>
#include <boost/multi_index/member.hpp>
#include <boost/multi_index/ordered_index.hpp>
#include <boost/multi_index/sequenced_index.hpp>
#include <boost/multi_index_container.hpp>
#include <caf/event_based_actor.hpp>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/command_type.h"
#include "dictionary/error.h"
#include "tessel.pb.h"

namespace ts {
class timeouts_base;
class serial_spawn_base;
class tcp_spawn_base;
namespace logger {
class logger_base;
}
}  // namespace ts

namespace ts::driver {

class main_client_actor : public caf::event_based_actor {
 public:
  main_client_actor(caf::actor_config& config, logger::logger_base* logger, timeouts_base* timeouts,
                    serial_spawn_base* serial_spawn, tcp_spawn_base* tcp_spawn);

  caf::behavior make_behavior() override;
  void on_exit() override;

  struct interface_record {
    std::string id;
    std::string conn_id;
    ts::protobuf::device_interface interface;  // `id` cleared
    std::string key;                           // the serialized interface: equal settings, equal keys
    caf::actor link;                           // empty while the link is being opened
    bool opening = false;
  };

  struct device_record {
    std::string uid;
    std::string interface_id;
  };

 private:
  struct by_key {};
  struct by_id {};
  struct by_uid {};
  struct by_interface {};

  using interface_table = boost::multi_index_container<
      interface_record, boost::multi_index::indexed_by<
                            boost::multi_index::sequenced<>,
                            boost::multi_index::ordered_non_unique<
                                boost::multi_index::tag<by_key>,
                                boost::multi_index::member<interface_record, std::string, &interface_record::key>>,
                            boost::multi_index::ordered_unique<
                                boost::multi_index::tag<by_id>,
                                boost::multi_index::member<interface_record, std::string, &interface_record::id>>>>;

  using device_table = boost::multi_index_container<
      device_record, boost::multi_index::indexed_by<
                         boost::multi_index::ordered_unique<
                             boost::multi_index::tag<by_uid>,
                             boost::multi_index::member<device_record, std::string, &device_record::uid>>,
                         boost::multi_index::ordered_non_unique<
                             boost::multi_index::tag<by_interface>,
                             boost::multi_index::member<device_record, std::string, &device_record::interface_id>>>>;

  void on_init(const caf::actor& device_manager, const caf::actor& package, const caf::actor& transport);
  void on_terminate();
  void on_device_cmd(const std::string& uid, command_type type, const std::string& data);
  void on_close_connection(const std::string& interface_id, const std::string& conn_id);
  void on_line_busy(const std::string& interface_id, const std::string& conn_id);
  error::value on_link_opened(const std::string& interface_id, const caf::actor& link, const std::string& conn_id,
                              error::value result);

  void open_connection(const std::string& uid, const std::string& data);
  void close_connection(const std::string& uid);
  void upload_chunk(const std::string& uid, const std::string& data);
  void send_occupy(const std::string& uid);
  bool on_serial_line(const std::string& uid) const;
  // The register's answer to an occupation of the device (not of the service mode).
  void on_occupied(const std::string& uid, ts::protobuf::error result);
  // True when the answer was the release of a register being taken back: its occupation follows.
  bool retake_released(const std::string& uid, ts::protobuf::error result);
  // True when a request's answer "not occupied" starts the occupation again of a register that
  // restarted behind its serial line; its answer is then `reoccupied`'s.
  bool reoccupy(const std::string& uid, std::uint8_t frame_id, ts::protobuf::error result);
  bool reoccupied(const std::string& uid, ts::protobuf::error result);
  // Wraps one inner request and sends it to the package actor on the register's interface.
  template <typename Atom, typename Request>
  void send_request(Atom atom, const std::string& uid, command_type type, const Request& request);

  // The interface record of a listed register, or nullptr.
  const interface_record* interface_of(const std::string& uid) const;
  // True when a response for `uid` may come from this interface and connection.
  bool accepts(const std::string& uid, const std::string& interface_id, const std::string& conn_id, const char* kind);

  void add_device(const std::string& uid, const std::string& interface_id);
  void remove_device(const std::string& uid);
  void remove_interface(const std::string& interface_id);
  std::string next_interface_id() const;

  void reply_to_device(const std::string& uid, command_type type, error::value code, const std::string& text);
  void reply_device_answer(const std::string& uid, std::uint8_t frame_id, error::value code, const std::string& data);
  void log(const QString& text);

  QString prefix_;
  logger::logger_base* logger_;
  timeouts_base* timeouts_;
  serial_spawn_base* serial_spawn_;
  tcp_spawn_base* tcp_spawn_;
  caf::actor device_manager_;
  caf::actor package_;
  caf::actor transport_;
  interface_table interfaces_;
  device_table devices_;
  // Registers whose OPEN_CONNECTION waits for a link being opened, by interface id.
  std::map<std::string, std::vector<std::string>> waiting_;
  // Service requests sent and not yet answered, by register: the command each answers.
  std::map<std::string, command_type> awaited_;
  // Registers whose connection closed under them while nothing of theirs waited, until they
  // open or close their connection again: their next request hears that the connection was
  // lost, not that no register handles it, so that the device knows it is no longer open.
  std::set<std::string> lost_;
  // Registers being taken back from an earlier session of their serial line: false while the
  // release is on its way, true while the new occupation is.
  std::map<std::string, bool> retaking_;
  // A register on a serial line that answered a request "not occupied" has restarted behind its
  // line: it is occupied again and the request, which it did not carry out, sent once more.
  struct reoccupation {
    std::uint8_t frame_id = 0;  // of the refused answer, which the device hears if this fails
    std::string command;        // the request to send again
    bool resent = false;        // its second answer goes to the device whatever it says
  };
  std::map<std::string, std::string> last_command_;
  std::map<std::string, reoccupation> reoccupying_;
  caf::behavior main_;
  caf::behavior initial_;
};

// Where one link goes, read from an interface's data ("port:baud", "host:port", or for a port
// pair four items of which the last two count). False, with the reason, when the data cannot
// name a port: too few items, a baud rate that is not a positive number, a TCP port that is not
// a number from 1 to 65535, a host holding ':', or an interface type that has no link.
struct link_target {
  enum class kind { serial, tcp } type = kind::serial;
  std::string port_name;   // serial
  int baud_rate = 0;       // serial
  std::string host;        // TCP
  std::uint16_t port = 0;  // TCP
};
bool parse_link_target(const ts::protobuf::device_interface& interface, link_target& out, QString& refusal);

}  // namespace ts::driver
