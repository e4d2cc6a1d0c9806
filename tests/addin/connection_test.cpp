// The connection and settings methods against the fake core: the settings table, SetParameter,
// Open, Close, DeviceTest, the DeviceID check, GetLastError and GetDescription.
#include <gtest/gtest.h>

#include "addin_fixture.h"
#include "libkvit.h"

namespace {

using ts::test::addin_over_fake_core;
using ts::test::contains;
using ts::test::outcome;
using ts::test::value;

using addin_connection = addin_over_fake_core;

// Compares the whole XML text, so the order of groups, settings and attributes is pinned along
// with the captions and defaults. A new setting, or a changed default, has to be entered here as
// well as in the add-in.
TEST_F(addin_connection, the_settings_table_lists_the_eight_settings_with_the_drivers_choice_lists) {
  // The scripted answer is an empty JSON array, which makes each Parameter close without a
  // ChoiceList child. The next test scripts a list with one item and gets the child element.
  ASSERT_TRUE(fake.script(R"(on libkvit_get_param_str text "[]")"));
  const outcome table = call("GetParameters", {value::empty()});
  EXPECT_EQ(table.result.describe(), "bool true");
  // UserPassword is the one setting without a DefaultValue attribute. The others carry theirs as
  // text, the numeric ones included.
  EXPECT_EQ(table.params[0].utf8(),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<Settings><Page Caption=\"Параметры\">"
            "<Group Caption=\"Устройство\">"
            "<Parameter Name=\"Model\" Caption=\"Модель\" TypeValue=\"Number\" DefaultValue=\"500\"/>"
            "<Parameter Name=\"UserPassword\" Caption=\"Пароль пользователя по умолчанию\" TypeValue=\"String\"/>"
            "</Group>"
            "<Group Caption=\"Параметры подключения к ККТ\">"
            "<Parameter Name=\"Port\" Caption=\"Канал связи\" TypeValue=\"Number\" DefaultValue=\"0\"/>"
            "<Parameter Name=\"ComFile\" Caption=\"Порт\" TypeValue=\"Number\" DefaultValue=\"1\"/>"
            "<Parameter Name=\"BaudRate\" Caption=\"Скорость\" TypeValue=\"Number\" DefaultValue=\"115200\"/>"
            "<Parameter Name=\"IPAddress\" Caption=\"IP-адрес\" TypeValue=\"String\" DefaultValue=\"192.168.1.10\"/>"
            "<Parameter Name=\"IPPort\" Caption=\"IP-порт\" TypeValue=\"Number\" DefaultValue=\"5005\"/>"
            "<Parameter Name=\"OfdChannel\" Caption=\"Канал ОФД\" TypeValue=\"Number\" DefaultValue=\"2\"/>"
            "</Group></Page></Settings>");
  // Each list is asked of the driver's mapping under its setting's key, on a driver bound for
  // this call alone.
  const auto keys = fake.calls("libkvit_set_param_str");
  // Five of the eight settings have a list in the driver; UserPassword, IPAddress and IPPort are
  // not asked for. This is an ASSERT because the loop below indexes keys 0 to 4.
  ASSERT_EQ(keys.size(), 5u);
  const char* names[] = {"Model", "Port", "ComFile", "BaudRate", "OfdChannel"};
  // The order follows the settings in the table, and the same handle 0x1001 in all five calls
  // shows that one driver object serves the whole table.
  for (std::size_t i = 0; i < 5; ++i)
    EXPECT_EQ(keys[i],
              "libkvit_set_param_str(0x1001, " + std::to_string(LIBKVIT_PARAM_MAPPING_KEY) + ", \"" + names[i] + "\")");
  EXPECT_EQ(fake.calls("libkvit_util_mapping").size(), 5u);
  // One destroy against five mapping calls: the driver is kept from list to list and released
  // once, at the end.
  EXPECT_EQ(fake.calls("libkvit_destroy").size(), 1u);
  EXPECT_TRUE(contains(log(), "getParameters Kvit reset"));
}

TEST_F(addin_connection, a_choice_list_with_markup_characters_is_escaped_and_bad_json_fails_the_call) {
  // In the raw string the backslashes reach the script unchanged, where they keep the inner quotes
  // within the scripted text. The add-in then receives an array of one object, with the number 9
  // as key and a description holding an ampersand and angle brackets.
  ASSERT_TRUE(fake.script(R"(on libkvit_get_param_str text "[{\"key\": 9, \"description\": \"RS-232 & <USB>\"}]")"));
  const outcome table = call("GetParameters", {value::empty()});
  ASSERT_TRUE(table.returned);
  // The key becomes the Value attribute and the description the text of the Item, with its markup
  // characters written as entities.
  EXPECT_NE(table.params[0].utf8().find("<ChoiceList><Item Value=\"9\">RS-232 &amp; &lt;USB&gt;</Item></ChoiceList>"),
            std::string::npos)
      << table.params[0].utf8();

  fake.reset();
  // The JSON breaks off after the colon, so it cannot be parsed and the table cannot be built.
  ASSERT_TRUE(fake.script(R"(on libkvit_get_param_str text "[{\"key\": ")"));
  // The parameter goes in with a text of its own, so that one left alone can be told from one
  // overwritten with an empty text. The table is written only when it is complete.
  const outcome bad = call("GetParameters", {value::text("kept")});
  EXPECT_TRUE(bad.returned);
  EXPECT_EQ(bad.result.describe(), "bool false");
  EXPECT_TRUE(bad.reports.empty()) << "the handler's own guard answers";
  EXPECT_EQ(bad.params[0].utf8(), "kept");
  const auto lines = log();
  ASSERT_FALSE(lines.empty());
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test. The rest of the line is the parser's own message and is not pinned.
  EXPECT_EQ(lines.back().rfind("getParameters error: ", 0), 0u) << lines.back();
}

// All calls go to one add-in object, so the values accepted in the loop pile up and are what the
// later Open sends. The order of the cases matters: Model is given twice and the later value has
// to win.
TEST_F(addin_connection, set_parameter_stores_each_setting_as_text_and_open_applies_them_in_name_order) {
  struct case_ {
    const char* name;
    value given;
    bool accepted;
    const char* line;
  };
  // Integers are accepted for number settings and texts for text settings. ComFile turns 3 into
  // COM3, UserPassword is logged without its value, and Bits is accepted with nothing after its
  // name. The last three rows give a value of the wrong type: text for Port, a real for BaudRate,
  // a boolean for IPPort.
  const case_ cases[] = {
      {"Model", value::i4(500), true, "setParameter Model 500"},
      {"Model", value::i4(93), true, "setParameter Model 93"},
      {"ComFile", value::i4(3), true, "setParameter ComFile COM3"},
      {"IPAddress", value::text("127.0.0.1"), true, "setParameter IPAddress 127.0.0.1"},
      {"UserPassword", value::text("s3cret"), true, "setParameter UserPassword"},
      {"Bits", value::i4(8), true, "setParameter Bits "},
      {"Port", value::text("2"), false, "setParameter error: Unexpected index"},
      {"BaudRate", value::r8(115200), false, "setParameter error: Unexpected index"},
      {"IPPort", value::boolean(true), false, "setParameter error: Unexpected index"},
  };
  for (const case_& c : cases) {
    SCOPED_TRACE(c.name);
    const outcome set = call("SetParameter", {value::text(c.name), c.given});
    EXPECT_EQ(set.result.describe(), c.accepted ? "bool true" : "bool false");
    // A refused value is answered with false and a log line, not with an error report to the host.
    EXPECT_TRUE(set.reports.empty());
    EXPECT_EQ(log().back(), c.line);
  }
  // The name itself must be a text; an integer in its place is refused in the same way.
  EXPECT_EQ(call("SetParameter", {value::i4(1), value::i4(1)}).result.describe(), "bool false");
  EXPECT_EQ(log().back(), "setParameter error: Unexpected index");
  EXPECT_TRUE(fake.calls().empty()) << "nothing reaches the driver before Open";

  EXPECT_EQ(open(), "1");
  // The order is that of the names, not of the SetParameter calls, which began with Model. Model
  // appears once, with 93 in place of the earlier 500, and the refused Port, BaudRate and IPPort
  // left nothing behind.
  EXPECT_EQ(fake.calls("libkvit_set_single_setting"),
            (std::vector<std::string>{
                "libkvit_set_single_setting(0x1001, \"ComFile\", \"COM3\")",
                "libkvit_set_single_setting(0x1001, \"IPAddress\", \"127.0.0.1\")",
                "libkvit_set_single_setting(0x1001, \"Model\", \"93\")",
                "libkvit_set_single_setting(0x1001, \"UserPassword\", \"s3cret\")",
            }));
  // Bits is reached while the settings are applied and gets its log line, though the list above
  // holds no driver call for it.
  EXPECT_TRUE(contains(log(), "setSettings Bits "));
  EXPECT_TRUE(contains(log(), "setSettings UserPassword"));
  EXPECT_EQ(whole_log().find("s3cret"), std::string::npos) << "the log never holds the user password";

  // The settings were applied once: a second Open sends none.
  EXPECT_EQ(open(), "2");
  EXPECT_EQ(fake.calls("libkvit_set_single_setting").size(), 4u);
  // The apply call is made by each of the two Opens, even by the second, which had no setting to
  // send.
  EXPECT_EQ(fake.calls("libkvit_apply_single_settings").size(), 2u);
}

TEST_F(addin_connection, open_hands_out_running_numbers_and_close_takes_one_back_releasing_the_driver) {
  EXPECT_EQ(open(), "1");
  EXPECT_EQ(fake.calls("libkvit_open").size(), 1u);
  EXPECT_TRUE(contains(log(), "open Kvit"));
  EXPECT_TRUE(contains(log(), "kvit_for_xdo->open"));
  // Already open: the second number comes over the same connection.
  EXPECT_EQ(open(), "2");
  // Both counts stay at 1: the second Open adds to the number of connections but neither creates a
  // driver nor opens the register again.
  EXPECT_EQ(fake.calls("libkvit_create").size(), 1u);
  EXPECT_EQ(fake.calls("libkvit_open").size(), 1u);

  // The count goes from 2 to 1, but the single driver behind both numbers is closed and destroyed
  // at once.
  const outcome closed = call("Close", {value::text("2")});
  EXPECT_EQ(closed.result.describe(), "bool true");
  EXPECT_EQ(fake.calls("libkvit_close").size(), 1u);
  EXPECT_EQ(fake.calls("libkvit_destroy").size(), 1u) << "Close releases the driver";
  EXPECT_TRUE(contains(log(), "close Kvit reset"));
  // Number 1 is still counted but has no driver left to reach.
  const outcome stale = call("Close", {value::text("1")});
  EXPECT_EQ(stale.result.describe(), "bool false");
  EXPECT_EQ(fake.calls("libkvit_close").size(), 1u);
  // The DeviceID check logs its reason first, then Close adds its own error line, which is
  // therefore the last.
  EXPECT_TRUE(contains(log(), "DeviceID: драйвер не подключен!"));
  EXPECT_EQ(log().back(), "close error close()");

  // A new binding starts from a new handle; Close ("0") with a bound driver passes the check.
  EXPECT_EQ(open(), "2");
  EXPECT_EQ(fake.calls("libkvit_create").size(), 2u);
  EXPECT_EQ(call("Close", {value::text("0")}).result.describe(), "bool true");
  // An integer DeviceID is refused because of its type, before its value matters; Close catches
  // the error and answers false.
  EXPECT_EQ(call("Close", {value::i4(1)}).result.describe(), "bool false");
  EXPECT_EQ(log().back(), "close error: Unexpected index");
}

TEST_F(addin_connection, a_failed_open_hands_out_0_and_keeps_the_driver_bound) {
  // The script sets both the result of the open call and the error state, code 2 with its text,
  // which GetLastError reads further down.
  ASSERT_TRUE(fake.script(R"(on libkvit_open result -1 error 2 "Порт недоступен")"));
  const outcome failed = call("Open", {value::text("x")});
  EXPECT_EQ(failed.result.describe(), "bool false");
  EXPECT_TRUE(failed.reports.empty());
  // The text passed in is overwritten with 0 even on failure, unlike the parameter of
  // GetParameters, which keeps its value.
  EXPECT_EQ(failed.params[0].utf8(), "0");
  // The driver must outlive the failed Open, because GetLastError reads the code and the text from
  // that same handle.
  EXPECT_TRUE(fake.calls("libkvit_destroy").empty());
  const outcome error = call("GetLastError", {value::empty()});
  EXPECT_EQ(error.result.describe(), "i4 2");
  EXPECT_EQ(error.params[0].utf8(), "Порт недоступен");
  EXPECT_EQ(fake.calls("libkvit_create").size(), 1u) << "GetLastError used the bound driver";
  EXPECT_EQ(log().back(), "Error: Порт недоступен");

  // A register already open counts as connected when the settings applied.
  fake.reset();
  ASSERT_TRUE(fake.script("on libkvit_is_opened result 1"));
  // The nonzero result means the settings were not applied, so Open hands out 0 even though the
  // register reports itself open.
  ASSERT_TRUE(fake.script("on libkvit_apply_single_settings result 5"));
  EXPECT_EQ(call("Open", {value::empty()}).params[0].utf8(), "0");
}

TEST_F(addin_connection, device_test_connects_and_describes_the_register) {
  // The query fills four values: the fiscal flag, the serial number, the model name and the unit
  // version. The description below is put together from them.
  ASSERT_TRUE(fake.script("on libkvit_query_data out " + std::to_string(LIBKVIT_PARAM_FISCAL) + " bool 1 out " +
                          std::to_string(LIBKVIT_PARAM_SERIAL_NUMBER) + " text \"00106303\" out " +
                          std::to_string(LIBKVIT_PARAM_MODEL_NAME) + " text \"ЛИРАК-01Ф\" out " +
                          std::to_string(LIBKVIT_PARAM_UNIT_VERSION) + " text \"3.0.7\""));
  const outcome test = call("DeviceTest", {value::empty(), value::i4(1)});
  EXPECT_EQ(test.result.describe(), "bool true");
  // Model, serial number and driver version come from the scripted query, and the flag 1 gives the
  // closing word for a fiscal register. The requirements version 3.4 goes with the interface
  // revision 3004 logged during the same call.
  EXPECT_EQ(test.params[0].utf8(),
            "ЛИРАК-01Ф, №00106303, версия драйвера: 3.0.7, версия требований: 3.4, версия сборки: 1.2.40.1000 ФИСК");
  // The 1 passed in is replaced by an empty text.
  EXPECT_EQ(test.params[1].describe(), "text \"\"");
  EXPECT_EQ(fake.calls("libkvit_set_param_int").back(),
            "libkvit_set_param_int(0x1001, " + std::to_string(LIBKVIT_PARAM_DATA_TYPE) + ", 0)");
  EXPECT_TRUE(contains(log(), "deviceTest Kvit"));
  EXPECT_TRUE(contains(log(), "getInterfaceRevision 3004"));
  // DeviceTest hands out no number: the first Open still gives 1, on the same driver.
  EXPECT_EQ(open(), "1");
  EXPECT_EQ(fake.calls("libkvit_create").size(), 1u);
}

TEST_F(addin_connection, device_test_reports_the_drivers_error_in_brackets) {
  struct case_ {
    const char* script;
    const char* description;
  };
  // The first case fails while connecting, the second after a successful open, when the register
  // is queried. Both end in the same form, the code in brackets and then the text.
  const case_ cases[] = {
      {R"(on libkvit_open result -1 error 2 "Порт недоступен")", "[2] Порт недоступен"},
      {R"(on libkvit_query_data result -1 error 15 "Нет связи")", "[15] Нет связи"},
  };
  for (const case_& c : cases) {
    SCOPED_TRACE(c.script);
    // The add-in object is destroyed before the fake is reset and created anew after it, so that
    // neither a bound driver nor a scripted answer passes from one case to the next.
    host.destroy();
    fake.reset();
    ASSERT_TRUE(host.create());
    ASSERT_TRUE(fake.script(c.script));
    const outcome test = call("DeviceTest", {value::empty(), value::empty()});
    EXPECT_EQ(test.result.describe(), "bool false");
    // The description parameter carries the error text although the call answers false.
    EXPECT_EQ(test.params[0].utf8(), c.description);
    EXPECT_EQ(test.params[1].utf8(), "");
  }
  // A non-fiscal register says so.
  host.destroy();
  fake.reset();
  ASSERT_TRUE(host.create());
  const outcome plain = call("DeviceTest", {value::empty(), value::empty()});
  EXPECT_EQ(plain.result.describe(), "bool true");
  // Nothing is scripted here, so the texts are empty and the flag is false. The labels and commas
  // stay in place with nothing between them.
  EXPECT_EQ(plain.params[0].utf8(),
            ", №, версия драйвера: , версия требований: 3.4, версия сборки: 1.2.40.1000 НЕ ФИСК");
}

TEST_F(addin_connection, get_last_error_and_get_description_bind_only_for_the_call) {
  ASSERT_TRUE(fake.script(R"(on libkvit_error_description text "Не поддерживается в данной версии ККТ")"));
  ASSERT_TRUE(fake.script("on libkvit_error_code result 11"));
  const outcome error = call("GetLastError", {value::empty()});
  EXPECT_EQ(error.result.describe(), "i4 11");
  EXPECT_EQ(error.params[0].utf8(), "Не поддерживается в данной версии ККТ");
  EXPECT_TRUE(contains(log(), "getLastError Kvit reset"));
  // The driver is created, read and destroyed within the one call, since no Open came before it.
  EXPECT_EQ(fake.calls("libkvit_destroy").size(), 1u);

  const outcome description = call("GetDescription", {value::empty()});
  EXPECT_EQ(description.result.describe(), "bool true");
  // The whole descriptor is compared, line breaks and single quotes included. LogPath is built
  // from the test's configuration folder, so it differs from run to run.
  EXPECT_EQ(description.params[0].utf8(),
            "<?xml version='1.0' encoding='UTF-8'?>\n"
            "<DriverDescription\n"
            "Name = 'Драйвер ККТ ЛИРАК'\n"
            "Description = 'Драйвер ККТ ЛИРАК'\n"
            "EquipmentType = 'ККТ'\n"
            "IntegrationComponent = 'true'\n"
            "IsEmulator = 'false'\n"
            "MainDriverInstalled = 'true'\n"
            "DriverVersion = 'fake-core 1.0'\n"
            "IntegrationComponentVersion = '1.2.40.1000'\n"
            "DownloadURL = ''\n"
            "LogIsEnabled = 'true'\n"
            "LogPath = '" +
                (ts::test::config_folder() / "Lirak" / "logs").string() + "'/>");
  // The counts add up over the test: one create and destroy for GetLastError, one pair for
  // GetDescription.
  EXPECT_EQ(fake.calls("libkvit_create").size(), 2u);
  EXPECT_EQ(fake.calls("libkvit_destroy").size(), 2u);

  // Bound by Open, the driver stays bound.
  EXPECT_EQ(open(), "1");
  call("GetLastError", {value::empty()});
  call("GetDescription", {value::empty()});
  // The third create is Open's. The two calls after it use that driver, so the number of destroys
  // remains 2.
  EXPECT_EQ(fake.calls("libkvit_create").size(), 3u);
  EXPECT_EQ(fake.calls("libkvit_destroy").size(), 2u);
}

TEST_F(addin_connection, the_remaining_service_methods_answer_without_the_driver) {
  const outcome actions = call("GetAdditionalActions", {value::text("x")});
  EXPECT_EQ(actions.result.describe(), "bool true");
  EXPECT_EQ(actions.params[0].utf8(), "");
  EXPECT_EQ(call("DoAdditionalAction", {value::i4(1)}).result.describe(), "bool true");
  EXPECT_EQ(call("GetLocalizationPattern", {value::text("ru")}).result.describe(), "bool true");
  EXPECT_EQ(call("SetLocalization", {value::text("ru"), value::text("{}")}).result.describe(), "bool true");
  const auto lines = log();
  // DoAdditionalAction logs its name, GetLocalizationPattern its name and its argument, and
  // SetLocalization its two arguments without a name. That makes five lines; GetAdditionalActions
  // comes earlier and is not among them.
  EXPECT_EQ(std::vector<std::string>(lines.end() - 5, lines.end()),
            (std::vector<std::string>{"doAdditionalAction", "GetLocalizationPattern", "ru", "ru", "{}"}));
  // Without a guard of their own, a text of the wrong type reaches 1C as 1006.
  const outcome wrong = call("SetLocalization", {value::text("ru"), value::i4(1)});
  // Here the call itself fails, which is different from a method that returns and answers false.
  EXPECT_FALSE(wrong.returned);
  ASSERT_EQ(wrong.reports.size(), 1u);
  EXPECT_EQ(wrong.reports[0].description, "Unexpected index");
  EXPECT_TRUE(fake.calls().empty());
}

TEST_F(addin_connection, the_register_operations_answer_false_without_a_connection) {
  // The range covers 19 methods by their index in the add-in's table, so adding or moving a method
  // there means adjusting these bounds.
  for (long index = 10; index <= 28; ++index) {
    // The parameter count is asked of the object, so each method gets as many texts as it
    // declares. As a DeviceID the text 1 is above the connection count of 0, which gives the log
    // line checked below.
    const long count = host.object()->GetNParams(index);
    const outcome called = host.call(index, std::vector<value>(static_cast<std::size_t>(count), value::text("1")));
    EXPECT_TRUE(called.returned) << index;
    EXPECT_EQ(called.result.describe(), "bool false") << index;
    EXPECT_TRUE(called.reports.empty()) << index;
  }
  EXPECT_EQ(log().front(), "getDataKKT");
  EXPECT_TRUE(contains(log(), "DeviceID больше кол-ва девайсов!"));
  // Only GetCurrentStatus binds, for the call alone; no operation reaches the driver.
  for (const std::string& line : fake.calls())
    EXPECT_TRUE(line.rfind("libkvit_create", 0) == 0 || line.rfind("libkvit_destroy", 0) == 0 ||
                line.rfind("libkvit_get_version_string", 0) == 0)
        << line;
}

}  // namespace
