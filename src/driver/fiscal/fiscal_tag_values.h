#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "codec/byte_cursor.h"
#include "params/parameter_store.h"

namespace ts::driver {

// Fiscal tag values between the parameter store and the register's TLV form: a tag number
// (uint16 LE), a length (uint16 LE) and the value bytes.

// Appends one TLV; false (nothing appended) for a value longer than a TLV can hold.
[[nodiscard]] bool append_tlv(std::vector<std::uint8_t>& out, std::uint16_t tag,
                              const std::vector<std::uint8_t>& bytes);

enum class tag_tlv_result {
  absent,   // the caller set no value for the tag; nothing appended
  written,  // one TLV per value, in the order set
  invalid,  // a value has no register form (a negative or non-finite amount, an oversized
            // value); nothing appended
};

// The bytes of a value of a tag of the type (`ffd_tag_info`'s), neither text nor money: the
// value's own bytes, but a number set as a double for a tag of whole numbers (a byte, 16 or 32
// bits, a time, a bit field, a flag) is the whole number it stands for, in the fewest bytes as
// an integer setter's value is. False for a value the register cannot take: a double that is
// negative (the FVLN of a double has no sign), not finite, not whole for such a tag, past
// the tag's width (2^32 would be five bytes of a four-byte tag), or without an FVLN form. A
// date-time set for a time tag is its four bytes of seconds, false before 1970 and from
// 2106-02-07 06:28:16 on.
[[nodiscard]] bool tag_value_bytes(const params::param& value, int type, std::vector<std::uint8_t>& bytes);

// The TLVs of every value of the tag in the store, in the order set: text in the register's
// character set, money as kopecks in VLN (halves rounded away from zero), other types as
// `tag_value_bytes` gives them.
tag_tlv_result append_tag_tlv(const parameter_store& store, int tag, std::vector<std::uint8_t>& out);

// Reads one tag value (uint16 LE length, then the value) at the cursor and stores it as the
// output `id`, decoded by the tag's type. False when the value does not fit the bytes left (or
// its length suits no value of its type); nothing is stored then.
[[nodiscard]] bool store_tag_value(parameter_store& store, std::uint16_t tag, codec::byte_cursor& in, int id);

// A text the FN keeps in a field of fixed width, blank-padded (the INNs 1017 and 1018, the
// registration number 1037), without the padding; any other tag's text as it is.
QString fn_field_text(std::uint16_t tag, const QString& text);

// Files a marking code under the product-code tag its form selects (1300 to 1309).
void set_product_code(parameter_store& store, const QString& code);

// The register's VAT rate code of a driver tax type (0, the department's rate, for
// LIBKVIT_TAX_DEPARTMENT); none for a value that is no LIBKVIT_TAX_ type, which must be refused:
// sent as code 0, it would fiscalise a position without a valid rate.
std::optional<std::uint8_t> tax_type_to_device(std::uint64_t tax_type);
// FFD version code of the register <-> LIBKVIT_FFD_ constant; 0 for a value without a match.
std::uint64_t ffd_version_to_param(std::uint64_t code);
std::uint64_t ffd_version_from_param(std::uint64_t value);

}  // namespace ts::driver
