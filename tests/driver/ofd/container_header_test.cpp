/*
 * Tests how container headers are written and read back. The first test compares a serialized
 * header with fixed bytes, the second checks how a version code becomes version P. The remaining
 * tests build containers with the container() helper, damage some of them at known offsets and
 * hand them to a header's parse(), which returns the body and reports through its second argument
 * whether the data was one complete, matching container. The offsets all rest on a 30-byte header
 * in front of the body.
 */
#include "ofd/container_header.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "support/hex.h"

namespace ts::test {
namespace {

using ecr::fn_core::base_header;
using ecr::fn_core::ofd_header;
using ecr::fn_core::oism_header;
using ecr::fn_core::okp_header;
using bytes = std::vector<std::uint8_t>;

// Sixteen digits, which fill bytes 8 to 23 of a serialized header.
const QString fn = QStringLiteral("9999078900012345");

// The OKP header's bytes, as the key server expects them.
TEST(container_header, okp_serialize_gives_the_golden_bytes) {
  okp_header h;
  h.set_version_p(1);
  h.set_fn_number(fn);
  // Bytes 6 and 7 hold version P, high byte first (00 01), and the FN digits follow in ASCII, 39
  // being '9'.
  EXPECT_EQ(to_hex(h.serialize()),
            "DD 80 CA A1 82 A1 00 01 39 39 39 39 30 37 38 39 30 30 30 31 32 33 34 35 00 00 14 00 00 00");
}

TEST(container_header, ofd_version_p_follows_the_ffd_version_code) {
  // The code is an int so that a failure message prints it as a number; a uint8_t would be
  // streamed as a character.
  const std::vector<std::pair<int, std::uint16_t>> rows = {{1, 0x0105}, {2, 0}, {3, 0x0110}, {4, 0x0120},
                                                           {0, 0},      {5, 0}, {255, 0}};
  for (const auto& [code, expected] : rows) {
    ofd_header h;
    h.set_version_p(static_cast<std::uint8_t>(code));
    EXPECT_EQ(h.version_p(), expected) << "code " << code;
  }
  EXPECT_EQ(ofd_header().version_p(), 0);
}

// A container of the header's kind, FN number and versions with a body of n bytes.
bytes container(const base_header& kind, std::size_t n, std::uint16_t announced) {
  // The announced length is independent of n, so container(ofd, 93, 94) gives 123 bytes that
  // promise 124.
  std::unique_ptr<base_header> copy = std::make_unique<base_header>(kind.signature(), kind.version_s());
  copy->set_version_p(static_cast<std::uint8_t>(kind.version_p()));
  copy->set_fn_number(fn);
  copy->set_container_length(announced);
  bytes out = copy->serialize();
  // base_header keeps only the low byte of version P: write the real one.
  out[6] = static_cast<std::uint8_t>(kind.version_p() >> 8);
  out[7] = static_cast<std::uint8_t>(kind.version_p() & 0xFF);
  for (std::size_t i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(i));
  return out;
}

TEST(container_header, parse_takes_exactly_one_container_of_its_kind_and_fn_number) {
  ofd_header ofd;
  ofd.set_version_p(4);
  ofd.set_fn_number(fn);
  oism_header oism;
  oism.set_version_p(1);
  oism.set_fn_number(fn);
  okp_header okp;
  okp.set_version_p(1);
  okp.set_fn_number(fn);

  struct row {
    const char* what;
    const base_header* reader;
    std::function<bytes()> data;
    bool complete;
  };
  const std::vector<row> rows = {
      {"ofd, whole", &ofd, [&] { return container(ofd, 94, 94); }, true},
      {"ofd, empty body", &ofd, [&] { return container(ofd, 0, 0); }, true},
      {"ofd, a body byte short", &ofd, [&] { return container(ofd, 93, 94); }, false},
      {"ofd, a body byte more", &ofd, [&] { return container(ofd, 95, 94); }, false},
      {"ofd, under 30 bytes", &ofd,
       [&] {
         // With no body, the byte removed is the header's last, which leaves 29.
         bytes b = container(ofd, 0, 0);
         b.pop_back();
         return b;
       },
       false},
      {"oism, whole", &oism, [&] { return container(oism, 10, 10); }, true},
      {"okp, whole", &okp, [&] { return container(okp, 10, 10); }, true},
      {"okp read as oism (version S)", &oism, [&] { return container(okp, 10, 10); }, false},
      {"oism read as ofd (signature)", &ofd, [&] { return container(oism, 10, 10); }, false},
      {"ofd, another FN number", &ofd,
       [&] {
         bytes b = container(ofd, 10, 10);
         // Byte 23 is the last FN digit, '5' in fn.
         b[23] = '6';
         return b;
       },
       false},
      {"ofd, version P of FFD 1.1", &ofd,
       [&] {
         bytes b = container(ofd, 10, 10);
         // Turns version P from 0x0120 (code 4) into 0x0110 (code 3).
         b[7] = 0x10;
         return b;
       },
       false},
      {"flags and trailer are not checked", &okp,
       [&] {
         bytes b = container(okp, 3, 3);
         b[26] = 0xFF;
         b[29] = 0xFF;
         return b;
       },
       true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const bytes data = r.data();
    // Starts as the opposite of the expected value, so a parse() that never writes the flag fails
    // the row.
    bool complete = !r.complete;
    const bytes body = r.reader->parse(data, complete);
    EXPECT_EQ(complete, r.complete);
    if (r.complete) {
      EXPECT_EQ(body, bytes(data.begin() + 30, data.end()));
    } else {
      EXPECT_TRUE(body.empty());
    }
  }
}

TEST(container_header, without_fn_number_or_ffd_version_nothing_is_complete) {
  okp_header set;
  set.set_version_p(1);
  set.set_fn_number(fn);
  const bytes data = container(set, 5, 5);
  okp_header no_number;
  no_number.set_version_p(1);
  bool complete = true;
  EXPECT_TRUE(no_number.parse(data, complete).empty());
  EXPECT_FALSE(complete);

  ofd_header with_version;
  with_version.set_version_p(4);
  with_version.set_fn_number(fn);
  ofd_header no_version;
  no_version.set_fn_number(fn);
  // The flag is false after the first parse, so it must be set again for the next check to prove
  // anything.
  complete = true;
  (void)no_version.parse(container(with_version, 5, 5), complete);
  EXPECT_FALSE(complete);
}

}  // namespace
}  // namespace ts::test
