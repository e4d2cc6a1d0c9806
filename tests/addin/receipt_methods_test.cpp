// Receipts, correction receipts and marking checks of the add-in object over the fake core: the
// tags a CheckPackage becomes, the values refused before a receipt opens, the output document,
// and each marked position's own check result.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "codec/base64.h"
#include "libkvit.h"
#include "object_fixture.h"
#include "russian_locale.h"

namespace {

using ts::test::addin_object_over_fake_core;
using ts::test::b64;
using ts::test::id;

// Fixture for the receipt and marking tests. Each test gets its own add-in object with the device
// already opened, calls the object's handlers directly, and judges them by three traces: the fake
// core's record of calls, the add-in's log, and the output argument. The record also holds what
// open() called, so a test that needs exact counts looks up one function or one parameter rather
// than the whole record.
class receipts : public addin_object_over_fake_core {
 protected:
  void SetUp() override {
    // The base part has to come first: it loads the fake core into the global scope and clears its
    // record, and open() below already works against that core.
    addin_object_over_fake_core::SetUp();
    variant_value opened;
    ASSERT_TRUE(std::get<bool>(object.open(opened)));
    // A check that the fake core does not report as ready is polled until this limit runs out, so
    // a short limit keeps the tests quick. A test that measures the polling sets a longer one.
    object.set_marking_wait(std::chrono::milliseconds(50));
  }
  // Starts the next row of a case table with an empty record. The close comes before the reset so
  // that its calls are wiped too; the calls of the new open() stay in the record. The object and
  // its log live on, which is why the loops look at log().back() and not at the whole log.
  void fresh() {
    object.close(device);
    fake.reset();
    variant_value opened;
    ASSERT_TRUE(std::get<bool>(object.open(opened)));
  }
  // A line the fake core rejects fails the test, but ASSERT_TRUE returns from this helper only;
  // the calling test runs on without its scripted answer.
  void script(const std::string& line) { ASSERT_TRUE(fake.script(line)) << line; }
  // Looks at everything since the last reset, so in a test that does not call fresh() an earlier
  // step can make this true.
  bool called(const std::string& function) const { return !fake.calls(function).empty(); }
  // Values keep the form of the record: a text stands in its quotes, a number without them. The
  // position's name is therefore expected as "\"Хлеб\"" and its quantity as "2".
  std::vector<std::string> set_values(int parameter) const { return ts::test::values_set(fake.calls(), parameter); }
  // The handler's answer is a variant; std::get<bool> throws if it holds another type, and the
  // test then fails instead of reading a wrong answer as false.
  bool receipt(const std::string& document, variant_value& output) {
    return std::get<bool>(object.processCheck(device, false, document, output));
  }

