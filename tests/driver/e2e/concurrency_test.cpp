// Sixteen callers at once, each on its own handle and its own register, each making a long
// run of mixed calls: parameters of every kind in and out, settings, closing and opening
// again, register queries and calls that fail. Every result a caller gets is its own: its
// values, its register's serial number and clock, its own error code. Run under
// ThreadSanitizer too, for the calling frame of the exports.
#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "kkt_emulator/emulator.h"
#include "libkvit.h"
#include "support/temp_dir.h"

namespace {

constexpr int callers = 16;

// The ThreadSanitizer tree makes each call some fifty times slower: it runs fewer of them.
#ifndef TS_CONCURRENCY_DEFAULT_CALLS
#define TS_CONCURRENCY_DEFAULT_CALLS 200
#endif

int calls_per_caller() {
  const char* text = std::getenv("TS_CONCURRENCY_CALLS");
  const int n = text != nullptr ? std::atoi(text) : 0;
  return n > 0 ? n : TS_CONCURRENCY_DEFAULT_CALLS;
}

std::wstring wide(const std::string& utf8) { return QString::fromStdString(utf8).toStdWString(); }
std::string narrow(const std::wstring& text) { return QString::fromStdWString(text).toStdString(); }

std::vector<std::uint8_t> vln(std::uint64_t value) {
  std::vector<std::uint8_t> bytes;
  do {
    bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
    value >>= 8;
  } while (value != 0);
  return bytes;
}

void append_tlv(std::vector<std::uint8_t>& out, std::uint16_t tag, const std::vector<std::uint8_t>& value) {
  out.insert(out.end(), {static_cast<std::uint8_t>(tag), static_cast<std::uint8_t>(tag >> 8),
                         static_cast<std::uint8_t>(value.size()), static_cast<std::uint8_t>(value.size() >> 8)});
  out.insert(out.end(), value.begin(), value.end());
}

// One caller: its register, its handle, and what it expects back.
class caller {
 public:
  explicit caller(int index) : index_(index), random_(static_cast<unsigned>(1000 + index)) {}

  // Runs on the test's thread: the register with its own identity, and the handle opened on it.
  bool start(std::string& why) {
    // The driver numbers its handles from 1: each register knows every number they take here,
    // and each of its devices has this caller's serial number and clock.
    ts::kkt_emulator::options opts;
    opts.uids.clear();
    for (int uid = 1; uid <= callers; ++uid) opts.uids.push_back(std::to_string(uid));
    register_ = std::make_unique<ts::kkt_emulator::emulator>(opts);
    serial_ = "0010670000" + std::to_string(1000 + index_);
    clock_ = 1767225600 + static_cast<std::int64_t>(index_) * 86400 * 40;  // 2026-01-01 plus 40 days a caller
    for (const std::string& uid : opts.uids) {
      register_->change_device(uid, [&](ts::kkt_emulator::register_model& m) {
        m.serial_number = serial_;
        m.clock.stopped_at = clock_;
      });
    }
    if (!register_->start(&why)) return false;
    if (libkvit_create(&handle_) != 0) return fail(why, "create");
    if (libkvit_set_settings(handle_, wide(settings("start")).c_str()) != 0) return fail(why, "settings");
    if (libkvit_open(handle_) != 0) return fail(why, "open");
    return true;
  }
  void finish() {
    libkvit_close(handle_);
    libkvit_destroy(&handle_);
  }

  // Runs on the caller's own thread; failures are kept as text, checked by the test's thread.
  void run(int calls) {
    for (int n = 0; n < calls; ++n) {
      // A close waits 300 ms on the driver's one thread: two reopens a caller, amid the rest.
      const bool reopen = n == calls / 3 || n == 2 * calls / 3;
      switch (reopen ? 5 : random_() % 5) {
        case 0:
          tlv_of_every_kind(n);
          break;
        case 1:
          tag_information(n);
          break;
        case 2:
          register_status(n);
          break;
        case 3:
          single_setting(n);
          break;
        case 4:
          refused_calls(n);
          break;
        case 5:
          reopen_with_settings(n);
          break;
      }
    }
  }

  const std::vector<std::string>& failures() const { return failures_; }
  int index() const { return index_; }

