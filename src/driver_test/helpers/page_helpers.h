#pragma once

// Small helpers that the pages and the requisite dialogs share; none touches the driver or the
// window.

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace ts::driver_test::ui {

// The number in front of a combo item's text ("7 - Печать ..." gives 7); 0 when there is none.
int combo_item_code(const QString& item_text);

// Bytes typed as hexadecimal parts of one or two digits, separated by blanks. A run of blanks
// between two parts stands for 0x00 bytes, one per extra blank, so that a text the program wrote
// itself reads back exactly. Any other part is refused: `bad_part` gets it and nothing is given.
std::optional<std::vector<std::uint8_t>> parse_hex_bytes(const QString& text, QString* bad_part = nullptr);
// The message shown for a refused part.
QString bad_byte_message(const QString& part);

// A marking code as the driver takes it, the group separator as the character 0x1D, from the
// text in one of its representations: 1 Base64, 2 hexadecimal bytes, 3 "\u001d" written out,
// anything else "{FNC1}". Base64 with invalid characters and refused hexadecimal parts give
// nothing, and `error` the text to show.
std::optional<std::wstring> decode_marking_code(const QString& text, int representation, QString* error = nullptr);

// The FFD version code of the open register: 0 not recognised, 1 FFD 1.0, 2 FFD 1.05,
// 3 FFD 1.1, 4 FFD 1.2.
class FfdVersion {
 public:
  static FfdVersion from_code(unsigned value);
  // The code of a version as the driver reports it (100, 105, 110, 120); 0 for any other.
  static FfdVersion from_driver_version(int version);
  std::uint8_t code() const { return code_; }
  QString name() const;

 private:
  explicit FfdVersion(std::uint8_t code) : code_(code) {}
  std::uint8_t code_;
};

// The Russian name of a tag's value type.
std::string tlv_type_name(std::uint16_t type);

// A date and time carried as `tm` by the driver's interface, to and from QDateTime; seconds
// are dropped on the way in, as the pages show minutes.
QDateTime tm_to_datetime(tm value);
tm datetime_to_tm(const QDateTime& value);

}  // namespace ts::driver_test::ui
