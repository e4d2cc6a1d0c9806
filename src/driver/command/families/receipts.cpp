// Receipts: opening one with its fiscal tags, positions with their tags and marking data in
// both firmware layouts, receipt tax, payment, the total's rounding, closing, cancelling and
// the check whether the last document is closed. Amounts and quantities that have no register
// form end the command before anything is sent. The opening reads the FFD version the receipt is
// signed under: below FFD 1.2 a position goes without the unit (2108) and product code (1163) of
// FFD 1.2, and a tag or a checked marking code that FFD has no place for is refused, as is a
// return correction under FFD 1.05 and a position in a correction of FFD 1.05.
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>

#include "codec/codec_readers.h"
#include "codec/codec_writers.h"
#include "codec/scale_and_round.h"
#include "command/command_engine.h"
#include "command/command_registry.h"
#include "command/families/families.h"
#include "fiscal/fiscal_tag_values.h"
#include "fiscal/marking_code.h"
#include "fiscal/product_code.h"
#include "libkvit.h"
#include "params/param_bytearray.h"
#include "params/param_int.h"

namespace ts::driver {

namespace {

const std::vector<std::uint8_t> closing_tag_prefix = {0x03, 0x01, 0x00};

// Tags written when a receipt opens, in writing order. The place of settlement goes whole, in
// a correction too: its name (1187), its address (1009) and the machine's number (1036).
constexpr std::array<int, 23> receipt_tags = {1008, 1227, 1228, 1117, 1055, 1187, 1009, 1036, 1060, 1057, 1171, 1044,
                                              1073, 1005, 1016, 1026, 1075, 1074, 1084, 1192, 1256, 1270, 1261};
// A correction writes its type and its basis after the taxation system, then every other
// requisite a receipt writes: the FN takes the buyer, the sender's e-mail, the operational and
// industry requisites, the agent's and supplier's data of a correction as of a receipt.
constexpr std::array<int, 25> correction_receipt_tags = {1055, 1173, 1174, 1187, 1009, 1036, 1008, 1227, 1228,
                                                         1117, 1060, 1057, 1171, 1044, 1073, 1005, 1016, 1026,
                                                         1075, 1074, 1084, 1192, 1256, 1270, 1261};
// Tags of a position, in writing order.
constexpr std::array<int, 9> position_tags = {1197, 1229, 1230, 1231, 1224, 1226, 1191, 1222, 1223};
// The product-code tags that form tag 1163, every member the FN knows of it.
constexpr std::array<int, 16> product_code_tags = {1300, 1301, 1302, 1303, 1304, 1305, 1306, 1307,
                                                   1308, 1309, 1320, 1321, 1322, 1323, 1324, 1325};
// Tags a position takes besides those: its subject and method (in the position block), its
// unit, its product code, industry requisite, fractional quantity and nomenclature code.
constexpr std::array<int, 7> position_block_tags = {1212, 1214, 2108, 1163, 1260, 1291, 1162};
// Tags of the closing receipt.
constexpr std::array<int, 10> closing_tags = {15000, 15001, 15003, 15004, 15005, 15010, 15011, 15012, 15013, 15014};

template <std::size_t N>
bool listed(const std::array<int, N>& tags, int tag) {
  return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

// What each part of a receipt writes of the caller's tags; the parts check them once their
// own inputs are known (the receipt's type decides the opening's list).
bool receipt_opening_tag(const command_engine&, int tag) { return listed(receipt_tags, tag); }
bool correction_opening_tag(const command_engine&, int tag) { return listed(correction_receipt_tags, tag); }
bool position_tag(const command_engine&, int tag) {
  return listed(position_tags, tag) || listed(product_code_tags, tag) || listed(position_block_tags, tag);
}
bool closing_tag(const command_engine&, int tag) { return listed(closing_tags, tag); }

// FFD version codes the register reads its receipts under (the in-use byte of register 0x36).
constexpr std::uint8_t ffd_1_05_code = 2;
constexpr std::uint8_t ffd_1_2_code = 4;

QString ffd_name(std::uint8_t code) {
  switch (code) {
    case 1:
      return QStringLiteral("1.0");
    case ffd_1_05_code:
      return QStringLiteral("1.05");
    case 3:
      return QStringLiteral("1.1");
    default:
      return QStringLiteral("1.2");
  }
}

// The open receipt is signed under an FFD below 1.2, as its opening read.
bool below_ffd_1_2(const command_engine& e) {
  const std::uint8_t ffd = e.open_receipt().ffd;
  return ffd != 0 && ffd < ffd_1_2_code;
}

bool correction_type(std::uint64_t type) {
  return type >= LIBKVIT_RT_SELL_CORRECTION && type <= LIBKVIT_RT_BUY_RETURN_CORRECTION;
}

// Tags of FFD 1.2 a receipt below it has no place for: the buyer's block, the operational and
// industry requisites; a position's unit, product code (and its members), industry requisite
// and fractional quantity.
constexpr std::array<int, 3> ffd_1_2_receipt_tags = {1256, 1270, 1261};
constexpr std::array<int, 4> ffd_1_2_position_tags = {2108, 1163, 1260, 1291};

// Ends the command with 148 for the first of the caller's tags the open receipt's FFD has no
// place for, the description naming the tag and the version; true then.
bool refuses_tag_below_ffd_1_2(command_engine& e, bool position) {
  if (!below_ffd_1_2(e)) return false;
  for (const auto& entry : e.params().input_tag_params) {
    const int tag = entry.first;
    const bool lacking = position ? listed(ffd_1_2_position_tags, tag) || listed(product_code_tags, tag)
                                  : listed(ffd_1_2_receipt_tags, tag);
    if (!lacking) continue;
    e.log(QStringLiteral("error tag %1 is of FFD 1.2, the receipt is of FFD %2")
              .arg(tag)
              .arg(ffd_name(e.open_receipt().ffd)));
    e.refuse_tag(
        tag,
        QStringLiteral("не записывается в ФФД %1 (реквизит ФФД 1.2) командой").arg(ffd_name(e.open_receipt().ffd)));
    return true;
  }
  return false;
}

// Ends the command with 413 for a parameter whose data the open receipt's FFD has no place
// for, naming the parameter and the version; true then.
bool refuses_parameter_below_ffd_1_2(command_engine& e, int id, const char* name, const char* what) {
  if (!below_ffd_1_2(e) || !e.params().has_input(id)) return false;
  const QString version = ffd_name(e.open_receipt().ffd);
  e.log(QStringLiteral("error %1 is of FFD 1.2, the receipt is of FFD %2").arg(QLatin1String(name), version));
  e.finish_with_error(error::operation_denied_in_current_ffd,
                      QStringLiteral("%1: %2 нет в ФФД %4, только в ФФД 1.2 (%3)")
                          .arg(error::description(error::operation_denied_in_current_ffd), QString::fromUtf8(what),
                               QLatin1String(name), version));
  return true;
}

// From firmware 1.2 build 40 on, a position travels in one request.
constexpr std::int64_t one_request_positions_version = 10200040;

double input_double(const command_engine& e, int id) {
  const params::param* p = e.params().input(id);
  return p != nullptr ? p->to_double() : 0.0;
}

// Refuses what has no register form with the code, logging which field it was.
bool refuse_field(command_engine& e, const char* field, error::value code) {
  e.log(QStringLiteral("error %1 cannot be sent to the register").arg(QLatin1String(field)));
  e.finish_with_error(code);
  return false;
}

// The receipt types the register opens. Another value is refused before anything is sent:
// the register takes the type as one byte, so 257 would open a sale.
bool known_receipt_type(std::uint64_t type) {
  switch (type) {
    case LIBKVIT_RT_SELL:
    case LIBKVIT_RT_SELL_RETURN:
    case LIBKVIT_RT_BUY:
    case LIBKVIT_RT_BUY_RETURN:
    case LIBKVIT_RT_SELL_CORRECTION:
    case LIBKVIT_RT_SELL_RETURN_CORRECTION:
    case LIBKVIT_RT_BUY_CORRECTION:
    case LIBKVIT_RT_BUY_RETURN_CORRECTION:
      return true;
    default:
      return false;
  }
}

// The register of the FFD versions: the register's, the FN's, then the one in use.
constexpr std::uint8_t ffd_register = 0x36;
constexpr std::size_t ffd_in_use_offset = 4;

// A register that does not tell its FFD versions opens the receipt as before: the read's
// refusal is its answer.
bool accepts_unread_ffd(const command_engine&, const device_request& request, error::value) {
  return request.step == step::register_read && !request.data.empty() && request.data[0] == ffd_register;
}

void queue_open_receipt(command_engine& e, const std::string&) {
  if (!require(e, {LIBKVIT_PARAM_RECEIPT_TYPE})) return;
  const std::uint64_t type = e.params().input(LIBKVIT_PARAM_RECEIPT_TYPE)->to_int();
  if (!known_receipt_type(type)) {
    e.log(QStringLiteral("error receipt type %1 is none the register opens").arg(type));
    e.finish_with_error(error::invalid_receipt_type);
    return;
  }
  const bool correction = type >= LIBKVIT_RT_SELL_CORRECTION && type <= LIBKVIT_RT_BUY_RETURN_CORRECTION;
  if (e.refuses_untaken_tag(
          correction ? correction_opening_tag : receipt_opening_tag,
          correction ? QStringLiteral("a correction's opening") : QStringLiteral("a receipt's opening")))
    return;
  // What the receipt is signed under is read with the register's state: the FFD in use.
  e.open_receipt() = command_engine::open_receipt_facts{type, 0, 0};
  if (e.queue(step::status_read) && e.queue(step::register_read, {0x12, 0x00, 0x01}) &&
      e.queue(step::register_read, {ffd_register, 0x00, 0x00}))
    e.queue(step::receipt_open_check, {}, no_reply);
}

void queue_cancel_receipt(command_engine& e, const std::string&) { e.queue(step::receipt_cancel); }

// --- REGISTRATION ---

// Where the tags of one position go: a tag block sent with the position (new layout), or one
// tag write each before it (old layout).
struct position_tags_out {
  bool old_layout = false;
  std::vector<std::uint8_t> block;
};

// Writes every value of a tag the caller (or the command) set; false when the command ended.
bool write_tag(command_engine& e, int tag, position_tags_out& out) {
  if (out.old_layout) {
    e.queue_tag_write(tag, document_tag_prefix);
    return !e.params().has_output(LIBKVIT_PARAM_ERROR_CODE);
  }
  if (append_tag_tlv(e.params(), tag, out.block) == tag_tlv_result::invalid) {
    e.refuse_tag_value(tag);
    return false;
  }
  return true;
}

void add_tag_value(command_engine& e, int tag, std::shared_ptr<const params::param> value) {
  e.params().append_tag(tag, std::move(value));
}

// Makes `value` the tag's only value: a position carries the tag once, and the FN keeps the
// last of two, so a value the caller also set directly is replaced, with a log line.
void set_only_tag_value(command_engine& e, int tag, std::shared_ptr<const params::param> value, const char* from) {
  auto& values = e.params().input_tag_params;
  if (values.count(tag) != 0) {
    e.log(QStringLiteral("tag %1 set directly is replaced by %2").arg(tag).arg(QLatin1String(from)));
    values.erase(tag);
  }
  add_tag_value(e, tag, std::move(value));
}

// Tag 2108 once: the measurement-unit parameter when given, else a value the caller set
// directly as the tag, else 0 (pieces). Below FFD 1.2 no unit goes: the position's unit is
// the text of 1197 there.
bool write_measurement_unit(command_engine& e, position_tags_out& out) {
  if (below_ffd_1_2(e)) return true;
  if (const params::param* unit = e.params().input(LIBKVIT_PARAM_MEASUREMENT_UNIT))
    set_only_tag_value(e, 2108, std::make_shared<params::param_int>(unit->to_int()), "LIBKVIT_PARAM_MEASUREMENT_UNIT");
  else if (!e.params().has_tag(2108))
    add_tag_value(e, 2108, std::make_shared<params::param_int>(0));
  return write_tag(e, 2108, out);
}

bool append_position_block(command_engine& e, std::vector<std::uint8_t>& block) {
  parameter_store& p = e.params();
  std::uint64_t flags = p.input_true(LIBKVIT_PARAM_CHECK_SUM) ? 0x00 : 0x02;
  if (const params::param* v = p.input(LIBKVIT_PARAM_TAX_MODE)) flags |= v->to_int() << 2;
  if (const params::param* v = p.input(LIBKVIT_PARAM_USE_ONLY_TAX_TYPE)) flags |= v->to_int() << 3;
  if (const params::param* v = p.input(LIBKVIT_PARAM_COMMODITY_PIECE)) flags |= v->to_int() << 4;
  codec::write_uint8(static_cast<std::uint8_t>(flags & 0xFF), block);

  // Without a sum of the caller's, the sum is the register's own product of the price and the
  // quantity as they are sent, so that it matches the quantity on the tape and a register that
  // checks it takes it.
  std::uint64_t price = 0;
  std::uint64_t quantity = 0;
  if (!codec::scale_and_round(input_double(e, LIBKVIT_PARAM_PRICE), 100, price) || !codec::write_bcd(price, 7, block))
    return refuse_field(e, "the price", error::invalid_param);
  if (!codec::scale_and_round(input_double(e, LIBKVIT_PARAM_QUANTITY), 1000, quantity) ||
      !codec::write_bcd(quantity, 5, block))
    return refuse_field(e, "the quantity", error::invalid_quantity);
  std::uint64_t sum = 0;
  const bool sum_known = p.has_input(LIBKVIT_PARAM_POSITION_SUM)
                             ? codec::scale_and_round(input_double(e, LIBKVIT_PARAM_POSITION_SUM), 100, sum)
                             : codec::price_times_quantity(price, quantity, sum);
  if (!sum_known || !codec::write_bcd(sum, 7, block)) return refuse_field(e, "the position sum", error::invalid_param);
  const std::optional<std::uint8_t> tax_code = tax_code_input(e);
  if (!tax_code) return false;
  codec::write_uint8(*tax_code, block);
  if (!append_scaled_bcd(input_double(e, LIBKVIT_PARAM_TAX_SUM), 100, 7, block))
    return refuse_field(e, "the tax sum", error::invalid_param);
  const params::param* department = p.input(LIBKVIT_PARAM_DEPARTMENT);
  if (!append_number_bcd(department != nullptr ? department->to_int() : 0, 1, block))
    return refuse_field(e, "the department", error::invalid_param);
  for (const int tag : {1212, 1214}) {
    const auto it = p.input_tag_params.find(tag);
    const std::uint64_t value = it != p.input_tag_params.end() && !it->second.empty() ? it->second.back()->to_int() : 0;
    if (!append_number_bcd(value, 1, block))
      return refuse_field(e, tag == 1212 ? "tag 1212" : "tag 1214", error::invalid_param);
  }
  // A positive discount goes with sign 00; anything else is sent negated with sign 01.
  const params::param* discount = p.input(LIBKVIT_PARAM_INFO_DISCOUNT_SUM);
  const double d = discount != nullptr ? discount->to_double() : 0.0;
  const bool positive = discount != nullptr && d > 0;
  codec::write_uint8(positive ? 0x00 : 0x01, block);
  if (!append_scaled_bcd(positive ? d : (d == 0 ? 0.0 : -d), 100, 7, block))
    return refuse_field(e, "the discount", error::invalid_param);
  codec::write_uint8(0x00, block);
  codec::write_uint8(0x00, block);
  codec::write_text(p.input(LIBKVIT_PARAM_COMMODITY_NAME)->to_string(), block);
  return true;
}

// Tag 1163 once: built from the product-code tags when any was set (it replaces a block the
// caller set directly as the tag, with a log line), else the caller's own block, else empty.
bool write_product_code(command_engine& e, position_tags_out& out) {
  std::vector<std::uint8_t> product;
  for (const int tag : product_code_tags) {
    const auto it = e.params().input_tag_params.find(tag);
    if (it == e.params().input_tag_params.end()) continue;
    if (it->second.size() > 1) {
      e.log(QStringLiteral("error product code tag %1 set more than once").arg(tag));
      e.refuse_tag(tag, QStringLiteral("задан больше одного раза для команды"));
      return false;
    }
    QString text = it->second.front()->to_string();
    const QByteArray utf8 = text.toUtf8();
    const std::vector<std::uint8_t> code(utf8.begin(), utf8.end());
    QString id;
    if ((tag == 1308 && parse_egais2(code, id)) || (tag == 1309 && parse_egais3(code, id))) text = id;
    std::vector<std::uint8_t> encoded;
    codec::write_text(text, encoded);
    if (!append_tlv(product, static_cast<std::uint16_t>(tag), encoded))
      return refuse_field(e, "a product code", error::invalid_param);
  }
  // Below FFD 1.2 no product code goes (its tags were refused): that FFD has no 1163.
  if (below_ffd_1_2(e)) return true;
  if (!product.empty() || !e.params().has_tag(1163))
    set_only_tag_value(e, 1163, std::make_shared<params::param_bytearray>(std::move(product)), "the product-code tags");
  return write_tag(e, 1163, out) && write_tag(e, 1260, out);
}

// Tag 1291 once: from a fractional quantity "n/d", integers 0 < n < d (it replaces a block the
// caller set directly as the tag, with a log line), else the caller's own block when set.
bool write_fractional_quantity(command_engine& e, position_tags_out& out) {
  const params::param* fraction = e.params().input(LIBKVIT_PARAM_MARKING_FRACTIONAL_QUANTITY);
  if (fraction == nullptr) return !e.params().has_tag(1291) || write_tag(e, 1291, out);
  const QString text = fraction->to_string();
  std::uint64_t n = 0;
  std::uint64_t d = 0;
  if (!parse_fraction(text, n, d)) return refuse_field(e, "the fractional quantity", error::invalid_quantity);
  std::vector<std::uint8_t> block;
  std::vector<std::uint8_t> value;
  codec::write_text(text, value);
  (void)append_tlv(block, 1292, value);  // at most 37 characters
  value.clear();
  codec::write_vln(n, value);
  (void)append_tlv(block, 1293, value);
  value.clear();
  codec::write_vln(d, value);
  (void)append_tlv(block, 1294, value);
  set_only_tag_value(e, 1291, std::make_shared<params::param_bytearray>(std::move(block)),
                     "LIBKVIT_PARAM_MARKING_FRACTIONAL_QUANTITY");
  return write_tag(e, 1291, out);
}

// The marking block of a code the caller has validated, or, for a code that was not, its
// product code parsed into tag 1162; false when the command ended.
bool marking_block(command_engine& e, std::vector<std::uint8_t>& marking) {
  const parameter_store& p = e.params();
  const params::param* code = p.input(LIBKVIT_PARAM_MARKING_CODE);
  const params::param* type = p.input(LIBKVIT_PARAM_MARKING_CODE_TYPE);
  const params::param* mode = p.input(LIBKVIT_PARAM_MARKING_PROCESSING_MODE);
  const params::param* status = p.input(LIBKVIT_PARAM_MARKING_CODE_STATUS);
  const params::param* online = p.input(LIBKVIT_PARAM_MARKING_CODE_ONLINE_VALIDATION_RESULT);
  if (code != nullptr && mode != nullptr && status != nullptr && online != nullptr) {
    const std::uint64_t code_type = type != nullptr ? type->to_int() : LIBKVIT_MCT12_AUTO;
    const QByteArray utf8 = code->to_string().toUtf8();
    if (utf8.size() > 0xFFFF) return refuse_field(e, "the marking code", error::invalid_param);
    codec::write_uint8(code_type == LIBKVIT_MCT12_AUTO ? 0x01 : 0x00, marking);
    codec::write_uint8(static_cast<std::uint8_t>(code_type & 0xFF), marking);
    codec::write_uint8(static_cast<std::uint8_t>(mode->to_int() & 0xFF), marking);
    codec::write_uint8(static_cast<std::uint8_t>(status->to_int() & 0xFF), marking);
    codec::write_uint8(static_cast<std::uint8_t>(online->to_int() & 0xFF), marking);
    codec::write_uint16_le(static_cast<std::uint16_t>(utf8.size()), marking);
    codec::write_string(std::string(utf8.constData(), static_cast<std::size_t>(utf8.size())), marking);
    return true;
  }
  if (code == nullptr) return true;
  // A position given a code is sold with it or not at all: a code that would be dropped for a
  // missing input is refused naming it. Without its type the code is not even known to be one
  // parsed on the computer (below FFD 1.2) or one the FN checked.
  if (type == nullptr) return refuse_missing(e, LIBKVIT_PARAM_MARKING_CODE_TYPE);
  if (type->to_int() > LIBKVIT_MCT_EGAIS_30) {
    // A code type of FFD 1.2 goes to the FN with the outcome of its check, all of it.
    for (const int id : {LIBKVIT_PARAM_MARKING_PROCESSING_MODE, LIBKVIT_PARAM_MARKING_CODE_STATUS,
                         LIBKVIT_PARAM_MARKING_CODE_ONLINE_VALIDATION_RESULT})
      if (!p.has_input(id)) return refuse_missing(e, id);
  }
  const error::value parsed = parse_marking_code_value(e.params());
  if (parsed != error::ok) {
    e.finish_with_error(parsed);
    return false;
  }
  set_only_tag_value(e, 1162, std::make_shared<params::param_bytearray>(e.params().output(1162)->to_bytearray()),
                     "the marking code's product code");
  return true;
}

// The marking data of the position; tag 1162, the caller's own or the one a code's parse gave,
// goes where the FN expects it, once. False when the command ended.
bool marking_data(command_engine& e, position_tags_out& out, std::vector<std::uint8_t>& marking) {
  if (!marking_block(e, marking)) return false;
  return !e.params().has_tag(1162) || write_tag(e, 1162, out);
}

void queue_registration(command_engine& e, const std::string&) {
  if (!require(e, {LIBKVIT_PARAM_COMMODITY_NAME, LIBKVIT_PARAM_PRICE, LIBKVIT_PARAM_QUANTITY, LIBKVIT_PARAM_TAX_TYPE}))
    return;
  if (e.refuses_untaken_tag(position_tag, QStringLiteral("a position"))) return;
  if (below_ffd_1_2(e)) {
    const command_engine::open_receipt_facts& r = e.open_receipt();
    if (r.ffd == ffd_1_05_code && correction_type(r.type)) {
      e.log(QStringLiteral("error a correction of FFD 1.05 has no positions"));
      e.finish_with_error(error::invalid_mode,
                          QStringLiteral("%1: в чеке коррекции ФФД 1.05 нет позиций, только оплаты")
                              .arg(error::description(error::invalid_mode)));
      return;
    }
    if (refuses_tag_below_ffd_1_2(e, true) ||
        refuses_parameter_below_ffd_1_2(e, LIBKVIT_PARAM_MEASUREMENT_UNIT, "LIBKVIT_PARAM_MEASUREMENT_UNIT",
                                        "меры количества 2108") ||
        refuses_parameter_below_ffd_1_2(e, LIBKVIT_PARAM_MARKING_FRACTIONAL_QUANTITY,
                                        "LIBKVIT_PARAM_MARKING_FRACTIONAL_QUANTITY", "дробного количества 1291") ||
        refuses_parameter_below_ffd_1_2(e, LIBKVIT_PARAM_MARKING_CODE_STATUS, "LIBKVIT_PARAM_MARKING_CODE_STATUS",
                                        "проверенного ФН кода маркировки"))
      return;
  }
  position_tags_out tags;
  tags.old_layout = e.firmware_version() < one_request_positions_version;
  std::vector<std::uint8_t> position;
  if (!append_position_block(e, position)) return;
  if (tags.old_layout && !e.queue(step::position_begin)) return;
  for (const int tag : position_tags)
    if (!write_tag(e, tag, tags)) return;
  if (!write_measurement_unit(e, tags) || !write_product_code(e, tags) || !write_fractional_quantity(e, tags)) return;
  std::vector<std::uint8_t> marking;
  if (!marking_data(e, tags, marking)) return;

  if (tags.old_layout) {
    if (!marking.empty() && !e.queue(step::marking_block_write, std::move(marking))) return;
    e.queue(step::position_write, std::move(position));
    return;
  }
  if (tags.block.size() > 0xFFFF) {
    refuse_field(e, "the position's tags", error::invalid_param);
    return;
  }
  std::vector<std::uint8_t> data;
  codec::write_uint16_le(static_cast<std::uint16_t>(tags.block.size()), data);
  codec::write_uint16_le(static_cast<std::uint16_t>(marking.size()), data);
  codec::write_bytes(tags.block, data);
  codec::write_bytes(marking, data);
  codec::write_bytes(position, data);
  e.queue(step::position_register, std::move(data));
}

// --- tax, payment, close, total ---

void queue_receipt_tax(command_engine& e, const std::string&) {
  if (!require(e, {LIBKVIT_PARAM_TAX_TYPE, LIBKVIT_PARAM_TAX_SUM})) return;
  const std::optional<std::uint8_t> tax_code = tax_code_input(e);
  if (!tax_code) return;
  std::vector<std::uint8_t> data = {*tax_code};
  if (!append_scaled_bcd(input_double(e, LIBKVIT_PARAM_TAX_SUM), 100, 5, data)) {
    refuse_field(e, "the tax sum", error::invalid_param);
    return;
  }
  e.queue(step::receipt_tax, std::move(data));
}

void queue_payment(command_engine& e, const std::string&) {
  if (!require(e, {LIBKVIT_PARAM_PAYMENT_TYPE, LIBKVIT_PARAM_PAYMENT_SUM})) return;
  // From FFD 1.1 a correction is a receipt with positions: the register takes no payment before
  // one, and the caller learns why.
  const command_engine::open_receipt_facts& r = e.open_receipt();
  if (correction_type(r.type) && r.ffd > ffd_1_05_code && r.positions == 0) {
    e.log(QStringLiteral("error a correction of FFD %1 is paid after its positions").arg(ffd_name(r.ffd)));
    e.finish_with_error(error::invalid_mode,
                        QStringLiteral("%1: чек коррекции ФФД %2 оплачивается после позиций (без позиций - только в "
                                       "ФФД 1.05)")
                            .arg(error::description(error::invalid_mode), ffd_name(r.ffd)));
    return;
  }
  std::vector<std::uint8_t> data;
  if (!append_number_bcd(e.params().input(LIBKVIT_PARAM_PAYMENT_TYPE)->to_int() + 1, 1, data)) {
    refuse_field(e, "the payment type", error::invalid_param);
    return;
  }
  if (!append_scaled_bcd(input_double(e, LIBKVIT_PARAM_PAYMENT_SUM), 100, 5, data)) {
    refuse_field(e, "the payment sum", error::invalid_param);
    return;
  }
  e.queue(step::payment, std::move(data));
}

void queue_close_receipt(command_engine& e, const std::string&) {
  std::uint64_t type = 1;
  if (const params::param* payment = e.params().input(LIBKVIT_PARAM_PAYMENT_TYPE)) type = payment->to_int() + 1;
  if (type > 0xFF) {
    refuse_field(e, "the payment type", error::invalid_param);
    return;
  }
  if (e.refuses_untaken_tag(closing_tag, QStringLiteral("the closing"))) return;
  for (const int tag : closing_tags) e.queue_tag_write(tag, closing_tag_prefix);
  e.queue(step::receipt_close, {static_cast<std::uint8_t>(type), 0x00, 0x00, 0x00, 0x00, 0x00});
}

void queue_receipt_total(command_engine& e, const std::string&) {
  if (!require(e, {LIBKVIT_PARAM_SUM})) return;
  if (e.queue(step::register_read, {0x14, 0x00, 0x00})) e.queue(step::receipt_total_adjust, {}, no_reply);
}

void queue_check_document_closed(command_engine& e, const std::string&) {
  if (e.queue(step::status_read)) e.queue(step::register_read, {0x3B, 0x00, 0x00});
}

std::optional<reply_source> receipt_open_tags(command_engine& e, const device_request&) {
  const params::param* type_param = e.params().input(LIBKVIT_PARAM_RECEIPT_TYPE);
  const auto receipt_type = static_cast<std::uint8_t>(type_param != nullptr ? type_param->to_int() : 0);
  const bool correction = receipt_type >= 7 && receipt_type <= 10;
  if (correction) {
    for (const int tag : correction_receipt_tags) e.queue_tag_write(tag, document_tag_prefix);
  } else {
    for (const int tag : receipt_tags) e.queue_tag_write(tag, document_tag_prefix);
  }
  const std::uint8_t flags = e.params().input_true(LIBKVIT_PARAM_RECEIPT_ELECTRONICALLY) ? 0x04 : 0x00;
  e.queue(step::receipt_open, {flags, receipt_type});
  return std::nullopt;
}

// Rounds the receipt's total down to the caller's sum when they differ by less than a rouble.
std::optional<reply_source> receipt_total_adjust(command_engine& e, const device_request&) {
  bool available = false;
  codec::byte_cursor in = e.answer_from(e.requests().find_first_request(step::register_read), 2, available);
  const std::uint64_t total = codec::read_bcd(in, 5);
  if (in.failed()) {
    e.layout_failed(step::register_read);
    return std::nullopt;
  }
  const params::param* sum_param = e.params().input(LIBKVIT_PARAM_SUM);
  std::uint64_t sum = 0;
  if (sum_param == nullptr || !codec::scale_and_round(sum_param->to_double(), 100, sum)) {
    e.stop_with(sum_param == nullptr ? error::no_required_param : error::invalid_param);
    return std::nullopt;
  }
  if (total > sum && total - sum < 100) {
    std::vector<std::uint8_t> data;
    (void)codec::write_bcd(total - sum, 5, data);
    e.queue(step::receipt_total_round, std::move(data));
  }
  return std::nullopt;
}

bool document_closed_result(command_engine& e) {
  bool available = false;
  codec::byte_cursor in = e.answer_from(e.requests().find_first_request(step::status_read), 18, available);
  const std::uint8_t receipt = codec::read_uint8(in);
  if (in.failed()) {
    e.layout_failed(step::status_read);
    return false;
  }
  e.params().set_output_bool(LIBKVIT_PARAM_DOCUMENT_CLOSED, receipt == 0);
  // The last document printed whole unless a print kept for it did not: the text names each.
  e.params().set_output_bool(LIBKVIT_PARAM_DOCUMENT_PRINTED, e.unprinted().isEmpty());
  if (!e.unprinted().isEmpty()) e.params().set_output_string(LIBKVIT_PARAM_TEXT, e.unprinted().join('\n'));
  return true;
}

bool payment_result(command_engine& e) {
  bool available = false;
  codec::byte_cursor in = e.answer_from(e.requests().find_first_request(step::payment), 2, available);
  const std::uint64_t remainder = codec::read_bcd(in, 5);
  const std::uint64_t change = codec::read_bcd(in, 5);
  if (in.failed()) {
    e.layout_failed(step::payment);
    return false;
  }
  e.params().set_output_double(LIBKVIT_PARAM_REMAINDER, static_cast<double>(remainder) / 100.0);
  e.params().set_output_double(LIBKVIT_PARAM_CHANGE, static_cast<double>(change) / 100.0);
  return true;
}

bool close_receipt_result(command_engine& e) {
  e.store_text(step::receipt_close, 3);
  e.open_receipt() = {};
  return true;
}

bool cancel_receipt_result(command_engine& e) {
  e.open_receipt() = {};
  return true;
}

bool registration_result(command_engine& e) {
  e.open_receipt().positions += 1;
  return true;
}

}  // namespace

bool refuses_receipt_under_its_ffd(command_engine& e) {
  bool available = false;
  codec::byte_cursor in = e.answer_from(e.requests().find_request(step::register_read, {ffd_register, 0x00, 0x00}),
                                        ffd_in_use_offset, available);
  const std::uint8_t ffd = codec::read_uint8(in);
  if (in.failed()) return false;  // a register that does not tell: the receipt goes as before
  command_engine::open_receipt_facts& r = e.open_receipt();
  r.ffd = ffd;
  if (ffd == ffd_1_05_code &&
      (r.type == LIBKVIT_RT_SELL_RETURN_CORRECTION || r.type == LIBKVIT_RT_BUY_RETURN_CORRECTION)) {
    e.log(QStringLiteral("error FFD 1.05 corrects an income or an expense only"));
    e.finish_with_error(error::invalid_receipt_type);
    return true;
  }
  return refuses_tag_below_ffd_1_2(e, false);
}

void add_receipt_commands(command_registry& registry) {
  // The three take the tags they write and check them themselves.
  registry.add(command_row{command_type::OPEN_RECEIPT,
                           wait_class::fiscal_operation,
                           queue_open_receipt,
                           nullptr,
                           {},
                           accepts_unread_ffd,
                           checks_its_own_tags});
  registry.add(command_row{command_type::CANCEL_RECEIPT,
                           wait_class::device_command,
                           queue_cancel_receipt,
                           cancel_receipt_result,
                           {},
                           nullptr});
  registry.add(command_row{command_type::REGISTRATION,
                           wait_class::device_command,
                           queue_registration,
                           registration_result,
                           {},
                           nullptr,
                           checks_its_own_tags});
  registry.add(
      command_row{command_type::RECEIPT_TAX, wait_class::device_command, queue_receipt_tax, nullptr, {}, nullptr});
  registry.add(
      command_row{command_type::RECEIPT_TOTAL, wait_class::device_command, queue_receipt_total, nullptr, {}, nullptr});
  registry.add(making_no_document(command_row{command_type::CHECK_DOCUMENT_CLOSED,
                                              wait_class::device_command,
                                              queue_check_document_closed,
                                              document_closed_result,
                                              {},
                                              nullptr}));
  registry.add(
      command_row{command_type::PAYMENT, wait_class::device_command, queue_payment, payment_result, {}, nullptr});
  registry.add(command_row{command_type::CLOSE_RECEIPT,
                           wait_class::device_command,
                           queue_close_receipt,
                           close_receipt_result,
                           {},
                           nullptr,
                           checks_its_own_tags});
  registry.add(pseudo_step_row{step::receipt_open_tags, receipt_open_tags});
  registry.add(pseudo_step_row{step::receipt_total_adjust, receipt_total_adjust});
}

}  // namespace ts::driver
