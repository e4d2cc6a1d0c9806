// Tasks that do not validate answer 501 with a text naming the field, through validateTask and
// through execute alike, and send nothing to the register (corrections ask only the FFD
// version, which chooses their format).
#include "support/unvalidated_tasks.h"
#include "task_fixture.h"

namespace {

using ts::test::device_answer;
using ts::test::param_value;
using ts::test::task_fixture;

class task_validation_test : public task_fixture {};

// A member of a task without braces or commas around it, so a case can put it anywhere among other
// members. The sums agree, price 1 by quantity 1 making amount 1, which leaves the member a case
// adds as the one thing to refuse.
const char* const sell_items =
    R"("items":[{"type":"position","name":"x","price":1,"quantity":1,"amount":1,"tax":{"type":"vat20"}}])";
// A registration that gives all its report needs, before the field each case breaks.
const char* const full_organization =
    R"("organization":{"name":"o","vatin":"7700000000","address":"a","email":"o@x.ru","taxationTypes":["osn"]})";
// The object is left open on purpose: a case appends more members, or just the closing brace.
// Closing it here would give broken JSON in each task that uses it.
const char* const full_device = R"("device":{"registrationNumber":"1","paymentsAddress":"p","fnsUrl":"nalog.ru")";
// Left open like full_device, so that a case can append the port or close the object itself.
const char* const full_ofd = R"("ofd":{"name":"x","vatin":"7704211201")";

// The text expected for a field left out. The cases also expect it for a null element of a list,
// for an empty object where a filled one is needed ("organization":{}) and for an empty
// registration "vatin".
std::string missing(const std::string& path) { return "Поле \"" + path + "\" отсутствует"; }
// The expected type is part of the text and has to match the validator's spelling: "|undefined" at
// its end marks a field that may be left out, so "number" and "number|undefined" are different
// answers.
std::string wrong_type(const std::string& path, const std::string& expected) {
  return "Поле \"" + path + "\" имеет неверный тип (ожидается \"" + expected + "\")";
}
// The value is echoed as the task wrote it, without quotes. Some checks put a reason there
// instead, such as "not-base64-string" for pixels that do not decode, so the second argument is
// not necessarily taken from the task.
std::string bad_value(const std::string& path, const std::string& value) {
  return "Некорректное значение поля \"" + path + "\" (" + value + ")";
}

// Table test of one broken field per task type or nested list. The whole description is compared,
// so a case fixes the path and the order of checks as well as the refusal itself.
TEST_F(task_validation_test, invalid_tasks_name_the_field_and_leave_the_register_alone) {
  struct row {
    std::string task;
    std::string description;
  };
  // Payments in good order, without the task's closing brace, for the cases whose fault lies in
  // the items.
  const std::string pay = R"("payments":[{"type":"cash","sum":1}])";
  // Both objects hold a member, since an empty one counts as missing. The organization lacks its
  // vatin and address, yet the case that uses this expects the complaint about ofd.host: the types
  // of the fields are checked before what the report requires.
  const std::string org = R"("organization":{"name":"o"},"device":{"a":1})";
  // List indexes in a path are those of the task's own array, from zero: with a position, a text
  // and a position of rate "vat21", the path is items[2].tax.type, the text counted too. Marks
  // repeat the word, as in params[1].params.imc. A default taxation type has to be among the
  // taxationTypes given: "patent" fails beside ["osn"], and "osn" fails when there is no list.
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
      {R"({"type":"sell","items":[{"type":"position","name":"x","price":1,"quantity":1,"amount":1,"tax":{"type":"vat0"}},{"type":"text"},
          {"type":"position","name":"y","price":1,"quantity":1,"amount":1,"tax":{"type":"vat21"}}],)" +
           pay + "}",
       bad_value("items[2].tax.type", "vat21")},
      {R"({"type":"sell",)" + std::string(sell_items) + R"(,"payments":[{"type":"card","sum":1}]})",
       bad_value("payments[0].type", "card")},
      {R"({"type":"sell",)" + std::string(sell_items) + R"(,"payments":[{"type":0,"sum":1}]})",
       wrong_type("payments[0].type", "string")},
      {R"({"type":"buy","items":[{"type":"position","name":"x","price":1,"quantity":1,"amount":1,"tax":{"type":"none"},
          "imcParams":{"imc":"YQ==","itemEstimatedStatus":"itemPieceSold","imcModeProcessing":0}}],)" +
           pay + "}",
       missing("items[0].imcParams.itemInfoCheckResult")},
      {R"({"type":"sell","items":[{"type":"position","name":"x","price":1,"quantity":1,"amount":1,"tax":{"type":"10"},
          "productCodes":{"ean13":"1","codes":["2"]}}],)" +
           pay + "}",
       bad_value("items[0].productCodes.codes[]", "collision of array and tags")},
      {R"({"type":"sell","items":[{"type":"position","name":"x","price":1,"quantity":1,"amount":1,"tax":{"type":"vat10"},
          "exciseSum":-0.01}],)" +
           pay + "}",
       bad_value("items[0].exciseSum", "-0.01")},
      {R"({"type":"sell","items":[{"type":"pixels","pixels":"@@","width":8}],)" + pay + "}",
       bad_value("items[0].pixels", "not-base64-string")},
      {R"({"type":"sell","items":[{"type":"position","name":"x","price":1,"quantity":1,"amount":1,"tax":{"type":"vat0"},
          "agentInfo":{"agents":["payingAgent","broker"]}}],)" +
           pay + "}",
       bad_value("items[0].agentInfo.agents[1]", "broker")},
      {R"({"type":"validateMarks","params":{}})", missing("params")},
      {R"({"type":"validateMarks","params":[{"imc":"YQ==","itemEstimatedStatus":"itemPieceSold","imcModeProcessing":0},
          {"imcType":"auto"}]})",
       missing("params[1].params.imc")},
      {R"({"type":"validateMarks","params":[{"imc":"YQ==","itemEstimatedStatus":1,"imcModeProcessing":0,
          "itemUnits":"parsec"}]})",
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
    // The same task goes first through validation alone and then through a real run, so a check
    // found in just one of the two paths fails here.
    for (const bool through_execute : {false, true}) {
      const auto r = through_execute ? task(c.task) : validate(c.task);
      // The refusal of a field has one error code whatever the fault; the description tells the
      // faults apart.
      EXPECT_EQ(r.error, LIBKVIT_ERROR_RECEIPT_PARSE_ERROR) << c.task << (through_execute ? " (execute)" : "");
      EXPECT_EQ(r.errorDescription, c.description) << c.task;
      // A refused task still returns an empty JSON object, not an empty string, so a caller can
      // parse the result without looking at the error first.
      EXPECT_EQ(r.result, "{}") << c.task;
      // The streamed front() is evaluated when the expectation fails, and then the list has at
      // least one call, so it is not taken from an empty list.
      EXPECT_TRUE(device_.calls().empty()) << c.task << ": " << device_.calls().front();
    }
  }
}

