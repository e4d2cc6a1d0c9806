/*
 * Compares the driver's table of device settings with a transcribed list, then with values typed
 * in here. read_listed_settings parses the tab-separated file once and listed_settings hands the
 * same rows to the tests that walk the list. The list fixes names, addresses in the register,
 * types and limits; where it leaves a cell open, the consistency test demands a value that still
 * fits. Default values, secret marks and the answer to unknown numbers have tests of their own.
 */
#include "dictionary/device_setting_info.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_data.h"

namespace {

using ts::driver::device_setting_info;
using ts::driver::find_device_setting_info;

// One row of the transcribed descriptor list (data/device_setting_info.tsv).
struct listed_setting {
  int number = 0;
  std::string name;
  std::string type;  // int, str, bool
  int table = 0;
  int row = 0;
  std::string field;  // "-": chosen by the driver
  int bit = 0;
  std::string format;  // BCD, text, raw, INN
  int size = 0;
  std::string editor;  // text_line, check_box, number, list, raw_text_line
  std::string limit;   // range, values, "-": not given
  std::string minimum;
  std::string maximum;
  bool readable = true;
};

// Skips blank lines and lines starting with '#', and needs exactly 14 tab-separated cells. getline
// yields no cell after a final tab, so a row whose last cell is empty counts 13 and is reported as
// bad. A missing file gives no rows and no error here; the row count in the first test catches
// that. A numeric cell that does not start with a number makes std::stoi throw.
std::vector<listed_setting> read_listed_settings() {
  const auto path = ts::test::data_path("device_setting_info.tsv");
  std::ifstream in(path);
  std::vector<listed_setting> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') {
      continue;
    }
    std::vector<std::string> cells;
    std::stringstream stream(line);
    std::string cell;
    while (std::getline(stream, cell, '\t')) {
      cells.push_back(cell);
    }
    if (cells.size() != 14) {
      ADD_FAILURE() << "bad row: " << line;
      continue;
    }
    listed_setting s;
    s.number = std::stoi(cells[0]);
    s.name = cells[1];
    s.type = cells[2];
    s.table = std::stoi(cells[3]);
    s.row = std::stoi(cells[4]);
    s.field = cells[5];
    s.bit = std::stoi(cells[6]);
    s.format = cells[7];
    s.size = std::stoi(cells[8]);
    s.editor = cells[9];
    s.limit = cells[10];
    s.minimum = cells[11];
    s.maximum = cells[12];
    s.readable = cells[13] == "yes";
    rows.push_back(s);
  }
  return rows;
}

// The file is read on the first call and the rows are kept for the rest of the run. A bad row is
// therefore reported once, in whichever test happens to call this first.
const std::vector<listed_setting>& listed_settings() {
  static const std::vector<listed_setting> rows = read_listed_settings();
  return rows;
}

TEST(device_setting_info_table, matches_the_transcribed_list) {
  const std::map<std::string, int> types = {{"int", 0}, {"str", 1}, {"bool", 2}};
  const std::map<std::string, int> formats = {{"BCD", 0}, {"text", 1}, {"raw", 2}, {"INN", 3}};
  const std::map<std::string, int> editors = {
      {"text_line", 0}, {"check_box", 1}, {"number", 2}, {"list", 3}, {"raw_text_line", 4}};

  // This stops the test at a short or missing file; otherwise the loop below would run over fewer
  // rows, or none, and pass without having compared them.
  ASSERT_EQ(listed_settings().size(), 283u);
  for (const auto& s : listed_settings()) {
    SCOPED_TRACE("setting " + std::to_string(s.number));
    const device_setting_info info = find_device_setting_info(static_cast<std::uint16_t>(s.number));
    EXPECT_EQ(info.name.toStdString(), s.name);
    // The maps turn the list's words into the numbers the record holds, and at() throws on a word
    // they lack, so a misspelt cell cannot pass unnoticed.
    EXPECT_EQ(info.value_type, types.at(s.type));
    EXPECT_EQ(info.table, s.table);
    EXPECT_EQ(info.row, s.row);
    // A dash means the list gives no field, so there is nothing to compare here;
    // every_record_is_consistent still requires such a field to lie between 1 and 255.
    if (s.field != "-") {
      EXPECT_EQ(info.field, std::stoi(s.field));
    }
    EXPECT_EQ(info.bit, s.bit);
    EXPECT_EQ(info.format, formats.at(s.format));
    EXPECT_EQ(info.size, s.size);
    EXPECT_EQ(info.editor, editors.at(s.editor));
    EXPECT_EQ(info.readable, s.readable);
    if (s.limit != "-") {
      EXPECT_EQ(info.limit_kind,
                s.limit == "range" ? device_setting_info::range_limit : device_setting_info::list_limit);
      EXPECT_EQ(info.minimum, std::stoi(s.minimum));
      EXPECT_EQ(info.maximum, std::stoi(s.maximum));
    }
  }
}

