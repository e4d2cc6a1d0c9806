/*
 * Turns numeric inputs that were given as text into number parameters. read_number_texts goes
 * through the store's driver parameters and then its fiscal tags, asks input_number_form what form
 * each id takes, and has read_text trim and convert the text. A blank text drops the input, a
 * well-formed one is replaced by its number, and the first bad one ends the run with a refusal.
 * The store is changed only after every text has been read. number_text_reason turns a refusal
 * into a message for the caller.
 */
#include "command/number_texts.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>
#include <map>
#include <memory>

#include "dictionary/error.h"
#include "dictionary/ffd_tags.h"
#include "dictionary/param_names.h"
#include "libkvit.h"
#include "params/param_datetime.h"
#include "params/param_double.h"
#include "params/param_int.h"
#include "params/param_string.h"
#include "params/parameter_store.h"

namespace ts::driver {

namespace {

// The driver parameters the operations read as numbers. A text read as 0 would be the first
// constant of a kind: a shift's closing, an FN's registration, a cash payment.
const std::map<int, number_form>& number_inputs() {
  // Built once, on the first call. An id missing here gets number_form::none and its text stays
  // text, so a new numeric parameter needs an entry. Only the signed_whole entries accept a minus:
  // "-5" is read for the left margin but refused for the font or the sum.
  static const std::map<int, number_form> inputs = {
      {LIBKVIT_PARAM_TEXT_WRAP, number_form::whole},
      {LIBKVIT_PARAM_ALIGNMENT, number_form::whole},
      {LIBKVIT_PARAM_FONT, number_form::whole},
      {LIBKVIT_PARAM_LINESPACING, number_form::whole},
      {LIBKVIT_PARAM_RECEIPT_TYPE, number_form::whole},
      {LIBKVIT_PARAM_REPORT_TYPE, number_form::whole},
      {LIBKVIT_PARAM_FREQUENCY, number_form::whole},
      {LIBKVIT_PARAM_DURATION, number_form::whole},
      {LIBKVIT_PARAM_CUT_TYPE, number_form::whole},
      {LIBKVIT_PARAM_DRAWER_ON_TIMEOUT, number_form::whole},
      {LIBKVIT_PARAM_INFO_DISCOUNT_SUM, number_form::decimal},
      {LIBKVIT_PARAM_USE_ONLY_TAX_TYPE, number_form::whole},
      {LIBKVIT_PARAM_PAYMENT_TYPE, number_form::whole},
      {LIBKVIT_PARAM_PAYMENT_SUM, number_form::decimal},
      {LIBKVIT_PARAM_DEPARTMENT, number_form::whole},
      {LIBKVIT_PARAM_TAX_TYPE, number_form::whole},
      {LIBKVIT_PARAM_TAX_SUM, number_form::decimal},
      {LIBKVIT_PARAM_TAX_MODE, number_form::whole},
      {LIBKVIT_PARAM_SCALE, number_form::whole},
      {LIBKVIT_PARAM_LEFT_MARGIN, number_form::signed_whole},
      {LIBKVIT_PARAM_BARCODE_TYPE, number_form::whole},
      {LIBKVIT_PARAM_BARCODE_VERSION, number_form::whole},
      {LIBKVIT_PARAM_BARCODE_CORRECTION, number_form::whole},
      {LIBKVIT_PARAM_WIDTH, number_form::whole},
      {LIBKVIT_PARAM_PICTURE_NUMBER, number_form::whole},
      {LIBKVIT_PARAM_DATA_TYPE, number_form::whole},
      {LIBKVIT_PARAM_DATE_TIME, number_form::seconds},
      {LIBKVIT_PARAM_DOCUMENT_NUMBER, number_form::whole},
      {LIBKVIT_PARAM_UNIT_TYPE, number_form::whole},
      {LIBKVIT_PARAM_SUM, number_form::decimal},
      {LIBKVIT_PARAM_COUNTER_TYPE, number_form::whole},
      {LIBKVIT_PARAM_STEP_COUNTER_TYPE, number_form::whole},
      {LIBKVIT_PARAM_TABLE, number_form::whole},
      {LIBKVIT_PARAM_ROW, number_form::whole},
      {LIBKVIT_PARAM_FIELD, number_form::whole},
      {LIBKVIT_PARAM_FN_DATA_TYPE, number_form::whole},
      {LIBKVIT_PARAM_TAG_NUMBER, number_form::whole},
      {LIBKVIT_PARAM_PRICE, number_form::decimal},
      {LIBKVIT_PARAM_QUANTITY, number_form::decimal},
      {LIBKVIT_PARAM_POSITION_SUM, number_form::decimal},
      {LIBKVIT_PARAM_FN_OPERATION_TYPE, number_form::whole},
      {LIBKVIT_PARAM_SETTING_ID, number_form::whole},
      {LIBKVIT_PARAM_COMMODITY_PIECE, number_form::whole},
      {LIBKVIT_PARAM_POWER_SOURCE_TYPE, number_form::whole},
      {LIBKVIT_PARAM_RECORDS_TYPE, number_form::whole},
      {LIBKVIT_PARAM_SCALE_PERCENT, number_form::signed_whole},
      {LIBKVIT_PARAM_NOMENCLATURE_TYPE, number_form::whole},
      {LIBKVIT_PARAM_DEFER, number_form::whole},
      {LIBKVIT_PARAM_REGISTRATION_NUMBER, number_form::whole},
      {LIBKVIT_PARAM_REPEAT_NUMBER, number_form::signed_whole},
      {LIBKVIT_PARAM_FIELD_TYPE, number_form::whole},
      {LIBKVIT_PARAM_FN_COUNTERS_TYPE, number_form::whole},
      {LIBKVIT_PARAM_MARKING_CODE_TYPE, number_form::whole},
      {LIBKVIT_PARAM_MARKING_WAIT_FOR_VALIDATION_RESULT, number_form::whole},
      {LIBKVIT_PARAM_MARKING_CODE_STATUS, number_form::whole},
      {LIBKVIT_PARAM_MARKING_CODE_ONLINE_VALIDATION_RESULT, number_form::whole},
      {LIBKVIT_PARAM_MARKING_PROCESSING_MODE, number_form::whole},
      {LIBKVIT_PARAM_MARKING_NOT_SEND_TO_SERVER, number_form::whole},
      {LIBKVIT_PARAM_MEASUREMENT_UNIT, number_form::whole},
  };
  return inputs;
}

// The form follows from the tag's type in the dictionary. Boolean tags count as whole numbers, so
// "1" is read and "true" is refused; types not listed keep their text.
number_form tag_number_form(int tag) {
  switch (ffd_tag_info(static_cast<std::uint16_t>(tag)).type) {
    case tag_type_fvln:
    case tag_type_vln:
      return number_form::decimal;
    case tag_type_bits:
    case tag_type_byte:
    case tag_type_uint_16:
    case tag_type_uint_32:
    case tag_type_bool:
      return number_form::whole;
    case tag_type_unix_time:
      return number_form::seconds;
    default:
      return number_form::none;
  }
}

// The patterns are narrower than Qt's own conversions, which would also take forms such as "1e3"
// or "inf". As decimals "12" and "12.50" match, while "12,50", ".5", "12." and "-1" do not.
const QRegularExpression& pattern_of(number_form form) {
  static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
  static const QRegularExpression signed_digits(QStringLiteral("^-?[0-9]+$"));
  static const QRegularExpression decimal(QStringLiteral("^[0-9]+(\\.[0-9]+)?$"));
  switch (form) {
    case number_form::signed_whole:
      return signed_digits;
    case number_form::decimal:
      return decimal;
    // Whole numbers and seconds share the plain digits, so a moment before 1970 cannot be given as
    // text.
    default:
      return digits;
  }
}

// The value the number's own setter would have stored (set_param_int keeps 32 bits, a date
// and time its seconds); nullptr for a text that is no number of the form, or one too large.
std::unique_ptr<params::param> number_of(const QString& text, number_form form) {
  // With the pattern tested first, the conversions below see only well-formed text, and what they
  // can still refuse is a number too large for its type.
  if (!pattern_of(form).match(text).hasMatch()) return nullptr;
  bool ok = false;
  switch (form) {
    case number_form::whole: {
      // The full unsigned 64-bit range is accepted: 18446744073709551615 is read, and the next
      // number up is refused through ok.
      const qulonglong value = text.toULongLong(&ok);
      return ok ? std::make_unique<params::param_int>(value) : nullptr;
    }
    case number_form::signed_whole: {
      const qlonglong value = text.toLongLong(&ok);
      // The range is tested on the 64-bit value, because the narrowing below would otherwise
      // silently turn a large number into a different one.
      if (!ok || value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return nullptr;
      // A negative number is kept as its 32-bit pattern: -5 becomes 4294967291. Without the cast
      // to an unsigned 32-bit type, the sign would spread over 64 bits and give
      // 18446744073709551611.
      return std::make_unique<params::param_int>(static_cast<std::uint32_t>(static_cast<std::int32_t>(value)));
    }
    case number_form::decimal: {
      const double value = text.toDouble(&ok);
      return ok && std::isfinite(value) ? std::make_unique<params::param_double>(value) : nullptr;
    }
    case number_form::seconds: {
      const qlonglong value = text.toLongLong(&ok);
      return ok ? std::make_unique<params::param_datetime>(value) : nullptr;
    }
    case number_form::none:
      break;
  }
  return nullptr;
}

// The test is on the parameter's class, not its content, so inputs already given as numbers are
// left alone.
bool given_as_text(const params::param& value) { return dynamic_cast<const params::param_string*>(&value) != nullptr; }

// What a text reads as: empty for one that drops the input, the number, or the refusal.
struct reading {
  // When blank is set, number is null as well. A null number therefore means a refusal only if
  // blank is false, and callers must test both.
  bool blank = false;
  std::unique_ptr<params::param> number;
};

reading read_text(const params::param& value, number_form form) {
  reading r;
  // Spaces around the number are forgiven: " 12 " reads as 12. Trimming also matters to the
  // patterns, whose closing $ would accept a final line break.
  const QString text = value.to_string().trimmed();
  r.blank = text.isEmpty();
  if (!r.blank) r.number = number_of(text, form);
  return r;
}

}  // namespace

number_form input_number_form(int id) {
  // tag_number_form narrows the id to 16 bits, so a negative id is stopped here; -1 would
  // otherwise be looked up as tag 65535.
  if (parameter_store::is_tag_id(id)) return id >= 0 ? tag_number_form(id) : number_form::none;
  const auto it = number_inputs().find(id);
  return it != number_inputs().end() ? it->second : number_form::none;
}

std::optional<number_text_refusal> read_number_texts(parameter_store& store) {
  // Read first, changed after: a refusal leaves the store as it was given.
  std::map<int, std::unique_ptr<params::param>> inputs;
  std::map<int, parameter_store::tag_map::mapped_type> tags;
  for (const auto& [id, value] : store.input_params) {
    const number_form form = input_number_form(id);
    if (form == number_form::none || value == nullptr || !given_as_text(*value)) continue;
    reading r = read_text(*value, form);
    if (!r.blank && r.number == nullptr) return number_text_refusal{id, value->to_string(), form};
    // A blank text is stored as a null pointer, which marks the input for removal in the second
    // pass.
    inputs[id] = std::move(r.number);
  }
  for (const auto& [tag, values] : store.input_tag_params) {
    const number_form form = input_number_form(tag);
    if (form == number_form::none) continue;
    // The tag's whole list is rebuilt in its original order. Values that are not text are carried
    // over as they are, so "5", a blank text and the number 7 become 5 and 7.
    parameter_store::tag_map::mapped_type read;
    bool changed = false;
    for (const auto& value : values) {
      if (value == nullptr || !given_as_text(*value)) {
        read.push_back(value);
        continue;
      }
      reading r = read_text(*value, form);
      if (!r.blank && r.number == nullptr) return number_text_refusal{tag, value->to_string(), form};
      changed = true;
      if (!r.blank) read.push_back(std::shared_ptr<const params::param>(std::move(r.number)));
    }
    // Only tags that held at least one text are recorded; the others keep the list they had.
    if (changed) tags[tag] = std::move(read);
  }
  // No refusal is possible from here on, so the changes are applied either completely or not at
  // all. The loops run over the collected results, which leaves them unaffected by erasing from
  // the store.
  for (auto& [id, number] : inputs) {
    if (number == nullptr)
      store.input_params.erase(id);
    else
      store.input_params[id] = std::move(number);
  }
  for (auto& [tag, values] : tags) {
    // A tag left with no values is removed rather than kept with an empty list, so it looks as if
    // it had never been set.
    if (values.empty())
      store.input_tag_params.erase(tag);
    else
      store.input_tag_params[tag] = std::move(values);
  }
  return std::nullopt;
}

QString number_text_reason(const number_text_refusal& refusal) {
  // A long text is named by its start: enough to find it in the caller's data.
  constexpr int shown_characters = 40;
  // A text of exactly 40 characters is shown whole; from 41 on it is cut to 40 and an ellipsis is
  // added.
  const QString shown =
      refusal.text.size() > shown_characters ? refusal.text.left(shown_characters) + QStringLiteral("…") : refusal.text;
  const QString what =
      parameter_store::is_tag_id(refusal.id) ? QStringLiteral("тег %1").arg(refusal.id) : param_name_text(refusal.id);
  QString expected;
  switch (refusal.form) {
    case number_form::decimal:
      expected = QStringLiteral("не число (дробная часть пишется через точку, как 12.50)");
      break;
    case number_form::signed_whole:
      expected = QStringLiteral("не целое число");
      break;
    case number_form::seconds:
      expected = QStringLiteral("не число секунд с 1970-01-01");
      break;
    // This covers whole numbers, whose pattern takes neither a sign nor a fraction.
    default:
      expected = QStringLiteral("не целое неотрицательное число");
      break;
  }
  // The four texts go into a single arg call, which fills all places in one pass. With chained
  // calls, a "%4" inside the caller's own text would be taken for a place to fill.
  return QStringLiteral("%1: %2 «%3» — %4").arg(error::description(error::invalid_param), what, shown, expected);
}

}  // namespace ts::driver