// What a task needs and cannot be done without, over the task types: items of no known kind, a
// receipt without a position, a unit of measure the driver cannot map, a null element of a
// list, a field the register or the C command requires, a date that does not exist, a sum that
// is no sum of money. Each answers 501 naming its field through either call, and the register
// is asked no more than the reads that decide the task's form (the FFD version of a receipt or
// a correction; the FN's offline flag of a change of the registration that gives none).
TEST_F(task_validation_test, a_task_that_cannot_be_done_names_its_field_and_sends_nothing) {
  // Like the row of the test above, with the register calls the task may make before it is
  // refused.
  struct row {
    std::string task;
    std::string description;
    // Names of the operations expected, in order and complete; an empty list means that the task
    // is refused before the register is asked at all.
    std::vector<std::string> reads;
  };
  // The name is shared by each query of the FN, so this list also serves the change of
  // registration, whose one read is the offline flag and not the FFD version. The end of the test
  // tells the two apart by their parameters.
  const std::vector<std::string> ffd_read = {"fn_query_data"};
  const std::string pay = R"(,"payments":[{"type":"cash","sum":1}])";
  // A sound position to which a case adds members; extra brings its own leading comma. Price 4 by
  // quantity 0.25 gives amount 1, which the payment of 1 covers, so the sums give no cause for
  // refusal.
  const auto position = [](const std::string& extra) {
    return R"({"type":"position","name":"x","price":4,"quantity":0.25,"amount":1,"tax":{"type":"vat20"})" + extra + "}";
  };
  // Builds a whole sale from the inner text of its items array. The payments are already in it, so
  // rest is for other members of the receipt and starts with a comma; cases that break the
  // payments write their task out instead.
  const auto sell = [&](const std::string& items, const std::string& rest = "") {
    return R"({"type":"sell","items":[)" + items + "]" + pay + rest + "}";
  };
  const std::string piece_sold = R"("itemEstimatedStatus":"itemPieceSold","imcModeProcessing":0)";
  // Ends with a comma inside an open object: a case adds its items, then pay and the closing
  // brace. The type "self" is accepted, so the complaint has to come from what follows.
  const std::string correction = R"({"type":"sellCorrection","correctionType":"self",)";
  // A registration that lacks nothing, from which the cases cut one member at a time. The cuts
  // match this text literally, commas included, so a change of spacing or order here has to be
  // repeated in them.
  const std::string registration =
      R"({"type":"registration","organization":{"name":"o","vatin":"7700000000","address":"a","email":"o@x.ru",)"
      R"("taxationTypes":["osn"]},"device":{"registrationNumber":"1","paymentsAddress":"p","fnsUrl":"nalog.ru",)"
      R"("ffdVersion":"1.2"},"ofd":{"name":"x","vatin":"7704211201","port":7777}})";
  // Takes the text by value, so the original stays whole for the next case, and changes the first
  // occurrence alone. A piece that is not in the text makes find return npos and replace throw
  // std::out_of_range, so a stale case stops the test instead of passing unedited.
  const auto edit = [](std::string text, const std::string& piece, const std::string& by) {
    return text.replace(text.find(piece), piece.size(), by);
  };
  // Cuts a piece out, or swaps it when by is given: the vatin case puts an empty value in its
  // place, and the autoMode case uses it to insert a member before "ffdVersion".
  const auto without = [&](const std::string& piece, const std::string& by = "") {
    return edit(registration, piece, by);
  };
  // Two edits on the same text: the e-mail is cut, then the type is changed. The result has no
  // offline flag either, which is why validation has to ask the FN before it can tell whether the
  // missing e-mail matters.
  const std::string change_without_email =
      edit(without(R"("email":"o@x.ru",)"), R"("type":"registration")", R"("type":"changeRegistrationParameters")");
  // The third column follows the task's form: a correction asks the FFD version before its fields
  // are looked at, so even an empty items array costs one read, while the sales listed here are
  // refused without one. The list is not const because the units and the sums are appended below.
  std::vector<row> rows = {
      // Items of no kind the receipt has, and a receipt that has no position.
      {sell(position("") +
            R"(,{"type":"Position","name":"y","price":2,"quantity":1,"amount":2,"tax":{"type":"vat20"}})"),
       bad_value("items[1].type", "Position"),
       {}},
      {R"({"type":"buy","items":[)" + position("") + R"(,{"type":"Text","text":"a"}])" + pay + "}",
       bad_value("items[1].type", "Text"),
       {}},
      {sell(""), bad_value("items", "нет ни одной позиции"), {}},
      {sell(R"({"type":"text","text":"a"})"), bad_value("items", "нет ни одной позиции"), {}},
      {correction + R"("items":[])" + pay + "}", bad_value("items", "нет ни одной позиции"), ffd_read},
      // Null elements and elements that are no object.
      {sell("null"), missing("items[0]"), {}},
      {sell(position("") + ",5"), wrong_type("items[1]", "object"), {}},
      {R"({"type":"sell","items":[)" + position("") + R"(],"payments":[null]})", missing("payments[0]"), {}},
      {sell(position(""), R"(,"taxes":[null])"), missing("taxes[0]"), {}},
      {R"({"type":"sell","items":[)" + position("") + R"(],"payments":[{"type":"cash","sum":1,"printItems":[null]}]})",
       missing("payments[0].printItems[0]"),
       {}},
      {sell(position("") + R"(,{"type":"barcode","barcode":"1","barcodeType":"QR","overlay":[null]})"),
       missing("items[1].overlay[0]"),
       {}},
      {sell(position(R"(,"industryInfo":[null])")), missing("items[0].industryInfo[0]"), {}},
      {sell(position(""), R"(,"industryInfo":[[]])"), wrong_type("industryInfo[0]", "object"), {}},
      {R"({"type":"validateMarks","params":[null]})", missing("params[0]"), {}},
      {R"({"type":"addMarksToBuffer","params":["YQ=="]})", wrong_type("params[0]", "object"), {}},
      {R"({"type":"setDeviceParameters","deviceParameters":[{"key":1,"value":1},null]})",
       missing("deviceParameters[1]"),
       {}},
      {R"({"type":"nonFiscal","items":[null]})", missing("items[0]"), {}},
      {R"({"type":"reportX","preItems":[null]})", missing("preItems[0]"), {}},
      {R"({"type":"openShift","postItems":[true]})", wrong_type("postItems[0]", "object"), {}},
      // Fields the register or the C command requires.
      {sell(R"({"type":"position","name":"x","price":1,"quantity":1,"amount":1})"), missing("items[0].tax"), {}},
      {R"({"type":"sellCorrection",)" + std::string(sell_items) + pay + "}", missing("correctionType"), ffd_read},
      {sell(position(R"(,"imcParams":{"imc":"YQ==","imcModeProcessing":0})"), R"(,"validateMarkingCodes":true)"),
       missing("items[0].imcParams.itemEstimatedStatus"),
       {}},
      {R"({"type":"sellReturnCorrection","correctionType":"self","items":[)" +
           position(R"(,"imcParams":{"imc":"YQ==","itemEstimatedStatus":1})") + "]" + pay + "}",
       missing("items[0].imcParams.imcModeProcessing"), ffd_read},
      {R"({"type":"validateMarks","params":[{"imc":"YQ==","imcModeProcessing":0}]})",
       missing("params[0].params.itemEstimatedStatus"),
       {}},
      {R"({"type":"addMarksToBuffer","params":[{"imc":"YQ==","itemEstimatedStatus":"itemPieceReturn"}]})",
       missing("params[0].params.imcModeProcessing"),
       {}},
      {R"({"type":"beginMarkingCodeValidation","params":{"imcType":"auto","imc":"YQ==","imcModeProcessing":0,)"
       R"("itemQuantity":1}})",
       missing("params.itemEstimatedStatus"),
       {}},
      // A code of goods by weight carries its quantity and unit.
      {R"({"type":"validateMarks","params":[{"imc":"YQ==","itemEstimatedStatus":"itemDryForSale","imcModeProcessing":0,)"
       R"("itemUnits":"kilogram"}]})",
       missing("params[0].params.itemQuantity"),
       {}},
      {R"({"type":"addMarksToBuffer","params":[{"imc":"YQ==","itemEstimatedStatus":4,"imcModeProcessing":0,)"
       R"("itemQuantity":0.5,"itemUnits":""}]})",
       missing("params[0].params.itemUnits"),
       {}},
      {R"({"type":"beginMarkingCodeValidation","params":{"imcType":"auto","imc":"YQ==","imcModeProcessing":0,)"
       R"("itemQuantity":1,"itemEstimatedStatus":"itemDryReturn"}})",
       missing("params.itemUnits"),
       {}},
      // A registration's report.
      {without(R"("name":"o",)"), missing("organization.name"), {}},
      {without(R"("vatin":"7700000000",)", R"("vatin":"",)"), missing("organization.vatin"), {}},
      {without(R"("address":"a",)"), missing("organization.address"), {}},
      {without(R"("email":"o@x.ru",)"), missing("organization.email"), {}},
      {without(R"("registrationNumber":"1",)"), missing("device.registrationNumber"), {}},
      {without(R"("paymentsAddress":"p",)"), missing("device.paymentsAddress"), {}},
      {without(R"("fnsUrl":"nalog.ru",)"), missing("device.fnsUrl"), {}},
      {without(R"("ffdVersion")", R"("autoMode":true,"ffdVersion")"), missing("device.machineNumber"), {}},
      {without(R"("name":"x",)"), missing("ofd.name"), {}},
      {without(R"("vatin":"7704211201",)"), missing("ofd.vatin"), {}},
      // A change that gives no offline flag keeps the FN's, asked first: not offline, it needs
      // the sender's e-mail.
      {change_without_email, missing("organization.email"), ffd_read},
      // Dates that do not exist.
      {R"({"type":"setDateTime","dateTime":"2026-13-01 10:00:00"})", bad_value("dateTime", "2026-13-01 10:00:00"), {}},
      {R"({"type":"setDateTime","dateTime":"2026-02-30 25:00:00"})", bad_value("dateTime", "2026-02-30 25:00:00"), {}},
      {correction + R"("correctionBaseDate":"2023-02-29",)" + sell_items + pay + "}",
       bad_value("correctionBaseDate", "2023-02-29"), ffd_read},
      {sell(position(""), R"(,"operationInfo":{"dateTime":"2026-04-31 10:00:00"})"),
       bad_value("operationInfo.dateTime", "2026-04-31 10:00:00"),
       {}},
  };
  // A unit of measure the driver cannot map to a code of FFD 1.2, the text "300" as the number 300.
  for (const char* unit : {"kilogramm", "кг", "Kilogram", "", "11 кг", "300", "-1"})
    rows.push_back({sell(position(std::string(R"(,"measurementUnit":")") + unit + "\"")),
                    bad_value("items[0].measurementUnit", unit), ffd_read});
  // The same 300 as a number is refused by its range with no read. As text it has to wait for the
  // FFD version, because below 1.2 a unit in text is taken as it stands.
  rows.push_back({sell(position(R"(,"measurementUnit":300)")), bad_value("items[0].measurementUnit", "300"), {}});
  // Sums of money the register cannot take: none, negative, past its ten digits of kopecks.
  for (const char* sum : {"0.001", "0", "-5", "100000000", "1e-7"})
    for (const char* type : {"cashIn", "cashOut"})
      rows.push_back(
          {std::string(R"({"type":")") + type + R"(","cashSum":)" + sum + "}", bad_value("cashSum", sum), {}});

  for (const row& c : rows) {
    for (const bool through_execute : {false, true}) {
      // Names the task and the path taken in the message of each expectation in this block, so
      // they need not repeat it.
      SCOPED_TRACE(c.task + (through_execute ? " (execute)" : ""));
      const auto r = through_execute ? task(c.task) : validate(c.task);
      EXPECT_EQ(r.error, LIBKVIT_ERROR_RECEIPT_PARSE_ERROR);
      EXPECT_EQ(r.errorDescription, c.description);
      EXPECT_EQ(r.result, "{}");
      // An exact comparison: a read too many fails as much as one left out. It relies on
      // operations() giving the calls of the latest run alone, since the same row runs twice and
      // expects the same list both times.
      EXPECT_EQ(operations(), c.reads);
    }
  }
  // The units the driver maps pass, and below FFD 1.2 a unit is the register's text (1197).
  for (const char* unit : {R"("kilogram")", R"("255")", "0", R"("otherUnits")"})
    EXPECT_EQ(validate(sell(position(std::string(R"(,"measurementUnit":)") + unit))).error, 0) << unit;
  // With the older format in force the text "кг", refused among the rows above, passes; the same
  // task is judged differently by what the register reports.
  ffd(LIBKVIT_FFD_1_0_5);
  EXPECT_EQ(validate(sell(position(R"(,"measurementUnit":"кг")"))).error, 0);
  // A change of the registration of an FN that works offline needs no e-mail.
  device_answer offline;
  // The FN's answer to the query for a tag's value: true, that is, registered as working offline.
  // It is set for that kind of query, apart from the one for the FFD version.
  offline.outputs[LIBKVIT_PARAM_TAG_VALUE] = param_value::of(true);
  device_.answer("fn_query_data", LIBKVIT_FNDT_TAG_VALUE, offline);
  // The second validate call is streamed and so runs just on failure. On success there has been
  // one run, which the count of calls below depends on.
  EXPECT_EQ(validate(change_without_email).error, 0) << validate(change_without_email).errorDescription;
  // Compares the call with its parameters, not just its name: tag 1002 shows that the single read
  // was the offline flag, and that the FFD version was not asked.
  EXPECT_EQ(calls_of("fn_query_data"), std::vector<std::string>{"fn_query_data(FN_DATA_TYPE=0, TAG_NUMBER=1002)"});
}

// Every field a task hands the register as a whole number, each in its own place: a fraction
// (document 1.5 would be read as document 1), a number below its range and one above it answer
// 501 with the value and send nothing; both ends of the range pass. A code given as text takes
// decimal digits only.
TEST_F(task_validation_test, whole_number_fields_refuse_fractions_and_numbers_out_of_their_range) {
  // One field and its range. The test derives the wrong and the right values from the two ends, so
  // a new field needs one row and no values of its own.
  struct row {
    // The value is pasted between the two as raw JSON, so together they must make a valid task
    // once a number stands there, with each brace opened in before closed in after.
    std::string before, after;  // the task around the value
    std::string path;
    // Both ends belong to the range. The type is 64-bit because the values one past the ends are
    // computed too: 4294967295 + 1 and 0 - 1 have to stay exact.
    std::int64_t low, high;
    // True for codes the task gives as strings: the payment method, the payment object and the
    // type of a payment.
    bool text;  // the number is written as a text
  };
  // Unlike the pay of the tests above, this one closes the task as well, so it comes last in a
  // row.
  const std::string pay = R"(,"payments":[{"type":"cash","sum":1}]})";
  // The item is left open: a row adds the field under test to it and closes it.
  const std::string position =
      R"({"type":"position","name":"x","price":1,"quantity":1,"amount":1,"tax":{"type":"vat20"})";
  // A marking code in a receipt without the result of its check is refused as missing
  // itemInfoCheckResult, as a case of the first test shows. The rows built on imc carry the result
  // so that their own field is what gets judged.
  const std::string checked = R"("itemInfoCheckResult":{"imcCheckFlag":true,"imcCheckResult":true,)"
                              R"("imcStatusInfo":true,"imcEstimatedStatusCorrect":true,"ecrStandAloneFlag":false})";
  // Stops inside imcParams after a comma. The "}}]" of its rows closes the parameters, the
  // position and the items, and pay then ends the task.
  const std::string imc = R"({"type":"sell","items":[)" + position + R"(,"imcParams":{"imc":"YQ==",)" + checked + ",";
  // Gives all the command requires but imcType and imcModeProcessing; each row that uses it
  // supplies both, one as the value under test.
  const std::string begin =
      R"({"type":"beginMarkingCodeValidation","params":{"imc":"YQ==","itemQuantity":1,"itemEstimatedStatus":1,)";
  // The device is closed and a comma follows, so the OFD comes next. Its object stays open in
  // full_ofd: the port row ends it together with the task, while the ism and fnChange rows close
  // it before their own member.
  const std::string registration =
      R"({"type":"registration",)" + std::string(full_organization) + "," + full_device + "},";
  // A sound position first, because a receipt without one is refused for that. The item under test
  // is therefore the second, items[1].
  const std::string sell_item = R"({"type":"sell","items":[)" + position + "},";
  // The largest 32-bit unsigned number. One more would wrap to 0 if it were narrowed before the
  // check, and 0 is inside some of these ranges, such as that of a barcode's height.
  const std::int64_t u32 = 4294967295;
  // What surrounds the value is valid in each row, as the ends of the range must pass. For the
  // journal this also shows that the two bounds are not compared by validation: from 4294967295
  // with to 9 passes, and so does to 1 with from 3.
  const row rows[] = {
      {R"({"type":"getFnDocument","fiscalDocumentNumber":)", "}", "fiscalDocumentNumber", 1, u32, false},
      {R"({"type":"printFnDocument","fiscalDocumentNumber":)", "}", "fiscalDocumentNumber", 1, u32, false},
      {R"({"type":"printDocumentsFromJournal","filter":"shiftNumber","from":)", R"(,"to":9})", "from", 1, u32, false},
      {R"({"type":"printDocumentsFromJournal","filter":"fiscalDocumentNumber","from":3,"to":)", "}", "to", 1, u32,
       false},
      {R"({"type":"getDeviceParameters","keys":[122,)", "]}", "keys[1]", 0, 65535, false},
      {R"({"type":"setDeviceParameters","deviceParameters":[{"key":)", R"(,"value":1}]})", "deviceParameters[0].key", 0,
       65535, false},
      {registration + full_ofd + R"(,"port":)", "}}", "ofd.port", 0, 65535, false},
      {registration + full_ofd + R"(},"ism":{"host":"127.0.0.1","port":)", "}}", "ism.port", 0, 65535, false},
      {R"({"type":"fnChange",)" + std::string(full_organization) + "," + full_device + "}," + full_ofd +
           R"(},"changeInfoReasons":[)",
       "]}", "changeInfoReasons[0]", 0, 31, false},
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
      {imc + R"("itemEstimatedStatus":1,"imcModeProcessing":)", "}}]" + pay, "items[0].imcParams.imcModeProcessing", 0,
       255, false},
      {imc + R"("itemEstimatedStatus":1,"imcModeProcessing":0,"imcType":)", "}}]" + pay, "items[0].imcParams.imcType",
       0, 256, false},
      {imc + R"("imcModeProcessing":0,"itemEstimatedStatus":)", "}}]" + pay, "items[0].imcParams.itemEstimatedStatus",
       0, 255, false},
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
      {R"({"type":"validateMarks","params":[{"imc":"YQ==","itemEstimatedStatus":3,"imcModeProcessing":)", "}]}",
       "params[0].params.imcModeProcessing", 0, 255, false},
      {R"({"type":"validateMarks","params":[{"imc":"YQ==","itemEstimatedStatus":3,"imcModeProcessing":0,"itemUnits":)",
       "}]}", "params[0].params.itemUnits", 0, 255, false},
      {begin + R"("imcType":"auto","imcModeProcessing":)", "}}", "params.imcModeProcessing", 0, 255, false},
      // 256 is the automatic type.
      {begin + R"("imcModeProcessing":0,"imcType":)", "}}", "params.imcType", 0, 256, false},
  };
  for (const row& c : rows) {
    // Quotes the number for the fields given as text. The expected description uses the bare
    // number in both cases, as the message echoes the value without quotes.
    const auto quoted = [&](const std::string& v) { return c.text ? "\"" + v + "\"" : v; };
    // For a department, 0 to 99, these are 0.5, -1 and 100; for a payment method, 1 to 7, they are
    // 1.5, 0 and 8. The fraction lies inside the range, so it has to be refused for being no whole
    // number, not for its size.
    for (const std::string& wrong :
         {std::to_string(c.low) + ".5", std::to_string(c.low - 1), std::to_string(c.high + 1)}) {
      const std::string t = c.before + quoted(wrong) + c.after;
      for (const bool through_execute : {false, true}) {
        const auto r = through_execute ? task(t) : validate(t);
        EXPECT_EQ(r.error, LIBKVIT_ERROR_RECEIPT_PARSE_ERROR) << t;
        EXPECT_EQ(r.errorDescription, bad_value(c.path, wrong)) << t;
        // Holds for the receipts too, though a valid one asks the FFD version: the ranges are
        // checked before that read.
        EXPECT_TRUE(device_.calls().empty()) << t << ": " << device_.calls().front();
      }
    }
    // The ends go through validation alone and the calls are not looked at, since a receipt that
    // gets this far does read the FFD version.
    for (const std::int64_t right : {c.low, c.high}) {
      const std::string t = c.before + quoted(std::to_string(right)) + c.after;
      const auto r = validate(t);
      EXPECT_EQ(r.error, 0) << t << ": " << r.errorDescription;
    }
  }
  // A code in text is decimal digits and nothing else.
  for (const char* text : {"4abc", "+4", " 4", "4e0", "0x4"}) {
    // A lenient parser would read 4 out of each of these texts, by skipping the space or the sign
    // or by stopping at the first character that is no digit, and 4 is a valid payment method. So
    // the refusal can come just from a strict reading of the whole text.
    const auto r = validate(R"({"type":"sell","items":[)" + position + R"(,"paymentMethod":")" + text + "\"}]" + pay);
    EXPECT_EQ(r.errorDescription, bad_value("items[0].paymentMethod", text)) << text;
  }
}

