/*
 * Checks base64_decode and base64_encode against fixed pairs, including input that is cut short or
 * broken, and then against each other over every byte value.
 */
#include "codec/base64.h"

#include <gtest/gtest.h>

namespace {

std::string decoded(const std::string& text) {
  const std::vector<unsigned char> bytes = base64_decode(text);
  return std::string(bytes.begin(), bytes.end());
}

TEST(addin_base64, decoding_stops_at_the_first_character_outside_the_alphabet) {
  struct case_ {
    const char* text;
    // A std::string with its own length, because the last case holds zero bytes that would end a C
    // string.
    std::string bytes;
  };
  // Decoding keeps what came before the stopping character: a space, a line break, padding in the
  // middle, or the - and _ of the URL alphabet.
  const case_ cases[] = {
      {"TWFu", "Man"},
      {"TWE=", "Ma"},
      {"TWE", "Ma"},  // without its padding
      {"TQ==", "M"},
      {"TQ", "M"},
      {"TWFuTWFu", "ManMan"},
      {"TWFu TWFu", "Man"},
      {"TWFu\nTWFu", "Man"},
      {"TWFu=TWFu", "Man"},
      {"TWFu-TWFu", "Man"},
      {"TWFu_TWFu", "Man"},
      {"TWFuT", "Man"},  // one leftover character adds nothing
      {"T", ""},
      {"", ""},
      {" TWFu", ""},
      {"+/8=", "\xFB\xFF"},
      {"AP8A", std::string("\x00\xFF\x00", 3)},
  };
  for (const case_& c : cases) EXPECT_EQ(decoded(c.text), c.bytes) << '"' << c.text << '"';
}

TEST(addin_base64, encoding_pads_the_last_group) {
  const auto encoded = [](const std::string& bytes) {
    return base64_encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  };
  EXPECT_EQ(encoded(""), "");
  EXPECT_EQ(encoded("M"), "TQ==");
  EXPECT_EQ(encoded("Ma"), "TWE=");
  EXPECT_EQ(encoded("Man"), "TWFu");
  EXPECT_EQ(encoded("\xFB\xFF"), "+/8=");
  // The 256 bytes make 85 full groups and one byte over, so the round trip covers padding too.
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(decoded(encoded(all)), all);
}

}  // namespace