TEST(device_setting_info_table, exactly_the_listed_numbers_are_known) {
  std::set<int> listed;
  for (const auto& s : listed_settings()) {
    listed.insert(s.number);
  }
  std::set<int> known;
  // The counter is an int because a 16-bit one would wrap from 65535 to 0 and the loop would not
  // end. An empty name is the mark of an unknown number, so the whole range of the argument can be
  // searched for settings missing from the list.
  for (int n = 0; n <= 0xFFFF; ++n) {
    if (!find_device_setting_info(static_cast<std::uint16_t>(n)).name.isEmpty()) {
      known.insert(n);
    }
  }
  EXPECT_EQ(known, listed);
  EXPECT_EQ(known.size(), 283u);
  EXPECT_EQ(*known.begin(), 0);
  EXPECT_EQ(*known.rbegin(), 1008);
}

TEST(device_setting_info_table, unknown_numbers_give_the_empty_record) {
  // Zero in value_type, format, editor or limit_kind is no sign of an unknown number by itself,
  // since 0 also stands for integer, BCD and text line. The empty name tells them apart, and
  // readable stays true in the empty record.
  for (const std::uint16_t n : {1, 10, 54, 64, 76, 93, 258, 264, 284, 999, 1009, 65535}) {
    SCOPED_TRACE(n);
    const device_setting_info info = find_device_setting_info(n);
    EXPECT_TRUE(info.name.isEmpty());
    EXPECT_TRUE(info.default_value.empty());
    EXPECT_EQ(info.value_type, 0);
    EXPECT_EQ(info.table, 0);
    EXPECT_EQ(info.row, 0);
    EXPECT_EQ(info.field, 0);
    EXPECT_EQ(info.format, 0);
    EXPECT_EQ(info.size, 0);
    EXPECT_EQ(info.bit, 0);
    EXPECT_EQ(info.id, 0);
    EXPECT_EQ(info.limit_kind, 0);
    EXPECT_EQ(info.minimum, 0);
    EXPECT_EQ(info.maximum, 0);
    EXPECT_EQ(info.editor, 0);
    EXPECT_TRUE(info.readable);
    EXPECT_FALSE(info.secret);
  }
}