// What a correction may hold depends on the FFD version the register reports, so the same tasks
// are validated under several versions, and the single read is checked along with the answer.
TEST_F(task_validation_test, corrections_ask_the_format_first_and_validate_by_it) {
  // Breaks the correction type alone. The local name hides the fixture's task(), so this test
  // works through validate.
  const std::string task = R"({"type":"sellCorrection","correctionType":"other",)" + std::string(sell_items) +
                           R"(,"payments":[{"type":"cash","sum":1}]})";
  // In 1.05 this task is also wrong for having items, and still the complaint is about
  // correctionType: the type is checked before the items are refused.
  for (const int version : {LIBKVIT_FFD_1_0_5, LIBKVIT_FFD_1_2}) {
    ffd(version);
    const auto r = validate(task);
    EXPECT_EQ(r.error, LIBKVIT_ERROR_RECEIPT_PARSE_ERROR);
    EXPECT_EQ(r.errorDescription, bad_value("correctionType", "other"));
    EXPECT_EQ(operations(), std::vector<std::string>{"fn_query_data"});
  }
  // The old format has no items: a task that gives some is refused, whatever they hold.
  ffd(LIBKVIT_FFD_1_0_5);
  // A position with nothing but its type. Under 1.05 the presence of items is the fault and the
  // content is not examined; under 1.1 the items are read, and the first field found missing is
  // the name.
  const std::string broken_item = R"({"type":"sellCorrection","correctionType":"self","items":[{"type":"position"}],)"
                                  R"("payments":[{"type":"cash","sum":1}]})";
  EXPECT_EQ(validate(broken_item).errorDescription, bad_value("items", "реквизита нет в ФФД 1.05"));
  // Still under 1.05. The task has no correctionType either, yet the answer is the error for the
  // receipt type: whether the format has such a correction is settled before its fields.
  EXPECT_EQ(validate(R"({"type":"buyReturnCorrection","payments":[]})").error, LIBKVIT_ERROR_INVALID_RECEIPT_TYPE);
  ffd(LIBKVIT_FFD_1_1);
  EXPECT_EQ(validate(broken_item).errorDescription, missing("items[0].name"));
  // May 6 exists, but the day is written with one digit: the form of the date is checked as well
  // as the calendar.
  EXPECT_EQ(validate(R"({"type":"sellCorrection","correctionType":"self","correctionBaseDate":"2024-05-6",)" +
                     std::string(sell_items) + R"(,"payments":[]})")
                .errorDescription,
            bad_value("correctionBaseDate", "2024-05-6"));
  // The FN closes no correction without its type, in either format: one left out or empty is
  // refused with only the FFD asked.
  for (const int version : {LIBKVIT_FFD_1_0_5, LIBKVIT_FFD_1_2}) {
    ffd(version);
    // A type left out and an empty one are told apart: the first is a missing field, the second a
    // bad value, shown as empty parentheses. Each text carries its own trailing comma, so leaving
    // it out still gives valid JSON.
    for (const auto& [type, description] :
         {std::pair{std::string(), missing("correctionType")},
          std::pair{std::string(R"("correctionType":"",)"), bad_value("correctionType", "")}}) {
      // An empty array under 1.05, where a filled one is refused, so that the correction type is
      // the one thing wrong in either format.
      const std::string items = version == LIBKVIT_FFD_1_0_5 ? R"("items":[])" : sell_items;
      const std::string untyped =
          R"({"type":"sellCorrection",)" + type + items + R"(,"payments":[{"type":"cash","sum":1}]})";
      EXPECT_EQ(validate(untyped).errorDescription, description) << untyped;
      EXPECT_EQ(operations(), std::vector<std::string>{"fn_query_data"}) << untyped;
    }
  }
  // When the version cannot be read there is no format to validate by, so the register's own error
  // is returned in place of a parse error, although the task has a broken item too.
  device_.fail("fn_query_data", LIBKVIT_FNDT_FFD_VERSIONS, LIBKVIT_ERROR_NO_CONNECTION);
  EXPECT_EQ(validate(broken_item).error, LIBKVIT_ERROR_NO_CONNECTION);
}

