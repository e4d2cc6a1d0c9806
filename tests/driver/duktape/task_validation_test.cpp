// Tasks that do not validate answer 501 with a text naming the field, through validateTask and
// through execute alike, and send nothing to the register (corrections ask only the FFD
// version, which chooses their format).
#include "support/unvalidated_tasks.h"
#include "task_fixture.h"

namespace {

using ts::test::task_fixture;

class task_validation_test : public task_fixture {};

const char* const sell_items = R"("items":[{"type":"position","name":"x","price":1,"quantity":1,"amount":1}])";

std::string missing(const std::string& path) { return "Поле \"" + path + "\" отсутствует"; }
std::string wrong_type(const std::string& path, const std::string& expected) {
  return "Поле \"" + path + "\" имеет неверный тип (ожидается \"" + expected + "\")";
}
std::string bad_value(const std::string& path, const std::string& value) {
  return "Некорректное значение поля \"" + path + "\" (" + value + ")";
}

TEST_F(task_validation_test, invalid_tasks_name_the_field_and_leave_the_register_alone) {
  struct row {
    std::string task;
    std::string description;
  };
  const std::string pay = R"("payments":[{"type":"cash","sum":1}])";
  const std::string org = R"("organization":{"name":"o"},"device":{"a":1})";
  const row rows[] = {
      {R"({"type":"cashIn"})", missing("cashSum")},
      {R"({"type":"cashOut","cashSum":"5"})", wrong_type("cashSum", "number")},
      {R"({"type":"cashIn","cashSum":5,"operator":{"vatin":"1"}})", missing("operator.name")},
      {R"({"type":"openShift","electronically":1})", wrong_type("electronically", "boolean|undefined")},
      {R"({"type":"reportX","preItems":[{"type":"text","text":1}]})",
       wrong_type("preItems[0].text", "string|undefined")},
      {R"({"type":"printDocumentsFromJournal","filter":"date","from":1,"to":2})", bad_value("filter", "date")},
      {R"({"type":"printFnDocument"})", missing("fiscalDocumentNumber")},
      {R"({"type":"nonFiscal","items":[{"type":"text"},{"type":"text"},{"type":"text","text":{}}]})",
       wrong_type("items[2].text", "string|undefined")},
      {R"({"type":"nonFiscal","items":{}})", missing("items")},
      {R"({"type":"sell",)" + std::string(sell_items) + "}", missing("payments")},
      {R"({"type":"sell","items":[{"type":"position","name":"x","price":1,"quantity":1,"amount":1},{"type":"text"},
          {"type":"position","name":"y","price":1,"quantity":1,"amount":1,"tax":{"type":"vat21"}}],)" +
           pay + "}",
       bad_value("items[2].tax.type", "vat21")},
      {R"({"type":"sell",)" + std::string(sell_items) + R"(,"payments":[{"type":"card","sum":1}]})",
       bad_value("payments[0].type", "card")},
      {R"({"type":"sell",)" + std::string(sell_items) + R"(,"payments":[{"type":0,"sum":1}]})",
       wrong_type("payments[0].type", "string")},
      {R"({"type":"buy","items":[{"type":"position","name":"x","price":1,"quantity":1,"amount":1,
          "imcParams":{"imc":"YQ=="}}],)" +
           pay + "}",
       missing("items[0].imcParams.itemInfoCheckResult")},
      {R"({"type":"sell","items":[{"type":"position","name":"x","price":1,"quantity":1,"amount":1,
          "productCodes":{"ean13":"1","codes":["2"]}}],)" +
           pay + "}",
       bad_value("items[0].productCodes.codes[]", "collision of array and tags")},
      {R"({"type":"sell","items":[{"type":"position","name":"x","price":1,"quantity":1,"amount":1,"exciseSum":-0.01}],)" +
           pay + "}",
       bad_value("items[0].exciseSum", "-0.01")},
      {R"({"type":"sell","items":[{"type":"pixels","pixels":"@@","width":8}],)" + pay + "}",
       bad_value("items[0].pixels", "not-base64-string")},
      {R"({"type":"sell","items":[{"type":"position","name":"x","price":1,"quantity":1,"amount":1,
          "agentInfo":{"agents":["payingAgent","broker"]}}],)" +
           pay + "}",
       bad_value("items[0].agentInfo.agents[1]", "broker")},
      {R"({"type":"validateMarks","params":{}})", missing("params")},
      {R"({"type":"validateMarks","params":[{"imc":"YQ=="},{"imcType":"auto"}]})", missing("params[1].params.imc")},
      {R"({"type":"validateMarks","params":[{"imc":"YQ==","itemUnits":"parsec"}]})",
       bad_value("params[0].params.itemUnits", "parsec")},
      {R"({"type":"beginMarkingCodeValidation","params":{"imc":"YQ==","imcModeProcessing":0,"itemQuantity":1}})",
       missing("params.imcType")},
      {R"({"type":"pingIsm","timeout":"1"})", wrong_type("timeout", "number|undefined")},
      {R"({"type":"getDeviceParameters","keys":["1"]})", wrong_type("keys[0]", "number")},
      {R"({"type":"setDeviceParameters","deviceParameters":[{"key":1,"value":[]}]})",
       wrong_type("deviceParameters[0].value", "number|string|boolean")},
      {R"({"type":"setDateTime","dateTime":"2024-05-1713:45:00"})", bad_value("dateTime", "2024-05-1713:45:00")},
      {R"({"type":"getFnDocument","fiscalDocumentNumber":1,"withRawData":1})",
       wrong_type("withRawData", "boolean|undefined")},
      {R"({"type":"registration","organization":{},"device":{},"ofd":{}})", missing("organization")},
      {R"({"type":"registration",)" + org + R"(,"ofd":{"host":5}})", wrong_type("ofd.host", "string|undefined")},
      {R"({"type":"registration","organization":{"name":"o"},"device":{"ofdChannel":"usb"},"ofd":{"name":"x"}})",
       bad_value("device.ofdChannel", "usb")},
      {R"({"type":"fnChange","organization":{"taxationTypes":["osn","barter"]},"device":{"a":1},"ofd":{"a":1}})",
       bad_value("organization.taxationTypes[1]", "barter")},
      {R"({"type":"registration","organization":{"taxationTypes":["osn"]},"device":{"defaultTaxationType":"patent"},
          "ofd":{"a":1}})",
       bad_value("device.defaultTaxationType", "patent")},
      {R"({"type":"registration","organization":{"name":"o"},"device":{"defaultTaxationType":"osn"},"ofd":{"a":1}})",
       bad_value("device.defaultTaxationType", "osn")},
      {R"({"type":"changeRegistrationParameters","organization":{"a":1},"device":{"a":1},"ofd":{"a":1},
          "changeInfoReasons":[1,"2"]})",
       wrong_type("changeInfoReasons[1]", "number")},
      {R"({"type":"closeArchive","operator":{"name":5}})", wrong_type("operator.name", "string")},
  };
  for (const row& c : rows) {
    for (const bool through_execute : {false, true}) {
      const auto r = through_execute ? task(c.task) : validate(c.task);
      EXPECT_EQ(r.error, LIBKVIT_ERROR_RECEIPT_PARSE_ERROR) << c.task << (through_execute ? " (execute)" : "");
      EXPECT_EQ(r.errorDescription, c.description) << c.task;
      EXPECT_EQ(r.result, "{}") << c.task;
      EXPECT_TRUE(device_.calls().empty()) << c.task << ": " << device_.calls().front();
    }
  }
}

