// The fake core's script lines, its sequences of answers, its error state and handles, and its
// file mode for a host that runs in a process of its own.
#include "fake_core/fake_core.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "libkvit.h"
#include "support/temp_dir.h"

namespace {

// Reads the core's call log from index 0 until it answers null, and copies each line, so the
// result stays as it was when later calls are logged.
std::vector<std::string> calls() {
  std::vector<std::string> lines;
  for (int i = 0; const char* line = fake_core_call(i); ++i) lines.emplace_back(line);
  return lines;
}

// EXPECT is used because ASSERT cannot return from a function that has a value to give back; after
// a failure the test goes on with whatever the handle holds. The null start value is what the log
// shows as &0x0.
libkvit_handle created() {
  libkvit_handle handle = nullptr;
  EXPECT_EQ(libkvit_create(&handle), 0);
  return handle;
}

TEST(fake_core_script, reads_the_lines_it_documents_and_refuses_the_rest) {
  struct {
    const char* line;
    bool read;
  } cases[] = {
      {"", true},
      {"# a comment", true},
      {"on libkvit_open result -1 error 2 \"Нет связи\"", true},
      {"on libkvit_query_data out 65537 text \"a \\\"b\\\"\" out 5 bytes 0aff out 6 datetime 2024 1 2 3 4 5", true},
      {"on libkvit_query_data out 7 double 1.5 out 8 bool 1 out 9 int 0x10 text \"list\"", true},
      {"libkvit_open result 1", false},
      {"on libkvit_open", false},
      {"on libkvit_open colour red", false},
      {"on libkvit_open error two \"text\"", false},
      {"on libkvit_open text \"unterminated", false},
      {"on libkvit_open out 1 bytes 0g", false},
      {"on libkvit_open out 1 datetime 2024 1", false},
      {"on libkvit_open out x int 1", false},
  };
  // Each line meets a freshly reset core, so an earlier line cannot influence its answer, and the
  // failure message names the line.
  for (const auto& c : cases) {
    fake_core_reset();
    EXPECT_EQ(fake_core_script(c.line), c.read ? 0 : -1) << c.line;
  }
  EXPECT_EQ(fake_core_script(nullptr), -1);
}

TEST(fake_core_script, answers_with_its_steps_in_order_and_keeps_the_last) {
  fake_core_reset();
  const libkvit_handle handle = created();
  ASSERT_EQ(fake_core_script("on libkvit_get_marking_code_validation_status result 0 out 65600 bool 0"), 0);
  // A second line for the same function adds a step after the first instead of replacing it.
  ASSERT_EQ(fake_core_script("on libkvit_get_marking_code_validation_status result 0 out 65600 bool 1 "
                             "out 65601 text \"Проверен\""),
            0);
  std::vector<int> ready;
  // Three calls against two steps: the first answers 0, the second 1, and the third shows that the
  // last step repeats.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(libkvit_get_marking_code_validation_status(handle), 0);
    ready.push_back(libkvit_get_param_bool(handle, 65600));
  }
  EXPECT_EQ(ready, (std::vector<int>{0, 1, 1}));
  wchar_t text[16] = {};
  // The size counts the terminating null: 8 letters and 1 make 9.
  EXPECT_EQ(libkvit_get_param_str(handle, 65601, text, 16), 9);
  EXPECT_STREQ(text, L"Проверен");
  // Too small a buffer: the size it needs, nothing written.
  wchar_t small[4] = {L'x'};
  EXPECT_EQ(libkvit_get_param_str(handle, 65601, small, 4), 9);
  EXPECT_EQ(small[0], L'x');
}

