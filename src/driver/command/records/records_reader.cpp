/*
 * Gathers lists of records, from the register's answers or from a value the caller passes, and
 * hands them out one by one as output parameters. `begin` opens a fresh set under an identifier
 * and queues the requests its type needs. The answers then fill the set: TLVs arrive one at a
 * time, each queueing the read of the next, while counters and settings are cut into records by
 * `collect`. `next` outputs one record and moves on, and `end` drops the set. Answers go to the
 * set named by current_, so that name must hold until the last of them is taken.
 */
#include "command/records/records_reader.h"

#include <QUuid>
#include <array>

#include "codec/codec_readers.h"
#include "dictionary/device_setting_info.h"
#include "dictionary/ffd_tags.h"
#include "libkvit.h"
#include "tessel.pb.h"

namespace ts::driver {

namespace {

// 12345 becomes 123.45. The 48-bit sums passed here fit a double exactly before the division.
double rubles(std::uint64_t kopecks) { return static_cast<double>(kopecks) / 100.0; }

// The FN's end of a list of TLVs, stored as the register sent it.
const std::vector<std::uint8_t> no_more_tlvs = {0x55, 0xDA, 0x00};

// The receipt types of the counter records, in the FN's order.
constexpr std::array<std::uint8_t, 4> counter_receipt_types = {1, 2, 4, 5};
// A receipt type's block of sums in the sum counters: count, sum and eleven sums.
constexpr std::size_t sum_block_size = 76;

// The sums of a sum-counter record after its count, in the record's order.
constexpr std::array<int, 12> sum_record_outputs = {
    LIBKVIT_PARAM_RECEIPTS_SUM,         LIBKVIT_PARAM_PAYMENTS_SUM_CASH,   LIBKVIT_PARAM_PAYMENTS_SUM_ELECTRONICALLY,
    LIBKVIT_PARAM_PAYMENTS_SUM_PREPAID, LIBKVIT_PARAM_PAYMENTS_SUM_CREDIT, LIBKVIT_PARAM_PAYMENTS_SUM_OTHER,
    LIBKVIT_PARAM_TAXES_SUM_VAT20,      LIBKVIT_PARAM_TAXES_SUM_VAT10,     LIBKVIT_PARAM_TAXES_SUM_VAT0,
    LIBKVIT_PARAM_TAXES_SUM_NO,         LIBKVIT_PARAM_TAXES_SUM_VAT120,    LIBKVIT_PARAM_TAXES_SUM_VAT110};

// The types `begin` lets through. One added here also needs its branch in `begin` and
// output_record, and in `collect` if its records come from a whole answer; the default branches
// there would pass over it silently.
bool supported_type(std::uint64_t type) {
  switch (type) {
    case LIBKVIT_RT_FN_DOCUMENT_TLVS:
    case LIBKVIT_RT_FN_REGISTRATION_TLVS:
    case LIBKVIT_RT_PARSE_COMPLEX_ATTR:
    case LIBKVIT_RT_FN_SUM_COUNTERS:
    case LIBKVIT_RT_FN_QUANTITY_COUNTERS:
    case LIBKVIT_RT_FN_UNSENT_DOCS_COUNTERS:
    case LIBKVIT_RT_SETTINGS:
      return true;
    default:
      return false;
  }
}

// Low byte first, `size` bytes: 0x1234 in 4 bytes is 34 12 00 00. Higher bytes of a larger value
// are cut off, so the caller checks the range.
void append_le(std::vector<std::uint8_t>& out, std::uint64_t value, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

const record_set* records_reader::find(const QString& id) const {
  const auto it = sets_.find(id);
  return it == sets_.end() ? nullptr : &it->second;
}

// Null when current_ names no set. `next` and take_tlv treat that as an error, `collect` as
// nothing to do.
record_set* records_reader::current_set() {
  const auto it = sets_.find(current_);
  return it == sets_.end() ? nullptr : &it->second;
}

error::value records_reader::begin() {
  const params::param* type_param = params_.input(LIBKVIT_PARAM_RECORDS_TYPE);
  if (type_param == nullptr) return error::no_required_param;
  const std::uint64_t type = type_param->to_int();
  // Refused before an identifier is output or a set is touched.
  if (!supported_type(type)) return error::not_supported;

  const params::param* id = params_.input(LIBKVIT_PARAM_RECORDS_ID);
  // A missing and an empty identifier are treated alike: a new one is made up and output, and the
  // caller passes it to `end`.
  current_ = id != nullptr && !id->to_string().isEmpty() ? id->to_string()
                                                         : QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
  params_.set_output_string(LIBKVIT_PARAM_RECORDS_ID, current_);
  record_set& set = sets_[current_];
  // Beginning again under an identifier in use starts over: the old records and the reading
  // position are dropped.
  set = record_set{};
  set.type = type;

  // A registration's number and a counters' type go in one byte: a value past it is refused,
  // since cut to it, it would read another registration or counters than the caller's.
  const auto byte_of = [this](int input, std::uint8_t& out) {
    const params::param* p = params_.input(input);
    if (p == nullptr) return error::no_required_param;
    if (p->to_int() > 0xFF) return error::invalid_param;
    out = static_cast<std::uint8_t>(p->to_int());
    return error::ok;
  };
  std::uint8_t byte = 0;
  switch (type) {
    case LIBKVIT_RT_FN_DOCUMENT_TLVS: {
      const params::param* number = params_.input(LIBKVIT_PARAM_DOCUMENT_NUMBER);
      if (number == nullptr) return error::no_required_param;
      // A number past 32 bits is refused, as the FN's document query refuses it: cut to 32
      // bits it would read another document under the number asked for.
      if (number->to_int() > 0xFFFFFFFFu) return error::invalid_param;
      std::vector<std::uint8_t> data;
      append_le(data, number->to_int(), 4);
      // Only the header is asked for here; on_document_header queues the first TLV read once the
      // header's result is known to be good.
      if (!requests_.queue(step::fn_archive_begin, std::move(data)) ||
          !requests_.queue(step::fn_archive_check, {}, false))
        return error::unknown;
      break;
    }
    case LIBKVIT_RT_FN_REGISTRATION_TLVS: {
      const error::value taken = byte_of(LIBKVIT_PARAM_REGISTRATION_NUMBER, byte);
      if (taken != error::ok) return taken;
      if (!requests_.queue(step::fn_registration_read, {byte, 0xFF, 0xFF}) ||
          !requests_.queue(step::fn_registration_check, {}, false))
        return error::unknown;
      break;
    }
    // Needs no exchange with the register: the caller's bytes are cut into TLVs at once, and the
    // set is complete when `begin` returns. An empty value gives an empty set, so the first `next`
    // answers no_more_data.
    case LIBKVIT_RT_PARSE_COMPLEX_ATTR: {
      const params::param* value = params_.input(LIBKVIT_PARAM_TAG_VALUE);
      if (value == nullptr) return error::no_required_param;
      const std::vector<std::uint8_t> bytes = value->to_bytearray();
      codec::byte_cursor in(bytes);
      while (!in.at_end()) {
        // A record keeps its four bytes of tag and length, because output_record reads them again.
        // With a length of 2 the record is 6 bytes long.
        const std::size_t from = in.offset();
        (void)codec::read_uint16_le(in);
        const std::uint16_t length = codec::read_uint16_le(in);
        in.skip(length);
        if (in.failed()) return error::invalid_param;  // the caller's TLV runs past its value
        set.records.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                                 bytes.begin() + static_cast<std::ptrdiff_t>(in.offset()));
      }
      break;
    }
    // Both types take the same one-byte input and differ in the request sent; `collect` later
    // looks for the answer under that same step, so the two places must agree.
    case LIBKVIT_RT_FN_SUM_COUNTERS:
    case LIBKVIT_RT_FN_QUANTITY_COUNTERS: {
      const error::value taken = byte_of(LIBKVIT_PARAM_FN_COUNTERS_TYPE, byte);
      if (taken != error::ok) return taken;
      if (!requests_.queue(type == LIBKVIT_RT_FN_SUM_COUNTERS ? step::fn_counters_read : step::fn_unsent_counters_read,
                           {byte}))
        return error::unknown;
      break;
    }
    case LIBKVIT_RT_FN_UNSENT_DOCS_COUNTERS:
      if (!requests_.queue(step::fn_unconfirmed_read)) return error::unknown;
      break;
    case LIBKVIT_RT_SETTINGS:
      // The answer to this step is parsed in `collect` as a protobuf message, one entry for each
      // setting.
      if (!requests_.queue(step::json_validate)) return error::unknown;
      break;
    default:
      break;
  }
  return error::ok;
}

error::value records_reader::next() {
  // The identifier is optional here: without it the reading goes on in the current set. A given
  // one also becomes current for later calls.
  if (const params::param* id = params_.input(LIBKVIT_PARAM_RECORDS_ID)) current_ = id->to_string();
  record_set* set = current_set();
  if (set == nullptr) return error::no_required_param;
  // The position stays at the end, so further calls keep answering no_more_data until the set is
  // begun again or ended.
  if (set->next >= set->records.size()) return error::no_more_data;
  const std::vector<std::uint8_t>& record = set->records[set->next];
  ++set->next;
  output_record(*set, record);
  return error::ok;
}

// Unlike `next`, this requires the identifier, so that a set is not dropped by a forgotten input.
// An unknown one gives the same error as a missing one.
error::value records_reader::end() {
  const params::param* id = params_.input(LIBKVIT_PARAM_RECORDS_ID);
  if (id == nullptr) return error::no_required_param;
  current_ = id->to_string();
  if (sets_.erase(current_) == 0) return error::no_required_param;
  // No set is current afterwards, even if others are open: the next call of `next` has to name
  // one.
  current_.clear();
  return error::ok;
}

// Reads the fields in the order in which `begin`, take_tlv or `collect` laid them down; a change
// of a record's layout has to be made on both sides.
void records_reader::output_record(const record_set& set, const std::vector<std::uint8_t>& record) {
  codec::byte_cursor in(record);
  switch (set.type) {
    case LIBKVIT_RT_FN_DOCUMENT_TLVS:
    case LIBKVIT_RT_FN_REGISTRATION_TLVS:
    case LIBKVIT_RT_PARSE_COMPLEX_ATTR: {
      // Records are whole TLVs: their lengths were checked when they were gathered.
      const std::uint16_t tag = codec::read_uint16_le(in);
      const std::uint16_t length = codec::read_uint16_le(in);
      const ffd_tag_descriptor info = ffd_tag_info(tag);
      params_.set_output_int(LIBKVIT_PARAM_TAG_NUMBER, tag);
      params_.set_output_bytes(LIBKVIT_PARAM_TAG_VALUE, codec::read_bytes(in, length));
      params_.set_output_int(LIBKVIT_PARAM_TAG_TYPE, info.type);
      params_.set_output_string(LIBKVIT_PARAM_TAG_NAME, QString::fromStdString(info.name));
      params_.set_output_bool(LIBKVIT_PARAM_TAG_IS_COMPLEX, info.is_complex);
      params_.set_output_bool(LIBKVIT_PARAM_TAG_IS_REPEATABLE, info.is_repeatable);
      return;
    }
    case LIBKVIT_RT_FN_SUM_COUNTERS: {
      // The first 76 bytes are the register's own block: a 4-byte count and twelve 6-byte sums, 4
      // + 72. The type, corrections count and corrections sum after them were appended by
      // `collect`, which makes 87.
      params_.set_output_int(LIBKVIT_PARAM_RECEIPTS_COUNT, codec::read_uint32_le(in));
      for (const int id : sum_record_outputs) params_.set_output_double(id, rubles(codec::read_uint48_le(in)));
      params_.set_output_int(LIBKVIT_PARAM_RECEIPT_TYPE, codec::read_uint8(in));
      params_.set_output_int(LIBKVIT_PARAM_CORRECTIONS_COUNT, codec::read_uint32_le(in));
      params_.set_output_double(LIBKVIT_PARAM_CORRECTIONS_SUM, rubles(codec::read_uint48_le(in)));
      return;
    }
    // Nine bytes: the type and two 4-byte counts.
    case LIBKVIT_RT_FN_QUANTITY_COUNTERS:
      params_.set_output_int(LIBKVIT_PARAM_RECEIPT_TYPE, codec::read_uint8(in));
      params_.set_output_int(LIBKVIT_PARAM_RECEIPTS_COUNT, codec::read_uint32_le(in));
      params_.set_output_int(LIBKVIT_PARAM_CORRECTIONS_COUNT, codec::read_uint32_le(in));
      return;
    // Eleven bytes: the type, a 4-byte count and a 6-byte sum.
    case LIBKVIT_RT_FN_UNSENT_DOCS_COUNTERS:
      params_.set_output_int(LIBKVIT_PARAM_RECEIPT_TYPE, codec::read_uint8(in));
      params_.set_output_int(LIBKVIT_PARAM_RECEIPTS_COUNT, codec::read_uint32_le(in));
      params_.set_output_double(LIBKVIT_PARAM_RECEIPTS_SUM, rubles(codec::read_uint48_le(in)));
      return;
    case LIBKVIT_RT_SETTINGS: {
      // High byte first, unlike the numbers in the other kinds of record.
      const std::uint16_t setting = codec::read_uint16_be(in);
      // A record too short for its setting number outputs nothing.
      if (in.failed()) return;
      const device_setting_info info = find_device_setting_info(setting);
      params_.set_output_int(LIBKVIT_PARAM_SETTING_ID, setting);
      // A setting the register does not report by itself (a password among them) has no value
      // in the listing either: one answer for one setting.
      if (decoder_ != nullptr && info.readable) (void)decoder_(setting, in, in.remaining(), params_);
      // Type and name are output even when the value was held back or did not decode, so the
      // caller can still tell which setting this is.
      params_.set_output_int(LIBKVIT_PARAM_SETTING_TYPE, info.value_type);
      params_.set_output_string(LIBKVIT_PARAM_SETTING_NAME, info.name);
      return;
    }
    default:
      return;
  }
}

// Reads the result byte that opens a header's answer; any value but 0 becomes the error returned.
// With `document` it goes on to the document's type and TLV count, which are output only after
// both were read whole. The count is for the caller: reading stops at the FN's end mark and not at
// this number.
error::value records_reader::check_header(step answered, bool document) {
  codec::byte_cursor in = answer_cursor(requests_.find_last_request(answered), 1);
  const std::uint8_t result = codec::read_uint8(in);
  if (in.failed()) return error::unknown;
  if (result != 0) return error::from_int(result);
  if (!document) return error::ok;
  const std::uint16_t document_type = codec::read_uint16_le(in);
  const std::uint16_t count = codec::read_uint16_le(in);
  if (in.failed()) return error::unknown;
  params_.set_output_int(LIBKVIT_PARAM_FN_DOCUMENT_TYPE, document_type);
  params_.set_output_int(LIBKVIT_PARAM_COUNT, count);
  return error::ok;
}

bool records_reader::queue_read(step read, step repeat) {
  // A read without its pseudo-step would end the reading as if the FN had said no more.
  if (requests_.size() + 2 > request_container::capacity) return false;
  return requests_.queue(read) && requests_.queue(repeat, {}, false);
}

// Starts the chain of reads: a good header queues the first, and each TLV taken by on_document_tlv
// queues another.
error::value records_reader::on_document_header(const device_request&) {
  const error::value code = check_header(step::fn_archive_begin, true);
  if (code != error::ok) return code;
  return queue_read(step::fn_archive_read, step::fn_archive_repeat) ? error::ok : error::unknown;
}

error::value records_reader::on_registration_header(const device_request&) {
  // A registration's header is checked for its result alone; no document type or count is output
  // for it.
  const error::value code = check_header(step::fn_registration_read, false);
  if (code != error::ok) return code;
  return queue_read(step::fn_registration_archive_read, step::fn_registration_repeat) ? error::ok : error::unknown;
}

error::value records_reader::on_document_tlv(const device_request&) {
  return take_tlv(step::fn_archive_read, step::fn_archive_repeat);
}

error::value records_reader::on_registration_tlv(const device_request&) {
  return take_tlv(step::fn_registration_archive_read, step::fn_registration_repeat);
}

// One turn of the reading loop, shared by documents and registrations. It stores the TLV just
// answered and queues the same pair of steps again; returning ok without queueing is what ends the
// loop.
error::value records_reader::take_tlv(step read, step repeat) {
  // The last one, because the same read is queued once for each TLV and the newest answer is
  // wanted.
  const device_request* answer = requests_.find_last_request(read);
  // Without an answer there is nothing to compare, and going on could pass a broken exchange off
  // as the end of the list.
  if (answer == nullptr || !answer->answered) return error::unknown;
  // The FN's "no more data" comes with an error code; its bytes are read as stored.
  if (answer->answer == no_more_tlvs) return error::ok;
  record_set* set = current_set();
  if (set == nullptr) return error::unknown;
  codec::byte_cursor in = answer_cursor(answer, 2);
  const std::size_t from = in.offset();
  (void)codec::read_uint16_le(in);
  const std::uint16_t length = codec::read_uint16_le(in);
  in.skip(length);
  if (in.failed()) return error::unknown;  // shorter than its header or its stated length
  // Cut by the stated length: the bytes before the tag and any after the value are left out, so
  // the record is one whole TLV as output_record expects.
  set->records.emplace_back(answer->answer.begin() + static_cast<std::ptrdiff_t>(from),
                            answer->answer.begin() + static_cast<std::ptrdiff_t>(in.offset()));
  return queue_read(read, repeat) ? error::ok : error::unknown;
}

// The last step for both counter types. The caller has read everything through `in` by now, so one
// check of the cursor covers all those reads, and an answer cut short outputs no totals and leaves
// the set without records.
error::value records_reader::take_counters(const codec::byte_cursor& in, record_set& set,
                                           std::vector<std::vector<std::uint8_t>> records,
                                           const counter_totals& totals) {
  if (in.failed()) return error::unknown;
  params_.set_output_int(LIBKVIT_PARAM_SHIFT_NUMBER, totals.shift);
  params_.set_output_int(LIBKVIT_PARAM_RECEIPTS_COUNT, totals.receipts);
  params_.set_output_int(LIBKVIT_PARAM_CORRECTIONS_COUNT, totals.corrections);
  set.records = std::move(records);
  return error::ok;
}

// Cuts an answer that holds the whole list into records. TLV types fall to the default branch, as
// their records are already in the set.
error::value records_reader::collect() {
  record_set* set = current_set();
  if (set == nullptr) return error::ok;
  switch (set->type) {
    case LIBKVIT_RT_FN_SUM_COUNTERS: {
      codec::byte_cursor in = answer_cursor(requests_.find_first_request(step::fn_counters_read), 2);
      const std::uint16_t shift = codec::read_uint16_le(in);
      const std::uint32_t receipts = codec::read_uint32_le(in);
      // The register sends the four blocks first, then the corrections total, then a corrections
      // count and sum for each type. The blocks wait here until their corrections are reached.
      std::array<std::vector<std::uint8_t>, 4> blocks;
      for (auto& block : blocks) block = codec::read_bytes(in, sum_block_size);
      const std::uint32_t corrections = codec::read_uint32_le(in);
      std::vector<std::vector<std::uint8_t>> records;
      for (std::size_t i = 0; i < blocks.size(); ++i) {
        std::vector<std::uint8_t> record = blocks[i];
        // The type is not in the answer; it follows from the block's place, so the order of
        // counter_receipt_types matters.
        record.push_back(counter_receipt_types[i]);
        append_le(record, codec::read_uint32_le(in), 4);
        append_le(record, codec::read_uint48_le(in), 6);
        records.push_back(std::move(record));
      }
      return take_counters(in, *set, std::move(records), {shift, receipts, corrections});
    }
    case LIBKVIT_RT_FN_QUANTITY_COUNTERS: {
      codec::byte_cursor in = answer_cursor(requests_.find_first_request(step::fn_unsent_counters_read), 2);
      const std::uint16_t shift = codec::read_uint16_le(in);
      const std::uint32_t receipts = codec::read_uint32_le(in);
      // Held back for the same reason as the sum blocks: the corrections counts come after all
      // four receipt counts.
      std::array<std::uint32_t, 4> receipt_counts{};
      for (auto& count : receipt_counts) count = codec::read_uint32_le(in);
      const std::uint32_t corrections = codec::read_uint32_le(in);
      std::vector<std::vector<std::uint8_t>> records;
      for (std::size_t i = 0; i < receipt_counts.size(); ++i) {
        std::vector<std::uint8_t> record = {counter_receipt_types[i]};
        append_le(record, receipt_counts[i], 4);
        append_le(record, codec::read_uint32_le(in), 4);
        records.push_back(std::move(record));
      }
      return take_counters(in, *set, std::move(records), {shift, receipts, corrections});
    }
    // Here each type's count and sum stand together, so a record is built in one go. The answer is
    // read without a shift number or corrections, hence its own check and output in place of
    // take_counters.
    case LIBKVIT_RT_FN_UNSENT_DOCS_COUNTERS: {
      codec::byte_cursor in = answer_cursor(requests_.find_first_request(step::fn_unconfirmed_read), 2);
      const std::uint32_t count = codec::read_uint32_le(in);
      std::vector<std::vector<std::uint8_t>> records;
      for (const std::uint8_t type : counter_receipt_types) {
        std::vector<std::uint8_t> record = {type};
        append_le(record, codec::read_uint32_le(in), 4);
        append_le(record, codec::read_uint48_le(in), 6);
        records.push_back(std::move(record));
      }
      if (in.failed()) return error::unknown;
      params_.set_output_int(LIBKVIT_PARAM_RECEIPTS_COUNT, count);
      set->records = std::move(records);
      return error::ok;
    }
    case LIBKVIT_RT_SETTINGS: {
      const device_request* request = requests_.find_first_request(step::json_validate);
      codec::byte_cursor in = answer_cursor(request, 2);
      const codec::byte_cursor rest = in.take_rest();
      protobuf::read_records message;
      // The cursor is tested before its position is used, and a message that does not parse adds
      // no records.
      if (rest.failed() || !message.ParseFromArray(rest.position(), static_cast<int>(rest.remaining())))
        return error::unknown;
      // Each entry is kept as raw bytes, the setting's number and then its value; decoding waits
      // until `next` outputs it.
      for (const std::string& data : message.data()) set->records.emplace_back(data.begin(), data.end());
      return error::ok;
    }
    default:
      return error::ok;
  }
}

}  // namespace ts::driver