  // Tests pass this fixed identifier and do not read what open() writes to `opened`, so they count
  // on the device being known as 1 again after fresh() has closed and reopened it.
  const variant_value device = std::string("1");
};

// The `parameters` argument must itself contain the `>` that ends the start tag, so that child
// elements can follow the attributes: `OperationType="1">` gives `<Parameters
// OperationType="1"></Parameters>`. The `payments` argument is attributes only, since its element
// is closed here; an empty one gives a Payments element with no payment at all.
std::string package(const std::string& parameters, const std::string& positions, const std::string& payments) {
  return "<CheckPackage><Parameters " + parameters + "</Parameters><Positions>" + positions + "</Positions><Payments " +
         payments + "/></CheckPackage>";
}

// A plain valid position, 2 pieces at 50 making 100, for the cases whose fault lies elsewhere. It
// has no VATRate, no marking code and no vendor, so the tags of those seen in a record come from
// another position.
const char* const position =
    R"(<FiscalString Name="Хлеб" Quantity="2" PriceWithDiscount="50" AmountWithDiscount="100"/>)";

// One rich document goes through processCheck, then the recorded tags and the output document are
// compared. The fake core takes scripted answers for one function one after another, so the order
// of the libkvit_fn_query_data lines below has to follow the order in which the add-in asks.
TEST_F(receipts, a_receipt_document_becomes_its_tags_and_the_fiscal_data_come_back_escaped) {
  // The scripted fiscal sign is 12'34&"5, with the quote escaped once for the script and once more
  // for C++. It holds an apostrophe, an ampersand and a quote, so the output is well formed only
  // if each is escaped.
  script("on libkvit_fn_query_data out " + id(LIBKVIT_PARAM_DOCUMENT_NUMBER) + " int 42 out " +
         id(LIBKVIT_PARAM_DATE_TIME) + " datetime 2026 12 15 12 30 0 out " + id(LIBKVIT_PARAM_FISCAL_SIGN) +
         " text \"12'34&\\\"5\"");
  script("on libkvit_fn_query_data out " + id(LIBKVIT_PARAM_RECEIPT_NUMBER) + " int 3 out " +
         id(LIBKVIT_PARAM_SHIFT_NUMBER) + " int 7");
  script("on libkvit_fn_query_data out " + id(LIBKVIT_PARAM_REGISTRATIONS_COUNT) + " int 2");
  script("on libkvit_fn_query_data out " + id(LIBKVIT_PARAM_TAG_VALUE) + " text \"https://n.example/?a=1&b=<2>\"");
  script("on libkvit_get_param_bytearray result 3");
  // The first position is 1.5 at 10.10, making 15.15, and carries the optional blocks; the second
  // is the plain one. Blank attributes (DocumentTypeCode, VendorName in VendorData, Barter) are
  // there to show that they set nothing. The payments of 150.50 do not add up to the positions'
  // 115.15, and the test does not depend on it.
  const std::string document = package(
      R"(CashierName="Иванов" CashierINN="500100732259" OperationType="1" TaxationSystem="1" )"
      R"(CustomerEmail="a@b.example" CustomerPhone="+79990001122" VendorINN="7700000000">)"
      R"(<IndustryAttribute AttributeValue="x"/><CustomerDetail DocumentTypeCode=""/>)"
      R"(<OperationalAttribute DateTime="2026-02-28"/>)",
      R"(<FiscalString Name="ООО 'Рога &amp; Копыта'" Quantity="1.5" PriceWithDiscount="10.10" )"
      R"(AmountWithDiscount="15.15" VATRate="20/120" VATAmount="2.53" PaymentMethod="4" VendorPhone="+7" )"
      R"(VendorName="Поставщик" DiscountAmount="1.5"><VendorData VendorPhone="+7222" VendorName=""/><Department>3</Department>)"
      R"(<GoodCodeData EAN13=")" +
          b64("4601234567893") +
          R"("/><AgentData AgentPhone="+7111"/></FiscalString>)"
          R"(<TextString Text="между"/>)" +
          std::string(position) + R"(<Unknown Text="never printed"/>)",
      // An attribute the payments do not know is not read.
      R"(Cash="0" ElectronicPayment="150.50" Barter="" Comment="оплачено")");
  variant_value output;
  {
    // Under this locale the decimal separator is a comma, so a conversion that followed it would
    // stop at the point and read 10.10 as 10. The block limits the locale to the one processCheck
    // call.
    ts::test::russian_locale russian;
    ASSERT_TRUE(russian.active()) << "localedef could not build ru_RU.UTF-8";
    ASSERT_TRUE(receipt(document, output));
  }
  EXPECT_EQ(set_values(LIBKVIT_PARAM_RECEIPT_TYPE), std::vector<std::string>{"1"});
  // The document's TaxationSystem="1" reaches the driver as 2, so the value is translated and not
  // copied.
  EXPECT_EQ(set_values(1055), std::vector<std::string>{"2"});
  // The e-mail and the phone go to the same tag, one after the other, so two values are expected
  // here from one receipt.
  EXPECT_EQ(set_values(1008), (std::vector<std::string>{"\"a@b.example\"", "\"+79990001122\""}));
  EXPECT_EQ(set_values(1256), std::vector<std::string>{}) << "an empty customer block";
  EXPECT_EQ(set_values(1265), std::vector<std::string>{"\"x\""});
  // A date-time's fields are listed with commas, read back as points.
  EXPECT_EQ(set_values(1273), std::vector<std::string>{"2026. 2. 28. 0. 0. 0"});
  // One value for each position, in document order. The price written as 10.10 comes back as 10.1
  // because it is passed as a number, not as text.
  EXPECT_EQ(set_values(LIBKVIT_PARAM_QUANTITY), (std::vector<std::string>{"1.5", "2"}));
  EXPECT_EQ(set_values(LIBKVIT_PARAM_PRICE), (std::vector<std::string>{"10.1", "50"}));
  // A single value for two positions: the one without a VATRate sets no tax type.
  EXPECT_EQ(set_values(LIBKVIT_PARAM_TAX_TYPE), std::vector<std::string>{id(LIBKVIT_TAX_VAT120)});
  EXPECT_EQ(set_values(LIBKVIT_PARAM_INFO_DISCOUNT_SUM), std::vector<std::string>{"1.5"});
  EXPECT_EQ(set_values(LIBKVIT_PARAM_DEPARTMENT), std::vector<std::string>{"3"});
  // The phone of VendorData, as 1C writes it; the name the position's, VendorData's being empty.
  EXPECT_EQ(set_values(1171), std::vector<std::string>{"\"+7222\""});
  EXPECT_EQ(set_values(1225), std::vector<std::string>{"\"Поставщик\""});
  // The position names no INN of its own, so the VendorINN of the document's Parameters is used
  // for it.
  EXPECT_EQ(set_values(1226), std::vector<std::string>{"\"7700000000\""});
  // The document carries the EAN13 in base64; the tag has to hold the decoded digits.
  EXPECT_EQ(set_values(1302), std::vector<std::string>{"\"4601234567893\""});
  EXPECT_EQ(set_values(1073), std::vector<std::string>{"\"+7111\""});
  EXPECT_EQ(set_values(LIBKVIT_PARAM_COMMODITY_NAME),
            (std::vector<std::string>{"\"ООО 'Рога & Копыта'\"", "\"Хлеб\""}));
  // Non-cash first, cash last.
  EXPECT_EQ(set_values(LIBKVIT_PARAM_PAYMENT_TYPE), (std::vector<std::string>{"1", "0"}));
  EXPECT_EQ(set_values(LIBKVIT_PARAM_PAYMENT_SUM), (std::vector<std::string>{"150.5", "0"}));
  EXPECT_EQ(fake.calls("libkvit_registration").size(), 2u);
  EXPECT_EQ(fake.calls("libkvit_print_text").size(), 1u) << "only the TextString is printed";
  EXPECT_EQ(fake.calls("libkvit_cut").size(), 0u);

  const std::string& text = std::get<std::string>(output);
  // The whole text is compared, so the order of the attributes and the single quotes around them
  // are part of what is checked. With single quotes as delimiters, the raw apostrophe of the
  // fiscal sign would end its attribute early.
  EXPECT_EQ(text,
            "<?xml version='1.0' encoding='UTF-8'?><DocumentOutputParameters><Parameters CheckNumber='42' "
            "ShiftClosingCheckNumber='3' ShiftNumber='7' "
            "AddressSiteInspections='https://n.example/?a=1&amp;b=&lt;2&gt;' DateTime='2026-12-15T12:30:00' "
            "FiscalSign='12&apos;34&amp;&quot;5'/></DocumentOutputParameters>");
  // Reading the document back with an XML parser shows that the escaping loses nothing: the
  // decoded attributes equal the scripted values again.
  pugi::xml_document parsed;
  ASSERT_TRUE(parsed.load_string(text.c_str()));
  const pugi::xml_node parameters = parsed.child("DocumentOutputParameters").child("Parameters");
  EXPECT_STREQ(parameters.attribute("FiscalSign").value(), "12'34&\"5");
  EXPECT_STREQ(parameters.attribute("AddressSiteInspections").value(), "https://n.example/?a=1&b=<2>");
}

