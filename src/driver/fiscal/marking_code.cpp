/*
 * Recognises the form of a product marking code and packs it into the binary nomenclature code.
 * The barcode tests rest on length and check digit, and parse_gs1 reads GS1 codes by pattern. The
 * tobacco and two EGAIS parsers go largely by length, so each of them first asks parse_gs1 and
 * gives way to a valid GS1 code. form_nomenclature_code tries these in a fixed order and falls
 * back to the raw bytes. The functions keep no state; failed pattern matches are reported as lines
 * on standard output.
 */
#include "fiscal/marking_code.h"

#include <QRegExp>
#include <climits>

#include "codec/codec_writers.h"
#include "common/stdout_line.h"

namespace ts::driver {
namespace {

// The patterns use QRegExp syntax, where \x followed by four hex digits is
// that character: \x001d is the group separator GS. In the bracket classes
// "+-." is the range from '+' to '.', so each class holds the digits, the
// Latin letters and the other characters of GS1 character set 82.
const char fur_pattern[] = R"re([a-zA-Z0-9]{2}-[0-9]{6}-[a-zA-Z0-9]{10})re";
// Differs from the next pattern only by admitting GS, which a tobacco code must not contain.
const char gs1_with_separators[] = R"re([\da-zA-Z!"%&'()*+-.,\/_:;=<>?\x001d]+)re";
const char gs1_without_separators[] = R"re([\da-zA-Z!"%&'()*+-.,\/_:;=<>?]+)re";
// Anchored at the start. GS is outside the serial's class, so a serial shorter than 20 characters
// ends at the separator. The serial may match as empty, and is_valid() then rejects the code.
const char ai01_21_pattern[] =
    R"re(^01(\d{14})21([\x0021-\x0022\x0025-\x002F\x0030-\x0039\x003A-\x003F\x0041-\x005A\x005F\x0061-\x007A]{0,20}))re";
const char ai8005_pattern[] = R"re(\x001d8005(\d{6}))re";
const char ai9x_head[] = R"re(\x001d)re";
// GS is not in the value's class either, so the value has to reach the next separator or the end
// of the text within 90 characters.
const char ai9x_tail[] = R"re(([\da-zA-Z!"%&'()*+-.,/_:;=<>?]{1,90})(\x001d|$))re";

void trace(const char* text) { stdout_line(text); }

QString to_text(const std::vector<std::uint8_t>& code) {
  // QString counts in int, so a larger size is capped before the conversion.
  const int size = code.size() > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(code.size());
  return QString::fromUtf8(reinterpret_cast<const char*>(code.data()), size);
}

bool all_decimal_digits(const QString& text) {
  for (const QChar c : text) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
      return false;
    }
  }
  return !text.isEmpty();
}

// The text as an unsigned number for a 6-byte field; 0 when it is not one.
std::uint64_t number_of(const QString& text) {
  bool ok = false;
  const qulonglong value = text.toULongLong(&ok, 10);
  // The largest 14-digit number is below 10^14 and 2^48 is about 2.8 * 10^14, so every GTIN fits.
  return ok && value < (std::uint64_t{1} << 48) ? value : 0;
}

void append_number(std::vector<std::uint8_t>& out, const QString& text) {
  (void)codec::write_uint48_be(number_of(text), out);  // number_of keeps it within 48 bits
}

void append_kind(std::vector<std::uint8_t>& out, std::uint8_t first, std::uint8_t second) {
  out.push_back(first);
  out.push_back(second);
}

}  // namespace

