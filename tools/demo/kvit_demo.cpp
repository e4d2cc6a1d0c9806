// The main job of the project: a point-of-sale host that binds the core driver at run time,
// opens the bundled register emulator over loopback TCP, runs a driver script on the open
// register, opens the shift with a JSON task, sells through the exported calls and then with a
// JSON sell task, prints the tape, shows what the driver read from the register while opening
// it, and closes it again.
//
//   kvit_demo <libtessel_driver.so> <kkt_emulator>
#include <dlfcn.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "emulator_process.h"
#include "libkvit.h"

namespace {

template <typename F>
F need(void* library, const char* name) {
  void* symbol = ::dlsym(library, name);
  if (symbol == nullptr) {
    std::fprintf(stderr, "kvit_demo: %s is missing: %s\n", name, ::dlerror());
    std::exit(2);
  }
  return reinterpret_cast<F>(symbol);
}

std::string log_path() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // The driver ignores a relative value, as the XDG rules do.
  if (config != nullptr && *config == '/') return std::string(config) + "/Lirak/logs/tessel_driver.log";
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "") + "/.config/Lirak/logs/tessel_driver.log";
}

std::string read_from(const std::string& path, std::streamoff offset) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(0, std::ios::end);
  if (in.tellg() < offset) offset = 0;  // rotated meanwhile
  in.seekg(offset);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::streamoff size_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  return in ? static_cast<std::streamoff>(in.tellg()) : 0;
}

// The bytes of the register's answer to `request` ("a4 31") in the driver's exchange log,
// after its two status bytes.
std::vector<unsigned> answer_to(const std::string& log, const std::string& request) {
  const auto asked = log.find("[1][buffer] request " + request + " ");
  if (asked == std::string::npos) return {};
  const auto answered = log.find("[1][buffer] response ", asked);
  if (answered == std::string::npos) return {};
  std::istringstream hex(log.substr(answered + 21, log.find('\n', answered) - answered - 21));
  std::vector<unsigned> bytes;
  for (unsigned b = 0; hex >> std::hex >> b;) bytes.push_back(b);
  if (bytes.size() < 2) return {};
  return {bytes.begin() + 2, bytes.end()};
}

std::string line_after(const std::string& log, const std::string& marker) {
  const auto at = log.find(marker);
  if (at == std::string::npos) return {};
  return log.substr(at + marker.size(), log.find('\n', at) - at - marker.size());
}

}  // namespace

