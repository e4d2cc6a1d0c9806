// The readers and writers of the read-data page and both FN archives, against bytes written by
// hand: the one bounded TLV reader, the value texts, a driver parameter turned back into value
// bytes, the archive records, the ".fnc" and ".crpt" files and the text export.

#include <gtest/gtest.h>

#include <QFile>
#include <cmath>
#include <limits>
#include <map>

#include "archive/crpt_archive.h"
#include "archive/fns_archive.h"
#include "archive/tlv_tree.h"
#include "archive/value_text.h"
#include "golden_hex.h"
#include "qstring_printer.h"

namespace {

namespace ar = ts::driver_test::archive;
using ar::bytes;
using ts::test::golden_bytes;
using ts::test::golden_path;

// Builds one record through the writer under test: a two-byte tag, a two-byte length, both
// little-endian, then the value, so tag 1054 starts 1e 04. The check inside is non-fatal because a
// fatal one cannot stand in a function that returns a value; a value that is too long shows up as
// a failure and an empty result.
bytes tlv(std::uint16_t tag, const bytes& value) {
  bytes out;
  EXPECT_TRUE(ar::append_tlv(out, tag, value));
  return out;
}
// Joins parts without any length of its own, so it serves both for sibling records and for the
// value of a record that holds others.
bytes cat(std::initializer_list<bytes> parts) {
  bytes out;
  for (const bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(archive_crc, the_ieee_check_value) {
  const char text[] = "123456789";
  // The length is 9, not the size of the array, which also counts the closing zero.
  EXPECT_EQ(ar::crc32_ieee(reinterpret_cast<const std::uint8_t*>(text), 9), 0xCBF43926u);
}

// What the tree holds, as one line: tags with their children in brackets, "!" for an error.
QString shape(const std::vector<ar::tlv_node>& nodes) {
  // Walks the tree depth first. Siblings are parted by a space and each level of children gets its
  // own brackets, so one string comparison checks the tags, their order and their nesting
  // together.
  QString out;
  for (const ar::tlv_node& n : nodes) {
    if (!out.isEmpty()) out += QLatin1Char(' ');
    // An error node prints as "!" whatever tag it carries, so the cases do not depend on how much
    // of a broken header was read.
    out += n.format_error ? QStringLiteral("!") : QString::number(n.tag);
    if (!n.children.empty()) out += QLatin1Char('[') + shape(n.children) + QLatin1Char(']');
  }
  return out;
}

TEST(tlv_reader, malformed_levels_end_with_one_error_node_and_nothing_is_read_past_the_end) {
  // A well-formed 1059 with two records inside; the same bytes serve below for the search by tag.
  const bytes position = tlv(1059, cat({tlv(1030, {0x8c}), tlv(1162, {1, 2})}));
  bytes too_deep = tlv(1162, {1});
  // Twenty wrappers around 1162 are more than the reader follows. It gives sixteen levels of 1059
  // and then an error node in place of the rest, which keeps its recursion bounded on hostile
  // nesting.
  for (int i = 0; i < 20; ++i) too_deep = tlv(1059, too_deep);
  const struct {
    const char* name;
    bytes data;
    const char* shape;
  } cases[] = {
      {"nothing", {}, ""},
      {"two tags", cat({tlv(1040, {1, 0, 0, 0}), tlv(1054, {1})}), "1040 1054"},
      {"a position with its tags", position, "1059[1030 1162]"},
      {"a header of three bytes", cat({tlv(1040, {1, 0, 0, 0}), {0x1e, 0x04, 0x01}}), "1040 !"},
      {"a length one past the end", {0x1e, 0x04, 0x02, 0x00, 0x01}, "!"},
      {"a length of 0xFFFF", {0x1e, 0x04, 0xff, 0xff, 0x01}, "!"},
      {"a position cut inside", tlv(1059, {0x06, 0x04, 0x05, 0x00, 0x8c}), "1059[!]"},
      {"nesting capped at 16", too_deep,
       "1059[1059[1059[1059[1059[1059[1059[1059[1059[1059[1059[1059[1059[1059[1059[1059[!]]]]]]]]]]]]]]]]"},
  };
  // The expected shapes show that what was read before the damage stays: "1040 !" keeps the good
  // first tag and ends with the error.
  for (const auto& c : cases) {
    EXPECT_EQ(shape(ar::parse_tlv_tree(c.data)), QString::fromLatin1(c.shape)) << c.name;
  }
  const std::vector<ar::tlv_node> tree = ar::parse_tlv_tree(cat({tlv(1040, {1, 0, 0, 0}), position}));
  // Tag 1162 lies inside the position, so finding it from the top shows that the search goes down
  // into children. The check is fatal because the next line reads through the pointer.
  ASSERT_NE(ar::find_tlv(tree, 1162), nullptr);
  EXPECT_EQ(ar::find_tlv(tree, 1162)->value, (bytes{1, 2}));
  EXPECT_EQ(ar::find_tlv(tree, 1077), nullptr);
  bytes out;
  // 0x10000 is one more than a two-byte length can state. The writer refuses it before it adds
  // anything, so the output holds no half-written header.
  EXPECT_FALSE(ar::append_tlv(out, 1162, bytes(0x10000, 0)));
  EXPECT_TRUE(out.empty());
}

TEST(value_texts, each_view_reads_the_bytes_by_its_own_rule) {
  using V = ar::value_view;
  // Numbers are little-endian unless a row shows otherwise. For 1020, 39 30 is 0x3039 = 12345
  // hundredths, so "123.45". For 1023 the first byte is the count of decimals: 03, then dc 05 =
  // 1500, gives "1.500". For 1012, 20 dc 3f 69 is 1765792800 seconds, printed without a shift for
  // the time zone. Fixed-size values of the wrong length, such as three bytes for 1038, give an
  // empty text. A million under 1293 prints as "1e+06" in the document tree because six
  // significant digits are kept.
  const struct {
    std::uint16_t tag;
    bytes value;
    V view;
    const char* text;
  } cases[] = {
      {1037, {0x20, 0x8e, 0xe2, 0x20}, V::document_tree, "От"},
      {1162, {0x0a, 0xff}, V::document_tree, "0a ff "},
      {1162, {0x0a, 0xff}, V::registration_table, "a ff "},
      {1162, {0x0a, 0xff}, V::crpt_text, "a ff "},
      {1162, {0x0a, 0xff}, V::archive, "0a ff "},
      // The register's TLVs carry the fiscal sign big-endian behind two bytes, the archive
      // records little-endian as the driver's parameter gives it.
      {1077, {0x00, 0x00, 0x12, 0x34, 0x56, 0x78}, V::document_tree, "305419896"},
      {1077, {0x78, 0x56, 0x34, 0x12}, V::archive, "305419896"},
      {1077, {0xef, 0xcd, 0xab}, V::archive, "11259375"},
      {1077, {0x00, 0x00, 0x00, 0x80}, V::archive, "2147483648"},
      {1077, {0x01}, V::document_tree, "1"},
      {1054, {10}, V::document_tree, "10"},
      {1054, {10}, V::registration_table, "a "},
      // The marking operator's text writes every byte of a Byte value.
      {1054, {0x0a, 0x0b}, V::crpt_text, "a b "},
      {1054, {0x01}, V::crpt_text, "1 "},
      {1054, {}, V::document_tree, ""},
      {1209, {4}, V::archive, "ФФД 1.2"},
      {1209, {4}, V::document_tree, "4"},
      {1023, {0x03, 0xdc, 0x05}, V::document_tree, "1.500"},
      {1020, {0x39, 0x30}, V::document_tree, "123.45"},
      {1020, {0x39, 0x30}, V::crpt_text, "123.45"},
      {1293, {0x40, 0x42, 0x0f}, V::document_tree, "1e+06"},
      {1293, {0x39, 0x30}, V::document_tree, "12345"},
      {1293, {0x39, 0x30}, V::crpt_text, "12345"},
      // The parts of a fractional quantity count, in every view; amounts beside them are money.
      {1293, {0x39, 0x30}, V::registration_table, "12345"},
      {1293, {0x03}, V::archive, "3"},
      {1294, {0x07}, V::archive, "7"},
      {1294, {0x07}, V::crpt_text, "7"},
      {1229, {0x07}, V::archive, "0.07"},
      {1290, {0x04, 0x21}, V::archive, "8452"},
      {1290, {1, 2, 3, 4, 5}, V::archive, "0"},
      {1012, {0x20, 0xdc, 0x3f, 0x69}, V::document_tree, "15.12.2025 10:00:00"},
      {1012, {0x20, 0xdc, 0x3f}, V::document_tree, ""},
      {1038, {1, 0, 0}, V::document_tree, ""},
      {1002, {1}, V::document_tree, "1"},
      {1002, {1}, V::registration_table, "Да"},
      {1002, {0}, V::crpt_text, "Нет"},
      {1059, {0x06, 0x04}, V::document_tree, ""},
      {60000, {0x0a}, V::document_tree, "0a "},
  };
  for (const auto& c : cases) {
    // The texts are compared as UTF-8 because some are Cyrillic. The view goes into the failure
    // message as a number, since the same tag and bytes occur in several rows.
    EXPECT_EQ(ar::value_text(c.tag, c.value, c.view), QString::fromUtf8(c.text))
        << c.tag << " view " << static_cast<int>(c.view);
  }
}

// Driver output parameters from a table.
class table_source : public ar::param_source {
 public:
  // Integers, flags and times share this table, so a test sets a date and a document number in the
  // same way.
  std::map<std::uint64_t, int> ints;
  std::map<std::uint64_t, double> doubles;
  std::map<std::uint64_t, QString> strings;
  std::map<std::uint64_t, bytes> byte_values;
  // Reading with [] adds a zero or empty entry for an id that the test did not set. A forgotten
  // parameter therefore shows as wrong bytes, not as an exception.
  int get_int(std::uint64_t id) override { return ints[id]; }
  double get_double(std::uint64_t id) override { return doubles[id]; }
  QString get_string(std::uint64_t id) override { return strings[id]; }
  bool get_bool(std::uint64_t id) override { return ints[id] != 0; }
  bytes get_bytes(std::uint64_t id) override { return byte_values[id]; }
  std::int64_t get_time(std::uint64_t id) override { return ints[id]; }
};

TEST(param_values, a_parameter_becomes_the_value_bytes_of_its_tags_type) {
  table_source s;
  // Ids 3, 4 and 5 hold a negative number, a NaN and 1e300, which have no unsigned encoding and
  // must give no bytes. Id 2 is zero, which is a real value and must give one zero byte.
  s.doubles = {{1, 1.5}, {2, 0.0}, {3, -0.01}, {4, std::nan("")}, {5, 1e300}, {6, 123.45}};
  s.ints = {{10, 0x2104}, {11, 0x1234}, {12, 1}};
  s.strings = {{20, QStringLiteral("От")}};
  s.byte_values = {{30, {0x78, 0x56}}};
  // The tag alone decides how the parameter is read and how wide it is written. Integer 0x2104
  // becomes 04 21 00 00 under 1290 but only 04 under 1057, and 0x1234 is cut to 34 under 1054. For
  // 1023, 1.5 becomes 1500 with three decimals: 03 dc 05. Text is written in code page 866, so
  // "От" is 8e e2.
  const struct {
    std::uint16_t tag;
    std::uint64_t param;
    bytes expected;
  } cases[] = {
      {1023, 1, {0x03, 0xdc, 0x05}},  // FVLN
      {1020, 2, {0x00}},              // VLN
      {1020, 6, {0x39, 0x30}},
      {1020, 3, {}},  // negative, not a number, too large: no bytes at all
      {1020, 4, {}},
      {1020, 5, {}},
      {1023, 3, {}},
      {1023, 4, {}},
      {1290, 10, {0x04, 0x21, 0x00, 0x00}},
      {1205, 10, {0x04, 0x21, 0x00, 0x00}},
      {1057, 10, {0x04}},
      {1054, 11, {0x34}},
      {1038, 11, {0x34, 0x12, 0x00, 0x00}},
      {1012, 11, {0x34, 0x12, 0x00, 0x00}},
      {1002, 12, {0x01}},
      {1037, 20, {0x8e, 0xe2}},
      {1077, 30, {0x78, 0x56}},
      {1059, 30, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ar::value_from_param(c.tag, c.param, s, false), c.expected) << c.tag;
  // With true as the last argument the bytes of a composite tag pass through unchanged; with
  // false, as in the loop above, 1059 gives nothing.
  EXPECT_EQ(ar::value_from_param(1059, 30, s, true), (bytes{0x78, 0x56}));

  // The INN sits after the first eight bytes as five bytes of two decimal digits each: 77 04 21 12
  // 01 reads as 7704211201.
  const bytes sign = {0xa1, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0x77, 0x04, 0x21, 0x12, 0x01, 0xb1};
  EXPECT_EQ(ar::ofd_inn(sign), std::optional<std::uint64_t>(7704211201u));
  // Twelve bytes hold only four of the five digit pairs, so no number is returned, not a shortened
  // one.
  EXPECT_EQ(ar::ofd_inn(bytes(sign.begin(), sign.begin() + 12)), std::nullopt);
}

TEST(fns_records, a_receipt_and_a_shift_opening_built_from_parameters_match_their_bytes_by_hand) {
  // The ids are arbitrary keys into the table source; they only have to differ from each other and
  // from the 99 used further down.
  enum : std::uint64_t { date_time = 1, number, sign, operation, sum, ofd_date, ofd_sign, shift };
  table_source s;
  s.ints = {{date_time, 1765792800}, {number, 3}, {operation, 1}, {ofd_date, 1765793100}, {shift, 1}};
  s.doubles = {{sum, 123.45}};
  s.byte_values = {
      {sign, {0x78, 0x56, 0x34, 0x12}},
      {ofd_sign,
       {0xa1, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0x77, 0x04, 0x21, 0x12, 0x01, 0xb1, 0xb2, 0xb3, 0xb4, 0xb5}}};
  // The lambda returns nothing so that the fatal check can stand in it. A failure there leaves the
  // lambda only, and the comparison with the golden bytes then fails as well.
  const auto append = [&s](bytes& out, std::uint16_t tag, std::uint64_t param) {
    ASSERT_TRUE(ar::append_tlv(out, tag, ar::value_from_param(tag, param, s, true)));
  };
  bytes document;
  append(document, 1012, date_time);
  append(document, 1040, number);
  append(document, 1077, sign);
  // Ties the two tags appended next to the list for this document type: if that list changes, this
  // line fails and points to the cause.
  EXPECT_EQ(ar::own_tags(3), (std::vector<std::uint16_t>{1054, 1020}));
  append(document, 1054, operation);
  append(document, 1020, sum);
  bytes confirmation;
  const std::optional<std::uint64_t> inn = ar::ofd_inn(s.byte_values[ofd_sign]);
  ASSERT_TRUE(inn);
  // The INN comes out of the sign as a number, but 1017 is a text tag, so it goes back into the
  // source as a string and takes the same path as the other values.
  s.strings[99] = QString::number(*inn);
  append(confirmation, 1017, 99);
  append(confirmation, 1012, ofd_date);
  append(confirmation, 1078, ofd_sign);
  // The order of the appends above is part of the expected bytes, because a record keeps its tags
  // in the order they were given.
  EXPECT_EQ(ar::archive_record(*ar::container_tag(3, false), ar::document_code(3), document, confirmation),
            golden_bytes(golden_path("receipt_record.hex")));

  // The same source is used again with a new number and a three-byte sign; the date and the shift
  // number stay as set above.
  s.ints[number] = 2;
  s.byte_values[sign] = {0xef, 0xcd, 0xab};
  bytes opening;
  append(opening, 1012, date_time);
  append(opening, 1040, number);
  append(opening, 1077, sign);
  append(opening, 1038, shift);
  // The container tag is written out because container_tag gives none for type 2 with false.
  // Without a confirmation the record ends after the document.
  EXPECT_EQ(ar::archive_record(65012, ar::document_code(2), opening, std::nullopt),
            golden_bytes(golden_path("shift_open_record.hex")));
}

TEST(fns_records, containers_codes_and_registration_tags_by_type) {
  // The type picks the pair, 65011 and 65012 for a receipt and 65021 and 65022 for type 4, and the
  // flag picks within the pair: true gives the lower tag.
  EXPECT_EQ(ar::container_tag(3, true), std::optional<std::uint16_t>(65011));
  EXPECT_EQ(ar::container_tag(3, false), std::optional<std::uint16_t>(65012));
  EXPECT_EQ(ar::container_tag(4, true), std::optional<std::uint16_t>(65021));
  EXPECT_EQ(ar::container_tag(4, false), std::optional<std::uint16_t>(65022));
  EXPECT_EQ(ar::container_tag(2, false), std::nullopt);
  // Each known type maps to itself plus 100, so 31 gives 131. Types without a code are written as
  // -1 here, which no code can equal.
  const std::pair<int, int> codes[] = {{1, 101},  {2, 102},  {3, 103},  {4, 104},  {5, 105}, {6, 106},
                                       {11, 111}, {21, 121}, {31, 131}, {41, 141}, {7, -1},  {8, -1}};
  for (const auto& [type, code] : codes)
    EXPECT_EQ(ar::document_code(type) ? int{*ar::document_code(type)} : -1, code) << type;
  // Each document type's own tags after its number and sign: a shift's number for the shift's
  // opening and closing, the operation and the sum for receipts and corrections (of both
  // forms), the FN closing's none, and the state of exchange's unsent count and first date.
  using tags = std::vector<std::uint16_t>;
  const std::pair<int, tags> own[] = {{1, {}}, {2, {1038}}, {3, {1054, 1020}},  {4, {1054, 1020}},  {5, {1038}},
                                      {6, {}}, {11, {}},    {21, {1097, 1098}}, {31, {1054, 1020}}, {41, {1054, 1020}},
                                      {7, {}}};
  for (const auto& [type, expected] : own) EXPECT_EQ(ar::own_tags(type), expected) << type;
  // The first registration has no 1157; a change of registration has it, then 1205.
  const std::vector<std::uint16_t> first = ar::registration_tags(1, 1);
  // Fatal, because the front and back of the list are read next; the same holds for the fixed
  // indexes 29 and 30 of the longer list below.
  ASSERT_EQ(first.size(), 29u);
  EXPECT_EQ(first.front(), 1209);
  EXPECT_EQ(first.back(), 1077);
  const std::vector<std::uint16_t> change = ar::registration_tags(11, 2);
  ASSERT_EQ(change.size(), 31u);
  EXPECT_EQ(change[29], 1157);
  EXPECT_EQ(change[30], 1205);
  EXPECT_EQ(ar::registration_tags(6, 1).size(), 16u);
  // A part of more than 0xFFFF bytes is refused, not wrapped.
  EXPECT_EQ(ar::archive_record(65012, 103, bytes(0x10000, 0), std::nullopt), std::nullopt);
  // Each part fits a two-byte length alone, but 0xFFF0 + 0x20 = 0x10010 does not, so the
  // container's length is checked on the sum.
  EXPECT_EQ(ar::archive_record(65012, 103, bytes(0xFFF0, 0), bytes(0x20, 0)), std::nullopt);
}

// The registration number is padded to the 20 bytes of its field. The document count of 4 differs
// on purpose from the two records written with it: the file carries the count it is given, not the
// number of records.
ar::fnc_header golden_header() {
  ar::fnc_header h;
  h.title = QStringLiteral("Отчет о считывании ФД");
  h.program = QStringLiteral("Test");
  h.registration_number = QStringLiteral("0000000001012345    ");
  h.fn_number = QStringLiteral("9999078900012345");
  h.ffd_code = 3;
  h.shifts = 1;
  h.documents = 4;
  return h;
}

TEST(fnc_file, written_byte_for_byte_and_read_back_with_a_matching_crc) {
  const bytes golden = golden_bytes(golden_path("fn_archive.fnc.hex"));
  // The header takes 358 bytes, the shift opening 39 and the receipt 91. The offsets in the tests
  // below are built on these sizes.
  ASSERT_EQ(golden.size(), 358u + 39u + 91u);
  QString error;
  const std::optional<bytes> file = ar::write_fnc(
      golden_header(),
      {golden_bytes(golden_path("shift_open_record.hex")), golden_bytes(golden_path("receipt_record.hex"))}, &error);
  ASSERT_TRUE(file) << error.toStdString();
  EXPECT_EQ(*file, golden);

  const std::optional<ar::fnc_contents> read = ar::read_fnc(golden, &error);
  ASSERT_TRUE(read) << error.toStdString();
  EXPECT_TRUE(read->crc_matches);
  EXPECT_EQ(ar::hex_pairs(read->stored_crc), QStringLiteral("c7 e2 1d f8 "));
  // The title is trimmed so that the fill of its 53-byte field does not count. The registration
  // number fills its field and is compared as it stands.
  EXPECT_EQ(read->header.title.trimmed(), golden_header().title);
  EXPECT_EQ(read->header.registration_number, golden_header().registration_number);
  EXPECT_EQ(read->header.shifts, 1u);
  EXPECT_EQ(read->header.documents, 4u);
  ASSERT_EQ(read->rows.size(), 2u);
  EXPECT_EQ(read->rows[0].number, QStringLiteral("2"));
  EXPECT_EQ(read->rows[0].name, QStringLiteral("Отчет об открытии смены"));
  EXPECT_EQ(read->rows[0].date, QStringLiteral("15.12.2025 10:00:00"));
  EXPECT_EQ(read->rows[1].number, QStringLiteral("3"));
  EXPECT_EQ(read->rows[1].name, QStringLiteral("Кассовый чек"));
  EXPECT_EQ(read->rows[1].record, golden_bytes(golden_path("receipt_record.hex")));

  // A flipped record byte: the CRC no longer matches, the records are still listed.
  bytes flipped = golden;
  // Skips the file header, then the container's and the document's headers of four bytes each,
  // then the header of the first tag. This is the first byte of the date value, so no length
  // changes and the walk over the records still works.
  flipped[358 + 8 + 4] ^= 0x01;
  const std::optional<ar::fnc_contents> red = ar::read_fnc(flipped, &error);
  ASSERT_TRUE(red);
  EXPECT_FALSE(red->crc_matches);
  EXPECT_EQ(red->rows.size(), 2u);

  // The header alone: no rows, its own CRC.
  const std::optional<bytes> header_only = ar::write_fnc(golden_header(), {}, &error);
  ASSERT_TRUE(header_only);
  ASSERT_EQ(header_only->size(), 358u);
  const std::optional<ar::fnc_contents> empty = ar::read_fnc(*header_only, &error);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->crc_matches);
  EXPECT_TRUE(empty->rows.empty());
}

TEST(fnc_file, lengths_that_do_not_fit_refuse_the_file) {
  const bytes golden = golden_bytes(golden_path("fn_archive.fnc.hex"));
  // Returns a changed copy, so the cases do not affect each other.
  const auto with = [&golden](std::size_t at, std::uint8_t value) {
    bytes b = golden;
    b[at] = value;
    return b;
  };
  // The second record starts at 397. Its container length is at +2 and its document length at +6.
  // The container holds 0x57 bytes, so 0x58 runs one past the file, and a document of 0x54 plus
  // its four-byte header runs one past the container.
  const std::size_t second = 358 + 39;
  const struct {
    const char* name;
    bytes file;
    QString error;
  } cases[] = {
      {"357 bytes", bytes(golden.begin(), golden.begin() + 357), ar::record_length_error()},
      {"a record cut inside its container header", bytes(golden.begin(), golden.begin() + 358 + 3),
       ar::record_length_error()},
      {"a container of three bytes",
       cat({bytes(golden.begin(), golden.begin() + 358), {0xf4, 0xfd, 0x03, 0x00, 1, 2, 3}}),
       ar::record_length_error()},
      {"the last container one byte longer than the file", with(second + 2, 0x58), ar::record_length_error()},
      {"a document reaching past its container", with(second + 6, 0x54), ar::document_length_error()},
  };
  for (const auto& c : cases) {
    // A fresh string for each case, so that a message left by an earlier refusal cannot pass for
    // this one.
    QString error;
    EXPECT_EQ(ar::read_fnc(c.file, &error), std::nullopt) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
  }
  // A document that fills its container to the byte is fine.
  QString error;
  // 4 + 0x53 = 0x57, exactly the container's length.
  EXPECT_TRUE(ar::read_fnc(with(second + 6, 0x53), &error)) << error.toStdString();
}

TEST(fnc_file, a_header_text_too_long_for_its_field_refuses_the_save_naming_it) {
  // The sizes are limits in bytes. The filler letter takes one byte, so the character count used
  // below equals the byte count.
  const struct {
    QString ar::fnc_header::*field;
    int size;
    const char* name;
  } cases[] = {
      {&ar::fnc_header::title, 53, "Заголовок"},
      {&ar::fnc_header::program, 256, "ПО"},
      {&ar::fnc_header::registration_number, 20, "РН ККТ"},
      {&ar::fnc_header::fn_number, 16, "Номер ФН"},
  };
  for (const auto& c : cases) {
    ar::fnc_header h = golden_header();
    // A text that fills the field exactly is accepted, with no room kept for a closing zero; one
    // more letter is refused.
    h.*c.field = QString(c.size, QLatin1Char('x'));
    QString error;
    EXPECT_TRUE(ar::write_fnc(h, {}, &error)) << c.name;
    h.*c.field = QString(c.size + 1, QLatin1Char('x'));
    EXPECT_EQ(ar::write_fnc(h, {}, &error), std::nullopt) << c.name;
    EXPECT_EQ(error, QStringLiteral("Текст поля «%1» длиннее %2 байт").arg(QString::fromUtf8(c.name)).arg(c.size));
  }
}

TEST(crpt_archive, blocks_file_marked_only_and_text_match_their_bytes_by_hand) {
  // The registration number is again padded to 20 bytes, here given as separate characters.
  const bytes registration = ar::crpt_registration_block(
      1, cat({tlv(1209, {3}), tlv(1037, bytes{'0', '0', '0', '0', '0', '0', '0', '0', '0', '1',
                                              '0', '1', '2', '3', '4', '5', ' ', ' ', ' ', ' '})}));
  // Each document: its head, then its records as the FN gives them, tag by tag.
  struct record {
    std::uint16_t tag;
    bytes value;
  };
  const std::vector<record> opening = {{1038, {1, 0, 0, 0}}, {1012, {0x20, 0xdc, 0x3f, 0x69}}};
  const std::vector<record> receipt = {
      {1059, cat({tlv(1030, {0x8c, 0xae, 0xab, 0xae, 0xaa, 0xae}), tlv(1162, {1, 2, 3})})}, {1020, {0x39, 0x30}}};
  struct document {
    int type;
    int number;
    // A reference, so the record lists must outlive the document; both are locals of this test.
    const std::vector<record>& records;
  };
  std::vector<bytes> blocks;
  std::vector<QString> texts;
  std::vector<bool> marked;
  for (const document& d : {document{2, 2, opening}, document{3, 3, receipt}}) {
    // The head states how many records follow, so it has to be built from the same list that the
    // loop below appends.
    bytes block = ar::crpt_block_head(static_cast<std::uint16_t>(d.type), static_cast<std::uint16_t>(d.records.size()));
    QString text = ar::crpt_text_head(d.type, d.number);
    bool marks = false;
    for (const record& r : d.records) {
      block = cat({block, tlv(r.tag, r.value)});
      // The line is appended to the text, so the block and the text grow in step from the same
      // record.
      ar::crpt_doc_line(r.tag, r.value, text, 1);
      // The flag stays set once a record has marked the document, whatever records come after it.
      marks = marks || ar::marks_goods(r.tag, r.value);
    }
    blocks.push_back(block);
    texts.push_back(text);
    marked.push_back(marks);
  }
  EXPECT_EQ(marked, (std::vector<bool>{false, true})) << "1162 inside the position counts";
  const auto as_bytes = [](const QByteArray& a) { return bytes(a.begin(), a.end()); };
  EXPECT_EQ(as_bytes(ar::crpt_file(registration, blocks)), golden_bytes(golden_path("documents.crpt.hex")));
  // Only the receipt has the flag, so the file of marked documents is the same registration with
  // that one block.
  EXPECT_EQ(as_bytes(ar::crpt_file(registration, {blocks[1]})), golden_bytes(golden_path("marked_only.crpt.hex")));
  const QByteArray none = ar::crpt_file(registration, {});
  // Without documents the file is the registration block plus 12 bytes.
  EXPECT_EQ(none.size(), 12 + static_cast<int>(registration.size()));
  QFile text_golden(golden_path("documents.txt"));
  ASSERT_TRUE(text_golden.open(QIODevice::ReadOnly));
  // Compared as raw bytes, so encoding and line ends count too.
  EXPECT_EQ(ar::crpt_text_file(texts), text_golden.readAll());
}

TEST(crpt_archive, text_lines_of_malformed_values_and_the_proposed_file_name) {
  QString text;
  // The inner header promises nine bytes and one follows. The position's label is still written
  // and the error takes a line of its own beneath it.
  ar::crpt_doc_line(1059, {0x06, 0x04, 0x09, 0x00, 0x8c}, text, 1);
  EXPECT_EQ(text, QStringLiteral("    Предмет расчета: \n       ошибка формата TLV\n"));
  // The line writer appends, so the text has to be emptied between the two checks.
  text.clear();
  ar::crpt_doc_line(1020, {0x39, 0x30}, text, 1);
  EXPECT_EQ(text, QStringLiteral("    Сумма расчета, указанного в чеке (БСО): 123.45\n"));
  // The bytes 8a 04 are tag 1162, but its length of nine runs past the end, so a cut mark does not
  // count. A 1162 at the top level counts even when it is empty.
  EXPECT_FALSE(ar::marks_goods(1059, {0x8a, 0x04, 0x09, 0x00, 0x01}));
  EXPECT_TRUE(ar::marks_goods(1162, {}));

  // Outer spaces, dots, slashes and Cyrillic letters drop out of the serial, while Latin letters,
  // digits, "_" and "-" stay. With the slashes gone the name cannot lead into another folder. The
  // two numbers follow in the order given.
  const struct {
    const char* serial;
    const char* name;
  } names[] = {
      {" 9999078900012345 ", "Arc_9999078900012345_2_3.crpt"},
      {"../../etc/x", "Arc_etcx_2_3.crpt"},
      {"ФН 12_a-b", "Arc_12_a-b_2_3.crpt"},
  };
  for (const auto& n : names)
    EXPECT_EQ(ar::crpt_file_name(QString::fromUtf8(n.serial), 2, 3, QStringLiteral("crpt")), QString::fromUtf8(n.name));
}

}  // namespace
