#pragma once

namespace ts::driver {

// The file types of an upload to the register. Types 0 and 1 travel in pieces, each piece its
// own request; types 2 and 3 go as one request that carries the digest of the whole file.
enum class upload_file_type : int { pieces = 0, pieces_alt = 1, digest = 2, digest_alt = 3 };

constexpr bool uploads_in_pieces(int type) {
  return type == static_cast<int>(upload_file_type::pieces) || type == static_cast<int>(upload_file_type::pieces_alt);
}
constexpr bool uploads_by_digest(int type) {
  return type == static_cast<int>(upload_file_type::digest) || type == static_cast<int>(upload_file_type::digest_alt);
}

}  // namespace ts::driver
