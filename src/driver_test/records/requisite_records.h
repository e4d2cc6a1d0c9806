/*
 * Holds what the dialogs took as plain values that share one life cycle. In most records assign
 * copies the input and raises the flag, build_tlv turns it into bytes kept in the record, and an
 * apply method sets parameters on the wrapper. clear lowers the flag only, so the getters still
 * return the last input, for instance to refill a dialog. The wrapper is passed to each call and
 * never stored. The last three classes have no flag and send nothing themselves.
 */
#pragma once

// The requisite records that the main window keeps for the next receipt or position: each holds
// what its dialog took, `is_set` while it is to be sent, and turns itself into driver parameters
// and compound tags through the interface wrapper. Nothing is sent while `is_set` is false.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

namespace Protocol::Kvit {
// A forward declaration is enough because the wrapper is only taken by reference here, so users of
// the records need not include its header.
class Kvit;
}

namespace ts::driver_test::ui {

using byte_vector = std::vector<std::uint8_t>;

// Sets one parameter per phone entry that is not empty before trimming, trimmed, in list order.
void send_phones(Protocol::Kvit::Kvit& kvit, int tag, const QStringList& phones);
// Forms the compound tag from the tags set since the last command: 0 and the bytes in `tlv`,
// or the wrapper's failure with `tlv` emptied, so that a failed build is never sent.
int form_tlv(Protocol::Kvit::Kvit& kvit, byte_vector& tlv);

// Basis of a correction receipt. The date and order number go into compound tag 1174, while the
// type is sent beside it as tag 1173.
class CorrectionReason {
 public:
  // The last argument is the text of a combo item, not a number; the code is taken from it on
  // storing.
  void assign(const QDateTime& date, const QString& order_number, const QString& correction_type_item);
  // The bytes and fields stay. Only the flag stops build_tlv and apply_to_receipt, and the next
  // assign raises it again.
  void clear() { is_set_ = false; }
  bool is_set() const { return is_set_; }
  int build_tlv(Protocol::Kvit::Kvit& kvit);
  void apply_to_receipt(Protocol::Kvit::Kvit& kvit) const;

  QDateTime date() const { return date_; }
  QString order_number() const { return order_number_; }
  int correction_type() const { return correction_type_; }
  byte_vector tlv() const { return tlv_; }

 private:
  QDateTime date_;
  QString order_number_;
  // Zero also has an effect on the build: the order number is then left out of the compound tag.
  int correction_type_ = 0;
  bool is_set_ = false;
  // Written by build_tlv alone. assign does not empty it, so between a new assign and the next
  // build it still holds the bytes of the former input.
  byte_vector tlv_;
};

// One set of agent values sent in two shapes: as separate tags for a receipt, or as one compound
// tag for a position. Only the position needs build_tlv first.
class AgentData {
 public:
  void assign(const QString& operation, const QStringList& agent_phones, const QStringList& acceptance_operator_phones,
              const QString& transfer_operator_name, const QString& transfer_operator_address,
              const QString& transfer_operator_inn, const QStringList& transfer_operator_phones,
              std::uint8_t agent_type);
  void clear() { is_set_ = false; }
  bool is_set() const { return is_set_; }
  int build_tlv(Protocol::Kvit::Kvit& kvit);
  void apply_to_receipt(Protocol::Kvit::Kvit& kvit) const;
  void apply_to_position(Protocol::Kvit::Kvit& kvit) const;

  QString operation() const { return operation_; }
  QStringList agent_phones() const { return agent_phones_; }
  QStringList acceptance_operator_phones() const { return acceptance_operator_phones_; }
  QString transfer_operator_name() const { return transfer_operator_name_; }
  QString transfer_operator_address() const { return transfer_operator_address_; }
  QString transfer_operator_inn() const { return transfer_operator_inn_; }
  QStringList transfer_operator_phones() const { return transfer_operator_phones_; }
  std::uint8_t agent_type() const { return agent_type_; }
  byte_vector tlv() const { return tlv_; }

