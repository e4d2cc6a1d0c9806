/*
 * Turns stored dialog input into driver parameters in two stages. A build_tlv method sets the
 * inner tags of a record and forms them into bytes that the record keeps; an apply method later
 * sets those bytes, or the plain tags, for the receipt or position. Forming takes up the tags set
 * since the last command, so the compound tags have to be built before parameters of the receipt
 * or position are set. Product codes and marking data skip the build stage and go out straight
 * from their apply methods.
 */
#include "records/requisite_records.h"

#include "helpers/page_helpers.h"
#include "libkvit.h"
#include "wrapper/kvit.h"

namespace ts::driver_test::ui {

namespace {

std::wstring wide(const QString& text) { return text.toStdWString(); }
// The time of day is dropped and day and month are padded: 5 March 2024, 14:30 becomes
// "05.03.2024". An invalid date gives an empty text.
QString date_text(const QDateTime& value) { return value.date().toString(QStringLiteral("dd.MM.yyyy")); }
// Leaves the tag out altogether for an empty text, where a plain setParam would send it with an
// empty value. The text isn't trimmed, so a single space still counts as a value.
void set_text_if_any(Protocol::Kvit::Kvit& kvit, int tag, const QString& text) {
  if (!text.isEmpty()) kvit.setParam(tag, wide(text));
}

}  // namespace

// The same tag is set again for each phone, so a list of "", " 123 " and "456" gives two
// parameters, "123" and "456".
void send_phones(Protocol::Kvit::Kvit& kvit, int tag, const QStringList& phones) {
  for (const QString& phone : phones)
    if (!phone.isEmpty()) kvit.setParam(tag, wide(phone.trimmed()));
}

int form_tlv(Protocol::Kvit::Kvit& kvit, byte_vector& tlv) {
  const int result = kvit.utilFormTlv();
  if (result != 0) {
    // Bytes of an earlier successful build must not outlive a failed one, or the record would
    // still hold a tag made from old input.
    tlv.clear();
    return result;
  }
  tlv = kvit.getParamByteArray(LIBKVIT_PARAM_TAG_VALUE);
  return 0;
}

// Correction basis -------------------------------------------------------------------------

void CorrectionReason::assign(const QDateTime& date, const QString& order_number, const QString& correction_type_item) {
  date_ = date;
  order_number_ = order_number;
  // The combo item's text is reduced to its code here, so the later methods compare and send a
  // number.
  correction_type_ = combo_item_code(correction_type_item);
  is_set_ = true;
}

// An unset record counts as success: 0 comes back, no parameter is set and tlv_ stays as it was.
// The other build_tlv methods follow the same rule, so a caller can run them all and stop only at
// a non-zero result.
int CorrectionReason::build_tlv(Protocol::Kvit::Kvit& kvit) {
  if (!is_set_) return 0;
  kvit.setParam(1178, datetime_to_tm(date_));
  // With type code 0 the compound tag carries the date alone, even if an order number was typed.
  if (correction_type_ != 0) kvit.setParam(1179, wide(order_number_));
  return form_tlv(kvit, tlv_);
}

// The type travels beside the compound tag, not inside it. The bytes are those of the last
// build_tlv, so that call has to follow every assign before this one.
void CorrectionReason::apply_to_receipt(Protocol::Kvit::Kvit& kvit) const {
  if (!is_set_) return;
  kvit.setParam(1173, correction_type_);
  kvit.setParam(1174, tlv_);
}

// Agent data -------------------------------------------------------------------------------

void AgentData::assign(const QString& operation, const QStringList& agent_phones,
                       const QStringList& acceptance_operator_phones, const QString& transfer_operator_name,
                       const QString& transfer_operator_address, const QString& transfer_operator_inn,
                       const QStringList& transfer_operator_phones, std::uint8_t agent_type) {
  operation_ = operation;
  agent_phones_ = agent_phones;
  acceptance_operator_phones_ = acceptance_operator_phones;
  transfer_operator_name_ = transfer_operator_name;
  transfer_operator_address_ = transfer_operator_address;
  transfer_operator_inn_ = transfer_operator_inn;
  transfer_operator_phones_ = transfer_operator_phones;
  agent_type_ = agent_type;
  is_set_ = true;
}

// Shared by build_tlv and apply_to_receipt, so the compound tag and the plain receipt tags are
// made from the same list. The four texts are set even when empty; only the phone lists skip empty
// entries.
void AgentData::send_plain_tags(Protocol::Kvit::Kvit& kvit) const {
  kvit.setParam(1044, wide(operation_));
  send_phones(kvit, 1073, agent_phones_);
  kvit.setParam(1005, wide(transfer_operator_address_));
  kvit.setParam(1016, wide(transfer_operator_inn_));
  kvit.setParam(1026, wide(transfer_operator_name_));
  send_phones(kvit, 1075, transfer_operator_phones_);
  send_phones(kvit, 1074, acceptance_operator_phones_);
}

// The agent type is not among the inner tags: both apply methods send it as a parameter of its
// own.
int AgentData::build_tlv(Protocol::Kvit::Kvit& kvit) {
  if (!is_set_) return 0;
  send_plain_tags(kvit);
  return form_tlv(kvit, tlv_);
}

// A receipt takes the agent's tags one by one and never reads tlv_, so this works without a
// build_tlv before it.
void AgentData::apply_to_receipt(Protocol::Kvit::Kvit& kvit) const {
  if (!is_set_) return;
  send_plain_tags(kvit);
  kvit.setParam(1057, static_cast<int>(agent_type_));
}

// A position takes the same data as one compound tag, so build_tlv must have succeeded since the
// last assign.
void AgentData::apply_to_position(Protocol::Kvit::Kvit& kvit) const {
  if (!is_set_) return;
  kvit.setParam(1223, tlv_);
  kvit.setParam(1222, static_cast<int>(agent_type_));
}

// Supplier data ----------------------------------------------------------------------------

void SupplierData::assign(const QString& name, const QString& inn, const QStringList& phones) {
  name_ = name;
  inn_ = inn;
  phones_ = phones;
  is_set_ = true;
}

// Only the phones and the name go into the compound tag; the inn is sent next to it by
// apply_to_position.
int SupplierData::build_tlv(Protocol::Kvit::Kvit& kvit) {
  if (!is_set_) return 0;
  send_phones(kvit, 1171, phones_);
  kvit.setParam(1225, wide(name_));
  return form_tlv(kvit, tlv_);
}

// The receipt gets the phones alone, as plain tags; name and inn reach the driver only through a
// position.
void SupplierData::apply_to_receipt(Protocol::Kvit::Kvit& kvit) const {
  if (is_set_) send_phones(kvit, 1171, phones_);
}

void SupplierData::apply_to_position(Protocol::Kvit::Kvit& kvit) const {
  if (!is_set_) return;
  kvit.setParam(1226, wide(inn_));
  kvit.setParam(1224, tlv_);
}

// Buyer data -------------------------------------------------------------------------------

void BuyersData::assign(const QString& name, const QString& inn, const QDateTime& birth_date, bool no_birth_date,
                        const QString& citizenship, const QString& document_code, const QString& document_data,
                        const QString& address) {
  name_ = name;
  inn_ = inn;
  birth_date_ = birth_date;
  no_birth_date_ = no_birth_date;
  citizenship_ = citizenship;
  document_code_ = document_code;
  document_data_ = document_data;
  address_ = address;
  is_set_ = true;
}

// Empty texts are left out, so the compound tag holds just what the user filled in. The birth date
// has no empty state of its own to test, which is why a separate flag decides whether it is sent.
int BuyersData::build_tlv(Protocol::Kvit::Kvit& kvit) {
  if (!is_set_) return 0;
  set_text_if_any(kvit, 1227, name_);
  set_text_if_any(kvit, 1228, inn_);
  set_text_if_any(kvit, 1244, citizenship_);
  set_text_if_any(kvit, 1245, document_code_);
  set_text_if_any(kvit, 1246, document_data_);
  set_text_if_any(kvit, 1254, address_);
  if (!no_birth_date_) kvit.setParam(1243, wide(date_text(birth_date_)));
  return form_tlv(kvit, tlv_);
}

// Sends name and inn as plain tags straight from the fields, so it does not depend on build_tlv,
// unlike apply_to_receipt.
void BuyersData::apply_name_inn(Protocol::Kvit::Kvit& kvit) const {
  if (!is_set_) return;
  set_text_if_any(kvit, 1227, name_);
  set_text_if_any(kvit, 1228, inn_);
}

void BuyersData::apply_to_receipt(Protocol::Kvit::Kvit& kvit) const {
  if (is_set_) kvit.setParam(1256, tlv_);
}

// Operational requisite --------------------------------------------------------------------

void OperationsRequisit::assign(const QDateTime& date_time, std::int64_t id, const QString& value) {
  date_time_ = date_time;
  id_ = id;
  value_ = value;
  is_set_ = true;
}

int OperationsRequisit::build_tlv(Protocol::Kvit::Kvit& kvit) {
  if (!is_set_) return 0;
  kvit.setParam(1273, datetime_to_tm(date_time_));
  // Only the low 32 bits of the 64-bit id are sent, carried in an int: 4294967301 (2^32 + 5) goes
  // out as 5, and 3000000000 as -1294967296, which has the same bits.
  kvit.setParam(1271, static_cast<int>(static_cast<std::uint32_t>(id_ & 0xFFFFFFFF)));
  set_text_if_any(kvit, 1272, value_);
  return form_tlv(kvit, tlv_);
}

void OperationsRequisit::apply_to_receipt(Protocol::Kvit::Kvit& kvit) const {
  if (is_set_) kvit.setParam(1270, tlv_);
}

// Industry requisites ----------------------------------------------------------------------

void IndustryProps::add_item(const QDateTime& document_date, const QString& foiv_id, const QString& document_number,
                             const QString& value) {
  // The last member, the item's bytes, starts empty and is filled by build_tlv. The set flag is
  // not touched here, so begin_assign has to come first.
  items_.push_back(IndustryProp{document_date, foiv_id, document_number, value, {}});
}

int IndustryProps::build_tlv(Protocol::Kvit::Kvit& kvit) {
  if (!is_set_) return 0;
  // Taken by non-const reference because the formed bytes are stored back into the item. Each pass
  // ends in a forming command, which keeps one item's tags out of the next item's compound tag.
  for (IndustryProp& item : items_) {
    kvit.setParam(1263, wide(date_text(item.document_date)));
    kvit.setParam(1262, wide(item.foiv_id));
    kvit.setParam(1264, wide(item.document_number));
    kvit.setParam(1265, wide(item.value));
    // If the second of three items fails, the first has new bytes, the second has none and the
    // third was not reached, so the items should be applied only after a result of 0.
    if (const int result = form_tlv(kvit, item.tlv); result != 0) return result;
  }
  return 0;
}

// Repeats one tag for each item in the order of adding. The bytes are the same for a receipt and a
// position; only the outer tag differs, 1261 or 1260.
void IndustryProps::apply(Protocol::Kvit::Kvit& kvit, int tag) const {
  if (!is_set_) return;
  for (const IndustryProp& item : items_) kvit.setParam(tag, item.tlv);
}

void IndustryProps::apply_to_receipt(Protocol::Kvit::Kvit& kvit) const { apply(kvit, 1261); }
void IndustryProps::apply_to_position(Protocol::Kvit::Kvit& kvit) const { apply(kvit, 1260); }

// Product codes ----------------------------------------------------------------------------

int NomenclatureCodes::typed_tag(int type_index) {
  // The tags have gaps, so they are looked up and not computed: index 5 gives 1304, but index 6
  // gives 1307 and index 9 gives 1320. The order must match the dialog's type indexes.
  static constexpr int tags[typed_count] = {1300, 1301, 1302, 1303, 1304, 1307, 1308,
                                            1309, 1320, 1321, 1322, 1323, 1324, 1325};
  // The index is one-based and is not checked here, so callers must keep it within 1 to
  // typed_count.
  return tags[type_index - 1];
}

void NomenclatureCodes::assign(const std::vector<QString>& auto_codes, const typed_codes& codes) {
  auto_codes_ = auto_codes;
  codes_ = codes;
  is_set_ = true;
}

// No compound tag is formed, so this can follow assign directly. The automatic codes are all set
// under one parameter, while a typed code goes under its own tag and is skipped when empty.
void NomenclatureCodes::apply_to_position(Protocol::Kvit::Kvit& kvit) const {
  if (!is_set_) return;
  for (const QString& code : auto_codes_) kvit.setParam(LIBKVIT_PARAM_PRODUCT_CODE, wide(code));
  for (int index = 1; index <= typed_count; ++index) set_text_if_any(kvit, typed_tag(index), typed_code(index));
}

// Marking data -----------------------------------------------------------------------------

void MarkData::assign(int input_kind, const QString& control_sign, const QString& gtin, const QString& serial_number,
                      const QString& other_data, int marking_code_type, int processing_mode, int status,
                      int online_validation_result, const QString& code, int representation) {
  input_kind_ = input_kind;
  control_sign_ = control_sign;
  gtin_ = gtin;
  serial_number_ = serial_number;
  other_data_ = other_data;
  marking_code_type_ = marking_code_type;
  processing_mode_ = processing_mode;
  status_ = status;
  online_validation_result_ = online_validation_result;
  code_ = code;
  representation_ = representation;
  is_set_ = true;
}

// The input kind picks one of three routes. Hex bytes are handed to the driver's own parser; a
// marking code is decoded here and set together with its check parameters, with no command run;
// the remaining kinds have the driver form the product code, which is read back and set as tag
// 1162.
int MarkData::apply_to_position(Protocol::Kvit::Kvit& kvit, QString* error) const {
  if (!is_set_) return 0;
  switch (input_kind_) {
    case other: {
      QString part;
      // On failure `part` receives the piece that could not be read, and the message is built from
      // it. Parsing comes before the first setParam, so bad input leaves no parameters behind.
      const auto bytes = parse_hex_bytes(other_data_, &part);
      if (!bytes) {
        if (error != nullptr) *error = bad_byte_message(part);
        return -1;
      }
      kvit.setParam(LIBKVIT_PARAM_MARKING_CODE_TYPE, 0);
      kvit.setParam(LIBKVIT_PARAM_MARKING_CODE, *bytes);
      // The parser's own result is returned, so a caller can get a driver failure here as well as
      // the -1 for unreadable hex.
      return kvit.parseMarkingCode();
    }
    case marking_code: {
      const auto decoded = decode_marking_code(code_, representation_, error);
      if (!decoded) return -1;
      kvit.setParam(LIBKVIT_PARAM_MARKING_CODE_TYPE, marking_code_type_);
      kvit.setParam(LIBKVIT_PARAM_MARKING_CODE, *decoded);
      kvit.setParam(LIBKVIT_PARAM_MARKING_CODE_STATUS, status_);
      kvit.setParam(LIBKVIT_PARAM_MARKING_CODE_ONLINE_VALIDATION_RESULT, online_validation_result_);
      kvit.setParam(LIBKVIT_PARAM_MARKING_PROCESSING_MODE, processing_mode_);
      return 0;
    }
    // The enum's 0 is not passed on as the type: the driver's own constant takes its place. The
    // control sign goes into the serial number parameter, and no GTIN is set.
    case fur:
      kvit.setParam(LIBKVIT_PARAM_NOMENCLATURE_TYPE, static_cast<int>(LIBKVIT_NT_FURS));
      kvit.setParam(LIBKVIT_PARAM_SERIAL_NUMBER, wide(control_sign_));
      break;
    // The kind is itself sent as the driver's product type, so the enum values that land here must
    // stay equal to the driver's numbers. A value outside the enum would also come this way.
    default:
      kvit.setParam(LIBKVIT_PARAM_NOMENCLATURE_TYPE, input_kind_);
      kvit.setParam(LIBKVIT_PARAM_GTIN, wide(gtin_));
      kvit.setParam(LIBKVIT_PARAM_SERIAL_NUMBER, wide(serial_number_));
      break;
  }
  if (const int result = kvit.utilFormNomenclature(); result != 0) return result;
  // The bytes are read right after the forming command that produced them; when it fails, the
  // method has already returned and tag 1162 is not set.
  kvit.setParam(1162, kvit.getParamByteArray(LIBKVIT_PARAM_TAG_VALUE));
  return 0;
}

// Marking-code check -----------------------------------------------------------------------

MarkValidation::MarkValidation(std::int16_t marking_code_type, std::uint8_t processing_mode, std::uint8_t status,
                               std::uint8_t validation_result, const QString& code, std::uint8_t representation,
                               double quantity, std::uint8_t measurement_unit, const QString& fractional_quantity)
    : marking_code_type_(marking_code_type),
      processing_mode_(processing_mode),
      status_(status),
      validation_result_(validation_result),
      code_(code),
      representation_(representation),
      quantity_(quantity),
      measurement_unit_(measurement_unit),
      fractional_quantity_(fractional_quantity) {}

// Replaces the result given to the constructor and stamps the local clock time of the acceptance.
// The used flag stays as it was.
void MarkValidation::accept(std::uint8_t result) {
  validation_result_ = result;
  time_ = QDateTime::currentDateTime();
  accepted_ = true;
}

}  // namespace ts::driver_test::ui
