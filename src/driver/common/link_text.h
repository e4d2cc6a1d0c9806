#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

namespace ts::protobuf {
class device_interface;
}

namespace ts {

// Each byte as two lower-case hexadecimal digits followed by `separator`, the last byte
// included: {0x0a, 0xff} with " " gives "0a ff ". An empty vector gives an empty text.
QString bytes_to_hex(const std::vector<uint8_t>& bytes, const std::string& separator);

// One-line form of a register interface for log lines:
// "{id=1, type=COM, dir=DIR_IN, module=MAIN, data=/dev/ttyS0:115200}".
// Enum values are named through the schema's descriptors; a number the schema does not
// define is written in decimal.
QString interface_to_text(const ts::protobuf::device_interface& interface);

}  // namespace ts
