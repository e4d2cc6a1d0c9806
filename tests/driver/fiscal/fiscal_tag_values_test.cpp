#include "fiscal/fiscal_tag_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "params/param_bytearray.h"
#include "params/param_double.h"
#include "params/param_string.h"
#include "support/hex.h"

namespace {

using ts::driver::parameter_store;
using ts::driver::tag_tlv_result;
using ts::test::hex;
namespace params = ts::driver::params;

std::vector<std::uint8_t> tlvs_of(const parameter_store& store, int tag, tag_tlv_result expected) {
  std::vector<std::uint8_t> out = hex("EE");  // appended to, never cleared
  EXPECT_EQ(ts::driver::append_tag_tlv(store, tag, out), expected);
  return out;
}

TEST(fiscal_tag_values, tlvs_of_a_tag_by_its_value_type) {
  parameter_store store;
  // 1020 is money: kopecks as VLN, halves away from zero.
  store.append_tag(1020, std::make_shared<params::param_double>(0.125));
  EXPECT_EQ(tlvs_of(store, 1020, tag_tlv_result::written), hex("EE FC 03 01 00 0D"));
  // 1008 is text: a character the register cannot show becomes a space.
  store.append_tag(1008, std::make_shared<params::param_string>(QString::fromUtf8("a日b")));
  EXPECT_EQ(tlvs_of(store, 1008, tag_tlv_result::written), hex("EE F0 03 03 00 61 20 62"));
  // Every value of a tag, in the order set.
  store.append_tag(1222, std::make_shared<params::param_bytearray>(hex("01")));
  store.append_tag(1222, std::make_shared<params::param_bytearray>(hex("02")));
  store.append_tag(1222, std::make_shared<params::param_bytearray>(hex("03")));
  EXPECT_EQ(tlvs_of(store, 1222, tag_tlv_result::written), hex("EE C6 04 01 00 01 C6 04 01 00 02 C6 04 01 00 03"));
  EXPECT_EQ(tlvs_of(store, 1021, tag_tlv_result::absent), hex("EE"));
}

TEST(fiscal_tag_values, amounts_without_a_register_form_are_refused_whole) {
  for (const double v : {-0.01, std::nan(""), 1e300}) {
    parameter_store store;
    store.append_tag(1020, std::make_shared<params::param_double>(10.0));
    store.append_tag(1020, std::make_shared<params::param_double>(v));
    EXPECT_EQ(tlvs_of(store, 1020, tag_tlv_result::invalid), hex("EE")) << v;
  }
}

// A number set as a double reaches the FN as the number it is, or not at all: the FVLN form a
// double otherwise takes has no sign and no width of the tag's.
TEST(fiscal_tag_values, a_double_for_a_tag_of_whole_numbers_is_that_number_or_refused) {
  struct row {
    int tag;
    double value;
    const char* tlv;  // "" when refused
  };
  const row rows[] = {
      {1205, 2147483648.0, "B5 04 04 00 00 00 00 80"},  // bit 31 of the bit field
      {1205, 4294967295.0, "B5 04 04 00 FF FF FF FF"},
      {1205, 4294967296.0, ""},  // 2^32: past 32 bits
      {1205, -2147483648.0, ""},
      {1271, 7.0, "F7 04 01 00 07"},  // a byte
      {1271, 255.0, "F7 04 01 00 FF"},
      {1271, 256.0, ""},
      {1271, -1.0, ""},                      // was sent as 00 01, read by the FN as 256
      {1213, 65535.0, "BD 04 02 00 FF FF"},  // 16 bits
      {1213, 65536.0, ""},
      {1040, 12.5, ""},                                 // not whole
      {1012, 1700000000.0, "F4 03 04 00 00 F1 53 65"},  // a time
      {1001, 1.0, "E9 03 01 00 01"},                    // a flag
      {1001, 2.0, ""},
      {1023, 2.5, "FF 03 02 00 01 19"},  // a decimal number keeps its FVLN
      {1023, -2.5, ""},
      {1023, INFINITY, ""},
      // FVLN counts its decimal places in one byte and its mantissa in 64 bits.
      {1023, 1e-255, "FF 03 02 00 FF 01"},
      {1023, 1e-256, ""},
      {1023, 1e19, "FF 03 09 00 00 00 00 E8 89 04 23 C7 8A"},
      {1023, 1e20, ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(r.tag) + " = " + std::to_string(r.value));
    parameter_store store;
    store.append_tag(r.tag, std::make_shared<params::param_double>(r.value));
    if (*r.tlv == 0) {
      EXPECT_EQ(tlvs_of(store, r.tag, tag_tlv_result::invalid), hex("EE"));
    } else {
      EXPECT_EQ(tlvs_of(store, r.tag, tag_tlv_result::written), hex(std::string("EE ") + r.tlv));
    }
  }
}

TEST(fiscal_tag_values, stored_tag_values_by_type) {
  struct row {
    std::uint16_t tag;
    std::string bytes;  // length and value
    std::string expected;
    bool fits;
  };
  const std::vector<row> rows = {
      {1162, "02 00 AB CD", "abcd", true},              // bytes
      {1300, "02 00 41 42", "AB", true},                // text
      {1023, "03 00 02 39 30", "123.45", true},         // FVLN 12345 / 10^2
      {1057, "02 00 01 02", "513", true},               // bit field, little-endian
      {1054, "01 00 03", "3", true},                    // one byte
      {1020, "02 00 39 30", "123.45", true},            // money in kopecks
      {1213, "02 00 34 12", "4660", true},              // uint16
      {1040, "04 00 01 00 00 00", "1", true},           // uint32
      {1012, "04 00 00 F1 53 65", "1700000000", true},  // unix time
      {1001, "01 00 01", "true", true},                 // flag
      {1213, "01 00 34", "", false},                    // too short for its type
      {1162, "05 00 AB", "", false},                    // length past the end
      {1057, "05 00 01 02 03 04 05", "0", true},        // a bit field longer than four bytes reads as 0
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.tag) + ": " + r.bytes);
    parameter_store store;
    const std::vector<std::uint8_t> bytes = hex(r.bytes);
    ts::codec::byte_cursor in(bytes);
    EXPECT_EQ(ts::driver::store_tag_value(store, r.tag, in, 7), r.fits);
    const params::param* out = store.output(7);
    if (!r.fits) {
      EXPECT_EQ(out, nullptr);
      continue;
    }
    ASSERT_NE(out, nullptr);
    const QString text = r.tag == 1162
                             ? QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(out->to_bytearray().data()),
                                                              static_cast<int>(out->to_bytearray().size()))
                                                       .toHex())
                             : (r.tag == 1001 ? (out->to_bool() ? "true" : "false") : out->to_string());
    if (r.tag == 1023 || r.tag == 1020)
      EXPECT_DOUBLE_EQ(out->to_double(), 123.45);
    else if (r.tag == 1012)
      EXPECT_EQ(out->to_int64(), 1700000000);
    else
      EXPECT_EQ(text.toStdString(), r.expected);
  }
}

