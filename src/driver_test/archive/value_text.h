#pragma once

// How the value bytes of one fiscal TLV read as text in each of the program's views, and how a
// driver output parameter turns back into the value bytes of its tag.

#include <QString>
#include <cstdint>
#include <optional>

#include "archive/tlv_tree.h"

namespace ts::driver_test::archive {

enum class value_view {
  document_tree,       // the tree of a document read by number
  registration_table,  // the table of a registration report
  archive,             // the FN archive trees and the archive tag search
  crpt_text,           // the readable text of the marking operator's archive
};

// The value text of `value` for the tag by its dictionary type. Values shorter than their type
// reads are read as far as they go and never past their end.
QString value_text(std::uint16_t tag, const bytes& value, value_view view);
// The same with the value type given (the dictionary's, or another one).
QString value_text(std::uint16_t tag, int type, const bytes& value, value_view view);

// Every byte as two lower-case hexadecimal digits followed by one blank.
QString hex_pairs(const bytes& value);

// The driver's output parameters, read by kind; the page reads them through the driver's
// interface, the tests from a table.
class param_source {
 public:
  virtual ~param_source() = default;
  virtual int get_int(std::uint64_t id) = 0;
  virtual double get_double(std::uint64_t id) = 0;
  virtual QString get_string(std::uint64_t id) = 0;
  virtual bool get_bool(std::uint64_t id) = 0;
  virtual bytes get_bytes(std::uint64_t id) = 0;
  // A date and time as seconds since 1970-01-01 00:00 UTC.
  virtual std::int64_t get_time(std::uint64_t id) = 0;
};

// The value bytes of the tag built from parameter `param` by the tag's dictionary type. A
// compound tag gives no bytes unless `compound_as_bytes`, when it takes the parameter's bytes.
bytes value_from_param(std::uint16_t tag, std::uint64_t param, param_source& source, bool compound_as_bytes);

// FVLN with three decimal places and VLN in kopecks of an amount; a negative, non-finite or too
// large amount gives no bytes.
bytes fvln_of(double value);
std::optional<bytes> vln_of_money(double value);

// The OFD's taxpayer number from the OFD fiscal sign: bytes 8 to 12 as packed BCD; nullopt for
// a sign shorter than 13 bytes.
std::optional<std::uint64_t> ofd_inn(const bytes& ofd_fiscal_sign);

}  // namespace ts::driver_test::archive