TEST(fake_core_script, leaves_the_error_a_step_names_until_it_is_reset) {
  fake_core_reset();
  const libkvit_handle handle = created();
  ASSERT_EQ(fake_core_script("on libkvit_open result -1 error 2 \"Нет связи\""), 0);
  EXPECT_EQ(libkvit_open(handle), -1);
  EXPECT_EQ(libkvit_error_code(handle), 2);
  wchar_t text[32] = {};
  EXPECT_EQ(libkvit_error_description(handle, text, 32), 10);
  EXPECT_STREQ(text, L"Нет связи");
  // The scripted failure also leaves the handle unopened.
  EXPECT_EQ(libkvit_is_opened(handle), 0);
  libkvit_reset_error(handle);
  EXPECT_EQ(libkvit_error_code(handle), 0);
  // With no error the size is 0, not 1 for a lone terminating null.
  EXPECT_EQ(libkvit_error_description(handle, text, 32), 0);
}

TEST(fake_core_handles, a_handle_it_did_not_create_answers_as_no_handle) {
  fake_core_reset();
  libkvit_handle handle = created();
  // A value the core has not handed out; the refusal depends on the function's result: -1, 0 or
  // -1.0.
  const libkvit_handle stranger = reinterpret_cast<libkvit_handle>(0x9999);
  wchar_t text[8] = {};
  EXPECT_EQ(libkvit_open(stranger), -1);
  EXPECT_EQ(libkvit_get_settings(stranger, text, 8), 0);
  EXPECT_EQ(libkvit_get_param_double(stranger, 1), -1.0);
  EXPECT_EQ(libkvit_open(handle), 0);
  libkvit_destroy(&handle);
  // The number is predictable because the reset restarts the numbering: the first handle after it
  // is 0x1001.
  EXPECT_EQ(handle, reinterpret_cast<libkvit_handle>(0x1001));  // the variable keeps its value
  EXPECT_EQ(libkvit_open(handle), -1);
  // Refused calls are logged as well. The whole log is compared, so a core call added above needs
  // its line here, in order.
  EXPECT_EQ(calls(),
            (std::vector<std::string>{"libkvit_create(&0x0)", "libkvit_open(0x9999)",
                                      "libkvit_get_settings(0x9999, buf, 8)", "libkvit_get_param_double(0x9999, 1)",
                                      "libkvit_open(0x1001)", "libkvit_destroy(&0x1001)", "libkvit_open(0x1001)"}));
}

TEST(fake_core_files, a_host_in_its_own_process_scripts_it_and_reads_its_calls) {
  // A copy is a module of its own, whose state starts with this process's environment.
  const ts::test::temp_dir dir;
  // dlopen gives back the module already loaded when asked for the same file again, hence a
  // separate file.
  const auto copy = dir.path() / "libtessel_driver.so";
  std::filesystem::copy_file(TS_FAKE_CORE, copy);
  // The stream is a temporary, closed at the end of this statement, so the script is complete
  // before the core loads. Its last line is unreadable and must not undo the one before it.
  std::ofstream(dir.path() / "script") << "# the register is away\non libkvit_open result -1 error 2 \"Нет связи\"\n"
                                       << "on libkvit_open nonsense\n";
  ::setenv("TESSEL_FAKE_CORE_SCRIPT", (dir.path() / "script").c_str(), 1);
  ::setenv("TESSEL_FAKE_CORE_LOG", (dir.path() / "calls").c_str(), 1);
  void* core = ::dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(core, nullptr) << ::dlerror();
  libkvit_handle handle = nullptr;
  // The functions are looked up in the copy, since a direct call would reach the core this test is
  // linked with; decltype only borrows their types from the header.
  ASSERT_EQ(reinterpret_cast<decltype(&libkvit_create)>(::dlsym(core, "libkvit_create"))(&handle), 0);
  EXPECT_EQ(reinterpret_cast<decltype(&libkvit_open)>(::dlsym(core, "libkvit_open"))(handle), -1);
  // The log is read while the copy is still loaded, so each line must be in the file by the time
  // its call returns.
  EXPECT_EQ(ts::test::read_lines(dir.path() / "calls"),
            (std::vector<std::string>{"libkvit_create(&0x0)", "libkvit_open(0x1001)"}));
  ::unsetenv("TESSEL_FAKE_CORE_SCRIPT");
  ::unsetenv("TESSEL_FAKE_CORE_LOG");
}

}  // namespace