 private:
  // Sets the tags common to both shapes. It does not test the flag, so its callers do that before
  // calling it.
  void send_plain_tags(Protocol::Kvit::Kvit& kvit) const;

  QString operation_;
  QStringList agent_phones_;
  QStringList acceptance_operator_phones_;
  QString transfer_operator_name_;
  QString transfer_operator_address_;
  QString transfer_operator_inn_;
  QStringList transfer_operator_phones_;
  // Never part of tlv_, so a changed type alone does not alter the compound tag.
  std::uint8_t agent_type_ = 0;
  bool is_set_ = false;
  byte_vector tlv_;
};

// Supplier values of which a receipt and a position get different parts: the receipt only the
// phones, the position the inn and a compound tag of phones and name.
class SupplierData {
 public:
  void assign(const QString& name, const QString& inn, const QStringList& phones);
  void clear() { is_set_ = false; }
  bool is_set() const { return is_set_; }
  int build_tlv(Protocol::Kvit::Kvit& kvit);
  void apply_to_receipt(Protocol::Kvit::Kvit& kvit) const;
  void apply_to_position(Protocol::Kvit::Kvit& kvit) const;

  QString name() const { return name_; }
  QStringList phones() const { return phones_; }
  QString inn() const { return inn_; }
  byte_vector tlv() const { return tlv_; }

 private:
  QString name_;
  QStringList phones_;
  // Kept out of the compound tag and sent as a separate parameter, for a position only.
  QString inn_;
  bool is_set_ = false;
  byte_vector tlv_;
};

// Buyer values with two ways onto a receipt: apply_to_receipt sends everything as one compound tag
// and needs build_tlv first, while apply_name_inn sends just two plain tags and does not.
class BuyersData {
 public:
  void assign(const QString& name, const QString& inn, const QDateTime& birth_date, bool no_birth_date,
              const QString& citizenship, const QString& document_code, const QString& document_data,
              const QString& address);
  void clear() { is_set_ = false; }
  bool is_set() const { return is_set_; }
  int build_tlv(Protocol::Kvit::Kvit& kvit);
  void apply_name_inn(Protocol::Kvit::Kvit& kvit) const;
  void apply_to_receipt(Protocol::Kvit::Kvit& kvit) const;

  QString name() const { return name_; }
  QString inn() const { return inn_; }
  QDateTime birth_date() const { return birth_date_; }
  bool no_birth_date() const { return no_birth_date_; }
  QString citizenship() const { return citizenship_; }
  QString document_code() const { return document_code_; }
  QString document_data() const { return document_data_; }
  QString address() const { return address_; }
  byte_vector tlv() const { return tlv_; }

 private:
  QString name_;
  QString inn_;
  QDateTime birth_date_;
  // When true, the date passed to assign is still stored and returned by its getter, but stays out
  // of the compound tag.
  bool no_birth_date_ = false;
  QString citizenship_;
  QString document_code_;
  QString document_data_;
  QString address_;
  bool is_set_ = false;
  byte_vector tlv_;
};

// A date with time, a number and an optional text, sent to the receipt as compound tag 1270. An
// empty text is left out of the tag; the other two are always in it.
class OperationsRequisit {
 public:
  void assign(const QDateTime& date_time, std::int64_t id, const QString& value);
  void clear() { is_set_ = false; }
  bool is_set() const { return is_set_; }
  int build_tlv(Protocol::Kvit::Kvit& kvit);
  void apply_to_receipt(Protocol::Kvit::Kvit& kvit) const;

  QDateTime date_time() const { return date_time_; }
  std::int64_t id() const { return id_; }
  QString value() const { return value_; }
  byte_vector tlv() const { return tlv_; }