TEST(fiscal_tag_values, product_codes_by_form) {
  struct row {
    std::string code;
    int tag;
  };
  const std::vector<row> rows = {{"46000002", 1301},        // EAN-8
                                 {"4600000000008", 1302},   // EAN-13
                                 {"14600000000005", 1303},  // ITF-14
                                 {"0104600000000008215abc\x1d"
                                  "93dGVz",
                                  1304},
                                 {"AB-123456-ABCDEFGHIJ", 1307},
                                 {"not a code", 1300}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.code);
    parameter_store store;
    ts::driver::set_product_code(store, QString::fromStdString(r.code));
    ASSERT_EQ(store.input_tag_params.size(), 1u);
    EXPECT_EQ(store.input_tag_params.begin()->first, r.tag);
    EXPECT_EQ(store.input_tag_params.begin()->second[0]->to_string().toStdString(), r.code);
  }
}

// The mappings of tax types and FFD versions; a tax type that is none of the LIBKVIT_TAX_ ones
// has no rate code.
TEST(fiscal_tag_values, tax_and_ffd_mappings) {
  const std::vector<std::pair<int, int>> tax = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 1}, {8, 3}};
  for (const auto& [type, code] : tax) EXPECT_EQ(ts::driver::tax_type_to_device(type), code) << type;
  for (const std::uint64_t type : {std::uint64_t{9}, std::uint64_t{10}, std::uint64_t{99}, UINT64_MAX})
    EXPECT_EQ(ts::driver::tax_type_to_device(type), std::nullopt) << type;
  const std::vector<std::pair<int, int>> ffd = {{0, 0}, {1, 100}, {2, 105}, {3, 110}, {4, 120}, {5, 0}};
  for (const auto& [code, value] : ffd) {
    EXPECT_EQ(ts::driver::ffd_version_to_param(code), static_cast<std::uint64_t>(value)) << code;
    if (value != 0) {
      EXPECT_EQ(ts::driver::ffd_version_from_param(value), static_cast<std::uint64_t>(code));
    }
  }
  EXPECT_EQ(ts::driver::ffd_version_from_param(106), 0u);
}

}  // namespace
