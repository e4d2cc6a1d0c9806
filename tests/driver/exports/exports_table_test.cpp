// Every exported function against its row of the interface table (data/exports.tsv): present in
// the library, the failure value for a value that is not a handle, the device operation it
// reaches with a live one, its line on standard output and its task's log line.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "loaded_driver.h"

namespace {

using ts::test::recording_driver;

// Checks a loaded driver library against a tab-separated table with one row per exported function.
// read_table parses the file, call picks a C function type by the row's signature text and renders
// the result as text, and the tests compare that text, the recorded device calls, standard output
// and the log with the row's cells. Rows that take no handle are mostly just looked up by name;
// the last test calls a few of them directly. One driver and one handle serve all rows of a test,
// so the test that compares calls row by row resets the recording before each.
struct export_row {
  std::string name;
  // True just for the cell "yes"; the call must then print its own name and a newline, and
  // otherwise nothing at all.
  bool names_itself;
  // Matched by exact text in call(), so a new spelling in the table needs a branch there.
  std::string signature;
  std::string invalid_handle;  // the result for a value that is not a handle; "n/a": takes none
  std::string operation;       // the device operation reached; "-": none
  std::string log_line;        // the task's first log line; "-": no task
};

// A table that cannot be opened yields no rows and no failure here; the row count in SetUp catches
// it.
std::vector<export_row> read_table() {
  std::vector<export_row> rows;
  std::ifstream in(TS_EXPORTS_TABLE);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> cells;
    std::stringstream fields(line);
    for (std::string cell; std::getline(fields, cell, '\t');) cells.push_back(cell);
    // getline gives no cell after a final tab: a line ending "x\t" stops at "x". A row with an
    // empty last cell therefore arrives with five cells and gets its sixth here.
    if (cells.size() == 5) cells.emplace_back();  // a log line that ends in a blank
    if (cells.size() != 6) {
      // A non-fatal failure, so the remaining lines are still read and one run reports every bad
      // row.
      ADD_FAILURE() << "bad row: " << line;
      continue;
    }
    // The cells fill the struct by position, so the order of its fields must stay the order of the
    // table's columns.
    rows.push_back({cells[0], cells[1] == "yes", cells[2], cells[3], cells[4], cells[5]});
  }
  return rows;
}

// The handle is spelled "h" right after the opening bracket: "int(h)" and "int(h,int)" match, a
// signature without it does not.
bool takes_handle(const export_row& row) {
  return row.signature.find("(h,") != std::string::npos || row.signature.find("(h)") != std::string::npos;
}

