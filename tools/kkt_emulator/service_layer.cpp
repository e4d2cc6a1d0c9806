/*
 * Answers the driver's packages for the devices named at construction. handle() picks a branch by
 * the request's kind, looks the device up with find(), changes its state or hands a command to
 * tasks_, and fills one response; finish() then lets the fault plan alter the uid and result and
 * serializes it. Commands, uploads and downloads need a device occupied beforehand. Messages no
 * request asked for are built by unsolicited_device_message(), whether they follow an answer or
 * come from the FN's exchange. The fault plan is held by reference and must outlive the layer.
 */
#include "kkt_emulator/service_layer.h"

#include <QByteArray>
#include <QCryptographicHash>

#include "tessel.pb.h"

namespace ts::kkt_emulator {

namespace {

using ts::protobuf::error;

// Sets uid and result on any response message; the fault switches may bend both.
template <typename Inner>
void set_uid_and_result(Inner* inner, const std::string& uid, error result) {
  inner->set_uid(uid);
  inner->set_result(result);
}

// The digest comes out in lower-case hex and is compared as plain text, so the same digest in
// upper case would not match.
std::string md5_hex(const std::string& data) {
  return QCryptographicHash::hash(QByteArray::fromStdString(data), QCryptographicHash::Md5).toHex().toStdString();
}

}  // namespace

// A chunk size of 0 is raised to 1: with 0 a download would give empty chunks, and a reader moving
// on by what it got would stay at one offset. A uid listed twice makes one device, as emplace()
// leaves the first in place.
service_layer::service_layer(const std::vector<std::string>& uids, const command_table& commands, fault_plan& faults,
                             std::size_t download_chunk)
    : tasks_(commands, faults), faults_(faults), download_chunk_(download_chunk == 0 ? 1 : download_chunk) {
  for (const auto& uid : uids) {
    device_state state;
    state.uid = uid;
    state.download_file = "emulated register file\n";
    devices_.emplace(uid, std::move(state));
  }
}

// The pointer stays good while the layer lives: devices are added only in the constructor, and a
// std::map does not move its elements.
device_state* service_layer::find(const std::string& uid) {
  const auto it = devices_.find(uid);
  return it == devices_.end() ? nullptr : &it->second;
}

std::string service_layer::finish(ts::protobuf::response& response, const std::string& kind) {
  // Runs after the request was carried out, so a result code set here changes only what the driver
  // is told: an occupy answered with a failure has still occupied the device. The wrong uid goes
  // in before the bad bytes, so both faults without a text give FF FE followed by "2".
  auto bend = [&](auto* inner) {
    if (auto f = faults_.take(fault::wrong_uid, kind, false)) inner->set_uid(f->text.empty() ? "2" : f->text);
    if (faults_.take(fault::invalid_utf8_uid, kind, false)) inner->set_uid(std::string("\xff\xfe", 2) + inner->uid());
    if (auto f = faults_.take(fault::result_code, kind, false)) inner->set_result(static_cast<error>(f->param));
  };
  // The uid and result sit in the inner message, whose type differs by kind, hence the generic
  // lambda. A kind without a case here goes out untouched by the faults.
  switch (response.data_case()) {
    case ts::protobuf::response::kGetDevices:
      bend(response.mutable_get_devices());
      break;
    case ts::protobuf::response::kDeviceCmd:
      bend(response.mutable_device_cmd());
      break;
    case ts::protobuf::response::kOccupy:
      bend(response.mutable_occupy());
      break;
    case ts::protobuf::response::kUnoccupy:
      bend(response.mutable_unoccupy());
      break;
    case ts::protobuf::response::kUploadFile:
      bend(response.mutable_upload_file());
      break;
    case ts::protobuf::response::kDownloadFile:
      bend(response.mutable_download_file());
      break;
    default:
      break;
  }
  ts::protobuf::base_message package;
  *package.mutable_resp() = response;
  return package.SerializeAsString();
}

// The reply has no packages when there is nothing to answer: no request inside, a kind not served,
// or a command task that keeps silent or drops the link.
service_reply service_layer::handle(std::uint8_t frame_id, const ts::protobuf::base_message& package) {
  service_reply reply;
  if (!package.has_req()) {
    reply.note = package.has_resp() ? "a response sent to the register: ignored" : "empty package: ignored";
    return reply;
  }
  const auto& req = package.req();
  ts::protobuf::response response;
  std::string kind;
  std::vector<bytes> followups;
  std::string uid;

  switch (req.data_case()) {
    case ts::protobuf::request::kOccupy:
    case ts::protobuf::request::kUnoccupy: {
      // Both requests share one path, with occupy as the state wanted. A flag that already equals
      // it is an error: occupying while occupied is true gives DEVICE_OCCUPIED_ALREADY, releasing
      // while it is false gives DEVICE_NOT_OCCUPIED.
      const bool occupy = req.data_case() == ts::protobuf::request::kOccupy;
      const auto& in_uid = occupy ? req.occupy().uid() : req.unoccupy().uid();
      const auto type = occupy ? req.occupy().type() : req.unoccupy().type();
      kind = occupy ? "occupy" : "unoccupy";
      uid = in_uid;
      error result = error::SUCCESS;
      device_state* device = find(in_uid);
      if (device == nullptr) {
        result = error::DEVICE_NOT_FOUND;
      } else if (type == ts::protobuf::OCCUPY_SERVER) {
        // Service mode is entered by the driver that occupies the device.
        if (!device->occupied) {
          result = error::DEVICE_NOT_OCCUPIED;
        } else if (occupy == device->service_mode) {
          result = occupy ? error::DEVICE_OCCUPIED_ALREADY : error::DEVICE_NOT_OCCUPIED;
        } else {
          device->service_mode = occupy;
        }
      } else if (occupy == device->occupied) {
        result = occupy ? error::DEVICE_OCCUPIED_ALREADY : error::DEVICE_NOT_OCCUPIED;
      } else {
        device->occupied = occupy;
        // Service mode ends with the occupation it was entered under; left on, it would make the
        // next driver's OCCUPY_SERVER fail as occupied already.
        if (!occupy) device->service_mode = false;
      }
      if (occupy) {
        auto* out = response.mutable_occupy();
        set_uid_and_result(out, in_uid, result);
        out->set_type(type);
      } else {
        auto* out = response.mutable_unoccupy();
        set_uid_and_result(out, in_uid, result);
        out->set_type(type);
      }
      break;
    }
    case ts::protobuf::request::kGetDevices: {
      kind = "get_devices";
      uid = req.get_devices().uid();
      auto* out = response.mutable_get_devices();
      // The uid asked for only has to be known; the list then names every device, occupied or not.
      device_state* device = find(uid);
      set_uid_and_result(out, uid, device ? error::SUCCESS : error::DEVICE_NOT_FOUND);
      if (device != nullptr) {
        for (const auto& [known_uid, state] : devices_) {
          auto* record = out->add_devices();
          record->set_uid(known_uid);
          record->set_name("kkt emulator");
          record->set_unified(true);
          record->set_printer_exists(true);
          record->set_status(error::SUCCESS);
        }
      }
      break;
    }
    case ts::protobuf::request::kDeviceCmd: {
      kind = "device_cmd";
      uid = req.device_cmd().uid();
      auto* out = response.mutable_device_cmd();
      device_state* device = find(uid);
      if (device == nullptr) {
        set_uid_and_result(out, uid, error::DEVICE_NOT_FOUND);
      } else if (!device->occupied) {
        set_uid_and_result(out, uid, error::DEVICE_NOT_OCCUPIED);
      } else {
        const auto& command = req.device_cmd().command();
        task_reply tasks = tasks_.handle(*device, bytes(command.begin(), command.end()));
        reply.note = tasks.note;
        // Leaves before finish(), so no service fault is taken for an answer that is not sent. The
        // note is already in the reply by now.
        if (tasks.silent || tasks.drop_link) {
          reply.drop_link = tasks.drop_link;
          return reply;
        }
        set_uid_and_result(out, uid, error::SUCCESS);
        out->set_command(std::string(tasks.answer.begin(), tasks.answer.end()));
        // Held back until the answer is in the packages, which must come first.
        followups = std::move(tasks.followups);
      }
      break;
    }
    case ts::protobuf::request::kUploadFile: {
      kind = "upload_file";
      const auto& in = req.upload_file();
      uid = in.uid();
      auto* out = response.mutable_upload_file();
      device_state* device = find(uid);
      error result = error::SUCCESS;
      if (device == nullptr) {
        result = error::DEVICE_NOT_FOUND;
      } else if (!device->occupied) {
        result = error::DEVICE_NOT_OCCUPIED;
      } else if (in.file_type() <= 1) {
        std::string& file = device->files[in.file_type()];
        // A chunk continues the file or rewrites its tail; a gap cannot be filled.
        if (in.offset() > file.size()) {
          result = error::TEST_CMD_ENDED_WITH_ERROR;
        } else {
          // Cutting at the offset serves both cases. For a file of 100 bytes, a 10-byte chunk at
          // 100 appends and gives 110; at 60 it gives 70, the old bytes from 60 on being lost; at
          // 101 it was refused above.
          file.resize(in.offset());
          file += in.chunk();
        }
      } else if (in.file_type() <= 3) {
        device->md5_checks.push_back(in.chunk());
        // Types 2 and 3 carry the digests of files 0 and 1, hence the 2 taken off. A digest for a
        // file not uploaded yet is kept and answered with success, as there is nothing to compare.
        const auto uploaded = device->files.find(in.file_type() - 2);
        if (uploaded != device->files.end() && md5_hex(uploaded->second) != in.chunk()) {
          result = error::TEST_CMD_ENDED_WITH_ERROR;
        }
      } else {
        result = error::TEST_CMD_ENDED_WITH_ERROR;
      }
      set_uid_and_result(out, uid, result);
      break;
    }
    case ts::protobuf::request::kDownloadFile: {
      kind = "download_file";
      const auto& in = req.download_file();
      uid = in.uid();
      auto* out = response.mutable_download_file();
      device_state* device = find(uid);
      if (device == nullptr) {
        set_uid_and_result(out, uid, error::DEVICE_NOT_FOUND);
      } else if (!device->occupied) {
        set_uid_and_result(out, uid, error::DEVICE_NOT_OCCUPIED);
      } else {
        set_uid_and_result(out, uid, error::SUCCESS);
        // An offset at or past the end succeeds without a chunk; the test also keeps substr() from
        // throwing past the end. The 23-byte file in chunks of 10 gives 10, 10 and 3 bytes at
        // offsets 0, 10 and 20, and none at 23.
        if (in.offset() < device->download_file.size()) {
          out->set_chunk(device->download_file.substr(in.offset(), download_chunk_));
        }
      }
      break;
    }
    default:
      reply.note = "request kind not served: ignored";
      return reply;
  }

  outgoing_package answer;
  answer.frame_id = frame_id;
  answer.kind = kind;
  answer.payload = finish(response, kind);
  reply.packages.push_back(std::move(answer));
  for (const auto& command : followups) reply.packages.push_back(unsolicited_device_message(uid, command));
  return reply;
}

// No result is set here, and the uid is not checked against the known devices. The faults are
// asked for under "device_cmd", as for an answer to a command.
outgoing_package service_layer::unsolicited_device_message(const std::string& uid, const bytes& command) {
  ts::protobuf::response response;
  auto* out = response.mutable_device_cmd();
  out->set_uid(uid);
  out->set_command(std::string(command.begin(), command.end()));
  outgoing_package package;
  package.frame_id = unsolicited_frame_id;
  package.kind = "device_cmd";
  package.unsolicited = true;
  package.payload = finish(response, "device_cmd");
  return package;
}

// True says only that fn ran; out is filled only if a slot was completed, and otherwise keeps what
// it held.
bool service_layer::with_exchange(const std::string& uid, const std::function<void(exchange_state&, fault_plan&)>& fn,
                                  std::optional<outgoing_package>& out) {
  device_state* device = find(uid);
  if (device == nullptr) return false;
  fn(device->exchange, faults_);
  const bytes async = tasks_.feed_end_of_transfer(*device);
  if (!async.empty()) out = unsolicited_device_message(uid, async);
  return true;
}

// Gives at most one message a device. The uid beside it is the device's own, even where a fault
// has changed the one inside the payload.
std::vector<std::pair<std::string, outgoing_package>> service_layer::exchange_turn() {
  std::vector<std::pair<std::string, outgoing_package>> out;
  for (auto& [uid, device] : devices_) {
    const bytes async = tasks_.exchange_turn(device);
    if (!async.empty()) out.emplace_back(uid, unsolicited_device_message(uid, async));
  }
  return out;
}

// False stands for an unknown uid as well as for nothing completed, and out is then left alone.
bool service_layer::complete_end_of_transfer(const std::string& uid, const bytes& record, outgoing_package& out) {
  device_state* device = find(uid);
  if (device == nullptr) return false;
  const bytes async = tasks_.complete_end_of_transfer(*device, record);
  if (async.empty()) return false;
  out = unsolicited_device_message(uid, async);
  return true;
}

}  // namespace ts::kkt_emulator
