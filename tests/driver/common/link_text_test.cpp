/*
 * Checks the two functions that turn link data into text: bytes_to_hex for raw bytes and
 * interface_to_text for an interface record. Both are compared with complete expected strings, so
 * the separators, the digit case and the order of the fields are fixed as well as the values.
 */
#include "common/link_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tessel.pb.h"

namespace {

struct hex_case {
  std::vector<uint8_t> bytes;
  std::string separator;
  const char* expected;
};

TEST(bytes_to_hex, writes_two_lower_case_digits_and_the_separator_after_every_byte) {
  // The separator also follows the last byte, so a result ends in it unless it is empty, and no
  // bytes give an empty text whatever the separator is.
  const std::vector<hex_case> cases = {
      {{0x0A, 0xFF, 0x00}, " ", "0a ff 00 "},
      {{0x05}, "-", "05-"},
      {{0x01, 0xAB}, "", "01ab"},
      {{}, " ", ""},
      {{}, "", ""},
      {{0x00, 0x0F, 0x10, 0x7F, 0x80, 0xF0}, ", ", "00, 0f, 10, 7f, 80, f0, "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ts::bytes_to_hex(c.bytes, c.separator), QString::fromLatin1(c.expected))
        << "separator [" << c.separator << "]";
  }
}

TEST(bytes_to_hex, every_byte_value) {
  std::vector<uint8_t> all;
  std::string expected;
  static const char digits[] = "0123456789abcdef";
  for (int b = 0; b < 256; ++b) {
    all.push_back(static_cast<uint8_t>(b));
    // The upper four bits give the first digit and the lower four the second, so AB hex becomes a
    // and then b.
    expected += digits[b >> 4];
    expected += digits[b & 0x0F];
    expected += ':';
  }
  EXPECT_EQ(ts::bytes_to_hex(all, ":").toStdString(), expected);
}

TEST(bytes_to_hex, separator_is_taken_as_utf8) {
  // The middle dot takes two bytes in UTF-8 and must come out as one character; read byte by byte
  // it would turn into two.
  EXPECT_EQ(ts::bytes_to_hex({0x01, 0x02}, "·"), QString::fromUtf8("01·02·"));
}

// Takes the enumerations as plain integers so that a case can also pass numbers the schema does
// not define, such as type 9 or direction -1.
ts::protobuf::device_interface make_interface(const std::string& id, int type, int dir, int module,
                                              const std::string& data) {
  ts::protobuf::device_interface i;
  i.set_id(id);
  i.set_type(static_cast<ts::protobuf::interface_type>(type));
  i.set_dir(static_cast<ts::protobuf::interface_direction>(dir));
  i.set_module(static_cast<ts::protobuf::interface_module>(module));
  i.set_data(data);
  return i;
}

struct interface_case {
  ts::protobuf::device_interface interface;
  const char* expected;
};

TEST(interface_to_text, names_the_enum_values) {
  using namespace ts::protobuf;
  const std::vector<interface_case> cases = {
      {make_interface("1", COM, DIR_IN, MAIN, ""), "{id=1, type=COM, dir=DIR_IN, module=MAIN, data=}"},
      {make_interface("2", TCP, DIR_OUT, PRINTER, "192.168.0.10:5555"),
       "{id=2, type=TCP, dir=DIR_OUT, module=PRINTER, data=192.168.0.10:5555}"},
      {make_interface("", NONE_CONNECTION, DIR_IN, FN, "/dev/ttyS0:115200"),
       "{id=, type=NONE_CONNECTION, dir=DIR_IN, module=FN, data=/dev/ttyS0:115200}"},
      {make_interface("3", COM_PAIR, DIR_IN, MAIN, "COM3:9600"),
       "{id=3, type=COM_PAIR, dir=DIR_IN, module=MAIN, data=COM3:9600}"},
      // Numbers the schema does not define (a parsed record may carry any) are shown as numbers.
      {make_interface("4", 9, -1, 100, "x"), "{id=4, type=9, dir=-1, module=100, data=x}"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ts::interface_to_text(c.interface), QString::fromUtf8(c.expected));
  }
}

TEST(interface_to_text, texts_are_copied_as_they_are) {
  // Place markers inside the texts are not filled a second time, and UTF-8 survives.
  const auto i = make_interface("%2", ts::protobuf::COM, ts::protobuf::DIR_IN, ts::protobuf::MAIN, "%1 %5 касса");
  // If the texts were put in one after another, the %2 given as the id would itself be taken for a
  // place and filled with a later text. The expected string shows it untouched.
  EXPECT_EQ(ts::interface_to_text(i),
            QString::fromUtf8("{id=%2, type=COM, dir=DIR_IN, module=MAIN, data=%1 %5 касса}"));
}

}  // namespace