 private:
  QDateTime date_time_;
  // Kept and returned in full 64 bits, though build_tlv sends only the lower 32, so the getter can
  // show a larger number than the one sent.
  std::int64_t id_ = 0;
  QString value_;
  bool is_set_ = false;
  byte_vector tlv_;
};

// One industry requisite together with its own formed bytes, so that several can be built first
// and then sent one after another.
struct IndustryProp {
  QDateTime document_date;
  QString foiv_id;
  QString document_number;
  QString value;
  // Empty until build_tlv reaches this item, and emptied again if forming it fails.
  byte_vector tlv;
};

// A list in place of a single record, filled by begin_assign and then one add_item per entry. The
// same built bytes serve a receipt or a position.
class IndustryProps {
 public:
  // The flag goes up before any item exists, so an empty list counts as set: building it returns 0
  // and applying it sets nothing. Dropping the old items here keeps a second filling from adding
  // to the first.
  void begin_assign() {
    is_set_ = true;
    items_.clear();
  }
  // Appends without looking for duplicates, so an entry added twice is sent twice.
  void add_item(const QDateTime& document_date, const QString& foiv_id, const QString& document_number,
                const QString& value);
  // The items remain readable until the next begin_assign. An add_item after this call does not
  // bring the list back into use.
  void clear() { is_set_ = false; }
  bool is_set() const { return is_set_; }
  // One compound tag per item; stops at the first that cannot be formed.
  int build_tlv(Protocol::Kvit::Kvit& kvit);
  void apply_to_receipt(Protocol::Kvit::Kvit& kvit) const;
  void apply_to_position(Protocol::Kvit::Kvit& kvit) const;

  std::vector<IndustryProp> items() const { return items_; }

 private:
  // Common body of the two public apply methods, which differ only in the outer tag they pass.
  void apply(Protocol::Kvit::Kvit& kvit, int tag) const;

  bool is_set_ = false;
  std::vector<IndustryProp> items_;
};

// Product codes for a position, in two groups: a free-length list whose type is left to the
// driver's product code parameter, and a fixed array with one place per typed code. There is no
// build step and no receipt form.
class NomenclatureCodes {
 public:
  // The typed codes by type index 1 to 14 of the product code dialog, at [index - 1].
  static constexpr int typed_count = 14;
  using typed_codes = std::array<QString, typed_count>;
  // The tag of a typed code by its type index (1 to 14).
  static int typed_tag(int type_index);

  // Replaces both groups at once. Places of the array that have no code are passed as empty texts,
  // and these are skipped on sending.
  void assign(const std::vector<QString>& auto_codes, const typed_codes& codes);
  void clear() { is_set_ = false; }
  bool is_set() const { return is_set_; }
  void apply_to_position(Protocol::Kvit::Kvit& kvit) const;

  std::vector<QString> auto_codes() const { return auto_codes_; }
  // Takes the one-based index of the dialog: 1 reads the first place and 14 the last. An index of
  // 0 or 15 makes at() throw std::out_of_range instead of reading outside the array.
  QString typed_code(int type_index) const { return codes_.at(static_cast<std::size_t>(type_index - 1)); }

 private:
  std::vector<QString> auto_codes_;
  typed_codes codes_;
  bool is_set_ = false;
};

// Marking input of one position. All fields are stored whatever the kind, but input_kind_ decides
// which of them are sent; the others are only there for the getters.
class MarkData {
 public:
  // Do not renumber: 1 to 3 are handed to the driver as its product type, while 0, 4 and 5 have
  // branches of their own in apply_to_position.
  enum input_kinds { fur = 0, medicine = 1, tobacco = 2, shoes = 3, other = 4, marking_code = 5 };

