#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "codec/byte_cursor.h"
#include "command/device_request.h"
#include "command/request_container.h"
#include "dictionary/error.h"
#include "fiscal/setting_value.h"
#include "params/parameter_store.h"

namespace ts::driver {

// The records of one reading: its record type, the index of the next record to hand out and
// the records gathered, each a byte vector in the order gathered.
struct record_set {
  std::uint64_t type = 0;
  std::size_t next = 0;
  std::vector<std::vector<std::uint8_t>> records;
};

// Walks a caller through lists of records one call at a time: the TLVs of an FN document or
// registration, the TLVs nested in a complex attribute, the FN's counters per receipt type and
// the register's settings. begin queues the register requests of the record type (the command
// engine runs them, the pseudo-steps gather the TLVs as they come, collect splits the counter
// and settings answers once they are in); next hands out one record as outputs; end drops the
// reading. Readings live under their identifiers until ended, so several can be walked at once.
//
// Every answer is read through the bounded cursor: an answer shorter than its layout, or a TLV
// running past its end, ends the reading with 15 and keeps the records gathered before it; so
// does a list of TLVs that outgrows the requests one command can hold.
class records_reader {
 public:
  // Stores a settings record's value (at most `length` bytes at the cursor) as
  // LIBKVIT_PARAM_SETTING_VALUE by the setting's descriptor; false when it cannot be decoded
  // (the record still counts as read).
  using setting_decoder = bool (*)(std::uint16_t setting, codec::byte_cursor& in, std::size_t length,
                                   parameter_store& outputs);

  records_reader(request_container& requests, parameter_store& params) : requests_(requests), params_(params) {}

  error::value begin();
  error::value next();
  error::value end();
  // After the requests of begin have run: the counter and settings records from their answers.
  error::value collect();

  // Pseudo-steps; each gives the code that ends the command (0 to go on).
  error::value on_document_header(const device_request& request);
  error::value on_document_tlv(const device_request& request);
  error::value on_registration_header(const device_request& request);
  error::value on_registration_tlv(const device_request& request);

  // How settings records decode their values (by the settings descriptors unless a test says
  // otherwise); none: SETTING_VALUE stays unset.
  void set_setting_decoder(setting_decoder decoder) { decoder_ = decoder; }

  const QString& current_id() const { return current_; }
  const record_set* find(const QString& id) const;

 private:
  record_set* current_set();
  // Checks the start answer of a reading; false (and the code) when the reading stops.
  error::value check_header(step answered, bool document);
  error::value take_tlv(step read, step repeat);
  // Queues the next read and its pseudo-step; false when the command holds no more requests.
  bool queue_read(step read, step repeat);
  void output_record(const record_set& set, const std::vector<std::uint8_t>& record);
  // The totals of a counters answer as outputs and its records as the set's, unless the
  // answer was too short for them.
  struct counter_totals {
    std::uint16_t shift;
    std::uint32_t receipts;
    std::uint32_t corrections;
  };
  error::value take_counters(const codec::byte_cursor& in, record_set& set,
                             std::vector<std::vector<std::uint8_t>> records, const counter_totals& totals);

  request_container& requests_;
  parameter_store& params_;
  setting_decoder decoder_ = decode_setting_value;
  QString current_;
  std::map<QString, record_set> sets_;
};

}  // namespace ts::driver
