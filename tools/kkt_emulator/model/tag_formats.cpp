/*
 * Tells what form and length a tag's value may take and judges whole TLV trees by it. A constant
 * table sorted by tag feeds the binary search in format_of; within_format asks that for the limit
 * and, for a structure, parses the value and hands the inner TLVs to all_within_format, which
 * calls within_format again for each. No state is kept, so calls may come in any order. The same
 * lookup gives number_tlv in tlv.cpp the width it writes, so a changed row alters both what is
 * accepted and what is built.
 */
#include "kkt_emulator/model/tag_formats.h"

#include <algorithm>
#include <iterator>

#include "kkt_emulator/model/tlv.h"

namespace ts::kkt_emulator {

namespace {

// One row of the table, a plain aggregate so that the whole table is a compile-time constant and
// its order can be checked by static_assert. The rows are filled by position: tag, form, then the
// longest value in bytes.
struct tag_format_row {
  std::uint16_t tag;
  tag_form form;
  std::uint16_t max_length;
};

using tf = tag_form;
// The largest length the two-byte length field of a TLV can state, so a structure read from a
// block is never refused for its own size; its inner TLVs are judged instead.
constexpr std::uint16_t any_length = 0xFFFF;
// The sums of one document (its total, payments, VAT, a position's price and sum) take at most
// six bytes; the FN's totals and counters at most eight.
constexpr std::uint16_t sum_length = 6;
// Eight bytes are a full 64-bit number, the most that append_vln writes and tlv::number reads.
constexpr std::uint16_t vln_length = 8;

// By tag; the FN's own table, kept apart from the driver's dictionary so that a fault in either
// shows against the other. Texts are bounded by their format, numbers by their width.
constexpr tag_format_row tag_format_rows[] = {
    {1001, tf::flag, 1},
    {1002, tf::flag, 1},
    {1005, tf::text, 256},
    {1008, tf::text, 64},
    {1009, tf::text, 256},
    {1012, tf::unixtime, 4},
    {1013, tf::text, 20},
    {1016, tf::text, 12},
    {1017, tf::text, 12},
    {1018, tf::text, 12},
    {1020, tf::vln, sum_length},
    {1021, tf::text, 64},
    {1022, tf::byte, 1},
    {1023, tf::fvln, 8},
    {1026, tf::text, 64},
    {1030, tf::text, 128},
    {1031, tf::vln, sum_length},
    {1036, tf::text, 20},
    {1037, tf::text, 20},
    {1038, tf::uint32, 4},
    {1040, tf::uint32, 4},
    {1041, tf::text, 16},
    {1042, tf::uint32, 4},
    {1043, tf::vln, sum_length},
    {1044, tf::text, 24},
    {1046, tf::text, 256},
    {1048, tf::text, 256},
    {1050, tf::flag, 1},
    {1051, tf::flag, 1},
    {1052, tf::flag, 1},
    {1053, tf::flag, 1},
    {1054, tf::byte, 1},
    {1055, tf::bits, 1},
    {1056, tf::flag, 1},
    {1057, tf::bits, 1},
    {1059, tf::structure, any_length},
    {1060, tf::text, 256},
    {1062, tf::byte, 1},
    {1068, tf::structure, any_length},
    {1073, tf::text, 19},
    {1074, tf::text, 19},
    {1075, tf::text, 19},
    {1079, tf::vln, sum_length},
    {1081, tf::vln, sum_length},
    {1084, tf::structure, any_length},
    {1085, tf::text, 64},
    {1086, tf::text, 256},
    {1097, tf::uint32, 4},
    {1098, tf::unixtime, 4},
    {1101, tf::byte, 1},
    {1102, tf::vln, sum_length},
    {1103, tf::vln, sum_length},
    {1104, tf::vln, sum_length},
    {1105, tf::vln, sum_length},
    {1106, tf::vln, sum_length},
    {1107, tf::vln, sum_length},
    {1108, tf::flag, 1},
    {1109, tf::flag, 1},
    {1110, tf::flag, 1},
    {1111, tf::uint32, 4},
    {1116, tf::uint32, 4},
    {1117, tf::text, 64},
    {1118, tf::uint32, 4},
    {1126, tf::flag, 1},
    {1129, tf::structure, any_length},
    {1130, tf::structure, any_length},
    {1131, tf::structure, any_length},
    {1132, tf::structure, any_length},
    {1133, tf::structure, any_length},
    {1134, tf::uint32, 4},
    {1135, tf::uint32, 4},
    {1136, tf::vln, vln_length},
    {1138, tf::vln, vln_length},
    {1139, tf::vln, vln_length},
    {1140, tf::vln, vln_length},
    {1141, tf::vln, vln_length},
    {1142, tf::vln, vln_length},
    {1143, tf::vln, vln_length},
    {1144, tf::uint32, 4},
    {1145, tf::structure, any_length},
    {1146, tf::structure, any_length},
    {1148, tf::uint32, 4},
    {1149, tf::uint32, 4},
    {1151, tf::vln, vln_length},
    {1152, tf::vln, vln_length},
    {1153, tf::vln, vln_length},
    {1154, tf::vln, vln_length},
    {1155, tf::vln, vln_length},
    {1157, tf::structure, any_length},
    {1158, tf::structure, any_length},
    {1163, tf::structure, any_length},
    {1171, tf::text, 19},
    {1173, tf::byte, 1},
    {1174, tf::structure, any_length},
    {1177, tf::text, 256},
    {1178, tf::unixtime, 4},
    {1179, tf::text, 32},
    {1183, tf::vln, vln_length},
    {1184, tf::vln, vln_length},
    {1187, tf::text, 256},
    {1188, tf::text, 8},
    {1189, tf::byte, 1},
    {1190, tf::byte, 1},
    {1191, tf::text, 64},
    {1192, tf::text, 16},
    {1193, tf::flag, 1},
    {1194, tf::structure, any_length},
    {1197, tf::text, 16},
    {1198, tf::vln, sum_length},
    {1199, tf::byte, 1},
    {1200, tf::vln, sum_length},
    {1201, tf::vln, vln_length},
    {1203, tf::text, 12},
    {1205, tf::bits, 4},
    {1206, tf::bits, 1},
    {1207, tf::flag, 1},
    {1208, tf::text, 256},
    {1209, tf::byte, 1},
    {1212, tf::byte, 1},
    {1213, tf::uint16, 2},
    {1214, tf::byte, 1},
    {1215, tf::vln, sum_length},
    {1216, tf::vln, sum_length},
    {1217, tf::vln, sum_length},
    {1218, tf::vln, vln_length},
    {1219, tf::vln, vln_length},
    {1220, tf::vln, vln_length},
    {1221, tf::flag, 1},
    {1222, tf::bits, 1},
    {1223, tf::structure, any_length},
    {1224, tf::structure, any_length},
    {1225, tf::text, 256},
    {1226, tf::text, 12},
    {1227, tf::text, 256},
    {1228, tf::text, 12},
    {1229, tf::vln, sum_length},
    {1230, tf::text, 3},
    {1231, tf::text, 32},
    {1232, tf::structure, any_length},
    {1233, tf::structure, any_length},
    {1243, tf::text, 10},
    {1244, tf::text, 3},
    {1245, tf::text, 2},
    {1246, tf::text, 64},
    {1254, tf::text, 256},
    {1256, tf::structure, any_length},
    {1260, tf::structure, any_length},
    {1261, tf::structure, any_length},
    {1262, tf::text, 3},
    {1263, tf::text, 10},
    {1264, tf::text, 32},
    {1265, tf::text, 256},
    {1270, tf::structure, any_length},
    {1271, tf::byte, 1},
    {1272, tf::text, 64},
    {1273, tf::unixtime, 4},
    {1290, tf::bits, 4},
    {1291, tf::structure, any_length},
    {1293, tf::vln, vln_length},
    {1294, tf::vln, vln_length},
    {2001, tf::uint32, 4},
    {2002, tf::uint32, 4},
    {2003, tf::byte, 1},
    {2004, tf::bits, 1},
    {2005, tf::bits, 1},
    {2006, tf::byte, 1},
    {2007, tf::structure, any_length},
    {2100, tf::byte, 1},
    {2102, tf::byte, 1},
    {2104, tf::uint32, 4},
    {2105, tf::byte, 1},
    {2106, tf::bits, 1},
    {2107, tf::byte, 1},
    {2108, tf::byte, 1},
    {2109, tf::byte, 1},
    {2110, tf::byte, 1},
    {2111, tf::byte, 1},
    {2112, tf::bits, 1},
    {2113, tf::bits, 1},
    {2114, tf::unixtime, 4},
    {2116, tf::bits, 1},
};

// Strictly ascending: two rows with the same tag fail as well, since the lookup would only ever
// reach the first of them.
constexpr bool tag_formats_ascending() {
  for (std::size_t i = 1; i < std::size(tag_format_rows); ++i)
    if (tag_format_rows[i - 1].tag >= tag_format_rows[i].tag) return false;
  return true;
}
static_assert(tag_formats_ascending(), "the formats are looked up by tag: keep them in ascending order");

// True for an empty list; otherwise the first TLV out of format ends the check.
bool all_within_format(const std::vector<tlv>& list) {
  return std::all_of(list.begin(), list.end(), [](const tlv& t) { return within_format(t); });
}

}  // namespace

// The row is copied into the answer without its tag, so the caller holds nothing that points into
// the table.
std::optional<tag_format> format_of(std::uint16_t tag) {
  const auto* end = std::end(tag_format_rows);
  // Finds the first row whose tag is not below the wanted one, which is a match only if the tags
  // are equal: 1003 lands on the row of 1005, and a tag above 2116 lands on the end.
  const auto* row = std::lower_bound(std::begin(tag_format_rows), end, tag,
                                     [](const tag_format_row& r, std::uint16_t t) { return r.tag < t; });
  // The end must be tested first, as there is no row to read there.
  if (row == end || row->tag != tag) return std::nullopt;
  return tag_format{row->form, row->max_length};
}

// Recurses through nested structures. Each level parsed from bytes sits behind a four-byte header
// of its own, so the values shrink with depth and the recursion ends.
bool within_format(const tlv& t) {
  // A TLV with children is judged by them alone; its own tag and value are not looked at. One
  // built without children goes on to the checks of its value.
  if (!t.children.empty()) return all_within_format(t.children);
  const std::optional<tag_format> format = format_of(t.tag);
  if (!format) return true;
  // Only the upper bound is checked, and in bytes, not by the number held: a sum of seven bytes is
  // refused even if its top byte is zero. For 1023 the eight bytes include the one for the decimal
  // point, which leaves seven for the digits.
  if (t.value.size() > format->max_length) return false;
  if (format->form != tag_form::structure) return true;
  // An empty value parses to an empty list, so a structure with nothing in it passes; a header or
  // value cut short gives nullopt and fails the whole TLV.
  const std::optional<std::vector<tlv>> inner = parse_tlvs(t.value);
  return inner && all_within_format(*inner);
}

}  // namespace ts::kkt_emulator