// Every field a task hands the register as a whole number, each in its own place: a fraction
// (document 1.5 would be read as document 1), a number below its range and one above it answer
// 501 with the value and send nothing; both ends of the range pass. A code given as text takes
// decimal digits only.
TEST_F(task_validation_test, whole_number_fields_refuse_fractions_and_numbers_out_of_their_range) {
  struct row {
    std::string before, after;  // the task around the value
    std::string path;
    std::int64_t low, high;
    bool text;  // the number is written as a text
  };
  const std::string pay = R"(,"payments":[{"type":"cash","sum":1}]})";
  const std::string position = R"({"type":"position","name":"x","price":1,"quantity":1,"amount":1)";
  const std::string checked = R"("itemInfoCheckResult":{"imcCheckFlag":true,"imcCheckResult":true,)"
                              R"("imcStatusInfo":true,"imcEstimatedStatusCorrect":true,"ecrStandAloneFlag":false})";
  const std::string imc = R"({"type":"sell","items":[)" + position + R"(,"imcParams":{"imc":"YQ==",)" + checked + ",";
  const std::string begin = R"({"type":"beginMarkingCodeValidation","params":{"imc":"YQ==","itemQuantity":1,)";
  const std::string registration = R"({"type":"registration","organization":{"name":"o"},"device":{"a":1},)";
  const std::string sell_item = R"({"type":"sell","items":[)" + position + "},";
  const std::int64_t u32 = 4294967295;
  const row rows[] = {
      {R"({"type":"getFnDocument","fiscalDocumentNumber":)", "}", "fiscalDocumentNumber", 1, u32, false},
      {R"({"type":"printFnDocument","fiscalDocumentNumber":)", "}", "fiscalDocumentNumber", 1, u32, false},
      {R"({"type":"printDocumentsFromJournal","filter":"shiftNumber","from":)", R"(,"to":9})", "from", 1, u32, false},
      {R"({"type":"printDocumentsFromJournal","filter":"fiscalDocumentNumber","from":3,"to":)", "}", "to", 1, u32,
       false},
      {R"({"type":"getDeviceParameters","keys":[122,)", "]}", "keys[1]", 0, 65535, false},
      {R"({"type":"setDeviceParameters","deviceParameters":[{"key":)", R"(,"value":1}]})", "deviceParameters[0].key", 0,
       65535, false},
      {registration + R"("ofd":{"port":)", "}}", "ofd.port", 0, 65535, false},
      {registration + R"("ofd":{"a":1},"ism":{"host":5,"port":)", "}}", "ism.port", 0, 65535, false},
      {R"({"type":"fnChange","organization":{"a":1},"device":{"a":1},"ofd":{"a":1},"changeInfoReasons":[)", "]}",
       "changeInfoReasons[0]", 0, 31, false},
      {R"({"type":"sell","operationInfo":{"id":)", "}," + std::string(sell_items) + pay, "operationInfo.id", 0, 255,
       false},
      {R"({"type":"sell","items":[)" + position + R"(,"department":)", "}]" + pay, "items[0].department", 0, 99, false},
      {R"({"type":"sell","items":[)" + position + R"(,"measurementUnit":)", "}]" + pay, "items[0].measurementUnit", 0,
       255, false},
      {R"({"type":"sell","items":[)" + position + R"(,"paymentMethod":)", "}]" + pay, "items[0].paymentMethod", 1, 7,
       true},
      {R"({"type":"sell","items":[)" + position + R"(,"paymentObject":)", "}]" + pay, "items[0].paymentObject", 1, 33,
       true},
      {R"({"type":"sell",)" + std::string(sell_items) + R"(,"payments":[{"type":"cash","sum":1},{"sum":1,"type":)",
       "}]}", "payments[1].type", 0, 98, true},
      {imc + R"("imcModeProcessing":)", "}}]" + pay, "items[0].imcParams.imcModeProcessing", 0, 255, false},
      {imc + R"("imcType":)", "}}]" + pay, "items[0].imcParams.imcType", 0, 256, false},
      {imc + R"("itemEstimatedStatus":)", "}}]" + pay, "items[0].imcParams.itemEstimatedStatus", 0, 255, false},
      {sell_item + R"({"type":"text","font":)", "}]" + pay, "items[1].font", 0, 255, false},
      {sell_item + R"({"type":"barcode","barcode":"1","barcodeType":"QR","scale":)", "}]" + pay, "items[1].scale", 0,
       255, false},
      {sell_item + R"({"type":"barcode","barcode":"1","barcodeType":"QR","height":)", "}]" + pay, "items[1].height", 0,
       u32, false},
      {sell_item + R"({"type":"pictureFromMemory","pictureNumber":)", "}]" + pay, "items[1].pictureNumber", 0, 255,
       false},
      {sell_item + R"({"type":"pixels","pixels":"AA==","width":)", "}]" + pay, "items[1].width", 0, u32, false},
      {sell_item + R"({"type":"pixels","pixels":"AA==","width":8,"scale":)", "}]" + pay, "items[1].scale", 0,
       2147483647, false},
      {R"({"type":"reportX","postItems":[{"type":"text","font":)", "}]}", "postItems[0].font", 0, 255, false},
      {R"({"type":"validateMarks","params":[{"imc":"YQ==","imcModeProcessing":)", "}]}",
       "params[0].params.imcModeProcessing", 0, 255, false},
      {R"({"type":"validateMarks","params":[{"imc":"YQ==","itemUnits":)", "}]}", "params[0].params.itemUnits", 0, 255,
       false},
      {begin + R"("imcType":"auto","imcModeProcessing":)", "}}", "params.imcModeProcessing", 0, 255, false},
      // 256 is the automatic type.
      {begin + R"("imcModeProcessing":0,"imcType":)", "}}", "params.imcType", 0, 256, false},
  };
  for (const row& c : rows) {
    const auto quoted = [&](const std::string& v) { return c.text ? "\"" + v + "\"" : v; };
    for (const std::string& wrong :
         {std::to_string(c.low) + ".5", std::to_string(c.low - 1), std::to_string(c.high + 1)}) {
      const std::string t = c.before + quoted(wrong) + c.after;
      for (const bool through_execute : {false, true}) {
        const auto r = through_execute ? task(t) : validate(t);
        EXPECT_EQ(r.error, LIBKVIT_ERROR_RECEIPT_PARSE_ERROR) << t;
        EXPECT_EQ(r.errorDescription, bad_value(c.path, wrong)) << t;
        EXPECT_TRUE(device_.calls().empty()) << t << ": " << device_.calls().front();
      }
    }
    for (const std::int64_t right : {c.low, c.high}) {
      const std::string t = c.before + quoted(std::to_string(right)) + c.after;
      const auto r = validate(t);
      EXPECT_EQ(r.error, 0) << t << ": " << r.errorDescription;
    }
  }
  // A code in text is decimal digits and nothing else.
  for (const char* text : {"4abc", "+4", " 4", "4e0", "0x4"}) {
    const auto r = validate(R"({"type":"sell","items":[)" + position + R"(,"paymentMethod":")" + text + "\"}]" + pay);
    EXPECT_EQ(r.errorDescription, bad_value("items[0].paymentMethod", text)) << text;
  }
}