TEST_F(receipts, values_that_cannot_be_registered_refuse_the_receipt_before_it_opens) {
  // `line` is the last log line expected after the refusal; null means the row checks only that
  // the receipt was refused without a trace, not what was logged.
  struct case_ {
    std::string document;
    const char* line;
  };
  const char* const params = R"(OperationType="1">)";
  // The rows separate the reasons for a refusal. A number may be malformed ("abc"), missing (read
  // as an empty text), negative, or one of the words "inf" and "nan", which the C library's parser
  // would accept. A date may have the right shape and still not exist, as 2026-02-30. An integer
  // may have a tail, as 21a or 0x7. A marking code may hold a character outside base64, or nothing
  // but padding. The expected lines are raw strings, so `\n` and `\x1B` in them are visible
  // characters, not control codes.
  const case_ cases[] = {
      {package(params, R"(<FiscalString Quantity="-1" PriceWithDiscount="1" AmountWithDiscount="1"/>)", ""),
       R"(createCheck error: Quantity="-1" is not a non-negative number)"},
      {package(params, R"(<FiscalString Quantity="1" PriceWithDiscount="abc" AmountWithDiscount="1"/>)", ""),
       R"(createCheck error: PriceWithDiscount="abc" is not a decimal number)"},
      {package(params, R"(<FiscalString Quantity="1" PriceWithDiscount="1"/>)", ""),
       R"(createCheck error: AmountWithDiscount="" is not a decimal number)"},
      {package(params, R"(<FiscalString Quantity="1" PriceWithDiscount="1" AmountWithDiscount="inf"/>)", ""),
       R"(createCheck error: AmountWithDiscount="inf" is not a decimal number)"},
      {package(params, R"(<FiscalString Quantity="1" PriceWithDiscount="1" AmountWithDiscount="1" ExciseAmount="-2"/>)",
               ""),
       R"(createCheck error: ExciseAmount="-2" is not a non-negative number)"},
      {package(params, position, R"(Cash="-5")"), R"(createCheck error: Cash="-5" is not a non-negative number)"},
      {package(params, position, R"(Barter="nan")"), R"(createCheck error: Barter="nan" is not a decimal number)"},
      {package(R"(OperationType="1"><OperationalAttribute DateTime="2026-02-30T10:00:00"/>)", position, ""),
       "createCheck error: not a date and time: 2026-02-30T10:00:00"},
      {package(R"(OperationType="1"><OperationalAttribute DateTime="2026-13-01"/>)", position, ""),
       "createCheck error: not a date and time: 2026-13-01"},
      {package(R"(OperationType="1"><OperationalAttribute DateTime="вчера"/>)", position, ""),
       "createCheck error: not a date and time: вчера"},
      // Year 0000 is no year: the driver takes years 1 to 9999, and the FN would get 1270 without 1273.
      {package(R"(OperationType="1"><OperationalAttribute DateTime="0000-01-01T12:00:00"/>)", position, ""),
       "createCheck error: not a date and time: 0000-01-01T12:00:00"},
      {package(R"(OperationType="1"><CorrectionData Date="0000-02-29"/>)", position, ""),
       "createCheck error: not a date and time: 0000-02-29"},
      {package(params,
               R"(<FiscalString Quantity="1" PriceWithDiscount="1" AmountWithDiscount="1" MarkingCode="QUJD!RA"/>)",
               ""),
       "createCheck error: MarkingCode does not decode: QUJD!RA"},
      {package(params, R"(<FiscalString Quantity="1" PriceWithDiscount="1" AmountWithDiscount="1" MarkingCode="==="/>)",
               ""),
       "createCheck error: MarkingCode does not decode: ==="},
      {package(params,
               R"(<FiscalString Quantity="1" PriceWithDiscount="1" AmountWithDiscount="1">)"
               R"(<Department>1.5</Department></FiscalString>)",
               ""),
       R"(createCheck error: Department="1.5" is not an integer)"},
      {package(params, R"(<FiscalString Quantity="1" PriceWithDiscount="1" AmountWithDiscount="1" VATRate="20%"/>)",
               ""),
       R"(createCheck error: VATRate="20%" is no VAT rate)"},
      {package(params, R"(<FiscalString Quantity="1" PriceWithDiscount="1" AmountWithDiscount="1" VATRate="9"/>)", ""),
       R"(createCheck error: VATRate="9" is no VAT rate)"},
      // A refused value is one line, its control characters written out.
      {package(
           params,
           R"(<FiscalString Quantity="1" PriceWithDiscount="1" AmountWithDiscount="1" VATRate="2&#10;0&#27;&#13;"/>)",
           ""),
       R"(createCheck error: VATRate="2\n0\x1B\r" is no VAT rate)"},
      {package(params,
               R"(<FiscalString Quantity="1" PriceWithDiscount="1" AmountWithDiscount="1">)"
               R"(<Department>1&#7;</Department></FiscalString>)",
               ""),
       R"(createCheck error: Department="1\x07" is not an integer)"},
      {package(R"(OperationType="1"><CustomerDetail DocumentTypeCode="21a"/>)", position, ""),
       R"(createCheck error: DocumentTypeCode="21a" is not an integer)"},
      {package(R"(OperationType="1"><OperationalAttribute OperationID="0x7"/>)", position, ""),
       R"(createCheck error: OperationID="0x7" is not an integer)"},
      {"<CheckPackage><Parameters", nullptr},
  };
  for (const case_& c : cases) {
    SCOPED_TRACE(c.document);
    fresh();
    // A marker value: a refused receipt must leave the caller's output argument as it was, which
    // an empty start value could not show.
    variant_value output = std::string("kept");
    EXPECT_FALSE(receipt(c.document, output));
    EXPECT_EQ(std::get<std::string>(output), "kept");
    EXPECT_FALSE(called("libkvit_open_receipt"));
    EXPECT_FALSE(called("libkvit_query_data")) << "a refused document asks the register nothing";
    // The log runs through the whole table, so only its last line belongs to this row. That also
    // requires the refusal to be the last thing logged.
    if (c.line) {
      EXPECT_EQ(log().back(), c.line);
    }
  }
}

