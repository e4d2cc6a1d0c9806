// JSON tasks from the command line: a point-of-sale host that binds a driver library at run time
// (the core driver, or the loader with the kvit10.ini beside it), opens the bundled register
// emulator over loopback TCP, runs each task through libkvit_process_json, prints its answer and
// then the register's tape, and closes the register.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "emulator_process.h"
#include "libkvit.h"

namespace {

const char* const usage_text =
    "usage: kvit_json [--ofd-wait SECONDS] <driver library> <kkt_emulator> <task>...\n"
    "  Starts the register emulator on a free port of 127.0.0.1, opens it through the driver\n"
    "  library (libtessel_driver.so, or the loader libkvit10.so with its kvit10.ini), runs\n"
    "  every task with libkvit_process_json and prints its error code, description and answer,\n"
    "  then what the register printed. A task is a JSON text, @FILE for the text of a file, or\n"
    "  - for standard input. The driver's trace of its calls goes to standard error. Exits 0\n"
    "  when every task answered 0, 1 otherwise.\n"
    "  --ofd-wait SECONDS: after the tasks, waits up to SECONDS (1 to 600) for the register's\n"
    "  FN to have sent every document to its OFD (the ofdExchangeStatus task's notSentCount\n"
    "  at 0), prints the documents still waiting, and exits 1 when some still wait.\n";

int usage(const char* complaint) {
  std::fprintf(stderr, "kvit_json: %s\n%s", complaint, usage_text);
  return 2;
}

template <typename F>
F need(void* library, const char* name) {
  void* symbol = ::dlsym(library, name);
  if (symbol == nullptr) {
    std::fprintf(stderr, "kvit_json: %s is missing: %s\n", name, ::dlerror());
    std::exit(2);
  }
  return reinterpret_cast<F>(symbol);
}

// The task's UTF-8 text, or false when a file cannot be read.
bool task_text(const std::string& argument, std::string& text) {
  if (argument == "-") {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    return true;
  }
  if (argument.size() > 1 && argument[0] == '@') {
    std::ifstream in(argument.substr(1), std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return true;
  }
  text = argument;
  return true;
}

// UTF-8 to the driver's wide text and back, in the C.UTF-8 locale set in main.
std::wstring wide(const std::string& text) {
  std::wstring out(text.size() + 1, L'\0');
  const std::size_t n = std::mbstowcs(out.data(), text.c_str(), out.size());
  if (n == static_cast<std::size_t>(-1)) return {};
  out.resize(n);
  return out;
}

struct driver_calls {
  int (*create)(libkvit_handle*);
  void (*destroy)(libkvit_handle*);
  const char* (*version)();
  int (*set_settings)(libkvit_handle, const wchar_t*);
  int (*open)(libkvit_handle);
  int (*close)(libkvit_handle);
  int (*error_code)(libkvit_handle);
  int (*error_description)(libkvit_handle, wchar_t*, int);
  void (*set_param_str)(libkvit_handle, int, const wchar_t*);
  int (*get_param_str)(libkvit_handle, int, wchar_t*, int);
  int (*process_json)(libkvit_handle);

  explicit driver_calls(void* library)
      : create(need<decltype(create)>(library, "libkvit_create")),
        destroy(need<decltype(destroy)>(library, "libkvit_destroy")),
        version(need<decltype(version)>(library, "libkvit_get_version_string")),
        set_settings(need<decltype(set_settings)>(library, "libkvit_set_settings")),
        open(need<decltype(open)>(library, "libkvit_open")),
        close(need<decltype(close)>(library, "libkvit_close")),
        error_code(need<decltype(error_code)>(library, "libkvit_error_code")),
        error_description(need<decltype(error_description)>(library, "libkvit_error_description")),
        set_param_str(need<decltype(set_param_str)>(library, "libkvit_set_param_str")),
        get_param_str(need<decltype(get_param_str)>(library, "libkvit_get_param_str")),
        process_json(need<decltype(process_json)>(library, "libkvit_process_json")) {}

  // A text output: the first call asks for its size, the second takes it.
  std::wstring text_of(libkvit_handle h, int id) const {
    const int size = get_param_str(h, id, nullptr, 0);
    if (size <= 0) return {};
    std::vector<wchar_t> text(static_cast<std::size_t>(size));
    get_param_str(h, id, text.data(), size);
    return text.data();
  }

  std::wstring error_text(libkvit_handle h) const {
    const int size = error_description(h, nullptr, 0);
    if (size <= 0) return {};
    std::vector<wchar_t> text(static_cast<std::size_t>(size));
    error_description(h, text.data(), size);
    return text.data();
  }
};

// The FN's documents not yet sent to the OFD once none waits or the seconds have passed, read
// with the ofdExchangeStatus task; -1 when the task does not answer.
int wait_for_ofd(const driver_calls& kvit, libkvit_handle handle, int seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int waiting = -1;
  while (true) {
    kvit.set_param_str(handle, LIBKVIT_PARAM_JSON_DATA, L"{\"type\": \"ofdExchangeStatus\"}");
    waiting = -1;
    if (kvit.process_json(handle) == 0) {
      const std::wstring answer = kvit.text_of(handle, LIBKVIT_PARAM_JSON_DATA);
      const std::wstring key = L"\"notSentCount\":";
      const auto at = answer.find(key);
      if (at != std::wstring::npos)
        waiting = static_cast<int>(std::wcstol(answer.c_str() + at + key.size(), nullptr, 10));
    }
    if (waiting == 0 || std::chrono::steady_clock::now() >= until) return waiting;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(usage_text, stdout);
      return 0;
    }
  }
  int ofd_wait_s = 0;
  if (argc > 1 && std::strcmp(argv[1], "--ofd-wait") == 0) {
    char* end = nullptr;
    const long seconds = argc > 2 ? std::strtol(argv[2], &end, 10) : 0;
    if (argc <= 2 || *end != '\0' || seconds < 1 || seconds > 600) return usage("--ofd-wait needs 1 to 600 seconds");
    ofd_wait_s = static_cast<int>(seconds);
    argv += 2;
    argc -= 2;
  }
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--", 2) == 0) return usage((std::string("unknown argument ") + argv[i]).c_str());
  }
  if (argc < 4) return usage("a driver library, the emulator and at least one task are needed");
  // The driver's texts are wide; read and printed as UTF-8 whatever the environment's locale.
  std::setlocale(LC_CTYPE, "C.UTF-8");
  std::vector<std::wstring> tasks;
  for (int i = 3; i < argc; ++i) {
    std::string text;
    if (!task_text(argv[i], text)) {
      std::fprintf(stderr, "kvit_json: cannot read the task file %s\n", argv[i] + 1);
      return 2;
    }
    tasks.push_back(wide(text));
    if (tasks.back().empty()) {
      std::fprintf(stderr, "kvit_json: task %d is empty or not UTF-8\n", i - 2);
      return 2;
    }
  }
  void* library = ::dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::fprintf(stderr, "kvit_json: cannot load %s: %s\n", argv[1], ::dlerror());
    return 2;
  }
  const driver_calls kvit(library);
  // Every exported call names itself on standard output: that trace goes to standard error,
  // the report to the standard output given.
  const int report_fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
  FILE* report = report_fd >= 0 ? ::fdopen(report_fd, "w") : nullptr;
  if (report == nullptr || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) return 1;
  ts::demo::emulator_process emulator;
  if (!emulator.start(argv[2])) {
    std::fprintf(stderr, "kvit_json: the register emulator %s did not start\n", argv[2]);
    return 1;
  }

  libkvit_handle handle = nullptr;
  if (kvit.create(&handle) != 0 || handle == nullptr) {
    std::fprintf(stderr, "kvit_json: libkvit_create failed (driver version %s)\n", kvit.version());
    return 1;
  }
  std::fprintf(report, "driver version: %s\n", kvit.version());
  // Always the emulator on loopback: the driver's default register address is never dialled.
  const std::wstring settings = L"{\"Model\": 500, \"Port\": 2, \"IPAddress\": \"127.0.0.1\", \"IPPort\": " +
                                std::to_wstring(emulator.port()) + L"}";
  if (kvit.set_settings(handle, settings.c_str()) != 0 || kvit.open(handle) != 0) {
    std::fprintf(report, "open failed: %d %ls\n", kvit.error_code(handle), kvit.error_text(handle).c_str());
    kvit.destroy(&handle);
    return 1;
  }
  bool all_done = true;
  for (const std::wstring& task : tasks) {
    kvit.set_param_str(handle, LIBKVIT_PARAM_JSON_DATA, task.c_str());
    const int done = kvit.process_json(handle);
    // The error is read before the answer: every later call starts with no error.
    const int code = kvit.error_code(handle);
    const std::wstring description = kvit.error_text(handle);
    const std::wstring answer = kvit.text_of(handle, LIBKVIT_PARAM_JSON_DATA);
    std::wstring shown = task;
    while (!shown.empty() && std::iswspace(static_cast<wint_t>(shown.back()))) shown.pop_back();
    std::fprintf(report, "task %ls\n  answered %d %ls\n  %ls\n", shown.c_str(), code, description.c_str(),
                 answer.c_str());
    all_done = all_done && done == 0;
  }
  if (ofd_wait_s > 0) {
    const int waiting = wait_for_ofd(kvit, handle, ofd_wait_s);
    std::fprintf(report, "documents waiting for the OFD: %d\n", waiting);
    all_done = all_done && waiting == 0;
  }
  const std::vector<std::string> tape = emulator.tape();
  std::fprintf(report, "the register's tape:%s\n", tape.empty() ? " nothing printed" : "");
  for (const std::string& line : tape) std::fprintf(report, "  | %s\n", line.c_str());
  kvit.close(handle);
  kvit.destroy(&handle);
  return all_done ? 0 : 1;
}
