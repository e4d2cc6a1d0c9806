#pragma once

// The registration number of a register for test registrations, and the INN check digits it
// rests on.

#include <QString>

namespace ts::driver_test::ui {

// The 16-digit registration number: the ordinal number right-justified to ten digits, then the
// CRC-16/CCITT-FALSE of number, INN and serial number, each right-justified with zeros, as six
// decimal digits. Empty when the INN is not valid.
QString registration_number(const QString& number, const QString& inn, const QString& serial);

// Whether the trimmed text is an INN of 10 or 12 digits whose check digits are right.
bool inn_is_valid(const QString& inn);
// The trimmed INN with its check digits computed from the digits before them: a 10-digit INN
// gets its last digit, a 12-digit one its last two; any other length gives an empty text.
QString inn_with_check_digits(const QString& inn);
QString inn12_with_check_digits(const QString& inn);

// CRC-16/CCITT-FALSE: polynomial 0x1021, initial value 0xFFFF, no reflection, no final XOR.
quint16 crc16_ccitt_false(const QByteArray& data);

}  // namespace ts::driver_test::ui