TEST_F(receipts, a_tag_the_driver_refuses_refuses_the_receipt_before_it_opens) {
  // Here the document itself is valid and it is the driver that turns a tag down, so the refusal
  // comes from a later step than those in the table above but still before the receipt is opened.
  script("on libkvit_set_param_datetime error 13 \"Неверный параметр\"");
  variant_value output = std::string("kept");
  EXPECT_FALSE(receipt(
      package(R"(OperationType="1"><OperationalAttribute DateTime="2026-02-28T12:00:00"/>)", position, R"(Cash="100")"),
      output));
  EXPECT_EQ(std::get<std::string>(output), "kept");
  EXPECT_FALSE(called("libkvit_open_receipt")) << "1270 would go without its 1273";
  // The add-in hands on the driver's code 13 unchanged and puts the attribute and its value in
  // front of the driver's text, so the user can see which value was refused.
  variant_value text;
  EXPECT_EQ(std::get<int>(object.getLastError(text)), 13);
  EXPECT_EQ(std::get<std::string>(text), R"(DateTime="2026-02-28T12:00:00": Неверный параметр)");
}

TEST_F(receipts, a_refused_payment_or_registration_leaves_the_receipt_unclosed) {
  // Each row makes one driver call fail; `line` is the log line that has to name that call.
  // Whichever step fails, the receipt must not be closed, since closing is what would register it.
  struct case_ {
    const char* failing;
    const char* line;
  };
  const case_ cases[] = {
      {"libkvit_payment", "processCheck error payment()"},
      {"libkvit_registration", "processCheck error registration()"},
      {"libkvit_open_receipt", "processCheck error openReceipt()"},
      {"libkvit_cancel_receipt", "сreateCheck error cancelReceipt()"},
  };
  for (const case_& c : cases) {
    SCOPED_TRACE(c.failing);
    fresh();
    // The register reports a receipt that is already open. This is what leads processCheck to
    // cancel it first, so that the libkvit_cancel_receipt row reaches its failing call.
    script("on libkvit_query_data out " + id(LIBKVIT_PARAM_RECEIPT_TYPE) + " int 1");
    script(std::string("on ") + c.failing + " result -1");
    variant_value output;
    EXPECT_FALSE(receipt(package(R"(OperationType="1">)", position, R"(Cash="100")"), output));
    EXPECT_FALSE(called("libkvit_close_receipt"));
    EXPECT_EQ(log().back(), c.line);
  }
  // A failed login stops the receipt before it is opened: it would go without any cashier.
  fresh();
  script("on libkvit_operator_login result -1");
  variant_value output;
  EXPECT_FALSE(receipt(package(R"(CashierName="Петров" OperationType="1">)", position, R"(Cash="100")"), output));
  EXPECT_FALSE(called("libkvit_open_receipt"));
  EXPECT_EQ(log().back(), "processCheck error operatorLogin()");
}

