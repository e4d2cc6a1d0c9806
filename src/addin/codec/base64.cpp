/*
 * Turns bytes into Base64 text and back through one alphabet, in which a character's position is
 * its 6-bit value; decoding gathers four values into three bytes, and encoding cuts three bytes
 * into four values.
 */
#include "codec/base64.h"

namespace {

const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

std::vector<unsigned char> base64_decode(const std::string& text) {
  std::vector<unsigned char> bytes;
  unsigned char group[4];
  std::size_t filled = 0;
  for (const char c : text) {
    const std::size_t value = alphabet.find(c);
    // "=" is not in the alphabet, so padding ends the loop here and leaves its group partly
    // filled.
    if (c == '\0' || value == std::string::npos) break;
    group[filled++] = static_cast<unsigned char>(value);
    if (filled == 4) {
      bytes.push_back(static_cast<unsigned char>((group[0] << 2) | (group[1] >> 4)));
      bytes.push_back(static_cast<unsigned char>(((group[1] & 15) << 4) | (group[2] >> 2)));
      bytes.push_back(static_cast<unsigned char>(((group[2] & 3) << 6) | group[3]));
      filled = 0;
    }
  }
  // "TWE=" leaves 19, 22 and 4: (19 << 2) | (22 >> 4) is 77, ((22 & 15) << 4) | (4 >> 2) is 97,
  // "Ma".
  if (filled >= 2) bytes.push_back(static_cast<unsigned char>((group[0] << 2) | (group[1] >> 4)));
  if (filled == 3) bytes.push_back(static_cast<unsigned char>(((group[1] & 15) << 4) | (group[2] >> 2)));
  return bytes;
}

std::string base64_encode(const unsigned char* bytes, std::size_t count) {
  std::string text;
  // Rounded up to whole groups: 4 bytes reserve 8 characters.
  text.reserve((count + 2) / 3 * 4);
  for (std::size_t i = 0; i < count; i += 3) {
    const std::size_t left = count - i;
    const unsigned value = (bytes[i] << 16) | (left > 1 ? bytes[i + 1] << 8 : 0) | (left > 2 ? bytes[i + 2] : 0);
    text += alphabet[(value >> 18) & 63];
    text += alphabet[(value >> 12) & 63];
    text += left > 1 ? alphabet[(value >> 6) & 63] : '=';
    text += left > 2 ? alphabet[value & 63] : '=';
  }
  return text;
}