TEST_F(task_validation_test, corrections_ask_the_format_first_and_validate_by_it) {
  const std::string task = R"({"type":"sellCorrection","correctionType":"other",)" + std::string(sell_items) +
                           R"(,"payments":[{"type":"cash","sum":1}]})";
  for (const int version : {LIBKVIT_FFD_1_0_5, LIBKVIT_FFD_1_2}) {
    ffd(version);
    const auto r = validate(task);
    EXPECT_EQ(r.error, LIBKVIT_ERROR_RECEIPT_PARSE_ERROR);
    EXPECT_EQ(r.errorDescription, bad_value("correctionType", "other"));
    EXPECT_EQ(operations(), std::vector<std::string>{"fn_query_data"});
  }
  // The old format has no items: a task that gives some is refused, whatever they hold.
  ffd(LIBKVIT_FFD_1_0_5);
  const std::string broken_item = R"({"type":"sellCorrection","correctionType":"self","items":[{"type":"position"}],)"
                                  R"("payments":[{"type":"cash","sum":1}]})";
  EXPECT_EQ(validate(broken_item).errorDescription, bad_value("items", "реквизита нет в ФФД 1.05"));
  EXPECT_EQ(validate(R"({"type":"buyReturnCorrection","payments":[]})").error, LIBKVIT_ERROR_INVALID_RECEIPT_TYPE);
  ffd(LIBKVIT_FFD_1_1);
  EXPECT_EQ(validate(broken_item).errorDescription, missing("items[0].name"));
  EXPECT_EQ(validate(R"({"type":"sellCorrection","correctionType":"self","correctionBaseDate":"2024-05-6",)" +
                     std::string(sell_items) + R"(,"payments":[]})")
                .errorDescription,
            bad_value("correctionBaseDate", "2024-05-6"));
  // A correction's type may be left out, or empty, in either format: the register decides.
  for (const int version : {LIBKVIT_FFD_1_0_5, LIBKVIT_FFD_1_2}) {
    ffd(version);
    for (const char* type : {"", R"("correctionType":"",)"}) {
      const std::string items = version == LIBKVIT_FFD_1_0_5 ? R"("items":[])" : sell_items;
      const std::string untyped =
          R"({"type":"sellCorrection",)" + std::string(type) + items + R"(,"payments":[{"type":"cash","sum":1}]})";
      EXPECT_EQ(validate(untyped).error, 0) << untyped << ": " << validate(untyped).errorDescription;
    }
  }
  device_.fail("fn_query_data", LIBKVIT_FNDT_FFD_VERSIONS, LIBKVIT_ERROR_NO_CONNECTION);
  EXPECT_EQ(validate(broken_item).error, LIBKVIT_ERROR_NO_CONNECTION);
}