// The same kind of package goes through processCorrectionCheck. Operation types 2 and 3 must
// become receipt types 8 and 9. The correction type in tag 1173 is taken from CorrectionData when
// it is filled there (0 wins over the 1 of Parameters), and from Parameters when it is blank,
// giving 1.
TEST_F(receipts, a_correction_receipt_takes_its_own_types_and_correction_basis) {
  struct case_ {
    std::string parameters;
    std::vector<std::string> type;
    std::vector<std::string> correction_type;
    std::size_t tlv_calls;
  };
  const case_ cases[] = {
      {R"(OperationType="2" Type="1"><CorrectionData Date="2026-12-01" Number="5" Type="0"/>)", {"8"}, {"0"}, 1},
      {R"(OperationType="3" Type="1"><CorrectionData Date="2026-12-01" Type=""/>)", {"9"}, {"1"}, 1},
  };
  for (const case_& c : cases) {
    SCOPED_TRACE(c.parameters);
    fresh();
    variant_value output;
    ASSERT_TRUE(std::get<bool>(
        object.processCorrectionCheck(device, package(c.parameters, position, R"(Cash="100")"), output)));
    EXPECT_EQ(set_values(LIBKVIT_PARAM_RECEIPT_TYPE), c.type);
    EXPECT_EQ(set_values(1173), c.correction_type);
    // The basis of the correction is packed by one libkvit_util_form_tlv call, with or without a
    // Number.
    EXPECT_EQ(fake.calls("libkvit_util_form_tlv").size(), c.tlv_calls);
  }
  // No fresh() has run since the loop, so this reads the record of its last row.
  EXPECT_EQ(set_values(LIBKVIT_PARAM_RECEIPT_ELECTRONICALLY), std::vector<std::string>{"0"});

  // The correction's type is 0 or 1, read before the register is asked.
  const std::pair<const char*, const char*> refused[] = {
      {R"(OperationType="1" Type="1,0"><CorrectionData Date="2026-12-01" Number="5"/>)",
       R"(createCheck error: Type="1,0" is not an integer)"},
      {R"(OperationType="1" Type="0"><CorrectionData Date="2026-12-01" Number="5a" Type="2"/>)",
       R"(createCheck error: Type="2" is no correction type)"},
      // Nor does a receipt go without its operation's type.
      {R"(OperationType="9" Type="1">)", R"(createCheck error: OperationType="9" is no operation type)"},
      {R"(Type="1">)", R"(createCheck error: OperationType is missing)"},
  };
  for (const auto& [parameters, line] : refused) {
    SCOPED_TRACE(parameters);
    fresh();
    variant_value output;
    EXPECT_FALSE(
        std::get<bool>(object.processCorrectionCheck(device, package(parameters, position, R"(Cash="100")"), output)));
    EXPECT_FALSE(called("libkvit_query_data"));
    EXPECT_EQ(log().back(), line);
  }
}

