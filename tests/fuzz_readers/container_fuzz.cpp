// libFuzzer target over the container headers of the FN's servers (OFD, marking server, key
// server): the relay asks them whether the bytes a server sent so far are one complete
// container of its register. The input picks the header kind, its protocol version and FN
// number, and gives the bytes: raw, or behind the header the relay would expect so that the
// length and the body are reached. A complete container is exactly its header and the body it
// announces; anything else gives no body.
// Built and run by scripts/fuzz_readers.sh.
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "ofd/container_header.h"

namespace {

using namespace ts::ecr::fn_core;

void check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "container_fuzz: broken: %s\n", what);
  std::abort();
}

std::unique_ptr<base_header> header_of(std::uint8_t kind) {
  switch (kind % 3) {
    case 0:
      return std::make_unique<ofd_header>();
    case 1:
      return std::make_unique<oism_header>();
    default:
      return std::make_unique<okp_header>();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const std::unique_ptr<base_header> header = header_of(data[0]);
  header->set_version_p(data[1]);
  // FN numbers are sixteen digits; a register may give another length.
  const std::size_t number_length = data[2] % 20;
  std::size_t at = 3;
  QString number;
  for (; at < size && static_cast<std::size_t>(number.size()) < number_length; ++at)
    number += QChar(QLatin1Char(static_cast<char>(data[at])));
  header->set_fn_number(number);
  const bool behind_header = (data[0] & 0x80) != 0;
  std::vector<std::uint8_t> bytes;
  if (behind_header && at + 2 <= size) {
    header->set_container_length(static_cast<std::uint16_t>(data[at] | data[at + 1] << 8));
    at += 2;
    bytes = header->serialize();
  }
  bytes.insert(bytes.end(), data + at, data + size);
  const std::vector<std::uint8_t> exact(bytes);  // exact size: a read past the end is caught

  bool complete = true;
  const std::vector<std::uint8_t> body = header->parse(exact, complete);
  if (!complete) {
    check(body.empty(), "no body without a complete container");
    return 0;
  }
  const std::vector<std::uint8_t> own = header->serialize();
  check(exact.size() >= own.size(), "a complete container holds its header");
  check(body.size() == exact.size() - own.size(), "the body is everything after the header");
  check(std::equal(body.begin(), body.end(), exact.end() - static_cast<std::ptrdiff_t>(body.size())),
        "the body is the container's own bytes");
  // The fields the relay checks are its own: signature, versions and FN number.
  check(std::equal(own.begin(), own.begin() + 8, exact.begin()), "signature and versions are the header's");
  return 0;
}