 private:
  std::string settings(const std::string& marker) const {
    return R"({"Model": 500, "Port": 2, "IPAddress": "127.0.0.1", "IPPort": )" + std::to_string(register_->port()) +
           R"(, "RemoteServerAddr": "caller-)" + std::to_string(index_) + "-" + marker + R"("})";
  }
  bool fail(std::string& why, const char* what) {
    why = std::string(what) + " failed: " + std::to_string(libkvit_error_code(handle_));
    return false;
  }
  void expect(bool condition, int n, const std::string& what) {
    if (!condition)
      failures_.push_back("caller " + std::to_string(index_) + " call " + std::to_string(n) + ": " + what);
  }
  std::string get_str(int id) {
    std::vector<wchar_t> text(4096);
    const int size = libkvit_get_param_str(handle_, id, text.data(), static_cast<int>(text.size()));
    return size <= 0 ? std::string() : narrow(text.data());
  }

  // Fiscal tags of every kind set, and their TLVs formed by the driver.
  void tlv_of_every_kind(int n) {
    const std::string text = "caller-" + std::to_string(index_) + "-" + std::to_string(n);
    const std::uint32_t number = static_cast<std::uint32_t>(index_) * 100000u + static_cast<std::uint32_t>(n);
    const std::vector<std::uint8_t> bytes = {static_cast<std::uint8_t>(index_), static_cast<std::uint8_t>(n),
                                             static_cast<std::uint8_t>(n >> 8)};
    libkvit_set_param_str(handle_, 1227, wide(text).c_str());
    libkvit_set_param_int(handle_, 9001, static_cast<int>(number));
    libkvit_set_param_double(handle_, 9002, n + 0.25);
    libkvit_set_param_bool(handle_, 9003, n % 2);
    libkvit_set_param_bytearray(handle_, 9004, bytes.data(), static_cast<int>(bytes.size()));
    libkvit_set_param_datetime(handle_, 9005, 2000 + index_, 1 + n % 12, 1 + n % 28, 0, 0, 0);
    expect(libkvit_util_form_tlv(handle_) == 0, n, "form_tlv " + std::to_string(libkvit_error_code(handle_)));
    std::vector<std::uint8_t> expected;
    append_tlv(expected, 1227, std::vector<std::uint8_t>(text.begin(), text.end()));
    append_tlv(expected, 9001, vln(number));
    std::vector<std::uint8_t> fvln = {2};
    const std::vector<std::uint8_t> mantissa = vln(static_cast<std::uint64_t>(n) * 100 + 25);
    fvln.insert(fvln.end(), mantissa.begin(), mantissa.end());
    append_tlv(expected, 9002, fvln);
    append_tlv(expected, 9003, {static_cast<std::uint8_t>(n % 2)});
    append_tlv(expected, 9004, bytes);
    const QDateTime moment(QDate(2000 + index_, 1 + n % 12, 1 + n % 28), QTime(0, 0), Qt::UTC);
    append_tlv(expected, 9005, vln(static_cast<std::uint64_t>(moment.toSecsSinceEpoch())));
    std::vector<std::uint8_t> got(1024);
    const unsigned size = libkvit_get_param_bytearray(handle_, LIBKVIT_PARAM_TAG_VALUE, got.data(), 1024);
    got.resize(size <= 1024 ? size : 0);
    expect(got == expected, n, "the TLVs of its own tags");
  }

  // A tag's dictionary entry: text, number and flag read back.
  void tag_information(int n) {
    static const struct {
      int tag;
      const char* name;
      int type;
    } tags[] = {{1227, "Покупатель (клиент)", 1}, {1192, "Дополнительный реквизит чека (БСО)", 1}};
    const auto& t = tags[(index_ + n) % 2];
    libkvit_set_param_int(handle_, LIBKVIT_PARAM_TAG_NUMBER, t.tag);
    expect(libkvit_util_tag_info(handle_) == 0, n, "tag_info");
    expect(get_str(LIBKVIT_PARAM_TAG_NAME) == t.name, n, "tag name " + get_str(LIBKVIT_PARAM_TAG_NAME));
    expect(libkvit_get_param_int(handle_, LIBKVIT_PARAM_TAG_TYPE) == t.type, n, "tag type");
    expect(libkvit_get_param_bool(handle_, LIBKVIT_PARAM_TAG_IS_COMPLEX) == 0, n, "tag is complex");
  }