TEST_F(receipts, a_marking_request_sets_the_quantity_only_for_measured_goods_and_refuses_a_cut_code) {
  struct case_ {
    std::string request;
    bool result;
    // The values expected in the record for each parameter; an empty list means that the parameter
    // must not be set at all.
    std::vector<std::string> quantity, unit, fraction, code;
  };
  const std::string code = b64("0104601234567890215abc");
  // The first and third rows differ only in PlannedStatus: with 2 the quantity, unit and fraction
  // are set, with 1 the same attributes set nothing. The unit must match exactly: "кг" gives 11,
  // while "кг." with its full stop gives 255. In the refused rows even the valid marking code
  // stays unset, so the request has to be read through before the first parameter goes to the
  // driver.
  const case_ cases[] = {
      {R"(<RequestKM PlannedStatus="2" Quantity="0.5" MeasureOfQuantity="кг" MarkingCode=")" + code +
           R"("><FractionalQuantity Numerator="1" Denominator="2"/></RequestKM>)",
       true,
       {"0.5"},
       {"11"},
       {"\"1/2\""},
       {"\"0104601234567890215abc\""}},
      {R"(<RequestKM Quantity="3" MeasureOfQuantity="кг." MarkingCode=")" + code + R"("/>)",
       true,
       {"3"},
       {"255"},
       {},
       {"\"0104601234567890215abc\""}},
      {R"(<RequestKM PlannedStatus="1" Quantity="0.5" MeasureOfQuantity="кг" MarkingCode=")" + code +
           R"("><FractionalQuantity Numerator="1" Denominator="2"/></RequestKM>)",
       true,
       {},
       {},
       {},
       {"\"0104601234567890215abc\""}},
      {R"(<RequestKM MarkingCode="AB$C"/>)", false, {}, {}, {}, {}},
      // As 1C writes it, with its declaration; a document that wraps the element still reads.
      {R"(<?xml version="1.0" encoding="UTF-8"?><RequestKM GUID="g-7" WaitForResult="true" MarkingCode=")" + code +
           R"(" PlannedStatus="1" Quantity="1" MeasureOfQuantity="0"/>)",
       true,
       {},
       {},
       {},
       {"\"0104601234567890215abc\""}},
      {R"(<R><RequestKM MarkingCode=")" + code + R"("/></R>)", true, {}, {}, {}, {"\"0104601234567890215abc\""}},
      // Another root element reads no attribute: the check is asked for without a code.
      {R"(<RequestMarkingCode MarkingCode=")" + code + R"("/>)", true, {}, {}, {}, {}},
      {R"(<RequestKM PlannedStatus="4" Quantity="-1" MarkingCode=")" + code + R"("/>)", false, {}, {}, {}, {}},
      // A number that is not written as 1C writes it sets nothing, whichever attribute follows.
      {R"(<RequestKM PlannedStatus="2" MarkingCode=")" + code + R"(" Quantity="1,5" MeasureOfQuantity="кг"/>)",
       false,
       {},
       {},
       {},
       {}},
      {R"(<RequestKM PlannedStatus="2x" MarkingCode=")" + code + R"(" Quantity="1"/>)", false, {}, {}, {}, {}},
  };
  for (const case_& c : cases) {
    SCOPED_TRACE(c.request);
    fresh();
    variant_value result = std::string("kept");
    EXPECT_EQ(std::get<bool>(object.requestKM(device, c.request, result)), c.result);
    EXPECT_EQ(set_values(LIBKVIT_PARAM_QUANTITY), c.quantity);
    EXPECT_EQ(set_values(LIBKVIT_PARAM_MEASUREMENT_UNIT), c.unit);
    EXPECT_EQ(set_values(LIBKVIT_PARAM_MARKING_FRACTIONAL_QUANTITY), c.fraction);
    EXPECT_EQ(set_values(LIBKVIT_PARAM_MARKING_CODE), c.code);
    // The check must be started exactly when the request is accepted; a refused one leaves the
    // driver alone.
    EXPECT_EQ(called("libkvit_begin_marking_code_validation"), c.result);
    if (c.result) {
      // Compared as a whole, including the space between the XML declaration and the element.
      EXPECT_EQ(std::get<std::string>(result),
                "<?xml version='1.0' encoding='UTF-8'?> <RequestKMResult Checking='false' CheckingResult='true'/>");
    }
  }
}

// A request of another root element carries no code: the check is asked for without one, and it
// is the driver that refuses it.
TEST_F(receipts, a_marking_request_of_another_root_element_reads_no_attribute) {
  // The driver is made to refuse, as the add-in has no objection of its own here. The code AA==
  // would decode, so its absence from the record below comes from the root element's name and not
  // from a bad value.
  script("on libkvit_begin_marking_code_validation result -1");
  variant_value result = std::string("kept");
  EXPECT_FALSE(std::get<bool>(object.requestKM(
      device, std::string(R"(<ProcessingKM MarkingCode="AA==" PlannedStatus="2" GUID="g-5"/>)"), result)));
  EXPECT_EQ(log().back(), "requestKM error beginMarkingCodeValidation()");
  EXPECT_TRUE(called("libkvit_begin_marking_code_validation"));
  EXPECT_TRUE(set_values(LIBKVIT_PARAM_MARKING_CODE).empty());
  EXPECT_TRUE(set_values(LIBKVIT_PARAM_MARKING_CODE_STATUS).empty());
  EXPECT_EQ(set_values(LIBKVIT_PARAM_MARKING_CODE_TYPE), std::vector<std::string>{"256"});
  EXPECT_EQ(std::get<std::string>(result), "kept");
}