// The settings the command engine and the dialogs treat specially, typed in
// from their descriptions.
TEST(device_setting_info_table, named_settings) {
  struct named {
    std::uint16_t number;
    const char* name;
    int value_type, table, row, field, format, size, bit, editor;
    bool readable;
  };
  // The rows fill the struct by position. Setting 4, for example, reads: boolean (2), table 2, row
  // 1, field 18, raw format (2), one byte, bit 2, check box (1), readable. A new member in the
  // middle of the struct would shift the numbers after it without necessarily failing to compile.
  const std::vector<named> cases = {
      {0, "Номер ККТ в магазине", 0, 2, 1, 1, 2, 1, 0, 2, true},
      // Not readable: reading it fails, writing goes ahead.
      {2, "Печатать названия секций", 2, 2, 1, 15, 0, 1, 0, 1, false},
      // One bit of a field: writing changes bit 2 of field 18 only.
      {4, "Производить инкассацию", 2, 2, 1, 18, 2, 1, 2, 1, true},
      {13, "Шрифт ЧЛ", 0, 2, 1, 32, 0, 1, 0, 3, true},
      {23, "Количество символов в строке", 0, 2, 1, 55, 0, 1, 0, 2, true},
      {56, "Учет наличности", 2, 2, 1, 115, 2, 1, 0, 1, true},
      // A boolean shown with the list editor.
      {66, "Отрезать чек после завершения документа", 2, 2, 1, 24, 2, 1, 0, 3, true},
      // A 6-byte raw field handled as text, and a 4-byte one as dotted decimal.
      {70, "MAC-адрес (Ethernet)", 1, 2, 1, 87, 2, 6, 0, 0, true},
      {71, "IP-адрес (Ethernet)", 1, 2, 1, 88, 2, 4, 0, 0, true},
      {121, "Пароль кассира 28", 1, 3, 28, 1, 0, 4, 0, 0, true},
      {177, "ИНН кассира 28", 1, 3, 28, 3, 3, 12, 0, 0, true},
      {203, "Строка клише 20", 1, 6, 20, 1, 1, 48, 0, 4, true},
      {235, "Номер налога 16", 0, 7, 16, 2, 0, 1, 0, 2, true},
      {239, "Канал обмена с ККТ", 0, 9, 4, 1, 0, 1, 0, 3, false},
      {257, "Номер формы расчета 10", 0, 12, 9, 2, 2, 1, 0, 3, true},
      {276, "Канал обмена с ОФД", 0, 19, 1, 4, 2, 1, 0, 3, true},
      {1008, "Время открытого соединения при проверке КМ", 0, 31, 1, 9, 2, 1, 0, 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    const device_setting_info info = find_device_setting_info(c.number);
    EXPECT_EQ(info.name, QString::fromUtf8(c.name));
    EXPECT_EQ(info.value_type, c.value_type);
    EXPECT_EQ(info.table, c.table);
    EXPECT_EQ(info.row, c.row);
    EXPECT_EQ(info.field, c.field);
    EXPECT_EQ(info.format, c.format);
    EXPECT_EQ(info.size, c.size);
    EXPECT_EQ(info.bit, c.bit);
    EXPECT_EQ(info.editor, c.editor);
    EXPECT_EQ(info.readable, c.readable);
  }
}

TEST(device_setting_info_defaults, known_factory_texts) {
  // Twelve spaces, the full size of the INN field as setting 177 shows above, are a different
  // default from an empty string, so the length matters in the comparison.
  const std::string twelve_spaces(12, ' ');
  const std::vector<std::pair<std::uint16_t, std::string>> cases = {
      {0, "1"},
      {23, "36"},
      {71, "192.168.1.100"},
      {72, "255.255.255.0"},
      {73, "0.0.0.0"},
      {74, "5005"},
      {122, "КАССИР 1"},
      {149, "КАССИР 28"},
      {150, twelve_spaces},
      {177, twelve_spaces},
      {179, "АДМИНИСТРАТОР"},
      {180, twelve_spaces},
      {182, "СИС. АДМИНИСТРАТОР"},
      {183, twelve_spaces},
      {186, " "},
      {203, " "},
      {204, "СЕКЦИЯ 1"},
      {219, "СЕКЦИЯ 16"},
      {240, "БЕЗНАЛИЧНЫМИ"},
      {241, "ПРЕДВАРИТЕЛЬНАЯ ОПЛАТА (АВАНС)"},
      {242, "ПОСЛЕДУЮЩАЯ ОПЛАТА (КРЕДИТ)"},
      {243, "ИНАЯ ФОРМА ОПЛАТЫ"},
      {244, "ПЛАТ.КАРТОЙ"},
      {245, "ТАРОЙ"},
      {246, "КРЕДИТОМ"},
      {247, "ТИП 9"},
      {248, "ТИП 10"},
      {273, "0.0.0.0"},
      {274, "7777"},
      {1000, "0.0.0.0"},
      {1001, "7777"},
      {1002, "0.0.0.0"},
      {1003, "7777"},
  };
  for (const auto& [number, text] : cases) {
    SCOPED_TRACE(number);
    EXPECT_EQ(find_device_setting_info(number).default_value, text);
  }

  // The first cliche line centred between spaces, the second all tildes.
  const QString first = QString::fromStdString(find_device_setting_info(184).default_value);
  EXPECT_EQ(first.trimmed(), "ЖДЕМ ВАС СНОВА!");
  // Positions are counted in QString characters, because a Cyrillic letter takes two bytes in
  // UTF-8 and would distort the sums. The text has 15 characters; in a line of 48 it would leave
  // 33 spaces, split 16 and 17, which is why a difference of one is accepted.
  const int left = first.indexOf(QChar(u'Ж'));
  const int right = first.size() - left - first.trimmed().size();
  EXPECT_GT(left, 0);
  EXPECT_LE(std::abs(left - right), 1);
  EXPECT_THAT(find_device_setting_info(185).default_value, ::testing::MatchesRegex("~+"));
}

// Passwords, the PIN and the binding code: only their form is fixed, and they
// are the secret settings.
TEST(device_setting_info_defaults, secrets_have_their_form_and_are_marked) {
  std::map<int, QString> forms = {
      {11, "[0-9]{4}"}, {33, "[0-9]{8}"}, {178, "[0-9]{1,2}"}, {181, "[0-9]{1,2}"}, {283, "[0-9]{2}"},
  };
  // The 28 settings from 94 to 121 share one form of one or two digits. The pattern is anchored
  // when it is applied, so a longer number containing two digits does not match.
  for (int n = 94; n <= 121; ++n) {
    forms[n] = "[0-9]{1,2}";
  }
  std::set<int> secret;
  for (const auto& s : listed_settings()) {
    if (find_device_setting_info(static_cast<std::uint16_t>(s.number)).secret) {
      secret.insert(s.number);
    }
  }
  // These two must be marked secret but have no entry in forms, so the shape of their defaults is
  // not checked. With the 33 numbers added from forms the set comes to 35, and a surplus secret
  // fails the comparison just as a missing one does.
  std::set<int> expected = {267, 270};  // GSM and Wi-Fi access passwords
  for (const auto& [number, form] : forms) {
    SCOPED_TRACE(number);
    expected.insert(number);
    const QString value = QString::fromStdString(find_device_setting_info(number).default_value);
    EXPECT_TRUE(QRegularExpression(QRegularExpression::anchoredPattern(form)).match(value).hasMatch())
        << value.toStdString();
  }
  EXPECT_EQ(secret, expected);
}

// What the table chooses where the list leaves it open must still fit the
// register: one-byte fields, bits inside a byte, defaults of the setting's type
// that lie inside its own limits.
TEST(device_setting_info_defaults, every_record_is_consistent) {
  for (const auto& s : listed_settings()) {
    SCOPED_TRACE("setting " + std::to_string(s.number));
    const device_setting_info info = find_device_setting_info(static_cast<std::uint16_t>(s.number));
    EXPECT_GE(info.field, 1);
    EXPECT_LE(info.field, 255);
    EXPECT_GE(info.row, 1);
    EXPECT_LE(info.row, 0xFFFF);
    // The empty record has id 0, so a listed setting needs another value.
    EXPECT_NE(info.id, 0);
    EXPECT_LE(info.minimum, info.maximum);
    if (info.value_type == device_setting_info::boolean_value) {
      EXPECT_LE(info.bit, 7);
      EXPECT_THAT(info.default_value, ::testing::AnyOf("0", "1"));
    } else {
      EXPECT_EQ(info.bit, 0);
    }
    if (info.value_type == device_setting_info::integer_value) {
      // An integer setting must carry a range or a list of values, otherwise its minimum and
      // maximum would mean nothing in the two checks below.
      EXPECT_NE(info.limit_kind, device_setting_info::free_text_limit);
      bool ok = false;
      const int value = QString::fromStdString(info.default_value).toInt(&ok);
      // When toInt fails it returns 0, which could lie inside the limits and pass, so the test
      // stops here instead of going on to compare.
      ASSERT_TRUE(ok) << info.default_value;
      EXPECT_GE(value, info.minimum);
      EXPECT_LE(value, info.maximum);
    }
    if (info.value_type == device_setting_info::string_value) {
      EXPECT_EQ(info.limit_kind, device_setting_info::free_text_limit);
      if (info.format == device_setting_info::raw_format && info.size == 4) {
        EXPECT_THAT(info.default_value, ::testing::MatchesRegex("[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+"));
      }
    }
  }
  // The driver's choice for the Bluetooth PIN: a field no other setting of
  // the table holds.
  const int pin_field = find_device_setting_info(33).field;
  // Setting 33 itself is skipped, since it would match its own field. Sharing a field with another
  // setting of table 2 would let a write to one change the other.
  for (const auto& s : listed_settings()) {
    if (s.table == 2 && s.number != 33) {
      EXPECT_NE(find_device_setting_info(static_cast<std::uint16_t>(s.number)).field, pin_field) << s.number;
    }
  }
}

}  // namespace
