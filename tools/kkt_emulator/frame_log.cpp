/*
 * Turns a link event or a decoded package into one line of JSON. describe picks the request or
 * response side of a package and copies the fields of its inner message into a frame_record;
 * to_json then prints that record, leaving out optional fields still at their unset value. The two
 * steps share only the record, so one that never went through describe can be printed too.
 */
#include "kkt_emulator/frame_log.h"

#include <google/protobuf/util/json_util.h>

#include <cstdio>

#include "tessel.pb.h"

namespace ts::kkt_emulator {

namespace {

std::string json_string(const std::string& text) {
  std::string out = "\"";
  // The unsigned type matters: as a signed char, a byte such as 0xD0 would be negative and be
  // widened to a wrong escape.
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c >= 0x7F) {
          // Bytes outside printable ASCII are written as escapes, so that a uid that is not
          // valid UTF-8 still gives valid JSON.
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
          out += buffer;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

std::string inner_json(const google::protobuf::Message& inner) {
  std::string json;
  google::protobuf::util::JsonPrintOptions options;
  // Without this, fields holding zero, false or an empty string would be left out, and the log
  // could not show them.
  options.always_print_primitive_fields = true;
  options.preserve_proto_field_names = true;
  // A failed conversion yields an empty object, because to_json inserts this text unquoted and a
  // partial one would break the whole line.
  if (!google::protobuf::util::MessageToJsonString(inner, &json, options).ok()) return "{}";
  return json;
}

// A template because uid() belongs to each generated message class and not to their common base
// Message; inner_json needs only the base.
template <typename Inner>
void fill_common(const Inner& inner, frame_record& record) {
  record.uid = inner.uid();
  record.fields_json = inner_json(inner);
}

void describe_request(const ts::protobuf::request& req, frame_record& record) {
  // Set before the switch, so it holds for every request, though to_json prints it only when kind
  // is not empty.
  record.request = true;
  switch (req.data_case()) {
    case ts::protobuf::request::kGetDevices:
      record.kind = "get_devices";
      fill_common(req.get_devices(), record);
      break;
    case ts::protobuf::request::kDeviceCmd:
      record.kind = "device_cmd";
      fill_common(req.device_cmd(), record);
      record.command.assign(req.device_cmd().command().begin(), req.device_cmd().command().end());
      break;
    case ts::protobuf::request::kOccupy:
      record.kind = "occupy";
      fill_common(req.occupy(), record);
      record.occupy_type = req.occupy().type();
      break;
    case ts::protobuf::request::kUnoccupy:
      record.kind = "unoccupy";
      fill_common(req.unoccupy(), record);
      record.occupy_type = req.unoccupy().type();
      break;
    case ts::protobuf::request::kUploadFile:
      record.kind = "upload_file";
      fill_common(req.upload_file(), record);
      record.file_type = req.upload_file().file_type();
      record.offset = req.upload_file().offset();
      record.chunk.assign(req.upload_file().chunk().begin(), req.upload_file().chunk().end());
      break;
    case ts::protobuf::request::kDownloadFile:
      record.kind = "download_file";
      fill_common(req.download_file(), record);
      record.offset = req.download_file().offset();
      break;
    // This kind and the three after it record only their name; uid and fields_json stay as the
    // caller left them.
    case ts::protobuf::request::kUpdateDevice:
      record.kind = "update_device";
      break;
    case ts::protobuf::request::kRemoveDevice:
      record.kind = "remove_device";
      break;
    case ts::protobuf::request::kSetDeviceMode:
      record.kind = "set_device_mode";
      break;
    case ts::protobuf::request::kGetComPorts:
      record.kind = "get_com_ports";
      break;
    case ts::protobuf::request::DATA_NOT_SET:
      record.kind = "";
      break;
  }
}

// Leaves record.request alone and relies on its default of false, so a record reused after a
// request would still be marked as one.
void describe_response(const ts::protobuf::response& resp, frame_record& record) {
  switch (resp.data_case()) {
    case ts::protobuf::response::kGetDevices:
      record.kind = "get_devices";
      fill_common(resp.get_devices(), record);
      record.result = resp.get_devices().result();
      break;
    case ts::protobuf::response::kDeviceCmd:
      record.kind = "device_cmd";
      fill_common(resp.device_cmd(), record);
      record.result = resp.device_cmd().result();
      record.command.assign(resp.device_cmd().command().begin(), resp.device_cmd().command().end());
      break;
    case ts::protobuf::response::kOccupy:
      record.kind = "occupy";
      fill_common(resp.occupy(), record);
      record.result = resp.occupy().result();
      record.occupy_type = resp.occupy().type();
      break;
    case ts::protobuf::response::kUnoccupy:
      record.kind = "unoccupy";
      fill_common(resp.unoccupy(), record);
      record.result = resp.unoccupy().result();
      record.occupy_type = resp.unoccupy().type();
      break;
    case ts::protobuf::response::kUploadFile:
      record.kind = "upload_file";
      fill_common(resp.upload_file(), record);
      record.result = resp.upload_file().result();
      break;
    case ts::protobuf::response::kDownloadFile:
      record.kind = "download_file";
      fill_common(resp.download_file(), record);
      record.result = resp.download_file().result();
      record.chunk.assign(resp.download_file().chunk().begin(), resp.download_file().chunk().end());
      break;
    // Takes in an unset response as well as any kind not listed above; the empty kind makes
    // to_json omit kind, request and uid.
    default:
      record.kind = "";
      break;
  }
}

}  // namespace

// Expects a fresh record, since only the fields of the matching kind are written and older values
// would remain. A package with neither side leaves the record unchanged.
void describe(const ts::protobuf::base_message& message, frame_record& record) {
  if (message.has_req()) {
    describe_request(message.req(), record);
  } else if (message.has_resp()) {
    describe_response(message.resp(), record);
  }
}

std::string to_hex(const bytes& data) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  // Two digits and a separator per byte, one more than needed since the first byte has no space
  // before it: 0A FF becomes "0a ff".
  out.reserve(data.size() * 3);
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (i != 0) out += ' ';
    out += digits[data[i] >> 4];
    out += digits[data[i] & 0x0F];
  }
  return out;
}