// 1C brackets every marking session whether a check runs or not: only a check this object
// began and did not end is cancelled.
TEST_F(receipts, the_session_brackets_cancel_only_a_check_that_runs) {
  // Counts the record lines that begin with the function's name; each comparison adds 0 or 1. The
  // test never resets the record, so the count is a running total, and an unchanged 1 means that
  // no further cancel was made.
  const auto cancels = [&] {
    int n = 0;
    for (const std::string& line : fake.calls()) n += line.rfind("libkvit_cancel_marking_code_validation", 0) == 0;
    return n;
  };
  ASSERT_TRUE(std::get<bool>(object.openSessionRegistrationKM(device)));
  ASSERT_TRUE(std::get<bool>(object.closeSessionRegistrationKM(device)));
  EXPECT_EQ(cancels(), 0) << "no check ran";
  EXPECT_TRUE(called("libkvit_clear_marking_code_validation_result"));

  variant_value result;
  const std::string request = R"(<RequestKM GUID="g-3" MarkingCode=")" + b64("code") + R"("/>)";
  ASSERT_TRUE(std::get<bool>(object.requestKM(device, request, result)));
  ASSERT_TRUE(std::get<bool>(object.closeSessionRegistrationKM(device)));
  EXPECT_EQ(cancels(), 1) << "the running check is cancelled";
  ASSERT_TRUE(std::get<bool>(object.openSessionRegistrationKM(device)));
  EXPECT_EQ(cancels(), 1) << "and only once";

  // An accepted code ends the check; a refused cancel is the bracket's failure.
  ASSERT_TRUE(std::get<bool>(object.requestKM(device, request, result)));
  // The confirmation names the GUID of the request just made, and type 0 accepts the code. The
  // check is then over, so the close that follows has nothing to cancel.
  ASSERT_TRUE(std::get<bool>(object.confirmKM(device, std::string("g-3"), std::int32_t{0})));
  ASSERT_TRUE(std::get<bool>(object.closeSessionRegistrationKM(device)));
  EXPECT_EQ(cancels(), 1);
  ASSERT_TRUE(std::get<bool>(object.requestKM(device, request, result)));
  // Scripted only after a new request, so that a check is running when the session is closed and
  // the failing cancel is really called.
  script("on libkvit_cancel_marking_code_validation result -1");
  EXPECT_FALSE(std::get<bool>(object.closeSessionRegistrationKM(device)));
  EXPECT_EQ(log().back(), "closeSessionRegistrationKM error cancelMarkingCodeValidation()");
}

TEST_F(receipts, a_check_result_waits_a_bounded_time_and_confirmations_name_their_request) {
  variant_value result;
  ASSERT_TRUE(std::get<bool>(object.requestKM(
      device, R"(<RequestKM GUID="g-1" WaitForResult="TRUE" MarkingCode=")" + b64("code") + R"("/>)", result)));
  // Never ready: answered as not ready within the limit.
  variant_value status;
  // The limit set in SetUp is 50 ms; five seconds leave ample room for a slow machine and still
  // catch a wait without end.
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(std::get<bool>(object.getProcessingKMResult(device, result, status)));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  // Not being ready is no failure of the call: the handler answers true, with status 1 and a fixed
  // text in place of the document. A finished check gives status 2.
  EXPECT_EQ(std::get<std::int32_t>(status), 1);
  EXPECT_EQ(std::get<std::string>(result), "Validation not ready!");
  EXPECT_GT(fake.calls("libkvit_get_marking_code_validation_status").size(), 2u);

  // From this answer 15 must appear as ResultCode, 2109 as StatusInfo and 2105 as HandleCode. The
  // GUID is not scripted; the add-in has to remember it from the request above.
  script("on libkvit_get_marking_code_validation_status out " + id(LIBKVIT_PARAM_MARKING_CODE_VALIDATION_READY) +
         " bool 1 out " + id(LIBKVIT_PARAM_MARKING_CODE_ONLINE_VALIDATION_RESULT) + " int 15 out 2109 int 1 out 2105 " +
         "int 0 out 2005 int 1 out " + id(LIBKVIT_PARAM_IS_REQUEST_SENT) + " bool 0");
  ASSERT_TRUE(std::get<bool>(object.getProcessingKMResult(device, result, status)));
  EXPECT_EQ(std::get<std::int32_t>(status), 2);
  // The result is compared character by character, line breaks and indents included: 50 spaces
  // before each attribute and 30 before the element.
  const std::string line = "\n" + std::string(50, ' ');
  EXPECT_EQ(std::get<std::string>(result), "<?xml version=\"1.0\" encoding=\"UTF-8\"?> \n" + std::string(30, ' ') +
                                               "<ProcessingKMResult GUID=\"g-1\"" + line + "Result=\"true\"" + line +
                                               "ResultCode=\"15\"" + line + "StatusInfo=\"1\"" + line +
                                               "HandleCode=\"0\"/>");

  struct case_ {
    variant_value guid;
    std::int32_t type;
    bool result;
    const char* call;  // the driver call made, or null
  };
  // The rows run in this order on one object, without fresh() between them. The first four must
  // not touch the driver and so leave request g-1 waiting, which the row with type 1 then needs in
  // order to cancel it. A GUID of another request is refused only for types 0 and 1.
  const case_ cases[] = {
      {std::string("g-2"), 0, false, nullptr},
      {std::string("g-2"), 1, false, nullptr},
      // Another confirmation type asks nothing of the register, whatever request it names.
      {std::string("g-1"), 2, true, nullptr},
      {std::string("g-2"), 7, true, nullptr},
      {std::string("g-1"), 1, true, "libkvit_cancel_marking_code_validation"},
      {std::string(""), 0, true, "libkvit_accept_marking_code"},
  };
  for (const case_& c : cases) {
    // The record is not reset between rows, so its length before the call marks where the calls of
    // this row begin.
    const std::size_t before = fake.calls().size();
    EXPECT_EQ(std::get<bool>(object.confirmKM(device, c.guid, c.type)), c.result) << c.type;
    const auto all = fake.calls();
    const std::vector<std::string> made(all.begin() + static_cast<long>(before), all.end());
    if (c.call) {
      ASSERT_EQ(made.size(), 1u);
      EXPECT_EQ(made[0].substr(0, made[0].find('(')), c.call);
    } else {
      EXPECT_TRUE(made.empty());
    }
    if (c.type != 0 && c.type != 1) {
      EXPECT_EQ(log().back(), "confirmKM") << "and logs nothing more";
    }
  }
}