int main(int argc, char** argv) {
  constexpr const char* usage_text =
      "usage: kvit_demo <libtessel_driver.so> <kkt_emulator>\n"
      "  starts the register emulator on a free loopback port and opens it through the driver: a\n"
      "  driver script, a shift, a sale by the exported calls and one by a JSON task, the tape and\n"
      "  what the open read; then it closes the register (scripts/run.sh builds and runs it)\n"
      "  -h, --help  print this text and end\n";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(usage_text, stdout);
      return 0;
    }
    if (arg.empty() || arg[0] == '-' || i > 2) {
      std::fprintf(stderr, "kvit_demo: unknown argument %s\n%s", argv[i], usage_text);
      return 2;
    }
  }
  if (argc < 3) {
    std::fprintf(stderr, "kvit_demo: the driver and the emulator are needed\n%s", usage_text);
    return 2;
  }
  // The driver's texts are wide; printed as UTF-8 whatever the environment's locale.
  std::setlocale(LC_CTYPE, "C.UTF-8");
  void* driver = ::dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (driver == nullptr) {
    std::fprintf(stderr, "kvit_demo: cannot load %s: %s\n", argv[1], ::dlerror());
    return 2;
  }
  const auto create = need<int (*)(libkvit_handle*)>(driver, "libkvit_create");
  const auto destroy = need<void (*)(libkvit_handle*)>(driver, "libkvit_destroy");
  const auto version = need<const char* (*)()>(driver, "libkvit_get_version_string");
  const auto set_settings = need<int (*)(libkvit_handle, const wchar_t*)>(driver, "libkvit_set_settings");
  const auto open = need<int (*)(libkvit_handle)>(driver, "libkvit_open");
  const auto is_opened = need<int (*)(libkvit_handle)>(driver, "libkvit_is_opened");
  const auto close = need<int (*)(libkvit_handle)>(driver, "libkvit_close");
  const auto error_code = need<int (*)(libkvit_handle)>(driver, "libkvit_error_code");
  const auto error_description = need<int (*)(libkvit_handle, wchar_t*, int)>(driver, "libkvit_error_description");
  const auto set_param_str = need<void (*)(libkvit_handle, int, const wchar_t*)>(driver, "libkvit_set_param_str");
  const auto get_param_str = need<int (*)(libkvit_handle, int, wchar_t*, int)>(driver, "libkvit_get_param_str");
  const auto exec_driver_script = need<int (*)(libkvit_handle)>(driver, "libkvit_exec_driver_script");
  const auto set_param_int = need<void (*)(libkvit_handle, int, int)>(driver, "libkvit_set_param_int");
  const auto set_param_double = need<void (*)(libkvit_handle, int, double)>(driver, "libkvit_set_param_double");
  const auto open_shift = need<int (*)(libkvit_handle)>(driver, "libkvit_open_shift");
  const auto open_receipt = need<int (*)(libkvit_handle)>(driver, "libkvit_open_receipt");
  const auto registration = need<int (*)(libkvit_handle)>(driver, "libkvit_registration");
  const auto payment = need<int (*)(libkvit_handle)>(driver, "libkvit_payment");
  const auto close_receipt = need<int (*)(libkvit_handle)>(driver, "libkvit_close_receipt");
  const auto process_json = need<int (*)(libkvit_handle)>(driver, "libkvit_process_json");

  ts::demo::emulator_process emulator;
  if (!emulator.start(argv[2])) {
    std::fprintf(stderr, "kvit_demo: the register emulator %s did not start\n", argv[2]);
    return 1;
  }
  const std::string log = log_path();
  const std::streamoff log_start = size_of(log);

  libkvit_handle handle = nullptr;
  if (create(&handle) != 0 || handle == nullptr) {
    std::fprintf(stderr, "kvit_demo: libkvit_create failed\n");
    return 1;
  }
  std::printf("driver version: %s\n", version());
  // Always the emulator on loopback: the driver's default register address is never dialled.
  const std::wstring settings = L"{\"Model\": 500, \"Port\": 2, \"IPAddress\": \"127.0.0.1\", \"IPPort\": " +
                                std::to_wstring(emulator.port()) + L"}";
  int result = set_settings(handle, settings.c_str());
  if (result == 0) result = open(handle);
  if (result != 0) {
    wchar_t text[256] = {};
    error_description(handle, text, 256);
    std::printf("open failed: %d %ls\n", error_code(handle), text);
    destroy(&handle);
    return 1;
  }
  std::printf("register on 127.0.0.1:%d opened: %s\n", emulator.port(), is_opened(handle) == 1 ? "yes" : "no");

  // A driver script in the device's script engine: it reads the driver through Kvit and
  // answers with Kvit.ok, whose value comes back as JSON text.
  set_param_str(handle, LIBKVIT_PARAM_SCRIPT_CODE,
                L"var settings = JSON.parse(Kvit.getSettings());\n"
                L"return Kvit.ok({ driver: Kvit.version(), model: settings.Model, port: settings.IPPort,\n"
                L"                 greeting: __scriptParams.greeting, opened: Kvit.errorCode() === 0 });");
  set_param_str(handle, LIBKVIT_PARAM_SCRIPT_PARAMS, L"{\"greeting\": \"Привет от скрипта\"}");
  const int script = exec_driver_script(handle);
  wchar_t script_result[1024] = {};
  get_param_str(handle, LIBKVIT_PARAM_SCRIPT_RESULT, script_result, 1024);
  if (script == 0) {
    std::printf("driver script result: %ls\n", script_result);
  } else {
    wchar_t text[256] = {};
    error_description(handle, text, 256);
    std::printf("driver script failed: %d %ls\n", error_code(handle), text);
  }

  // A JSON task in, its answer out: the code, its text and the result JSON.
  auto json_task = [&](const char* what, const wchar_t* task) {
    set_param_str(handle, LIBKVIT_PARAM_JSON_DATA, task);
    const int done = process_json(handle);
    // The error is read before the answer: every later call starts with no error.
    const int code = error_code(handle);
    wchar_t text[256] = {};
    error_description(handle, text, 256);
    std::vector<wchar_t> answer(8192);
    get_param_str(handle, LIBKVIT_PARAM_JSON_DATA, answer.data(), static_cast<int>(answer.size()));
    std::printf("JSON %s: %d %ls %ls\n", what, code, text, answer.data());
    return done == 0;
  };
  auto sale_step = [&](const char* what, int step_result) {
    if (step_result == 0) return true;
    wchar_t text[256] = {};
    error_description(handle, text, 256);
    std::printf("%s failed: %d %ls\n", what, error_code(handle), text);
    return false;
  };
  // The shift, opened by a JSON task, or by the exported call should the task fail.
  bool sold = json_task("openShift", L"{\"type\": \"openShift\", \"operator\": {\"name\": \"Иванова\"}}") ||
              sale_step("open shift", open_shift(handle));
  // A sale through the exported calls: a receipt of two positions paid in cash with change.
  set_param_int(handle, LIBKVIT_PARAM_RECEIPT_TYPE, LIBKVIT_RT_SELL);
  sold = sold && sale_step("open receipt", open_receipt(handle));
  const struct {
    const wchar_t* name;
    double price;
    double quantity;
  } goods[] = {{L"Хлеб ржаной", 45.50, 2}, {L"Молоко 3,2%", 89.90, 1}};
  for (const auto& g : goods) {
    if (!sold) break;
    set_param_str(handle, LIBKVIT_PARAM_COMMODITY_NAME, g.name);
    set_param_double(handle, LIBKVIT_PARAM_PRICE, g.price);
    set_param_double(handle, LIBKVIT_PARAM_QUANTITY, g.quantity);
    set_param_int(handle, LIBKVIT_PARAM_TAX_TYPE, LIBKVIT_TAX_VAT10);
    sold = sale_step("registration", registration(handle));
  }
  set_param_int(handle, LIBKVIT_PARAM_PAYMENT_TYPE, LIBKVIT_PT_CASH);
  set_param_double(handle, LIBKVIT_PARAM_PAYMENT_SUM, 200);
  sold = sold && sale_step("payment", payment(handle));
  sold = sold && sale_step("close receipt", close_receipt(handle));
  std::printf("sale printed: %s\n", sold ? "yes" : "no");
  // The same kind of sale as one JSON task.
  json_task("sell",
            L"{\"type\": \"sell\", \"items\": [{\"type\": \"position\", \"name\": \"Сыр\", \"price\": 120, "
            L"\"quantity\": 1.5, \"amount\": 180, \"tax\": {\"type\": \"vat10\"}}], "
            L"\"payments\": [{\"type\": \"cash\", \"sum\": 200}]}");
  std::printf("the register's tape:\n");
  for (const std::string& line : emulator.tape()) std::printf("  | %s\n", line.c_str());

  const int closed = close(handle);
  destroy(&handle);  // the last handle: the driver's run ends and its log is complete
  std::printf("register closed: %s\n", closed == 0 ? "yes" : "no");

  const std::string exchange = read_from(log, log_start);
  std::string fn_serial;
  for (unsigned b : answer_to(exchange, "a4 31")) fn_serial += static_cast<char>(b);
  const std::vector<unsigned> ffd = answer_to(exchange, "a4 3a");
  std::printf("read while opening:\n");
  std::printf("  FN serial number: %s\n", fn_serial.empty() ? "?" : fn_serial.c_str());
  if (ffd.size() >= 2)
    std::printf("  FFD versions: %u, %u\n", ffd[0], ffd[1]);
  else
    std::printf("  FFD versions: ?\n");
  const std::string firmware = line_after(exchange, "Start work with kkt version: ");
  std::printf("  firmware version: %s\n", firmware.empty() ? "?" : firmware.c_str());
  std::printf("driver log: %s\n", log.c_str());
  return 0;
}