// The digits before the last are summed by even and odd index, and one of the sums is tripled: the
// odd one for EAN-13, the even one for the other rules. For the EAN-8 code 12345670 the even sum
// is 1+3+5+7=16 and the odd one 2+4+6=12, so 3*16+12=60 and the expected last digit is 0.
bool check_digit_matches(const std::vector<std::uint8_t>& code, check_digit_rule rule) {
  const QString text = to_text(code);
  // Only plain digits: Qt's number parsing would also let signs and blanks through.
  bool ok = false;
  text.toLongLong(&ok, 10);
  if (!ok || !all_decimal_digits(text)) {
    return false;
  }
  int even_sum = 0;
  int odd_sum = 0;
  for (int i = 0; i + 1 < text.size(); ++i) {
    const int digit = text[i].unicode() - '0';
    (i % 2 == 0 ? even_sum : odd_sum) += digit;
  }
  const int weighted = rule == check_digit_rule::ean13 ? even_sum + 3 * odd_sum : 3 * even_sum + odd_sum;
  // The outer remainder turns 10 into 0 when the weighted sum is a multiple of ten.
  const int expected = (10 - weighted % 10) % 10;
  return expected == text.back().unicode() - '0';
}

bool is_ean8(const std::vector<std::uint8_t>& code) {
  return code.size() == 8 && check_digit_matches(code, check_digit_rule::ean8);
}

bool is_ean13(const std::vector<std::uint8_t>& code) {
  return code.size() == 13 && check_digit_matches(code, check_digit_rule::ean13);
}

bool is_itf14(const std::vector<std::uint8_t>& code) {
  return code.size() == 14 && check_digit_matches(code, check_digit_rule::itf14);
}

bool is_fur_code(const std::vector<std::uint8_t>& code) {
  if (code.size() != 20) {
    return false;
  }
  QRegExp fur(QString::fromLatin1(fur_pattern));
  return fur.exactMatch(to_text(code));
}

// The character check and the leading 01 and 21 are required, and failing either gives an empty
// result. 8005, 91, 92 and 93 are optional: a missing one is only reported, and its fields keep
// their defaults.
gs1_code parse_gs1(const std::vector<std::uint8_t>& code) {
  const QString text = to_text(code);
  QRegExp format(QString::fromLatin1(gs1_with_separators));
  if (!format.exactMatch(text)) {
    trace("doesnt match format");
    return {};
  }
  QRegExp ai01_21(QString::fromLatin1(ai01_21_pattern));
  if (ai01_21.indexIn(text) < 0) {
    trace("doesnt match ai01_21");
    return {};
  }
  gs1_code result;
  result.gtin = ai01_21.cap(1);
  result.serial = ai01_21.cap(2);

  QRegExp ai8005(QString::fromLatin1(ai8005_pattern));
  if (ai8005.indexIn(text) >= 0) {
    result.ai8005 = ai8005.cap(1);
  } else {
    trace("doesnt match ai8005");
  }

  // Each row points into `result`, so one loop can fill the three value and position pairs.
  struct optional_ai {
    const char* digits;
    const char* missing;
    QString* value;
    int* pos;
  };
  const optional_ai identifiers[] = {
      {"91", "doesnt match ai91", &result.ai91, &result.ai91_pos},
      {"92", "doesnt match ai92", &result.ai92, &result.ai92_pos},
      {"93", "doesnt match ai93", &result.ai93, &result.ai93_pos},
  };
  for (const optional_ai& ai : identifiers) {
    QRegExp re(QString::fromLatin1(ai9x_head) + QLatin1String(ai.digits) + QString::fromLatin1(ai9x_tail));
    // The match starts at the separator. With a 13-character serial the GS is at index
    // 2+14+2+13=31 and the identifier's digits are at 32. A found position is never 0, which
    // leaves 0 free to mean absent.
    const int at = re.indexIn(text);
    if (at >= 0) {
      *ai.value = re.cap(1);
      *ai.pos = at + 1;  // the identifier's digits follow the separator
    } else {
      trace(ai.missing);
    }
  }
  return result;
}

// A pair of empty strings means no match. Of the 29 characters the first 14 and the next 11 are
// returned, and the last four are dropped. The GS1 test is needed because 01, 14 digits, 21 and an
// 11-character serial have the same length.
std::pair<QString, QString> parse_gs_tobacco(const std::vector<std::uint8_t>& code) {
  if (code.size() != 29) {
    return {};
  }
  const QString text = to_text(code);
  QRegExp format(QString::fromLatin1(gs1_without_separators));
  if (!format.exactMatch(text)) {
    trace("doesnt match format");
    return {};
  }
  if (parse_gs1(code).is_valid()) {
    trace("parse_gs_tobacco match gs1 format");
    return {};
  }
  return {text.left(14), text.mid(14, 11)};
}