  // The register's status: its serial number and its standing clock are this caller's.
  void register_status(int n) {
    libkvit_set_param_int(handle_, LIBKVIT_PARAM_DATA_TYPE, LIBKVIT_DT_STATUS);
    expect(libkvit_query_data(handle_) == 0, n, "query_data " + std::to_string(libkvit_error_code(handle_)));
    expect(get_str(LIBKVIT_PARAM_SERIAL_NUMBER) == serial_, n, "serial number " + get_str(LIBKVIT_PARAM_SERIAL_NUMBER));
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    libkvit_get_param_datetime(handle_, LIBKVIT_PARAM_DATE_TIME, &y, &mo, &d, &h, &mi, &s);
    const QDateTime expected = QDateTime::fromSecsSinceEpoch(clock_, Qt::UTC);
    expect(QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC) == expected, n, "the register's clock");
    expect(libkvit_get_param_double(handle_, LIBKVIT_PARAM_RECEIPT_SUM) == 0.0, n, "receipt sum");
  }

  void single_setting(int n) {
    const std::string value = "caller-" + std::to_string(index_) + "-single-" + std::to_string(n);
    libkvit_set_single_setting(handle_, L"RemoteServerAddr", wide(value).c_str());
    wchar_t text[256] = {};
    libkvit_get_single_setting(handle_, L"RemoteServerAddr", text, 256);
    expect(narrow(text) == value, n, "single setting " + narrow(text));
  }

  // Calls that fail, locally and in the register: each handle keeps its own code.
  void refused_calls(int n) {
    libkvit_set_param_datetime(handle_, LIBKVIT_PARAM_DATE_TIME, 2026, 13, 1, 0, 0, 0);
    expect(libkvit_error_code(handle_) == LIBKVIT_ERROR_INVALID_PARAM, n,
           "a month 13 is refused: " + std::to_string(libkvit_error_code(handle_)));
    libkvit_set_param_int(handle_, LIBKVIT_PARAM_PAYMENT_TYPE, LIBKVIT_PT_CASH);
    libkvit_set_param_double(handle_, LIBKVIT_PARAM_PAYMENT_SUM, 10);
    expect(libkvit_payment(handle_) == -1, n, "a payment without a receipt fails");
    expect(libkvit_error_code(handle_) == LIBKVIT_ERROR_DENIED_IN_CLOSED_RECEIPT, n,
           "payment refused: " + std::to_string(libkvit_error_code(handle_)));
    wchar_t text[256] = {};
    expect(libkvit_error_description(handle_, text, 256) > 0, n, "an error description");
  }

  // Closed, given settings of its own, opened again: the settings read back are its own.
  void reopen_with_settings(int n) {
    expect(libkvit_close(handle_) == 0, n, "close");
    expect(libkvit_is_opened(handle_) == 0, n, "closed");
    const std::string marker = "reopen-" + std::to_string(n);
    expect(libkvit_set_settings(handle_, wide(settings(marker)).c_str()) == 0, n, "settings");
    expect(libkvit_open(handle_) == 0, n, "open " + std::to_string(libkvit_error_code(handle_)));
    std::vector<wchar_t> text(8192);
    libkvit_get_settings(handle_, text.data(), static_cast<int>(text.size()));
    const std::string got = narrow(text.data());
    expect(got.find("caller-" + std::to_string(index_) + "-" + marker + "\"") != std::string::npos, n,
           "its own settings: " + got);
    expect(got.find(std::to_string(register_->port())) != std::string::npos, n, "its own port");
  }

  const int index_;
  std::mt19937 random_;
  std::unique_ptr<ts::kkt_emulator::emulator> register_;
  std::string serial_;
  std::int64_t clock_ = 0;
  libkvit_handle handle_ = nullptr;
  std::vector<std::string> failures_;
};

TEST(concurrency, sixteen_callers_on_their_own_handles_and_registers_each_get_their_own_results) {
  (void)ts::test::process_config_home();
  std::vector<std::unique_ptr<caller>> all;
  for (int i = 0; i < callers; ++i) {
    all.push_back(std::make_unique<caller>(i));
    std::string why;
    ASSERT_TRUE(all.back()->start(why)) << "caller " << i << ": " << why;
  }
  const int calls = calls_per_caller();
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (auto& c : all) {
    threads.emplace_back([&ready, &c, calls] {
      // All callers start together, so that their calls overlap.
      ++ready;
      while (ready.load() < callers) std::this_thread::yield();
      c->run(calls);
    });
  }
  for (auto& t : threads) t.join();
  for (auto& c : all) {
    for (const std::string& failure : c->failures()) ADD_FAILURE() << failure;
    c->finish();
  }
}

}  // namespace