// The conversion to uint8_t wraps negative chars to 128..255, which keeps the digit lookups in
// range.
std::string to_hex(const std::string& data) { return to_hex(bytes(data.begin(), data.end())); }

// Numeric fields use -1 for unset, so a result or offset of 0 is still printed; empty strings and
// byte arrays are dropped. A default record gives {"seq":0,"t_ms":0.000,"dir":"","conn":0}.
std::string to_json(const frame_record& r) {
  std::string out = "{";
  out += "\"seq\":" + std::to_string(r.seq);
  char time[32];
  std::snprintf(time, sizeof time, "%.3f", r.time_ms);
  out += ",\"t_ms\":" + std::string(time);
  out += ",\"dir\":" + json_string(r.direction);
  out += ",\"conn\":" + std::to_string(r.connection);
  if (r.frame_id >= 0) out += ",\"id\":" + std::to_string(r.frame_id);
  if (!r.kind.empty()) {
    out += ",\"kind\":" + json_string(r.kind);
    out += ",\"request\":" + std::string(r.request ? "true" : "false");
    out += ",\"uid\":" + json_string(r.uid);
  }
  if (r.occupy_type >= 0) out += ",\"occupy_type\":" + std::to_string(r.occupy_type);
  if (r.result >= 0) out += ",\"result\":" + std::to_string(r.result);
  if (!r.command.empty()) out += ",\"command\":" + json_string(to_hex(r.command));
  if (r.file_type >= 0) out += ",\"file_type\":" + std::to_string(r.file_type);
  if (r.offset >= 0) out += ",\"offset\":" + std::to_string(r.offset);
  // Only the size is given here, not the chunk's bytes.
  if (!r.chunk.empty()) out += ",\"chunk_size\":" + std::to_string(r.chunk.size());
  // Already JSON from inner_json, so it goes in as a nested object; json_string would turn it into
  // a quoted text.
  if (!r.fields_json.empty()) out += ",\"fields\":" + r.fields_json;
  if (!r.payload.empty()) out += ",\"payload\":" + json_string(to_hex(r.payload));
  if (!r.note.empty()) out += ",\"note\":" + json_string(r.note);
  out += "}";
  return out;
}

}  // namespace ts::kkt_emulator