// Calls the export with harmless arguments of its signature and renders the result as the
// table does ("none" for no result).
std::string call(const recording_driver& driver, const export_row& row, libkvit_handle handle) {
  void* f = driver.address(row.name.c_str());
  const std::string& s = row.signature;
  wchar_t text[64] = {};
  unsigned char bytes[64] = {};
  int fields[6] = {};
  const wchar_t* in = L"text";
  const unsigned char data[] = {1, 2, 3};
  // The argument is a null pointer that serves for its type alone: decltype turns it into the
  // function pointer type to which the looked-up address is cast.
  auto as = [f](auto* type) { return reinterpret_cast<decltype(type)>(f); };
  char out[32];
  if (s == "int(h)") return std::to_string(as((int (*)(libkvit_handle)) nullptr)(handle));
  // The comma operator makes the call first and then yields "none"; the other void signatures do
  // the same.
  if (s == "void(h)") return as((void (*)(libkvit_handle)) nullptr)(handle), "none";
  if (s == "int(h,wbuf,int)")
    return std::to_string(as((int (*)(libkvit_handle, wchar_t*, int)) nullptr)(handle, text, 64));
  if (s == "int(h,wstr,int,wstr)")
    return std::to_string(
        as((int (*)(libkvit_handle, const wchar_t*, int, const wchar_t*)) nullptr)(handle, in, LIBKVIT_LOG_INFO, in));
  if (s == "int(h,int,ptr)")
    return std::to_string(as((int (*)(libkvit_handle, int, void*)) nullptr)(handle, 2, nullptr));
  if (s == "void(h,int,int)")
    return as((void (*)(libkvit_handle, int, int)) nullptr)(handle, LIBKVIT_PARAM_TEXT, 5), "none";
  if (s == "void(h,int,double)")
    return as((void (*)(libkvit_handle, int, double)) nullptr)(handle, LIBKVIT_PARAM_SUM, 1.5), "none";
  if (s == "void(h,int,wstr)")
    return as((void (*)(libkvit_handle, int, const wchar_t*)) nullptr)(handle, LIBKVIT_PARAM_TEXT, in), "none";
  // The first int is the parameter's number, the other six run from year to second: 1 March 2024,
  // 10:00:00.
  if (s == "void(h,int,int,int,int,int,int,int)")
    return as((void (*)(libkvit_handle, int, int, int, int, int, int, int)) nullptr)(handle, LIBKVIT_PARAM_DATE_TIME,
                                                                                     2024, 3, 1, 10, 0, 0),
           "none";
  if (s == "void(h,int,bytes,int)")
    return as((void (*)(libkvit_handle, int, const unsigned char*, int)) nullptr)(handle, LIBKVIT_PARAM_BARCODE, data,
                                                                                  3),
           "none";
  if (s == "int(h,int)") return std::to_string(as((int (*)(libkvit_handle, int)) nullptr)(handle, LIBKVIT_PARAM_SUM));
  // One fixed decimal gives a stable text to compare with the table: a result of 0 reads "0.0".
  if (s == "double(h,int)") {
    std::snprintf(out, sizeof out, "%.1f", as((double (*)(libkvit_handle, int)) nullptr)(handle, LIBKVIT_PARAM_SUM));
    return out;
  }
  if (s == "int(h,int,wbuf,int)")
    return std::to_string(
        as((int (*)(libkvit_handle, int, wchar_t*, int)) nullptr)(handle, LIBKVIT_PARAM_TEXT, text, 64));
  // "ints" in the table stands for six separate int pointers, one for each date and time field.
  if (s == "void(h,int,ints)")
    return as((void (*)(libkvit_handle, int, int*, int*, int*, int*, int*, int*)) nullptr)(
               handle, LIBKVIT_PARAM_DATE_TIME, &fields[0], &fields[1], &fields[2], &fields[3], &fields[4], &fields[5]),
           "none";
  if (s == "unsigned(h,int,bbuf,int)")
    return std::to_string(
        as((unsigned (*)(libkvit_handle, int, unsigned char*, int)) nullptr)(handle, LIBKVIT_PARAM_BARCODE, bytes, 64));
  if (s == "int(h,wstr)") return std::to_string(as((int (*)(libkvit_handle, const wchar_t*)) nullptr)(handle, in));
  if (s == "int(h,wstr,wbuf,int)")
    return std::to_string(
        as((int (*)(libkvit_handle, const wchar_t*, wchar_t*, int)) nullptr)(handle, L"BaudRate", text, 64));
  if (s == "void(h,wstr,wstr)")
    return as((void (*)(libkvit_handle, const wchar_t*, const wchar_t*)) nullptr)(handle, L"BaudRate", L"9600"), "none";
  if (s == "int(h,bool)") return std::to_string(as((int (*)(libkvit_handle, bool)) nullptr)(handle, true));
  if (s == "int(h,int,wstr)")
    return std::to_string(as((int (*)(libkvit_handle, int, const wchar_t*)) nullptr)(handle, 2, in));
  // A signature without a branch fails the test instead of passing unnoticed.
  ADD_FAILURE() << row.name << ": no caller for the signature " << s;
  return "?";
}

// The operation a recorded line names: "set_param_int(65536,5)" names set_param_int.
std::string operation_of(const std::string& line) { return line.substr(0, line.find('(')); }

class export_table : public ts::test::with_recording_device {
 protected:
  void SetUp() override {
    // Must follow the table: adding or removing a row changes this number. The check stands before
    // the base SetUp, so a short table stops the test before a handle is made; TearDown copes with
    // the null handle.
    ASSERT_EQ(rows.size(), 155u);
    with_recording_device::SetUp();
  }

  const std::vector<export_row> rows = read_table();
};