TEST_F(task_validation_test, tasks_without_validation_answer_503_and_the_others_pass_a_valid_task) {
  for (const std::string& type : ts::test::unvalidated_task_types()) {
    const auto r = validate(R"({"type":")" + type + "\"}");
    EXPECT_EQ(r.error, LIBKVIT_ERROR_DRIVER_SCRIPT_ERROR) << type;
    EXPECT_NE(r.errorDescription.find("ReferenceError"), std::string::npos) << type << ": " << r.errorDescription;
  }
  const std::string valid[] = {
      R"({"type":"getMcu"})",
      R"({"type":"openShift","operator":{}})",
      R"({"type":"cashIn","cashSum":10.5,"operator":{"name":""}})",
      R"({"type":"validateMarks","params":[]})",
      R"({"type":"setDateTime","dateTime":"2024.02.29 23.59.59"})",
      R"({"type":"getDeviceParameters","keys":[]})",
      // Base64 as the interpreter reads it: padding left out, a line break inside.
      R"({"type":"reportX","preItems":[{"type":"pixels","pixels":"AAA","width":8},
          {"type":"pixels","pixels":"AAAA\nAA","width":8}]})",
      R"({"type":"registration","organization":{"taxationTypes":["osn"]},"device":{"defaultTaxationType":"osn",
          "ffdVersion":""},"ofd":{"port":7779}})",
  };
  for (const std::string& t : valid) {
    const auto r = validate(t);
    EXPECT_EQ(r.error, 0) << t << ": " << r.errorDescription;
    EXPECT_TRUE(device_.calls().empty()) << t;
  }
  // A receipt asks the FFD, as a correction does, whose places its fields must fit.
  const std::string sale =
      R"({"type":"sell","items":[{"type":"position","name":"a","price":1,"quantity":1,"amount":1,"tax":{"type":"vat20"}}],
          "payments":[],"clientInfo":{"name":null}})";
  device_.fail("fn_query_data", LIBKVIT_FNDT_FFD_VERSIONS, LIBKVIT_ERROR_NO_CONNECTION);
  EXPECT_EQ(validate(sale).error, LIBKVIT_ERROR_NO_CONNECTION);
  ffd(LIBKVIT_FFD_1_2);
  EXPECT_EQ(validate(sale).error, 0) << validate(sale).errorDescription;
  EXPECT_EQ(operations(), std::vector<std::string>{"fn_query_data"});
}

}  // namespace
