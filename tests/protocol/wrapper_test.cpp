// The interface wrapper over the fake core: what each method hands the driver's function, the
// two-call protocols of the text and byte getters, date-times both ways, the methods over
// functions that a library lacks, and the handle's life.
#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "fake_core/fake_core.h"
#include "fake_core/fake_core_control.h"
#include "libkvit.h"
#include "text/conversions.h"
#include "wrapper/kvit.h"

namespace {

using Protocol::Kvit::Kvit;
using Protocol::Kvit::str;
using Protocol::Kvit::wstr;

// Reads the fake's log up to the null that marks its end; with no name it returns the whole log.
// The parenthesis in the prefix keeps libkvit_log_write from also matching libkvit_log_write_ex.
std::vector<std::string> calls(const std::string& name = "") {
  std::vector<std::string> lines;
  for (int i = 0; const char* line = fake_core_call(i); ++i)
    if (name.empty() || std::string(line).rfind(name + "(", 0) == 0) lines.emplace_back(line);
  return lines;
}

// ASSERT_EQ leaves just this helper: after a rejected line the test is marked as failed, but its
// remaining statements still run.
void script(const std::string& line) { ASSERT_EQ(fake_core_script(line.c_str()), 0) << line; }

// The unit is a string, not a char, so n counts characters even where one takes several bytes: "ж"
// is two bytes in UTF-8.
std::string repeated(const std::string& utf8, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += utf8;
  return out;
}

class wrapper : public ::testing::Test {
 protected:
  // The old wrapper goes first, so that its libkvit_destroy is logged before the log is cleared.
  // Were it replaced by the assignment alone, that call would land after the new libkvit_create
  // and spoil the next case. Tests with a table call this again between rows to get an empty log
  // and the handle 0x1001 once more.
  void SetUp() override {
    kvit.reset();
    fake_core_reset();
    kvit = std::make_unique<Kvit>(wstr(TS_FAKE_CORE));
  }
  std::unique_ptr<Kvit> kvit;
};

TEST_F(wrapper, holds_the_handle_the_driver_created_and_destroys_it) {
  // The handle the fake gives out first after a reset, which is why the expected log lines below
  // all carry 0x1001.
  EXPECT_EQ(kvit->getHandle(), reinterpret_cast<libkvit_handle>(0x1001));
  // Creation and destruction take the handle's address, logged with "&" and the value found there:
  // still null on creation, 0x1001 on destruction.
  EXPECT_EQ(calls(), (std::vector<std::string>{"libkvit_create(&0x0)"}));
  kvit.reset();
  EXPECT_EQ(calls("libkvit_destroy"), (std::vector<std::string>{"libkvit_destroy(&0x1001)"}));
}

// Text getters: the first buffer's size, then exactly what the text needs ---------------------

struct text_getter {
  const char* name;
  const char* function;
  // Size of the buffer offered in the first call, in characters and with room for the terminator.
  // It must follow the wrapper's own starting size for that getter.
  int first;
  std::function<void(Kvit&, const std::string&)> give;  // makes the driver hold the text
  std::function<std::wstring(Kvit&)> read;
};

// The getters differ in where their text comes from: settings are stored through the wrapper's
// setters, the device list is scripted directly, and the error text and the parameter appear after
// another call has run. The give functions hide this, so one test body serves the whole table.
const text_getter text_getters[] = {
    {"errorDescription", "libkvit_error_description", 128,
     [](Kvit& k, const std::string& t) {
       // The script must stand before open(), whose scripted failure is what leaves the text
       // behind as the error description.
       script("on libkvit_open error 2 \"" + t + "\"");
       k.open();
     },
     [](Kvit& k) { return k.errorDescription(); }},
    {"getSettings", "libkvit_get_settings", 128, [](Kvit& k, const std::string& t) { k.setSettings(wstr(t)); },
     [](Kvit& k) { return k.getSettings(); }},
    {"getSingleSetting", "libkvit_get_single_setting", 16,
     [](Kvit& k, const std::string& t) { k.setSingleSetting(L"Model", wstr(t)); },
     [](Kvit& k) { return k.getSingleSetting(L"Model"); }},
    {"getParamString", "libkvit_get_param_str", 256,
     [](Kvit& k, const std::string& t) {
       // The script attaches the value to libkvit_query_data, so the parameter can be read once
       // queryData() has run.
       script("on libkvit_query_data out 65537 text \"" + t + "\"");
       k.queryData();
     },
     [](Kvit& k) { return k.getParamString(65537); }},
    {"getDeviceList", "libkvit_get_device_list", 256,
     [](Kvit&, const std::string& t) { script("on libkvit_get_device_list text \"" + t + "\""); },
     [](Kvit& k) { return k.getDeviceList(); }},
};

// The buffer sizes of the getter's calls, from the call log.
std::vector<int> buffer_sizes(const char* function) {
  std::vector<int> sizes;
  // The size is the last argument: from "..., buf, 256)" the part after the last space is "256)",
  // and stoi stops at the parenthesis.
  for (const std::string& line : calls(function)) sizes.push_back(std::stoi(line.substr(line.rfind(' ') + 1)));
  return sizes;
}

TEST_F(wrapper, text_getters_call_again_only_for_a_text_that_does_not_fit) {
  for (const text_getter& g : text_getters) {
    // n characters need n + 1: one less than the first buffer fits, the first buffer's size does not.
    struct {
      // For getSingleSetting, whose first buffer is 16: 15 characters take one call of 16, 16
      // characters take calls of 16 and 17, and an empty text takes one call of 16.
      int length;
      std::vector<int> sizes;
    } cases[] = {{g.first - 1, {g.first}}, {g.first, {g.first, g.first + 1}}, {0, {g.first}}};
    for (const auto& c : cases) {
      // A fresh log for the row; otherwise the sizes from earlier rows would be counted with this
      // one's.
      SetUp();
      // A two-byte letter tells characters from bytes: 16 of them are 32 bytes in UTF-8, yet the
      // second buffer must be 17.
      const std::string text = repeated("ж", c.length);
      g.give(*kvit, text);
      EXPECT_EQ(str(g.read(*kvit)), text) << g.name << " of " << c.length;
      EXPECT_EQ(buffer_sizes(g.function), c.sizes) << g.name << " of " << c.length;
    }
  }
}

TEST_F(wrapper, a_negative_getter_result_is_no_value_and_no_second_call) {
  // -1 is what the loader answers without a core driver; taken as unsigned it is 4 G characters.
  for (const text_getter& g : text_getters) {
    SetUp();
    // The scripted result replaces the length the driver would report, so no text has to be given
    // first.
    script(std::string("on ") + g.function + " result -1");
    EXPECT_EQ(g.read(*kvit), L"") << g.name;
    EXPECT_EQ(calls(g.function).size(), 1u) << g.name;
  }
  SetUp();
  // The byte getter is not in the table of text getters, so the same rule is checked for it
  // separately.
  script("on libkvit_get_param_bytearray result -1");
  EXPECT_TRUE(kvit->getParamByteArray(65538).empty());
  EXPECT_EQ(calls("libkvit_get_param_bytearray").size(), 1u);
}

// Bytes need no terminator, so a value of exactly 256 fits the first buffer, where a text of that
// length would need a second call. A value of 300 is asked for again with a buffer of exactly 300.
TEST_F(wrapper, byte_getter_reads_a_longer_value_in_a_second_call) {
  struct {
    int length;
    std::vector<std::string> calls;
  } cases[] = {
      {256, {"libkvit_get_param_bytearray(0x1001, 65538, buf, 256)"}},
      {300,
       {"libkvit_get_param_bytearray(0x1001, 65538, buf, 256)",
        "libkvit_get_param_bytearray(0x1001, 65538, buf, 300)"}},
      {0, {"libkvit_get_param_bytearray(0x1001, 65538, buf, 256)"}},
  };
  for (const auto& c : cases) {
    SetUp();
    std::vector<unsigned char> value;
    std::string hex;
    for (int i = 0; i < c.length; ++i) {
      // The step of 7 wraps at 256 without repeating a value within 256 bytes, so a shifted or cut
      // copy shows. The values include zero and bytes above 0x7F.
      value.push_back(static_cast<unsigned char>(i * 7 + 1));
      char pair[3];
      std::snprintf(pair, sizeof pair, "%02x", value.back());
      hex += pair;
    }
    // An empty value is written as a quoted empty word, so that the script line still has an
    // operand after "bytes".
    script("on libkvit_query_data out 65538 bytes " + (hex.empty() ? std::string("\"\"") : hex));
    kvit->queryData();
    EXPECT_EQ(kvit->getParamByteArray(65538), value) << c.length;
    EXPECT_EQ(calls("libkvit_get_param_bytearray"), c.calls) << c.length;
  }
  // The caller's own buffer: the length is passed through, the bytes copied when they fit.
  unsigned char buffer[400] = {};
  // The table's last row left parameter 65538 empty, hence the length 0 even with room for 400
  // bytes.
  EXPECT_EQ(kvit->getParamByteArray(65538, buffer, 400), 0u);
}

// Setters: what reaches the driver's function ----------------------------------------------------

TEST_F(wrapper, setters_pass_their_values_converted_as_the_driver_takes_them) {
  unsigned char data[] = {0x0a, 0xff};
  tm date{};
  // tm counts years from 1900 and months from 0, so 124 and 0 must reach the driver as 2024 and 1.
  date.tm_year = 124;
  date.tm_mon = 0;
  date.tm_mday = 31;
  date.tm_hour = 23;
  date.tm_min = 59;
  date.tm_sec = 58;
  date.tm_wday = 5;  // ignored
  // The rows also pin down overload choice. A bare wide pointer converts to bool in preference to
  // std::wstring, so without an overload of its own L"Чек" would be logged as a bool of 1. An
  // unsigned 4294967295 goes through the int function and is logged as -1, and an empty list
  // becomes a null pointer with size 0.
  struct {
    const char* what;
    std::function<void(Kvit&)> call;
    std::string logged;
  } cases[] = {
      {"int", [](Kvit& k) { k.setParam(65536, -5); }, "libkvit_set_param_int(0x1001, 65536, -5)"},
      {"unsigned: the same 32 bits", [](Kvit& k) { k.setParam(65536, 4294967295u); },
       "libkvit_set_param_int(0x1001, 65536, -1)"},
      {"true as 1", [](Kvit& k) { k.setParam(65536, true); }, "libkvit_set_param_bool(0x1001, 65536, 1)"},
      {"false as 0", [](Kvit& k) { k.setParam(65536, false); }, "libkvit_set_param_bool(0x1001, 65536, 0)"},
      {"double", [](Kvit& k) { k.setParam(65536, 12.25); }, "libkvit_set_param_double(0x1001, 65536, 12.25)"},
      {"wide string", [](Kvit& k) { k.setParam(1021, std::wstring(L"Кассир")); },
       "libkvit_set_param_str(0x1001, 1021, \"Кассир\")"},
      {"wide pointer", [](Kvit& k) { k.setParam(1021, L"Чек"); }, "libkvit_set_param_str(0x1001, 1021, \"Чек\")"},
      {"vector",
       [](Kvit& k) {
         k.setParam(1162, std::vector<unsigned char>{1, 2, 3});
       },
       "libkvit_set_param_bytearray(0x1001, 1162, bytes:010203, 3)"},
      {"list",
       [](Kvit& k) {
         k.setParam(1162, {0x44, 0x55});
       },
       "libkvit_set_param_bytearray(0x1001, 1162, bytes:4455, 2)"},
      {"empty list: no data", [](Kvit& k) { k.setParam(1162, std::initializer_list<unsigned char>{}); },
       "libkvit_set_param_bytearray(0x1001, 1162, null, 0)"},
      {"pointer and size", [&](Kvit& k) { k.setParam(1162, data, 2); },
       "libkvit_set_param_bytearray(0x1001, 1162, bytes:0aff, 2)"},
      {"date-time", [&](Kvit& k) { k.setParam(65540, date); },
       "libkvit_set_param_datetime(0x1001, 65540, 2024, 1, 31, 23, 59, 58)"},
      {"non-printable int", [](Kvit& k) { k.setNonPrintableParam(1008, 7u); },
       "libkvit_set_non_printable_param_int(0x1001, 1008, 7)"},
      {"non-printable bool", [](Kvit& k) { k.setNonPrintableParam(1008, true); },
       "libkvit_set_non_printable_param_bool(0x1001, 1008, 1)"},
      {"non-printable double", [](Kvit& k) { k.setNonPrintableParam(1008, 0.5); },
       "libkvit_set_non_printable_param_double(0x1001, 1008, 0.5)"},
      {"non-printable text", [](Kvit& k) { k.setNonPrintableParam(1008, std::wstring(L"a@b.ru")); },
       "libkvit_set_non_printable_param_str(0x1001, 1008, \"a@b.ru\")"},
      {"non-printable bytes", [&](Kvit& k) { k.setNonPrintableParam(1008, data, 1); },
       "libkvit_set_non_printable_param_bytearray(0x1001, 1008, bytes:0a, 1)"},
      {"non-printable date-time", [&](Kvit& k) { k.setNonPrintableParam(1008, date); },
       "libkvit_set_non_printable_param_datetime(0x1001, 1008, 2024, 1, 31, 23, 59, 58)"},
      {"user int", [](Kvit& k) { k.setUserParam(1, 3); }, "libkvit_set_user_param_int(0x1001, 1, 3)"},
      {"user bool", [](Kvit& k) { k.setUserParam(1, false); }, "libkvit_set_user_param_bool(0x1001, 1, 0)"},
      {"user text", [](Kvit& k) { k.setUserParam(1, std::wstring(L"x")); },
       "libkvit_set_user_param_str(0x1001, 1, \"x\")"},
      {"user bytes", [&](Kvit& k) { k.setUserParam(1, data, 2); },
       "libkvit_set_user_param_bytearray(0x1001, 1, bytes:0aff, 2)"},
      {"user date-time", [&](Kvit& k) { k.setUserParam(1, date); },
       "libkvit_set_user_param_datetime(0x1001, 1, 2024, 1, 31, 23, 59, 58)"},
      {"single setting", [](Kvit& k) { k.setSingleSetting(L"IPPort", L"5555"); },
       "libkvit_set_single_setting(0x1001, \"IPPort\", \"5555\")"},
      {"log", [](Kvit& k) { k.logWrite(L"pos", LIBKVIT_LOG_INFO, L"строка"); },
       "libkvit_log_write_ex(0x1001, \"pos\", 2, \"строка\")"},
      {"log without handle", [](Kvit& k) { k.logWriteRaw(L"pos", LIBKVIT_LOG_WARN, L"w"); },
       "libkvit_log_write(\"pos\", 1, \"w\")"},
      {"service mode", [](Kvit& k) { k.setServiceMode(true); }, "libkvit_set_service_mode(0x1001, true)"},
      {"upload", [](Kvit& k) { k.uploadFile(3, L"/tmp/a b"); }, "libkvit_upload_file(0x1001, 3, \"/tmp/a b\")"},
      {"download", [](Kvit& k) { k.downloadFile(L"/tmp/c"); }, "libkvit_download_file(0x1001, \"/tmp/c\")"},
      {"properties", [](Kvit& k) { k.showProperties(1, reinterpret_cast<void*>(0xabc)); },
       "libkvit_show_properties(0x1001, 1, 0xabc)"},
  };
  for (const auto& c : cases) {
    c.call(*kvit);
    // The rows share one wrapper and the log keeps growing, so a row is judged by the last line.
    const std::vector<std::string> all = calls();
    EXPECT_EQ(all.back(), c.logged) << c.what;
  }
}

TEST_F(wrapper, date_times_come_back_as_tm_fields) {
  // A leap day, with the month as the driver counts it: 2 must come back as tm_mon 1, and 2024 as
  // tm_year 124.
  script("on libkvit_query_data out 65540 datetime 2024 2 29 7 8 9");
  kvit->queryData();
  const tm read = kvit->getParamDateTime(65540);
  EXPECT_EQ(read.tm_year, 124);
  EXPECT_EQ(read.tm_mon, 1);
  EXPECT_EQ(read.tm_mday, 29);
  EXPECT_EQ(read.tm_hour, 7);
  EXPECT_EQ(read.tm_min, 8);
  EXPECT_EQ(read.tm_sec, 9);
  // The driver's date-time has six parts, none of them weekday, day of the year or daylight
  // saving; those fields stay 0 and are not computed from the date.
  EXPECT_EQ(read.tm_wday + read.tm_yday + read.tm_isdst, 0);
  // A driver that writes no value leaves every field 0 before the offsets.
  const tm nothing = kvit->getParamDateTime(65541);
  // The offsets are applied to the zeros regardless, so an absent value is recognised by year
  // -1900 and month -1, not by a tm full of zeros.
  EXPECT_EQ(nothing.tm_year, -1900);
  EXPECT_EQ(nothing.tm_mon, -1);
  EXPECT_EQ(nothing.tm_mday + nothing.tm_hour + nothing.tm_min + nothing.tm_sec, 0);
}

TEST_F(wrapper, plain_results_pass_through) {
  script("on libkvit_query_data out 65550 int 42 out 65551 bool 1 out 65552 double 3.5");
  kvit->queryData();
  EXPECT_EQ(kvit->getParamInt(65550), 42);
  EXPECT_TRUE(kvit->getParamBool(65551));
  // Parameter 65559 was given no value by the script, and reads as false.
  EXPECT_FALSE(kvit->getParamBool(65550 + 9));
  EXPECT_DOUBLE_EQ(kvit->getParamDouble(65552), 3.5);
  // A scripted result comes back unchanged as the error code, without becoming an exception.
  script("on libkvit_error_code result 231");
  EXPECT_EQ(kvit->errorCode(), 231);
  EXPECT_FALSE(kvit->isOpened());
  EXPECT_EQ(kvit->open(), 0);
  EXPECT_TRUE(kvit->isOpened());
  EXPECT_EQ(kvit->version(), "fake-core 1.0");
}

TEST_F(wrapper, every_operation_calls_its_own_function_with_the_handle) {
// Expanded once per entry of the operation list, so an entry added there is tested without a
// change here. The result 17 shows that the method returns what the driver's function gave, and
// the last log line shows that it called the function of that name with the handle as sole
// argument.
#define CHECK_OPERATION(name, method)       \
  script("on " #name " result 17");         \
  EXPECT_EQ(kvit->method(), 17) << #method; \
  EXPECT_EQ(calls().back(), std::string(#name) + "(0x1001)") << #method;
  LIBKVIT_FOR_EACH_OPERATION(CHECK_OPERATION)
#undef CHECK_OPERATION
}

// Functions that the bound library lacks ---------------------------------------------------------

TEST(wrapper_over_a_partial_library, a_missing_function_throws_and_nothing_is_called) {
  struct {
    const char* library;
    std::function<void(Kvit&)> call;
    const char* function;
    // Compared literally. It need not hold the function's full name: the second row's text goes
    // without the libkvit_ prefix.
    const char* message;
  } cases[] = {
      {TS_FAKE_CORE_NO_POWEROFF, [](Kvit& k) { k.devicePoweroff(); }, "libkvit_device_poweroff",
       "method libkvit_device_poweroff() not found"},
      {TS_FAKE_CORE_NO_SALE, [](Kvit& k) { k.saleOfLabeledProducts(); }, "libkvit_sale_of_labeled_products",
       "method sale_of_labeled_products() not found"},
  };
  for (const auto& c : cases) {
    // Works on the library named in the row, whose log is the one to look at. Declared before the
    // wrapper, it is destroyed after it.
    const ts::fake_core::control fake(c.library);
    ASSERT_TRUE(fake.loaded());
    fake.reset();
    // Construction succeeds although a function is absent: these slots are optional at binding,
    // and their absence shows as a logic_error when the method is called. A missing guaranteed
    // function fails the constructor instead, with a runtime_error.
    Kvit kvit(wstr(c.library));
    try {
      c.call(kvit);
      // Reached just when the call returns normally, which would otherwise let the row pass
      // unnoticed.
      ADD_FAILURE() << c.function << " did not throw";
    } catch (const std::logic_error& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_TRUE(fake.calls(c.function).empty());
    EXPECT_EQ(kvit.open(), 0);  // the functions it has work
  }
}

TEST(wrapper_construction, fails_for_a_library_or_a_handle_it_cannot_have) {
  struct {
    const char* library;
    // Result given to libkvit_create, or null where binding already fails and creation is not
    // reached. The result -2 has a message of its own; -1 and the positive 3 share one, so a
    // positive result is a failure too.
    const char* create_result;
    const char* message;
  } cases[] = {
      {TS_FAKE_CORE, "-2", "Invalid [id] format"},
      {TS_FAKE_CORE, "-1", "Can`t create driver handle m_createMethod"},
      {TS_FAKE_CORE, "3", "Can`t create driver handle m_createMethod"},
      {TS_FAKE_CORE_NO_LOG, nullptr, "method libkvit_log_write() not found"},
  };
  for (const auto& c : cases) {
    fake_core_reset();
    if (c.create_result != nullptr) script(std::string("on libkvit_create result ") + c.create_result);
    try {
      Kvit kvit(wstr(c.library));
      ADD_FAILURE() << "constructed";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    // No handle was obtained, so there is none to release; C++ does not run the destructor of an
    // object whose constructor threw.
    EXPECT_TRUE(calls("libkvit_destroy").empty());
  }
}

TEST(wrapper_construction, binds_the_programs_own_functions_for_the_empty_path) {
  fake_core_reset();
  // The fake core's functions are part of this program, so the empty path finds them in its global
  // scope, and their calls appear in the log that calls() reads.
  Kvit kvit(L"");
  script("on libkvit_beep result 5");
  EXPECT_EQ(kvit.beep(), 5);
  EXPECT_EQ(calls(), (std::vector<std::string>{"libkvit_create(&0x0)", "libkvit_beep(0x1001)"}));
}

}  // namespace
