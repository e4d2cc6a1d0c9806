// Register text for scripts: what the register stores is in its own one-byte character set,
// the one the driver writes text with, so scripts decode register bytes here rather than with a
// code page of their own.
#include <cstdint>

#include "codec/codec_text.h"
#include "duktape/duk_text.h"
#include "duktape/kvit/kvit_parts.h"
#include "duktape/kvit/native.h"

namespace ts::driver::kvit {

namespace {

// (bytes): the text of the register bytes of a Uint8Array (or any buffer), one character per
// byte through the register's main character set.
duk_ret_t decode_device_text(duk_context* ctx) {
  duk_size_t size = 0;
  const auto* data = static_cast<const std::uint8_t*>(duk_require_buffer_data(ctx, 0, &size));
  return guarded(ctx, [&] {
    duk::push_text(ctx, codec::decode_text(data, data != nullptr ? size : 0));
    return 1;
  });
}

}  // namespace

const std::vector<function_entry>& text_functions() {
  static const std::vector<function_entry> functions = {
      {"decodeDeviceText", &decode_device_text, 1},
  };
  return functions;
}

}  // namespace ts::driver::kvit
