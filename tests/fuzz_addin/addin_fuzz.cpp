// libFuzzer target over the add-in's documents: each input is one document for a receipt, a
// correction receipt, a text document, a marking request or a confirmation, on one long-lived
// add-in object over the fake core, with one driver function made to fail. Nothing may crash,
// and a method that answers a document answers one that parses. Built and run by
// scripts/fuzz_addin.sh.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <pugixml.hpp>
#include <string>

#include "fake_core/fake_core.h"
#include "object/lirak_tessel_dox.h"

namespace {

void check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "addin_fuzz: broken: %s\n", what);
  std::abort();
}

struct harness {
  harness() {
    variant_value device;
    check(std::get<bool>(object.open(device)), "open");
    object.set_marking_wait(std::chrono::milliseconds(2));
  }
  LirakTesselDOX object;
};

const char* const failing[] = {
    "libkvit_open_receipt",
    "libkvit_registration",
    "libkvit_payment",
    "libkvit_close_receipt",
    "libkvit_fn_query_data",
    "libkvit_print_text",
    "libkvit_begin_marking_code_validation",
    "libkvit_util_form_tlv",
    "libkvit_none",
};

bool is_xml(const variant_value& value) {
  const auto* text = std::get_if<std::string>(&value);
  if (text == nullptr) return false;
  pugi::xml_document document;
  return static_cast<bool>(document.load_string(text->c_str()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static harness h;
  if (size < 2) return 0;
  const std::string document(reinterpret_cast<const char*>(data) + 2, size - 2);
  // Each input starts on a fresh connection, with one function made to fail.
  h.object.close(std::string("1"));
  fake_core_reset();
  variant_value opened;
  check(std::get<bool>(h.object.open(opened)), "open again");
  const std::string failure = std::string("on ") + failing[data[1] % (sizeof failing / sizeof *failing)] + " result -1";
  check(fake_core_script(failure.c_str()) == 0, "the failure is scripted");
  const variant_value device = std::string("1");
  variant_value output = std::monostate{};
  switch (data[0] % 7) {
    case 0:
      if (std::get<bool>(h.object.processCheck(device, (data[0] & 0x80) != 0, document, output)))
        check(is_xml(output), "a receipt's output parses");
      break;
    case 1:
      if (std::get<bool>(h.object.processCorrectionCheck(device, document, output)))
        check(is_xml(output), "a correction's output parses");
      break;
    case 2:
      h.object.printTextDocument(device, document);
      break;
    case 3:
      if (std::get<bool>(h.object.requestKM(device, document, output))) check(is_xml(output), "a request's output");
      break;
    case 4: {
      variant_value status;
      h.object.getProcessingKMResult(device, output, status);
      break;
    }
    case 5:
      h.object.operationFN(device, static_cast<std::int32_t>(data[0] >> 4) % 5, document);
      break;
    default:
      h.object.confirmKM(device, document, static_cast<std::int32_t>(data[0] >> 3) - 8);
      break;
  }
  return 0;
}