TEST_F(export_table, every_export_is_present) {
  for (const auto& row : rows) EXPECT_NE(driver.address(row.name.c_str()), nullptr) << row.name;
}

// Two values are tried: the address of a local int, which the driver never gave out, and null.
TEST_F(export_table, a_value_that_is_no_handle_gets_the_failure_value_and_reaches_no_device) {
  int stranger = 0;
  for (const libkvit_handle value : {static_cast<libkvit_handle>(&stranger), libkvit_handle{nullptr}}) {
    for (const auto& row : rows) {
      if (!takes_handle(row)) continue;
      SCOPED_TRACE(row.name);
      // A row marked "n/a" has no result to compare, and call renders that as "none".
      const std::string expected = row.invalid_handle == "n/a" ? "none" : row.invalid_handle;
      EXPECT_EQ(call(driver, row, value), expected);
    }
  }
  // Nothing resets the recording in the loops, so this one check covers both values and all rows.
  EXPECT_EQ(driver.calls(), std::vector<std::string>{}) << "no device was reached";
  EXPECT_TRUE(folder.log_has("check handle err"));
}

TEST_F(export_table, a_live_handle_reaches_the_listed_device_operation_and_returns_its_result) {
  driver.script_int(7);
  for (const auto& row : rows) {
    if (!takes_handle(row)) continue;
    SCOPED_TRACE(row.name);
    driver.reset();
    // Scripted again after the reset, so no row depends on what a reset keeps. A 7 is neither 0
    // nor -1, so it can be told from a plain success or failure.
    driver.script_int(7);
    const std::string result = call(driver, row, handle);
    const auto calls = driver.calls();
    if (row.operation == "-") {
      EXPECT_EQ(calls, std::vector<std::string>{});
      continue;
    }
    // Fatal, because the next line reads calls[0].
    ASSERT_EQ(calls.size(), 1u) << ::testing::PrintToString(calls);
    EXPECT_EQ(operation_of(calls[0]), row.operation);
    // An operation's int comes back unchanged; not_supported always answers -1.
    const bool passes_int = row.signature.rfind("int(", 0) == 0 && row.operation.rfind("get_", 0) != 0 &&
                            row.operation != "error_description" && row.operation != "uid" &&
                            row.operation != "is_opened";
    // The operations left out answer from something else than the scripted int: is_opened from the
    // scripted bool, error_description from the length of its text.
    if (passes_int) {
      EXPECT_EQ(result, row.operation == "not_supported" ? "-1" : "7");
    }
  }
}

TEST_F(export_table, each_export_names_itself_on_standard_output_and_logs_its_task_line) {
  for (const auto& row : rows) {
    // libkvit_log_write takes no handle but has a task line to check, so it is let through and
    // called directly.
    if (!takes_handle(row) && row.name != "libkvit_log_write") continue;
    SCOPED_TRACE(row.name);
    ::testing::internal::CaptureStdout();
    if (row.name == "libkvit_log_write")
      KVIT(driver, libkvit_log_write)(L"tag", LIBKVIT_LOG_INFO, L"message");
    else
      call(driver, row, handle);
    // The capture ends before the checks, since googletest prints failures to standard output too
    // and they would land in the captured text.
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, row.names_itself ? row.name + "\n" : std::string());
    EXPECT_TRUE(folder.log_has("[info] " + row.log_line + "\n")) << row.log_line;
  }
  // The functions without a handle, as far as they can run here.
  ::testing::internal::CaptureStdout();
  KVIT(driver, libkvit_get_version_string)();
  KVIT(driver, libkvit_init_library)(nullptr);
  libkvit_handle unused = nullptr;
  KVIT(driver, libkvit_create_with_id)(&unused, L"7");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "libkvit_get_version_string\nlibkvit_init_library\nlibkvit_create_with_id\n");
  // The text stops before the address, which differs from run to run. The line comes from the
  // create in SetUp.
  EXPECT_TRUE(folder.log_has("[info] [library] libkvit_create() addr = "));
  EXPECT_TRUE(folder.log_has("[info] [library] libkvit_create_with_id()\n"));
}

}  // namespace
