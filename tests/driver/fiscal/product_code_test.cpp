/*
 * Checks the building of product code values from driver parameters. One path takes a type, a GTIN
 * and a serial from the store and leaves the bytes in the tag value output; the other takes a
 * marking code and its type and fills output 1162. Both return an error code, and the tests check
 * that a refused input leaves no output behind. make_product_code is also called directly, with
 * raw bytes and no store.
 */
#include "fiscal/product_code.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libkvit.h"
#include "params/param_bytearray.h"
#include "params/param_int.h"
#include "params/param_string.h"
#include "support/hex.h"

namespace {

using namespace ts::driver;
using ts::test::hex;

// An absent output reads as an empty vector, so a missing value shows up as a failed comparison
// and not as a null dereference.
std::vector<std::uint8_t> output_bytes(const parameter_store& store, int id) {
  const params::param* p = store.output(id);
  return p != nullptr ? p->to_bytearray() : std::vector<std::uint8_t>{};
}

// An input marked as not set is left out of the store altogether, which is a different case from
// an empty one: a null GTIN gives no_required_param, an empty string invalid_param.
struct product_code_case {
  const char* name;
  int type;          // -1: not set
  const char* gtin;  // nullptr: not set
  const char* serial;
  error::value expected;
  const char* value;  // the tag value when accepted
};

class form_nomenclature : public ::testing::TestWithParam<product_code_case> {};

// An accepted value is 21 bytes: a two-byte prefix, the GTIN as six bytes big-endian, and the
// serial padded with spaces to 13. Furs leave the six GTIN bytes zero. The largest 14-digit number
// is below 2^48, so it fits in six bytes. The 15-digit row would fit too because of its leading
// zero, which shows that the digit count is what refuses it. In not_digits the sixth character is
// the letter O.
const product_code_case nomenclature_cases[] = {
    {"furs_need_no_gtin", 0, nullptr, "ABC", error::ok,
     "52 46 00 00 00 00 00 00 41 42 43 20 20 20 20 20 20 20 20 20 20"},
    {"goods_pad_the_serial", 1, "04607012345678", "5b", error::ok,
     "44 4D 04 30 A7 55 97 4E 35 62 20 20 20 20 20 20 20 20 20 20 20"},
    {"one_digit_gtin", 2, "7", "s", error::ok, "44 4D 00 00 00 00 00 07 73 20 20 20 20 20 20 20 20 20 20 20 20"},
    {"shoes_are_goods_too", 3, "04630034070012", "Sh1", error::ok,
     "44 4D 04 36 03 89 39 FC 53 68 31 20 20 20 20 20 20 20 20 20 20"},
    {"fifteen_digits", 1, "046070123456789", "s", error::invalid_param, nullptr},
    {"not_digits", 1, "04607O12345678", "s", error::invalid_param, nullptr},
    {"negative", 1, "-1", "s", error::invalid_param, nullptr},
    {"empty_gtin", 1, "", "s", error::invalid_param, nullptr},
    {"no_gtin", 1, nullptr, "s", error::no_required_param, nullptr},
    {"no_type", -1, "1", "s", error::no_required_param, nullptr},
    {"unknown_type", 4, "1", "s", error::not_supported, nullptr},
};

INSTANTIATE_TEST_SUITE_P(cases, form_nomenclature, ::testing::ValuesIn(nomenclature_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(form_nomenclature, builds_the_value_or_refuses_the_inputs) {
  const product_code_case& c = GetParam();
  parameter_store store;
  if (c.type >= 0) store.set_input(LIBKVIT_PARAM_NOMENCLATURE_TYPE, std::make_unique<params::param_int>(c.type));
  if (c.gtin != nullptr) store.set_input(LIBKVIT_PARAM_GTIN, std::make_unique<params::param_string>(QString(c.gtin)));
  store.set_input(LIBKVIT_PARAM_SERIAL_NUMBER, std::make_unique<params::param_string>(QString(c.serial)));
  EXPECT_EQ(form_nomenclature_value(store), c.expected);
  if (c.value != nullptr) {
    EXPECT_EQ(output_bytes(store, LIBKVIT_PARAM_TAG_VALUE), hex(c.value));
  } else {
    EXPECT_EQ(store.output(LIBKVIT_PARAM_TAG_VALUE), nullptr);
  }
}

TEST(product_code, egais_codes_give_their_identifier_and_short_codes_are_refused) {
  const std::string egais2 = "22N00002NU5DBKYDOT17ID980726019019608CW1A4XR5EJ7JKFX7";
  const auto two = make_product_code(1, std::vector<std::uint8_t>(egais2.begin(), egais2.end()));
  ASSERT_TRUE(two.has_value());
  // The identifier is bytes 8 to 30, 23 in all, so a code must reach 31 bytes to hold it; the
  // 30-byte code below is one short. Unlike parse_egais2, this function does not ask for a total
  // of 68.
  std::vector<std::uint8_t> expected(egais2.begin() + 8, egais2.begin() + 31);
  expected.insert(expected.begin(), {0xC5, 0x14});
  EXPECT_EQ(*two, expected);
  EXPECT_FALSE(make_product_code(1, std::vector<std::uint8_t>(30, '1')).has_value());

  const std::string egais3 = "13622200005881";
  const auto three = make_product_code(2, std::vector<std::uint8_t>(egais3.begin(), egais3.end()));
  ASSERT_TRUE(three.has_value());
  // Two prefix bytes and the 14 of the identifier.
  EXPECT_EQ(three->size(), 16u);
  EXPECT_EQ((*three)[1], 0x1E);
  EXPECT_FALSE(make_product_code(2, std::vector<std::uint8_t>(13, '1')).has_value());
}

TEST(product_code, parsing_a_marking_code_fills_tag_1162_or_refuses) {
  parameter_store store;
  store.set_input(LIBKVIT_PARAM_MARKING_CODE_TYPE, std::make_unique<params::param_int>(2));
  const std::string code = "13622200005881";
  // The same store serves each step, and a later set_input replaces the earlier value. The first
  // code lacks its last byte, so the 14-byte identifier cannot be filled.
  store.set_input(LIBKVIT_PARAM_MARKING_CODE,
                  std::make_unique<params::param_bytearray>(std::vector<std::uint8_t>(code.begin(), code.end() - 1)));
  EXPECT_EQ(parse_marking_code_value(store), error::marking_code_conflict) << "13 bytes of 14";
  EXPECT_EQ(store.output(1162), nullptr);
  // Given as text, the code reads as no bytes.
  store.set_input(LIBKVIT_PARAM_MARKING_CODE, std::make_unique<params::param_string>(QString::fromStdString(code)));
  EXPECT_EQ(parse_marking_code_value(store), error::marking_code_conflict);
  store.set_input(LIBKVIT_PARAM_MARKING_CODE,
                  std::make_unique<params::param_bytearray>(std::vector<std::uint8_t>(code.begin(), code.end())));
  ASSERT_EQ(parse_marking_code_value(store), error::ok);
  ASSERT_NE(store.output(1162), nullptr);
  EXPECT_EQ(store.output(1162)->to_bytearray().size(), 16u);

  // The complete code is still set, so the refusal comes from the type alone.
  store.set_input(LIBKVIT_PARAM_MARKING_CODE_TYPE, std::make_unique<params::param_int>(3));
  EXPECT_EQ(parse_marking_code_value(store), error::not_supported);

  parameter_store empty;
  EXPECT_EQ(parse_marking_code_value(empty), error::no_required_param);
}

}  // namespace
