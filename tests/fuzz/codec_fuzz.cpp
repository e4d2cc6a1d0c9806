// libFuzzer target over the register byte readers, the text code pages, the
// double digits, the marking-code parsers and the decoding of register settings.
// Built and run by scripts/fuzz.sh.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "codec/byte_cursor.h"
#include "codec/codec_readers.h"
#include "codec/codec_text.h"
#include "codec/double_to_digits.h"
#include "dictionary/device_setting_info.h"
#include "fiscal/marking_code.h"
#include "fiscal/setting_value.h"
#include "libkvit.h"
#include "params/param_bytearray.h"
#include "params/param_double.h"
#include "params/parameter_store.h"

namespace {

using namespace ts::codec;
using bytes = std::vector<std::uint8_t>;

void check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

// Runs the readers as the input itself dictates: an op byte, for sized
// readers a size byte, then the field. Every read must stay inside the bytes
// and a failed cursor must stay failed.
void run_readers(const bytes& data) {
  byte_cursor in(data);
  while (!in.failed() && !in.at_end()) {
    const std::uint8_t op = read_uint8(in);
    const std::size_t size = op >= 16 ? read_uint8(in) % 24 : 0;
    const std::size_t before = in.offset();
    switch (op % 32) {
      case 0:
        read_uint16_be(in);
        break;
      case 1:
        read_uint16_le(in);
        break;
      case 2:
        read_uint24_le(in);
        break;
      case 3:
        read_uint32_be(in);
        break;
      case 4:
        read_uint32_le(in);
        break;
      case 5:
        read_uint40_le(in);
        break;
      case 6:
        read_uint48_le(in);
        break;
      case 7:
        read_uint56_le(in);
        break;
      case 8:
        read_date_bcd(in);
        break;
      case 9:
        read_date_time_bcd5(in);
        break;
      case 10:
        read_date_time_bcd(in);
        break;
      case 11:
        read_date_time_bcd_ymd(in);
        break;
      case 12:
        read_date(in);
        break;
      case 13:
        read_date_time(in);
        break;
      case 14:
        read_vln32(in);
        break;
      case 15:
        read_vln64(in);
        break;
      case 16:
        check(read_bytes(in, size).size() == (in.failed() ? 0 : size));
        break;
      case 17:
        read_string(in, size);
        break;
      case 18:
        check(read_text(in, size).size() == static_cast<int>(in.failed() ? 0 : size));
        break;
      case 19:
        read_bcd(in, size);
        break;
      case 20:
        read_fvln(in, size);
        break;
      case 21:
        read_money(in, size);
        break;
      case 22: {
        byte_cursor field = in.take(size);
        read_vln64(field);
        break;
      }
      default:
        in.skip(size);
        break;
    }
    check(in.offset() <= data.size());
    check(in.offset() >= before);
  }
  if (in.failed()) {
    check(read_uint8(in) == 0 && in.failed() && in.remaining() == 0);
  }
}

void run_text(const bytes& data) {
  const QString main = decode_text(data);
  check(main.size() == static_cast<int>(data.size()));
  const bytes encoded = encode_text(main);
  check(encoded.size() == data.size());
  check(decode_text(encoded) == main);
  check(decode_text_alt(data).size() == static_cast<int>(data.size()));
  encode_text(QString::fromUtf8(reinterpret_cast<const char*>(data.data()), static_cast<int>(data.size())));
}

void run_double(const bytes& data) {
  if (data.size() < 8) {
    return;
  }
  double value = 0;
  std::memcpy(&value, data.data(), sizeof value);
  int point = 0;
  int sign = 0;
  const std::string digits = double_to_digits(value, point, sign);
  check(!digits.empty());
  check(sign == (std::signbit(value) ? 1 : 0));
  if (!std::isfinite(value)) {
    check(point == 9999);
    return;
  }
  check(digits.size() <= 17);
  check(digits == "0" || (digits.front() != '0' && digits.back() != '0'));
  const std::string text = "0." + digits + "e" + std::to_string(point);
  check(std::strtod(text.c_str(), nullptr) == std::fabs(value));

  // The byte form reads back as the magnitude where the division is exact.
  const bytes fvln = ts::driver::params::param_double(value).to_bytearray();
  if (fvln.size() >= 2 && fvln[0] <= 22) {
    byte_cursor in(fvln);
    read_uint8(in);
    if (read_vln64(in) <= (std::uint64_t{1} << 53)) {
      check(ts::driver::params::param_bytearray(fvln).to_double() == std::fabs(value));
    }
  }
}

void run_marking(const bytes& code) {
  using namespace ts::driver;
  const bytes value = form_nomenclature_code(code);
  check(value.size() >= 2);
  const gs1_code gs1 = parse_gs1(code);
  check(gs1.ai91_pos >= 0 && gs1.ai91_pos <= static_cast<int>(code.size()));
  check(gs1.serial.size() <= 20);
  parse_gs_tobacco(code);
  QString id;
  parse_egais2(code, id);
  parse_egais3(code, id);
  is_ean8(code);
  is_ean13(code);
  is_itf14(code);
  is_fur_code(code);
}

void run_bytearray(const bytes& data) {
  const ts::driver::params::param_bytearray p(data);
  p.to_int();
  p.to_int64();
  p.to_double();
  check(p.to_string().size() == static_cast<int>(data.size() * 3));
}

// A register setting's bytes: the first byte picks a known setting, the second the length the
// value is given; the decoder stays inside that length and stores a value only when it says so.
void run_setting(const bytes& data) {
  if (data.size() < 2) return;
  static const std::vector<std::uint16_t> settings = ts::driver::known_device_settings();
  const std::uint16_t setting = settings[data[0] % settings.size()];
  byte_cursor in(data.data() + 2, data.size() - 2);
  const std::size_t length = data[1];
  ts::driver::parameter_store store;
  const bool decoded = ts::driver::decode_setting_value(setting, in, length, store);
  check(in.offset() <= data.size() - 2);
  if (length <= data.size() - 2) check(in.offset() == length);
  if (!decoded) check(store.output(LIBKVIT_PARAM_SETTING_VALUE) == nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The parsers trace their decisions on standard output.
  std::freopen("/dev/null", "w", stdout);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An exact-size copy, so that any read past the end hits the sanitizer.
  const bytes input(data, data + size);
  run_readers(input);
  run_text(input);
  run_double(input);
  run_marking(input);
  run_bytearray(input);
  run_setting(input);
  return 0;
}