// A task type that reads no field has nothing to check: its validation answers 0, as its run
// would go ahead, and asks the register nothing.
TEST_F(task_validation_test, tasks_that_read_no_field_validate_and_the_others_pass_a_valid_task) {
  // The list comes from the support header. Each type is sent with no other member, so one that
  // began to require a field would fail here.
  for (const std::string& type : ts::test::unvalidated_task_types()) {
    const auto r = validate(R"({"type":")" + type + "\"}");
    EXPECT_EQ(r.error, 0) << type << ": " << r.errorDescription;
    EXPECT_EQ(r.result, "{}") << type;
    EXPECT_TRUE(device_.calls().empty()) << type;
  }
  // The accepted side of limits refused above. An empty operator passes, while one with a vatin
  // and no name does not; an empty params array passes, an empty object does not. 99999999.99 is
  // 9999999999 kopecks, the last sum of ten digits, and 0.005 is still taken where 0.001 is not.
  // The date has dots for separators and falls on a leap day that exists.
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
      R"({"type":"registration",)" + std::string(full_organization) + "," + full_device +
          R"(,"defaultTaxationType":"osn","ffdVersion":""},)" + full_ofd + R"(,"port":7779}})",
      // Offline the report goes without the e-mail, the FNS's site and the OFD.
      R"({"type":"registration","organization":{"name":"o","vatin":"7700000000","address":"a"},
          "device":{"registrationNumber":"1","paymentsAddress":"p","offlineMode":true},"ofd":{"host":""}})",
      R"({"type":"validateMarks","params":[{"imc":"YQ==","itemEstimatedStatus":"itemDryForSale","imcModeProcessing":0,
          "itemQuantity":0.25,"itemUnits":"kilogram"}]})",
      R"({"type":"cashOut","cashSum":99999999.99})",
      R"({"type":"cashIn","cashSum":0.005})",
  };
  // None of these needs the FFD version or the FN's flags to be judged, so being valid costs no
  // call either. The registration without the e-mail gives its offline flag itself, which spares
  // the read.
  for (const std::string& t : valid) {
    const auto r = validate(t);
    EXPECT_EQ(r.error, 0) << t << ": " << r.errorDescription;
    EXPECT_TRUE(device_.calls().empty()) << t;
  }
  // A receipt asks the FFD, as a correction does, whose places its fields must fit.
  const std::string sale =
      R"({"type":"sell","items":[{"type":"position","name":"a","price":1,"quantity":1,"amount":1,"tax":{"type":"vat20"}}],
          "payments":[],"clientInfo":{"name":null}})";
  // A sale is kept out of the list above because validating it does read the version; with that
  // read failing, the connection error comes back although nothing in the task is wrong.
  device_.fail("fn_query_data", LIBKVIT_FNDT_FFD_VERSIONS, LIBKVIT_ERROR_NO_CONNECTION);
  EXPECT_EQ(validate(sale).error, LIBKVIT_ERROR_NO_CONNECTION);
  // Replaces the failing answer, so the same sale now passes, with an empty payments list and a
  // client whose name is null.
  ffd(LIBKVIT_FFD_1_2);
  EXPECT_EQ(validate(sale).error, 0) << validate(sale).errorDescription;
  // One read is enough for the whole receipt. The repeated validate call in the line above runs on
  // failure alone and adds none.
  EXPECT_EQ(operations(), std::vector<std::string>{"fn_query_data"});
}

}  // namespace
