#include "common/link_text.h"

#include <google/protobuf/descriptor.h>

#include <iomanip>
#include <sstream>

#include "tessel.pb.h"

namespace ts {

QString bytes_to_hex(const std::vector<uint8_t>& bytes, const std::string& separator) {
  std::ostringstream out;
  out << std::hex << std::setfill('0');
  for (const uint8_t b : bytes) {
    out << std::setw(2) << static_cast<unsigned>(b) << separator;
  }
  return QString::fromStdString(out.str());
}

namespace {

// Name of `number` in `descriptor`; an undefined number (a register may send any value)
// is shown as itself rather than as an empty text.
QString enum_value_text(const google::protobuf::EnumDescriptor* descriptor, int number) {
  const google::protobuf::EnumValueDescriptor* value = descriptor->FindValueByNumber(number);
  if (value == nullptr) {
    return QString::number(number);
  }
  return QString::fromStdString(value->name());
}

}  // namespace

QString interface_to_text(const ts::protobuf::device_interface& interface) {
  // One multi-argument arg() call: a "%N" inside the id or the data stays as it is
  // instead of being replaced by a later argument.
  return QStringLiteral("{id=%1, type=%2, dir=%3, module=%4, data=%5}")
      .arg(QString::fromStdString(interface.id()),
           enum_value_text(ts::protobuf::interface_type_descriptor(), interface.type()),
           enum_value_text(ts::protobuf::interface_direction_descriptor(), interface.dir()),
           enum_value_text(ts::protobuf::interface_module_descriptor(), interface.module()),
           QString::fromStdString(interface.data()));
}

}  // namespace ts
