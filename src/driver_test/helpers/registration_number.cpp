/*
 * Computes INN check digits and, from them and a CRC, the registration number. registration_number
 * pads its three inputs, refuses an invalid INN, and appends the checksum of the joined digits to
 * the number. inn_is_valid works by recomputing the check digits and comparing the whole text, so
 * the weights exist in one place for both making and checking an INN.
 */
#include "helpers/registration_number.h"

#include <array>
#include <cstddef>
#include <initializer_list>

namespace ts::driver_test::ui {

namespace {

std::array<quint16, 256> make_crc_table() {
  std::array<quint16, 256> table{};
  for (std::size_t i = 0; i < table.size(); ++i) {
    // Entry i is the CRC of the single byte i, shifted out bit by bit from the top, which lets the
    // checksum advance a whole byte per lookup.
    auto value = static_cast<quint16>(i << 8);
    for (int bit = 0; bit < 8; ++bit)
      value = (value & 0x8000U) != 0 ? static_cast<quint16>((value << 1) ^ 0x1021U) : static_cast<quint16>(value << 1);
    table[i] = value;
  }
  return table;
}

// The check digit of the first digits of `text` under `weights`.
QChar check_digit(const QString& text, std::initializer_list<int> weights) {
  int sum = 0;
  int i = 0;
  for (const int weight : weights) sum += weight * text.at(i++).digitValue();
  // The remainder 10 has no digit and becomes 0. For 123456789 under the nine weights the sum is
  // 279, 279 % 11 is 4, and the INN is 1234567894.
  return QChar('0' + sum % 11 % 10);
}

}  // namespace

quint16 crc16_ccitt_false(const QByteArray& data) {
  static const std::array<quint16, 256> table = make_crc_table();
  quint16 crc = 0xFFFF;
  for (const char c : data)
    crc = static_cast<quint16>((crc << 8) ^ table[((crc >> 8) ^ static_cast<unsigned char>(c)) & 0xFFU]);
  return crc;
}

QString inn12_with_check_digits(const QString& inn) {
  QString digits = inn.trimmed().left(10);
  if (digits.size() < 10) return QString();
  digits += check_digit(digits, {7, 2, 4, 10, 3, 5, 9, 4, 6, 8});
  // Must follow the line above: the second check digit is weighted over eleven digits, including
  // the one just added.
  digits += check_digit(digits, {3, 7, 2, 4, 10, 3, 5, 9, 4, 6, 8});
  return digits;
}

QString inn_with_check_digits(const QString& inn) {
  const QString text = inn.trimmed();
  if (text.size() == 10) {
    const QString digits = text.left(9);
    return digits + check_digit(digits, {2, 4, 10, 3, 5, 9, 4, 6, 8});
  }
  if (text.size() == 12) return inn12_with_check_digits(text);
  return QString();
}

bool inn_is_valid(const QString& inn) {
  const QString text = inn.trimmed();
  // ASCII digits only: the digits of other scripts have no place in an INN.
  for (const QChar c : text)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  return !text.isEmpty() && text == inn_with_check_digits(text);
}

QString registration_number(const QString& number, const QString& inn, const QString& serial) {
  const QString n = number.trimmed().rightJustified(10, QLatin1Char('0'));
  if (!inn_is_valid(inn)) return QString();
  const QString i = inn.trimmed().rightJustified(12, QLatin1Char('0'));
  const QString s = serial.trimmed().rightJustified(20, QLatin1Char('0'));
  const quint16 crc = crc16_ccitt_false((n + i + s).toLatin1());
  // A 16-bit value has at most five decimal digits, so the six-digit field starts with a zero.
  return n + QString::number(crc).rightJustified(6, QLatin1Char('0'));
}

}  // namespace ts::driver_test::ui