// Length is the only mark of this form, so a GS1 code of 68 bytes must be ruled out first. `id`
// gets the 23 characters from index 8 and is left untouched on failure.
bool parse_egais2(const std::vector<std::uint8_t>& code, QString& id) {
  if (code.size() != 68) {
    return false;
  }
  if (parse_gs1(code).is_valid()) {
    trace("parse_egais2 match gs1 format");
    return false;
  }
  id = to_text(code).mid(8, 23);
  return true;
}

bool parse_egais3(const std::vector<std::uint8_t>& code, QString& id) {
  if (code.size() != 150) {
    return false;
  }
  if (parse_gs1(code).is_valid()) {
    trace("parse_egais3 match gs1 format");
    return false;
  }
  id = to_text(code).left(14);
  return true;
}

// The result starts with two bytes for the kind, followed by its content: a six-byte number for
// the barcodes, number and text for GS1 and tobacco, and text alone for the rest.
std::vector<std::uint8_t> form_nomenclature_code(const std::vector<std::uint8_t>& code) {
  std::vector<std::uint8_t> out;
  if (is_ean8(code)) {
    append_kind(out, 0x45, 0x08);
    append_number(out, to_text(code));
    return out;
  }
  if (is_ean13(code)) {
    append_kind(out, 0x45, 0x0D);
    append_number(out, to_text(code));
    return out;
  }
  if (is_itf14(code)) {
    append_kind(out, 0x49, 0x0E);
    append_number(out, to_text(code));
    return out;
  }
  // A code of these lengths gets here only after its check digit failed. The shortest valid GS1
  // code has 2+14+2+1=19 characters, so parsing could only add trace lines.
  if (code.size() != 8 && code.size() != 13 && code.size() != 14) {
    const gs1_code gs1 = parse_gs1(code);
    if (gs1.is_valid()) {
      append_kind(out, 0x44, 0x4D);
      append_number(out, gs1.gtin);
      append_latin1(out, gs1.serial);
      if (!gs1.ai8005.isEmpty()) {
        append_latin1(out, gs1.ai8005);
      }
      return out;
    }
  }
  const auto tobacco = parse_gs_tobacco(code);
  if (!tobacco.first.isEmpty() && !tobacco.second.isEmpty()) {
    append_kind(out, 0x44, 0x4D);
    append_number(out, tobacco.first);
    // The 11 characters are padded with blanks to 13, so this form always takes 2+6+13=21 bytes.
    append_latin1(out, tobacco.second.leftJustified(13, QLatin1Char(' ')));
    return out;
  }
  if (is_fur_code(code)) {
    append_kind(out, 0x52, 0x46);
    append_latin1(out, to_text(code));
    return out;
  }
  QString id;
  if (parse_egais2(code, id)) {
    append_kind(out, 0xC5, 0x14);
    append_latin1(out, id);
    return out;
  }
  if (parse_egais3(code, id)) {
    append_kind(out, 0xC5, 0x1E);
    append_latin1(out, id);
    return out;
  }
  append_kind(out, 0x00, 0x00);
  // An unrecognised code is kept as its first 30 bytes, so the result has at most 32; an empty
  // code gives just the two zeros.
  out.insert(out.end(), code.begin(), code.size() > 30 ? code.begin() + 30 : code.end());
  return out;
}

// Writes one byte per UTF-16 unit, so the length in bytes equals the length of the text.
void append_latin1(std::vector<std::uint8_t>& out, const QString& text) {
  const QByteArray latin1 = text.toLatin1();  // '?' for what Latin-1 lacks
  out.insert(out.end(), latin1.begin(), latin1.end());
}

}  // namespace ts::driver