  void assign(int input_kind, const QString& control_sign, const QString& gtin, const QString& serial_number,
              const QString& other_data, int marking_code_type, int processing_mode, int status,
              int online_validation_result, const QString& code, int representation);
  void clear() { is_set_ = false; }
  bool is_set() const { return is_set_; }
  // Sets the position's marking parameters by the input kind: 0, or -1 with `error` the text to
  // show when the typed code cannot be read (nothing is then set), or the failure of the
  // product-code forming.
  int apply_to_position(Protocol::Kvit::Kvit& kvit, QString* error = nullptr) const;

  int input_kind() const { return input_kind_; }
  QString control_sign() const { return control_sign_; }
  QString gtin() const { return gtin_; }
  QString serial_number() const { return serial_number_; }
  QString other_data() const { return other_data_; }
  int marking_code_type() const { return marking_code_type_; }
  int processing_mode() const { return processing_mode_; }
  int status() const { return status_; }
  int online_validation_result() const { return online_validation_result_; }
  QString code() const { return code_; }
  int representation() const { return representation_; }

 private:
  int input_kind_ = 0;
  QString control_sign_;
  QString gtin_;
  QString serial_number_;
  QString other_data_;
  bool is_set_ = false;
  int marking_code_type_ = 0;
  int processing_mode_ = 0;
  int status_ = 0;
  int online_validation_result_ = 0;
  QString code_;
  int representation_ = 0;
};

// State of one marking-code check: the request values from the constructor, then the outcome
// recorded by accept and set_used. It only stores and returns these and never calls the driver.
class MarkValidation {
 public:
  // Gives a blank record with zero numbers, empty texts and both flags down, so it can be a member
  // or a container element before any check is made.
  MarkValidation() = default;
  MarkValidation(std::int16_t marking_code_type, std::uint8_t processing_mode, std::uint8_t status,
                 std::uint8_t validation_result, const QString& code, std::uint8_t representation, double quantity,
                 std::uint8_t measurement_unit, const QString& fractional_quantity);
  void accept(std::uint8_t result);
  // Independent of accept: neither call looks at or changes the other's flag, so the caller keeps
  // them in step.
  void set_used(bool used) { used_ = used; }

  std::int16_t marking_code_type() const { return marking_code_type_; }
  std::uint8_t processing_mode() const { return processing_mode_; }
  std::uint8_t status() const { return status_; }
  std::uint8_t validation_result() const { return validation_result_; }
  QString code() const { return code_; }
  std::uint8_t representation() const { return representation_; }
  QDateTime time() const { return time_; }
  bool used() const { return used_; }
  bool accepted() const { return accepted_; }
  double quantity() const { return quantity_; }
  std::uint8_t measurement_unit() const { return measurement_unit_; }
  QString fractional_quantity() const { return fractional_quantity_; }

 private:
  std::int16_t marking_code_type_ = 0;
  std::uint8_t processing_mode_ = 0;
  std::uint8_t status_ = 0;
  // Holds the value given at construction until accept overwrites it; accepted_ tells which of the
  // two it is.
  std::uint8_t validation_result_ = 0;
  QString code_;
  std::uint8_t representation_ = 0;
  // A null date-time until accept is called, as the constructors do not stamp it.
  QDateTime time_;
  bool used_ = false;
  bool accepted_ = false;
  double quantity_ = 0;
  std::uint8_t measurement_unit_ = 0;
  QString fractional_quantity_;
};

// Two texts set one at a time and empty until then. With no flag to ask, a caller can only test
// the texts themselves.
class RegNumData {
 public:
  void set_serial_number(const QString& value) { serial_number_ = value; }
  void set_registration_number(const QString& value) { registration_number_ = value; }
  QString serial_number() const { return serial_number_; }
  QString registration_number() const { return registration_number_; }

 private:
  QString serial_number_;
  QString registration_number_;
};

// Carries the chosen reasons as one int, stored and returned unchanged; 0 is the state before the
// first set_value.
class ReregistrationReasons {
 public:
  int value() const { return value_; }
  void set_value(int value) { value_ = value; }

 private:
  int value_ = 0;
};

}  // namespace ts::driver_test::ui