// The status of a check is asked for again at once, as long as the wait lasts.
TEST_F(receipts, a_check_result_is_asked_for_again_without_a_pause) {
  // Replaces the 50 ms of SetUp. No ready answer is scripted, so the handler polls for the whole
  // second, long enough to tell steady polling from polling with pauses.
  object.set_marking_wait(std::chrono::milliseconds(1000));
  variant_value result, status;
  ASSERT_TRUE(std::get<bool>(
      object.requestKM(device, R"(<RequestKM GUID="g-4" MarkingCode=")" + b64("code") + R"("/>)", result)));
  ASSERT_TRUE(std::get<bool>(object.getProcessingKMResult(device, result, status)));
  EXPECT_EQ(std::get<std::int32_t>(status), 1);
  // A pause of even 50 ms between the queries would allow at most 21 of them.
  EXPECT_GT(fake.calls("libkvit_get_marking_code_validation_status").size(), 40u);
}

TEST_F(receipts, each_marked_position_carries_its_own_codes_check_result) {
  // The start of a script line, completed below by the result number of each check.
  const std::string ready = "on libkvit_get_marking_code_validation_status out " +
                            id(LIBKVIT_PARAM_MARKING_CODE_VALIDATION_READY) + " bool 1 out " +
                            id(LIBKVIT_PARAM_MARKING_CODE_ONLINE_VALIDATION_RESULT) + " int ";
  // Each pair is the PlannedStatus sent with a request and the result its check returns. Both
  // differ between the two codes, so a mix-up between positions would show.
  const std::pair<const char*, int> checks[] = {{"1", 15}, {"3", 7}};
  const std::string codes[] = {"first-code", "second-code"};
  // Each check is ready at its first status query, with its own result.
  for (const auto& check : checks) script(ready + std::to_string(check.second));
  // Each result is fetched before the next code is requested, so that the add-in can tie it to the
  // code just checked.
  for (int i = 0; i < 2; ++i) {
    variant_value result, status;
    ASSERT_TRUE(std::get<bool>(object.requestKM(device,
                                                std::string(R"(<RequestKM PlannedStatus=")") + checks[i].first +
                                                    R"(" MarkingCode=")" + b64(codes[i]) + R"("/>)",
                                                result)));
    ASSERT_TRUE(std::get<bool>(object.getProcessingKMResult(device, result, status)));
  }
  const std::string marked = R"(<FiscalString Quantity="1" PriceWithDiscount="1" AmountWithDiscount="1" MarkingCode=")";
  const std::string positions =
      marked + b64(codes[0]) + R"("/>)" + marked + b64(codes[1]) + R"("/>)" + marked + b64("never-checked") + R"("/>)";
  variant_value output;
  ASSERT_TRUE(receipt(package(R"(OperationType="1">)", positions, R"(Cash="3")"), output));
  const auto statuses = set_values(LIBKVIT_PARAM_MARKING_CODE_STATUS);
  const auto results = set_values(LIBKVIT_PARAM_MARKING_CODE_ONLINE_VALIDATION_RESULT);
  // The two requests, then the three positions: a code never checked takes the last values.
  ASSERT_EQ(statuses.size(), 5u);
  // The first two statuses were set by the requests and are skipped. The results need no skipping,
  // as only the positions set them: 15 and 7 for the codes checked, then 7 again for the unknown
  // one.
  EXPECT_EQ(std::vector<std::string>(statuses.begin() + 2, statuses.end()), (std::vector<std::string>{"1", "3", "3"}));
  EXPECT_EQ(results, (std::vector<std::string>{"15", "7", "7"}));

  // A new session forgets the codes of the last one: the first code now takes the last values.
  ASSERT_TRUE(std::get<bool>(object.openSessionRegistrationKM(device)));
  ASSERT_TRUE(receipt(package(R"(OperationType="1">)", marked + b64(codes[0]) + R"("/>)", R"(Cash="1")"), output));
  EXPECT_EQ(set_values(LIBKVIT_PARAM_MARKING_CODE_STATUS).back(), "3");
  EXPECT_EQ(set_values(LIBKVIT_PARAM_MARKING_CODE_ONLINE_VALIDATION_RESULT).back(), "7");
}

}  // namespace
