#pragma once

// The one reader of fiscal TLVs for the read-data page and both FN archives: tag and length as
// 16-bit little-endian numbers, then the value. Whatever the bytes come from (the register, a
// file), nothing is read past their end: a header cut short or a length that runs past the end
// ends that level with an error node, and compound values nest at most `max_tlv_depth` deep.

#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace ts::driver_test::archive {

using bytes = std::vector<std::uint8_t>;

inline constexpr int max_tlv_depth = 16;

// The text shown where the bytes stop making TLVs.
QString tlv_format_error_text();

struct tlv_node {
  std::uint16_t tag = 0;
  bytes value;
  // Filled for values of compound tags only.
  std::vector<tlv_node> children;
  // The bytes from here on were not TLVs (or nested too deep): this node stands for them.
  bool format_error = false;
};

// Appends tag, length and value; false, and nothing appended, for a value over 0xFFFF bytes.
[[nodiscard]] bool append_tlv(bytes& out, std::uint16_t tag, const bytes& value);

// One level of TLVs over [data, data + size): each call gives the next one. A header of fewer
// than 4 bytes, or a length past the end, gives nullopt with failed() set; the end gives nullopt.
class tlv_walker {
 public:
  tlv_walker(const std::uint8_t* data, std::size_t size) : pos_(data), end_(data + size) {}
  explicit tlv_walker(const bytes& data) : tlv_walker(data.data(), data.size()) {}

  struct item {
    std::uint16_t tag;
    const std::uint8_t* value;
    std::size_t length;
    bytes copy() const { return bytes(value, value + length); }
  };
  std::optional<item> next();
  bool failed() const { return failed_; }

 private:
  const std::uint8_t* pos_;
  const std::uint8_t* end_;
  bool failed_ = false;
};

// The TLVs of `data` as a tree: a compound tag (by the tag dictionary) gets its TLVs as
// children. A malformed level ends with one node that has format_error set.
std::vector<tlv_node> parse_tlv_tree(const bytes& data);

// The first TLV with the tag, at any depth inside compound values.
const tlv_node* find_tlv(const std::vector<tlv_node>& nodes, std::uint16_t tag);

}  // namespace ts::driver_test::archive
