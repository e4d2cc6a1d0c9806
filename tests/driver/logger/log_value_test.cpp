// A value in a log line: shown whole up to the limit, else cut there and followed by its
// full length; only the bytes shown are turned into hex.
#include "logger/log_value.h"

#include <gtest/gtest.h>

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using ts::logger::log_hex;
using ts::logger::log_value;
using ts::logger::log_value_limit;

TEST(log_value, a_text_up_to_the_limit_is_whole_and_a_longer_one_is_cut_with_its_length) {
  // The limit counts the bytes of the log's UTF-8: two for a Cyrillic letter, four for a pair.
  const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80");
  struct row {
    const char* name;
    QString unit;
    int units;
    int shown;  // units kept; -1: the whole text
  };
  const row rows[] = {
      {"empty", QStringLiteral("x"), 0, -1},
      {"ascii_at_the_limit", QStringLiteral("x"), log_value_limit, -1},
      {"ascii_past_the_limit", QStringLiteral("x"), log_value_limit + 1, log_value_limit},
      {"ascii_of_64_mib", QStringLiteral("x"), 64 * 1024 * 1024, log_value_limit},
      {"cyrillic_at_the_limit", QString::fromUtf8("ж"), log_value_limit / 2, -1},
      {"cyrillic_past_the_limit", QString::fromUtf8("ж"), log_value_limit / 2 + 1, log_value_limit / 2},
      {"pairs_never_split", pair, log_value_limit / 4 + 1, log_value_limit / 4},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const QString text = r.unit.repeated(r.units);
    const QString shown = log_value(text);
    if (r.shown < 0) {
      EXPECT_EQ(shown, text);
      continue;
    }
    EXPECT_EQ(shown, r.unit.repeated(r.shown) + QStringLiteral("… (%1 characters)").arg(text.size()));
    EXPECT_LE(shown.left(shown.indexOf(QStringLiteral("…"))).toUtf8().size(), log_value_limit);
  }
}

TEST(log_value, bytes_are_hex_up_to_the_limit_and_cut_with_their_count) {
  const std::size_t fit = log_value_limit / 3;  // "xx "
  struct row {
    std::size_t count;
    std::string separator;
    std::size_t shown;
  };
  for (const row& r : {row{0, " ", 0}, row{2, " ", 2}, row{fit, " ", fit}, row{fit + 1, " ", fit},
                       row{log_value_limit / 2, "", log_value_limit / 2}, row{log_value_limit / 2 + 1, "", 2048},
                       row{32 * 1024 * 1024, " ", fit}}) {
    SCOPED_TRACE(r.count);
    std::vector<std::uint8_t> bytes(r.count);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 0xA5);
    QString expected;
    for (std::size_t i = 0; i < r.shown; ++i)
      expected += QStringLiteral("%1").arg(bytes[i], 2, 16, QLatin1Char('0')) + QString::fromStdString(r.separator);
    if (r.shown < r.count) expected += QStringLiteral("… (%1 bytes)").arg(r.count);
    EXPECT_EQ(log_hex(bytes, r.separator), expected);
  }
}

}  // namespace
