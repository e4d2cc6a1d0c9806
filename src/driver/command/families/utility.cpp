// Device commands the driver answers without the register: JSON tasks, driver scripts, error
// texts, the raw send, the product-code values built on the computer, the TLV form of the
// caller's fiscal tags, a tag's dictionary entry and the value lists of the connection
// settings. They queue nothing.
#include "codec/codec_text.h"
#include "command/command_engine.h"
#include "command/command_registry.h"
#include "command/families/data_layouts.h"
#include "command/families/families.h"
#include "dictionary/ffd_tags.h"
#include "fiscal/connection_settings_lists.h"
#include "fiscal/fiscal_tag_values.h"
#include "fiscal/product_code.h"
#include "libkvit.h"

namespace ts::driver {

namespace {

// The inputs the value needs are checked here first, so a refusal names the one missing or the
// kind not carried out.
void form_nomenclature(command_engine& e, const std::string&) {
  if (!require(e, {LIBKVIT_PARAM_NOMENCLATURE_TYPE})) return;
  const std::uint64_t kind = e.params().input(LIBKVIT_PARAM_NOMENCLATURE_TYPE)->to_int();
  if (kind > 3) {
    refuse_unsupported(e, LIBKVIT_PARAM_NOMENCLATURE_TYPE, kind);
    return;
  }
  if (!require(e, {LIBKVIT_PARAM_SERIAL_NUMBER})) return;
  if (kind != 0 && !require(e, {LIBKVIT_PARAM_GTIN})) return;
  e.finish_with_error(form_nomenclature_value(e.params()));
}

void parse_marking_code(command_engine& e, const std::string&) {
  if (!require(e, {LIBKVIT_PARAM_MARKING_CODE, LIBKVIT_PARAM_MARKING_CODE_TYPE})) return;
  const std::uint64_t kind = e.params().input(LIBKVIT_PARAM_MARKING_CODE_TYPE)->to_int();
  if (kind > LIBKVIT_MCT_EGAIS_30) {
    refuse_unsupported(e, LIBKVIT_PARAM_MARKING_CODE_TYPE, kind);
    return;
  }
  e.finish_with_error(parse_marking_code_value(e.params()));
}

// Every fiscal tag the caller set, in tag order and, within a tag, in the order set: a text
// tag in the register's character set, any other value in its own byte form (a double of a
// tag of whole numbers as that number, `tag_value_bytes`).
bool form_tlv_result(command_engine& e) {
  std::vector<std::uint8_t> tlvs;
  for (const auto& [tag, values] : e.params().input_tag_params) {
    const int type = ffd_tag_info(static_cast<std::uint16_t>(tag)).type;
    for (const auto& value : values) {
      std::vector<std::uint8_t> bytes;
      if (type == tag_type_string) {
        bytes = codec::encode_text(value->to_string());
      } else if (!tag_value_bytes(*value, type, bytes)) {
        e.refuse_tag_value(tag);
        return false;
      }
      if (!append_tlv(tlvs, static_cast<std::uint16_t>(tag), bytes)) {
        e.log(QStringLiteral("error tag %1 has a value longer than a TLV holds").arg(tag));
        e.stop_with(error::invalid_param);
        return false;
      }
    }
  }
  e.params().set_output_bytes(LIBKVIT_PARAM_TAG_VALUE, tlvs);
  return true;
}

void queue_tag_info(command_engine& e, const std::string&) {
  if (!require(e, {LIBKVIT_PARAM_TAG_NUMBER})) return;
  // A tag number has 16 bits; a wider one would name another tag.
  if (e.params().input(LIBKVIT_PARAM_TAG_NUMBER)->to_int() > 0xFFFF) {
    e.log(QStringLiteral("error the tag number is above 65535"));
    e.finish_with_error(error::invalid_param);
  }
}

bool tag_info_result(command_engine& e) {
  store_tag_info(e.params(), static_cast<std::uint16_t>(e.params().input(LIBKVIT_PARAM_TAG_NUMBER)->to_int()));
  return true;
}

void queue_mapping(command_engine& e, const std::string&) { (void)require(e, {LIBKVIT_PARAM_MAPPING_KEY}); }

bool mapping_result(command_engine& e) {
  e.params().set_output_string(LIBKVIT_PARAM_MAPPING_VALUE,
                               connection_settings_lists(e.params().input(LIBKVIT_PARAM_MAPPING_KEY)->to_string()));
  return true;
}

}  // namespace

void add_utility_commands(command_registry& registry) {
  for (const command_type quiet :
       {command_type::SEND_FROM_DEVICE, command_type::VALIDATE_JSON, command_type::PROCESS_JSON,
        command_type::EXEC_DRIVER_SCRIPT, command_type::ERROR_DESCRIPTION, command_type::ERROR_CODE})
    registry.add(command_row{quiet, wait_class::device_command, queue_nothing, nullptr, {}, nullptr});
  registry.add(command_row{
      command_type::UTIL_FORM_NOMECLATURE, wait_class::device_command, form_nomenclature, nullptr, {}, nullptr});
  registry.add(command_row{
      command_type::PARSE_MARKING_CODE, wait_class::device_command, parse_marking_code, nullptr, {}, nullptr});
  command_row form_tlv = plain_command(command_type::UTIL_FORM_TLV, queue_nothing, form_tlv_result);
  form_tlv.takes_tag = checks_its_own_tags;  // it forms every tag the caller set
  registry.add(form_tlv);
  registry.add(making_no_document(plain_command(command_type::UTIL_TAG_INFO, queue_tag_info, tag_info_result)));
  registry.add(plain_command(command_type::UTIL_MAPPING, queue_mapping, mapping_result));
}

}  // namespace ts::driver
