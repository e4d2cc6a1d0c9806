#pragma once

#include <cstdint>
#include <string>

namespace ts::driver {

// Value types of fiscal tags; the numbers are those of the public LIBKVIT_TAG_TYPE_ constants.
enum ffd_tag_type : int {
  tag_type_stlv = 0,    // a structure of further tags
  tag_type_string = 1,  // text
  tag_type_array = 2,   // bytes
  tag_type_fvln = 3,    // number with a decimal point position
  tag_type_bits = 4,    // bit field
  tag_type_byte = 5,    // one byte
  tag_type_vln = 6,     // unsigned number of variable length; amounts in kopecks
  tag_type_uint_16 = 7,
  tag_type_uint_32 = 8,
  tag_type_unix_time = 9,  // date and time as Unix time
  tag_type_bool = 10,
};

// Dictionary entry of a fiscal tag, a document type or an archive container.
struct ffd_tag_descriptor {
  ffd_tag_descriptor(std::string name, int type, std::string json_key);
  ffd_tag_descriptor(std::string name, int type, bool is_complex, bool is_repeatable, std::string json_key);

  std::string name;  // Russian name, UTF-8
  int type;          // an ffd_tag_type value
  bool is_complex;   // the value is a structure of further tags
  bool is_repeatable;
  std::string json_key;  // name of the value in JSON task results; empty when it has none
};

// The entry of a tag or document type number. A number without an entry gives its decimal
// digits as name, type tag_type_array, no flags and no JSON key.
ffd_tag_descriptor ffd_tag_info(std::uint16_t number);

// True when the dictionary holds an entry for the number (the fallback of ffd_tag_info cannot
// be told from a real entry by its fields alone).
bool has_ffd_tag_info(std::uint16_t number);

}  // namespace ts::driver
