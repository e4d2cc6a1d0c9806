// The component frame through the test host: entry points, the method table, indexes out of
// range, the types a call accepts, what every call writes back and the memory books.
#include <gtest/gtest.h>

#include <tuple>

#include "addin_fixture.h"

namespace {

using ts::test::addin_over_fake_core;
using ts::test::outcome;
using ts::test::value;

using addin_component = addin_over_fake_core;
using namespace std::string_literals;

TEST_F(addin_component, entry_points_create_one_named_class_and_destroy_it) {
  EXPECT_EQ(std::u16string(host.GetClassNames()), u"LirakTesselDOX");
  // The answer is the same level whether the host passes the invalid value or a number outside the
  // ones named here.
  EXPECT_EQ(host.SetPlatformCapabilities(eAppCapabilitiesInvalid), eAppCapabilities1);
  EXPECT_EQ(host.SetPlatformCapabilities(static_cast<AppCapabilities>(7)), eAppCapabilities1);

  // A pointer that is already set is left as it is.
  IComponentBase* object = host.object();
  EXPECT_EQ(host.GetClassObject(u"LirakTesselDOX", &object), 0);
  EXPECT_EQ(object, host.object());
  // Near misses: one letter in the other case, one letter too many, a shorter prefix and the empty
  // name. The lookup neither folds case nor accepts part of a name.
  for (const char16_t* other : {u"LirakTesselDOx", u"LirakTesselDOXX", u"LirakTessel", u""}) {
    IComponentBase* none = nullptr;
    EXPECT_EQ(host.GetClassObject(other, &none), 0);
    EXPECT_EQ(none, nullptr);
  }

  IComponentBase* created = nullptr;
  const long answer = host.GetClassObject(u"LirakTesselDOX", &created);
  ASSERT_NE(created, nullptr);
  // On success the answer is the address of the new object as a long, while a refused request
  // answers 0.
  EXPECT_EQ(answer, reinterpret_cast<long>(created));
  EXPECT_EQ(created->GetInfo(), 2100);
  EXPECT_FALSE(created->Init(nullptr));
  EXPECT_FALSE(created->setMemManager(nullptr));
  // Destroying also clears the caller's pointer, which is why the second call meets null and
  // answers -1 instead of deleting the object twice.
  EXPECT_EQ(host.DestroyObject(&created), 0);
  EXPECT_EQ(created, nullptr);
  EXPECT_EQ(host.DestroyObject(&created), -1);
  EXPECT_EQ(host.DestroyObject(nullptr), -1);
  EXPECT_EQ(host.extension_name(), "LirakTesselDOX");
}

// Every method 1C looks up, by both names, with the number of its parameters.
TEST_F(addin_component, the_31_methods_are_found_by_either_name_with_their_parameter_counts) {
  // The position of a row is the index the component must give that method, so the order matters
  // as much as the names. A method inserted in the middle shifts the expected index of every row
  // after it.
  const std::tuple<const char*, const char*, long> methods[] = {
      {"GetInterfaceRevision", "ПолучитьРевизиюИнтерфейса", 0},
      {"GetDescription", "ПолучитьОписание", 1},
      {"GetLastError", "ПолучитьОшибку", 1},
      {"GetParameters", "ПолучитьПараметры", 1},
      {"SetParameter", "УстановитьПараметр", 2},
      {"Open", "Подключить", 1},
      {"Close", "Отключить", 1},
      {"DeviceTest", "ТестУстройства", 2},
      {"GetAdditionalActions", "ПолучитьДополнительныеДействия", 1},
      {"DoAdditionalAction", "ВыполнитьДополнительноеДействие", 1},
      {"GetDataKKT", "ПолучитьПараметрыККТ", 2},
      {"OperationFN", "ОперацияФН", 3},
      {"OpenShift", "ОткрытьСмену", 3},
      {"CloseShift", "ЗакрытьСмену", 3},
      {"ProcessCheck", "СформироватьЧек", 4},
      {"ProcessCorrectionCheck", "СформироватьЧекКоррекции", 3},
      {"PrintTextDocument", "НапечататьТекстовыйДокумент", 2},
      {"CashInOutcome", "НапечататьЧекВнесенияВыемки", 3},
      {"PrintXReport", "НапечататьОтчетБезГашения", 2},
      {"PrintCheckCopy", "НапечататьКопиюЧека", 2},
      {"GetCurrentStatus", "ПолучитьТекущееСостояние", 3},
      {"ReportCurrentStatusOfSettlements", "ОтчетОТекущемСостоянииРасчетов", 3},
      {"OpenCashDrawer", "ОткрытьДенежныйЯщик", 1},
      {"GetLineLength", "ПолучитьШиринуСтроки", 2},
      {"OpenSessionRegistrationKM", "ОткрытьСессиюРегистрацииКМ", 1},
      {"CloseSessionRegistrationKM", "ЗакрытьСессиюРегистрацииКМ", 1},
      {"RequestKM", "ЗапросКМ", 3},
      {"GetProcessingKMResult", "ПолучитьРезультатыЗапросаКМ", 3},
      {"ConfirmKM", "ПодтвердитьКМ", 3},
      {"GetLocalizationPattern", "ПолучитьШаблонЛокализации", 1},
      {"SetLocalization", "УстановитьЛокализацию", 2},
  };
  IComponentBase& object = *host.object();
  // Stops the case on a different count, since the loop below reads the table with the same 31
  // indexes.
  ASSERT_EQ(object.GetNMethods(), 31);
  for (long index = 0; index < 31; ++index) {
    const auto& [english, russian, params] = methods[index];
    EXPECT_EQ(host.find_method(english), index) << english;
    EXPECT_EQ(host.find_method(russian), index) << russian;
    EXPECT_EQ(host.method_name(index, 0), english);
    EXPECT_EQ(host.method_name(index, 1), russian);
    EXPECT_EQ(object.GetNParams(index), params) << english;
    EXPECT_TRUE(object.HasRetVal(index)) << english;
    tVariant none{};
    EXPECT_FALSE(object.GetParamDefValue(index, 0, &none)) << english;
  }
  // Name number 0 is the English one and 1 the Russian one; a number beyond both, here 7, gives
  // the Russian name.
  EXPECT_EQ(host.method_name(0, 7), "ПолучитьРевизиюИнтерфейса");
  EXPECT_EQ(object.GetNProps(), 0);
  EXPECT_EQ(object.FindProp(u"GetDescription"), -1);
}

TEST_F(addin_component, names_are_matched_exactly) {
  // 28 is the row of ConfirmKM in the table above, counted from 0. The lookups after it differ by
  // the case of a letter, Cyrillic or Latin, or by a trailing space, and find nothing.
  EXPECT_EQ(host.find_method("ПодтвердитьКМ"), 28);
  EXPECT_EQ(host.find_method("подтвердитьКМ"), -1);
  EXPECT_EQ(host.find_method("getinterfacerevision"), -1);
  EXPECT_EQ(host.find_method("GetInterfaceRevision "), -1);
  EXPECT_EQ(host.find_method("NoSuchMethod"), -1);
  EXPECT_EQ(host.find_method(""), -1);
  // Not valid UTF-16: an unpaired surrogate finds nothing, even in front of a real name.
  const std::u16string lone = u"\xD800Open";
  // The object is asked directly, because valid UTF-8, the form of the names given to
  // host.find_method, cannot express a lone surrogate.
  EXPECT_EQ(host.object()->FindMethod(lone.c_str()), -1);
  EXPECT_EQ(host.object()->FindMethod(nullptr), -1);
}

TEST_F(addin_component, indexes_outside_the_lists_give_nothing_and_calls_fail_with_1006) {
  IComponentBase& object = *host.object();
  // One below the first index, the first one past the 31 methods, and one far beyond. As there are
  // no properties, these are out of range for the property calls too.
  for (const long index : {-1L, 31L, 1000L}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(host.method_name(index, 0), std::nullopt);
    EXPECT_EQ(host.property_name(index, 0), std::nullopt);
    EXPECT_EQ(object.GetNParams(index), 0);
    EXPECT_FALSE(object.HasRetVal(index));
    tVariant v{};
    EXPECT_FALSE(object.GetParamDefValue(index, 0, &v));
    EXPECT_FALSE(object.IsPropReadable(index));
    EXPECT_FALSE(object.IsPropWritable(index));

    const outcome function = host.call(index, {value::empty()});
    EXPECT_FALSE(function.returned);
    // Asserted rather than expected, because the next lines read the first report.
    ASSERT_EQ(function.reports.size(), 1u);
    EXPECT_EQ(function.reports[0].code, 1006);
    EXPECT_EQ(function.reports[0].source, "LirakTesselDOX");
    EXPECT_FALSE(host.call(index, {}, false).returned);
    EXPECT_FALSE(object.GetPropVal(index, &v));
    EXPECT_FALSE(object.SetPropVal(index, &v));
  }
  // One report for each failed call and property access.
  EXPECT_EQ(host.connection().reports().size(), 3u * 4u);
}

TEST_F(addin_component, a_parameter_of_a_type_the_add_in_does_not_take_fails_the_call_with_1006) {
  struct case_ {
    value arg;
    const char* description;
  };
  // The first four have a variant type that is refused as such. The last two are texts of an
  // accepted type that cannot be converted, as they hold an unpaired surrogate; the valid "ab" in
  // front does not rescue the first of them.
  const case_ cases[] = {
      {value::of_type(VTYPE_R4), "std::bad_cast"},
      {value::of_type(VTYPE_NULL), "std::bad_cast"},
      {value::of_type(VTYPE_DATE), "std::bad_cast"},
      {value::of_type(VTYPE_PSTR), "std::bad_cast"},
      {value::utf16(u"ab\xDC00"), "wstring_convert::to_bytes"},
      {value::utf16(u"\xD800"), "wstring_convert::to_bytes"},
  };
  for (const case_& c : cases) {
    SCOPED_TRACE(c.arg.describe());
    const outcome called = call("DoAdditionalAction", {c.arg});
    EXPECT_FALSE(called.returned);
    ASSERT_EQ(called.reports.size(), 1u);
    EXPECT_EQ(called.reports[0].code, 1006);
    EXPECT_EQ(called.reports[0].source, "LirakTesselDOX");
    EXPECT_EQ(called.reports[0].description, c.description);
    EXPECT_NE(called.reports[0].scode, 0) << "the error is raised in 1C";
    // The texts of the report went back to the memory manager right after it.
    EXPECT_FALSE(host.memory().live(called.reports[0].source_buffer));
    EXPECT_FALSE(host.memory().live(called.reports[0].description_buffer));
  }
  // The conversion error comes before the handler starts, so its name is missing from the log.
  EXPECT_FALSE(ts::test::contains(log(), "doAdditionalAction")) << "no handler ran";
}

TEST_F(addin_component, every_parameter_comes_back_rewritten_in_a_buffer_of_its_own) {
  std::tm time{};
  // 29 February 2024 at 08:00, since the year counts from 1900 and the month from 0; a leap day
  // shows that the date survives the way there and back.
  time.tm_year = 124;
  time.tm_mon = 1;
  time.tm_mday = 29;
  time.tm_hour = 8;
  // Includes an empty text and an empty blob, which differ in the buffer check below. The s suffix
  // keeps the zero byte inside the blob, where a plain literal would end.
  const value args[] = {value::empty(),  value::i4(-7),
                        value::r8(2.5),  value::boolean(true),
                        value::tm(time), value::text("Кассир \"Иванов\""),
                        value::text(""), value::blob("\x01\x00\xFF"s),
                        value::blob("")};
  for (const value& arg : args) {
    SCOPED_TRACE(arg.describe());
    const outcome called = call("DoAdditionalAction", {arg});
    ASSERT_TRUE(called.returned);
    EXPECT_EQ(called.result.describe(), "bool true");
    ASSERT_EQ(called.params.size(), 1u);
    EXPECT_EQ(called.params[0].describe(), arg.describe());
    // A text gets a new buffer even when it is empty, while an empty blob gets none; numbers,
    // booleans and dates live in the variant itself.
    const bool buffered = (arg.type == VTYPE_PWSTR) || (arg.type == VTYPE_BLOB && !arg.bytes.empty());
    EXPECT_EQ(called.new_buffer[0], buffered);
  }
  // A writable parameter of any type comes back as the text the handler stored.
  const outcome actions = call("GetAdditionalActions", {value::i4(5)});
  ASSERT_TRUE(actions.returned);
  EXPECT_EQ(actions.params[0].describe(), "text \"\"");
  EXPECT_EQ(call("GetInterfaceRevision").result.describe(), "i4 3004");
  EXPECT_TRUE(ts::test::contains(log(), "getInterfaceRevision 3004"));
}

TEST_F(addin_component, calls_with_too_few_parameters_or_no_memory_fail_with_1006_and_the_books_balance) {
  // The method takes two parameters and is given one.
  const outcome few = call("SetParameter", {value::text("Model")});
  EXPECT_FALSE(few.returned);
  ASSERT_EQ(few.reports.size(), 1u);
  EXPECT_EQ(few.reports[0].code, 1006);

  // The written-back text finds no memory: the call fails, the report still gets through.
  host.memory().fail_allocations(1);
  // The single failure is spent on the text being written back, so the allocations for the report
  // succeed.
  const outcome no_memory = call("GetAdditionalActions", {value::empty()});
  EXPECT_FALSE(no_memory.returned);
  ASSERT_EQ(no_memory.reports.size(), 1u);
  EXPECT_EQ(no_memory.reports[0].description, "std::bad_alloc");

  // No memory for the report either: the report is dropped, the call still answers false.
  host.memory().fail_allocations(3);
  // The first of the three failures again hits the written-back text, which leaves two to stop the
  // report's own texts.
  const outcome dropped = call("GetAdditionalActions", {value::empty()});
  EXPECT_FALSE(dropped.returned);
  EXPECT_TRUE(dropped.reports.empty());

  // No parameter array for a method that takes a parameter: refused the same way.
  const long pattern = host.find_method("GetLocalizationPattern");
  // The object is called directly from here on, past the outcome that host.call collects, so the
  // reports are counted before and after.
  const std::size_t reports = host.connection().reports().size();
  tVariant result{};
  EXPECT_FALSE(host.object()->CallAsFunc(pattern, &result, nullptr, 1));
  EXPECT_EQ(host.connection().reports().size(), reports + 1);
  // A text without its buffer reads as the empty text.
  tVariant text{};
  text.vt = VTYPE_PWSTR;
  // The variant was zeroed, so its buffer pointer is null while the length claims five characters;
  // the add-in must look at the pointer before it reads.
  text.wstrLen = 5;
  ASSERT_TRUE(host.object()->CallAsFunc(pattern, &result, &text, 1));
  EXPECT_EQ(log().back(), "");
  ASSERT_EQ(text.vt, VTYPE_PWSTR);
  EXPECT_EQ(text.wstrLen, 0u);
  // The component replaced the parameter with an empty text in a buffer of its own. This direct
  // call leaves that buffer to the case, and keeping it would fail the balance check in TearDown.
  host.memory().release(text.pwstrVal);

  host.memory().fail_allocations(1);
  WCHAR_T* name = nullptr;
  EXPECT_FALSE(host.object()->RegisterExtensionAs(&name));
  // The one failure was used up by RegisterExtensionAs, so a name can be handed out again: running
  // out of memory leaves the component usable.
  EXPECT_EQ(host.method_name(0, 0), "GetInterfaceRevision");
  EXPECT_TRUE(host.memory().faults().empty());
}

}  // namespace
