/*
 * Reads and writes tag, length and value, with the bounds checks of all reading kept in
 * tlv_walker::next. parse_level runs one walker per level and recurses into compound values; the
 * resulting tree owns copies of its bytes, while walker items point into the caller's data, which
 * must outlive them.
 */
#include "archive/tlv_tree.h"

#include "dictionary/ffd_tags.h"

namespace ts::driver_test::archive {

namespace {

void parse_level(const std::uint8_t* data, std::size_t size, int depth, std::vector<tlv_node>& out) {
  tlv_walker walker(data, size);
  while (const std::optional<tlv_walker::item> item = walker.next()) {
    tlv_node node;
    node.tag = item->tag;
    node.value = item->copy();
    if (ts::driver::ffd_tag_info(item->tag).type == ts::driver::tag_type_stlv) {
      // The root is depth 0, so a compound value at depth 15 gets an error node in place of its
      // children.
      if (depth + 1 >= max_tlv_depth) {
        tlv_node error;
        error.format_error = true;
        node.children.push_back(std::move(error));
      } else {
        parse_level(item->value, item->length, depth + 1, node.children);
      }
    }
    out.push_back(std::move(node));
  }
  // The TLVs read before the bad bytes stay in front of the error node.
  if (walker.failed()) {
    tlv_node error;
    error.format_error = true;
    out.push_back(std::move(error));
  }
}

}  // namespace

QString tlv_format_error_text() { return QStringLiteral("ошибка формата TLV"); }

bool append_tlv(bytes& out, std::uint16_t tag, const bytes& value) {
  if (value.size() > 0xFFFF) return false;
  const auto length = static_cast<std::uint16_t>(value.size());
  out.push_back(static_cast<std::uint8_t>(tag & 0xFF));
  out.push_back(static_cast<std::uint8_t>(tag >> 8));
  out.push_back(static_cast<std::uint8_t>(length & 0xFF));
  out.push_back(static_cast<std::uint8_t>(length >> 8));
  out.insert(out.end(), value.begin(), value.end());
  return true;
}

std::optional<tlv_walker::item> tlv_walker::next() {
  if (failed_ || pos_ == end_) return std::nullopt;
  const auto left = static_cast<std::size_t>(end_ - pos_);
  if (left < 4) {
    failed_ = true;
    return std::nullopt;
  }
  const auto tag = static_cast<std::uint16_t>(pos_[0] | (pos_[1] << 8));
  const std::size_t length = static_cast<std::size_t>(pos_[2] | (pos_[3] << 8));
  // `left` is at least 4 here, so the subtraction cannot wrap. With 10 bytes left, a length of 6
  // fits and 7 fails.
  if (length > left - 4) {
    failed_ = true;
    return std::nullopt;
  }
  item found{tag, pos_ + 4, length};
  pos_ += 4 + length;
  return found;
}

std::vector<tlv_node> parse_tlv_tree(const bytes& data) {
  std::vector<tlv_node> out;
  parse_level(data.data(), data.size(), 0, out);
  return out;
}

const tlv_node* find_tlv(const std::vector<tlv_node>& nodes, std::uint16_t tag) {
  for (const tlv_node& node : nodes) {
    // An error node has tag 0 by default and would otherwise match a search for 0.
    if (node.format_error) continue;
    if (node.tag == tag) return &node;
    if (const tlv_node* inner = find_tlv(node.children, tag)) return inner;
  }
  return nullptr;
}

}  // namespace ts::driver_test::archive
