// The Windows add-in as the 1C:Enterprise platform for Windows meets it. The platform is built by
// Microsoft's compiler; this stand-in knows nothing of the add-in's own headers and lays its
// tables out as that compiler does, written down by hand:
// - every interface's table starts with one slot, the deleting destructor (a flags word in, the
//   object out, "thiscall" on 32-bit), which the platform's objects must never see called; then
//   its operations, each __stdcall with the object as its first argument;
// - the object's three interfaces lie one pointer apart: its init-done table (Init,
//   setMemManager, GetInfo, Done), its language-extender table (RegisterExtensionAs, GetNProps,
//   FindProp, GetPropName, GetPropVal, SetPropVal, IsPropReadable, IsPropWritable, GetNMethods,
//   FindMethod, GetMethodName, GetNParams, GetParamDefValue, HasRetVal, CallAsProc, CallAsFunc)
//   and its locale table (SetLocale);
// - the memory manager's table holds AllocMemory and FreeMemory, the connection's AddError, Read,
//   Write, RegisterProfileAs, SetEventBufferDepth, GetEventBufferDepth, ExternalEvent,
//   CleanEventBuffer, SetStatusLine and ResetStatusLine;
// - a variant is a 48-byte record, 32- and 64-bit alike: a 40-byte union (a 36-byte tm), the
//   array length at 40 and the type code at 44; a text is a pointer at 0 and its length in
//   UTF-16 units right after the pointer.
// The add-in is loaded with LoadLibraryW and finds its core driver as it would on a till: in the
// program's folder, or in the folder the registry names.
#include <gtest/gtest.h>
#include <windows.h>
// windows.h first
#include <shlobj.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "case_folder.h"

namespace {

using namespace ts::windows_test;

#if defined(__i386__)
#define TS_THISCALL __attribute__((thiscall))
#else
#define TS_THISCALL
#endif

using unit = wchar_t;  // the platform's text unit on Windows

// The platform's variant, read and written by offset.
struct alignas(8) variant {
  unsigned char bytes[48] = {};

  std::uint16_t type() const { return read<std::uint16_t>(44); }
  std::uint32_t elements() const { return read<std::uint32_t>(40); }
  std::int32_t i4() const { return read<std::int32_t>(0); }
  bool boolean() const { return read<unsigned char>(0) != 0; }
  const unit* text() const { return read<const unit*>(0); }
  std::uint32_t text_length() const { return read<std::uint32_t>(sizeof(void*)); }
  std::wstring wide_text() const { return text() != nullptr ? std::wstring(text(), text_length()) : std::wstring(); }

  void set_type(std::uint16_t t) { write(44, t); }
  void set_text(const unit* units, std::uint32_t length) {
    set_type(22);
    write(0, units);
    write(sizeof(void*), length);
  }
  void set_r4(float value) {
    set_type(4);
    write(0, value);
  }
  void set_bool(bool value) {
    set_type(11);
    write(0, static_cast<unsigned char>(value ? 1 : 0));
  }

 private:
  template <typename T>
  T read(std::size_t at) const {
    T v;
    std::memcpy(&v, bytes + at, sizeof v);
    return v;
  }
  template <typename T>
  void write(std::size_t at, T v) {
    std::memcpy(bytes + at, &v, sizeof v);
  }
};
static_assert(sizeof(variant) == 48, "the platform's variant is 48 bytes");

std::size_t terminated_length(const unit* text) {
  std::size_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

// The slot the platform's compiler gives a virtual destructor. Nobody may call it on the
// platform's objects: a call here means the add-in's tables are one slot off.
int destructor_slot_calls = 0;
void* TS_THISCALL platform_destructor(void* self, unsigned int) {
  ++destructor_slot_calls;
  return self;
}

// The platform's memory manager: a table pointer, then its own state.
struct memory_manager {
  const void* const* table;
  std::map<void*, unsigned long> given;

  static bool __stdcall alloc(memory_manager* self, void** memory, unsigned long bytes) {
    *memory = std::calloc(1, bytes);
    self->given[*memory] = bytes;
    return *memory != nullptr;
  }
  static void __stdcall free(memory_manager* self, void** memory) {
    self->given.erase(*memory);
    std::free(*memory);
    *memory = nullptr;
  }
  static const void* const table_of[3];

  memory_manager() : table(table_of) {}
  ~memory_manager() {
    for (auto& block : given) std::free(block.first);
  }
};
const void* const memory_manager::table_of[3] = {reinterpret_cast<const void*>(&platform_destructor),
                                                 reinterpret_cast<const void*>(&memory_manager::alloc),
                                                 reinterpret_cast<const void*>(&memory_manager::free)};

struct error_report {
  unsigned short code;
  std::wstring source;
  std::wstring description;
  long scode;
};

// The platform's connection: a table pointer, then its own state.
struct connection {
  const void* const* table;
  std::vector<std::string> calls;
  std::vector<error_report> errors;

  static bool __stdcall add_error(connection* self, unsigned short code, const unit* source, const unit* description,
                                  long scode) {
    self->calls.push_back("AddError");
    self->errors.push_back({code, source, description, scode});
    return true;
  }
  // Every other slot answers as a platform that has none of it, and says which slot it was.
  // Each takes its own arguments: a __stdcall function clears them off the stack itself.
  template <int Slot, typename R, typename... A>
  static R __stdcall other(connection* self, A...) {
    self->calls.push_back("slot " + std::to_string(Slot));
    return R();
  }
  static const void* const table_of[11];

  connection() : table(table_of) {}
};
const void* const connection::table_of[11] = {
    reinterpret_cast<const void*>(&platform_destructor),
    reinterpret_cast<const void*>(&connection::add_error),
    reinterpret_cast<const void*>(&connection::other<2, bool, unit*, variant*, long*, unit**>),  // Read
    reinterpret_cast<const void*>(&connection::other<3, bool, unit*, variant*>),                 // Write
    reinterpret_cast<const void*>(&connection::other<4, bool, unit*>),                           // RegisterProfileAs
    reinterpret_cast<const void*>(&connection::other<5, bool, long>),                            // SetEventBufferDepth
    reinterpret_cast<const void*>(&connection::other<6, long>),                                  // GetEventBufferDepth
    reinterpret_cast<const void*>(&connection::other<7, bool, unit*, unit*, unit*>),             // ExternalEvent
    reinterpret_cast<const void*>(&connection::other<8, int>),                                   // CleanEventBuffer
    reinterpret_cast<const void*>(&connection::other<9, bool, unit*>),                           // SetStatusLine
    reinterpret_cast<const void*>(&connection::other<10, int>)};                                 // ResetStatusLine

// The add-in's object as the platform holds it: three table pointers one pointer apart.
class component {
 public:
  explicit component(void* object) : object_(object) {}

  // The init-done table.
  bool Init(connection* c) { return call<bool, void*>(0, 1, c); }
  bool setMemManager(memory_manager* m) { return call<bool, void*>(0, 2, m); }
  long GetInfo() { return call<long>(0, 3); }
  // The language-extender table.
  bool RegisterExtensionAs(unit** name) { return call<bool, unit**>(1, 1, name); }
  long GetNProps() { return call<long>(1, 2); }
  long FindProp(const wchar_t* name) { return call<long, const unit*>(1, 3, name); }
  long GetNMethods() { return call<long>(1, 9); }
  long FindMethod(const wchar_t* name) { return call<long, const unit*>(1, 10, name); }
  const unit* GetMethodName(long index, long alias) { return call<const unit*, long, long>(1, 11, index, alias); }
  long GetNParams(long index) { return call<long, long>(1, 12, index); }
  bool HasRetVal(long index) { return call<bool, long>(1, 14, index); }
  bool CallAsProc(long index, variant* params, long count) {
    return call<bool, long, variant*, long>(1, 15, index, params, count);
  }
  bool CallAsFunc(long index, variant* result, variant* params, long count) {
    return call<bool, long, variant*, variant*, long>(1, 16, index, result, params, count);
  }
  // The locale table.
  void SetLocale(const wchar_t* locale) { call<void, const unit*>(2, 1, locale); }

  void* object() const { return object_; }

 private:
  template <typename R, typename... A>
  R call(int table, int slot, A... args) {
    void* part = static_cast<char*>(object_) + table * sizeof(void*);
    const void* const* functions = *static_cast<const void* const* const*>(part);
    using function = R(__stdcall*)(void*, A...);
    return reinterpret_cast<function>(const_cast<void*>(functions[slot]))(part, args...);
  }

  void* object_;
};

// A function of a loaded library by name, of the type the caller knows it to have.
template <typename F>
F function(HMODULE library, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(::GetProcAddress(library, name)));
}

using get_class_names = const unit* (*)();
using get_class_object = long (*)(const unit*, void**);
using destroy_object = long (*)(void**);
using set_platform_capabilities = int (*)(int);

// The files of this build that a till would hold, and the program's own folder beside them.
std::wstring addin_file() { return from_build(TS_ADDIN); }
std::wstring core_file() { return from_build(TS_FAKE_CORE); }
std::wstring qt_folder() { return from_build(TS_QT_STANDINS); }
const wchar_t* const qt_names[] = {L"Qt5Core.dll", L"Qt5Network.dll", L"Qt5Gui.dll", L"Qt5Widgets.dll"};

// The platform's side of one add-in object, from loading the library to destroying the object.
class platform {
 public:
  platform() {
    library_ = ::LoadLibraryW(addin_file().c_str());
    if (library_ == nullptr) return;
    const auto create = function<get_class_object>(library_, "GetClassObject");
    if (create == nullptr || create(L"LirakTesselDOX", &object_) == 0 || object_ == nullptr) return;
    object = component(object_);
    ready = object.Init(&connection_) && object.setMemManager(&memory);
  }
  ~platform() {
    if (object_ != nullptr) {
      const auto destroy = function<destroy_object>(library_, "DestroyObject");
      destroy(&object_);
    }
  }
  platform(const platform&) = delete;
  platform& operator=(const platform&) = delete;

  // Calls the method `name` as a function with text parameters, each given as its own variant.
  bool call(const wchar_t* name, variant& result, std::vector<variant>& params) {
    const long index = object.FindMethod(name);
    if (index < 0) return false;
    return object.CallAsFunc(index, &result, params.data(), static_cast<long>(params.size()));
  }
  static variant text(const std::wstring& value) {
    // The platform's buffers live as long as the call: these stay for the whole case.
    static std::list<std::wstring> kept;
    kept.push_back(value);
    variant v;
    v.set_text(kept.back().c_str(), static_cast<std::uint32_t>(kept.back().size()));
    return v;
  }
  static variant empty() { return variant(); }

  bool ready = false;
  component object{nullptr};
  memory_manager memory;
  connection connection_;

 private:
  HMODULE library_ = nullptr;
  void* object_ = nullptr;
};

// A folder with the core driver and the Qt libraries the lookup loads beside it.
void put_core(const std::wstring& folder) {
  case_folder::copy(core_file(), folder);
  for (const wchar_t* qt : qt_names) case_folder::copy(qt_folder() + L"\\" + qt, folder);
}

// The log the add-in writes, and its folder as GetDescription reports it.
std::string log_path_reported(platform& p) {
  std::vector<variant> params{platform::empty()};
  variant result;
  if (!p.call(L"GetDescription", result, params)) return "(GetDescription failed)";
  const std::string xml = narrow(params[0].wide_text());
  const std::string key = "LogPath = '";
  const std::size_t at = xml.find(key);
  if (at == std::string::npos) return "(no LogPath in " + xml + ")";
  return xml.substr(at + key.size(), xml.find('\'', at + key.size()) - at - key.size());
}

std::wstring app_data() {
  wchar_t folder[MAX_PATH + 1] = {};
  ::SHGetFolderPathW(nullptr, 0x1A /* CSIDL_APPDATA */, nullptr, 0, folder);
  return folder;
}

// Every call of the fake core driver goes to this file, in this process and in its cases' ones.
const bool core_log_named = [] {
  return ::_wputenv_s(L"TESSEL_FAKE_CORE_LOG", from_build(TS_FAKE_CORE_LOG_FILE).c_str()) == 0;
}();

// Cases of one process, in this program's build folder, which holds the core driver and the Qt
// libraries beside the program (the lookup's first place) while the registry names none.

class platform_standin : public ::testing::Test {
 protected:
  void SetUp() override {
    if (in_case_folder()) GTEST_SKIP() << "the cases of the build folder run there";
    remove_install_dir();
    ASSERT_TRUE(p.ready) << "the add-in did not load or gave no object: " << ::GetLastError();
  }
  void TearDown() override { EXPECT_EQ(destructor_slot_calls, 0) << "a destructor slot of the platform was called"; }

  platform p;
};

TEST_F(platform_standin, the_library_offers_one_class_and_every_capability) {
  const HMODULE library = ::GetModuleHandleW(name_of(addin_file()).c_str());
  ASSERT_NE(library, nullptr);
  const auto names = function<get_class_names>(library, "GetClassNames");
  ASSERT_NE(names, nullptr);
  EXPECT_EQ(std::wstring(names()), L"LirakTesselDOX");
  const auto capabilities = function<set_platform_capabilities>(library, "SetPlatformCapabilities");
  ASSERT_NE(capabilities, nullptr);
  EXPECT_EQ(capabilities(7), 1);
  const auto create = function<get_class_object>(library, "GetClassObject");
  void* other = nullptr;
  EXPECT_EQ(create(L"LirakTesselDOx", &other), 0);
  EXPECT_EQ(other, nullptr);
  void* held = p.object.object();
  EXPECT_EQ(create(L"LirakTesselDOX", &held), 0) << "an object pointer already set";
  EXPECT_EQ(held, p.object.object());
  const auto destroy = function<destroy_object>(library, "DestroyObject");
  void* none = nullptr;
  EXPECT_EQ(destroy(&none), -1);
}

TEST_F(platform_standin, the_object_answers_through_each_of_its_three_tables) {
  EXPECT_EQ(p.object.GetInfo(), 2100);
  unit* name = nullptr;
  ASSERT_TRUE(p.object.RegisterExtensionAs(&name));
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(std::wstring(name), L"LirakTesselDOX");
  EXPECT_TRUE(p.memory.given.count(name)) << "the name comes from the platform's memory manager";
  EXPECT_EQ(p.object.GetNProps(), 0);
  EXPECT_EQ(p.object.FindProp(L"LogPath"), -1);
  EXPECT_EQ(p.object.GetNMethods(), 31);
  p.object.SetLocale(L"ru_RU");
  EXPECT_TRUE(p.connection_.calls.empty());
}

TEST_F(platform_standin, methods_are_found_and_named_in_both_languages) {
  const long revision = p.object.FindMethod(L"GetInterfaceRevision");
  EXPECT_EQ(revision, 0);
  EXPECT_EQ(p.object.FindMethod(L"ПолучитьРевизиюИнтерфейса"), 0);
  EXPECT_EQ(p.object.FindMethod(L"getinterfacerevision"), -1);
  const long check = p.object.FindMethod(L"СформироватьЧек");
  ASSERT_EQ(check, p.object.FindMethod(L"ProcessCheck"));
  EXPECT_EQ(p.object.GetNParams(check), 4);
  EXPECT_TRUE(p.object.HasRetVal(check));
  const unit* english = p.object.GetMethodName(check, 0);
  const unit* russian = p.object.GetMethodName(check, 7);
  ASSERT_NE(english, nullptr);
  ASSERT_NE(russian, nullptr);
  EXPECT_EQ(std::wstring(english), L"ProcessCheck");
  EXPECT_EQ(std::wstring(russian), L"СформироватьЧек");
  EXPECT_TRUE(p.memory.given.count(const_cast<unit*>(russian)));
  EXPECT_EQ(p.memory.given[const_cast<unit*>(russian)], (terminated_length(russian) + 1) * sizeof(unit));
}

TEST_F(platform_standin, the_interface_revision_is_an_integer_with_its_type_code_at_offset_44) {
  variant result;
  result.set_type(0xBEEF);
  std::vector<variant> none;
  ASSERT_TRUE(p.call(L"GetInterfaceRevision", result, none));
  EXPECT_EQ(result.type(), 3) << "VTYPE_I4";
  EXPECT_EQ(result.i4(), 3009);
  EXPECT_EQ(result.elements(), 0u);
  EXPECT_TRUE(p.connection_.errors.empty());
}

TEST_F(platform_standin, the_last_error_comes_back_as_a_text_of_the_platforms_memory) {
  const std::wstring given = L"before";
  std::vector<variant> params{platform::text(given)};
  variant result;
  ASSERT_TRUE(p.call(L"ПолучитьОшибку", result, params));
  EXPECT_EQ(result.type(), 3) << "the error code, VTYPE_I4";
  EXPECT_EQ(result.i4(), 0);
  ASSERT_EQ(params[0].type(), 22) << "VTYPE_PWSTR";
  ASSERT_NE(params[0].text(), nullptr);
  EXPECT_NE(params[0].wide_text(), given);
  EXPECT_TRUE(p.memory.given.count(const_cast<unit*>(params[0].text())));
  EXPECT_EQ(params[0].text_length(), terminated_length(params[0].text()));
  EXPECT_EQ(p.memory.given[const_cast<unit*>(params[0].text())], (params[0].text_length() + 1) * sizeof(unit));
  EXPECT_TRUE(p.connection_.errors.empty());
}

TEST_F(platform_standin, refused_parameters_reach_the_adderror_slot_with_1006) {
  struct refusal {
    const char* what;
    variant param;
    const wchar_t* description;  // null: any text
  };
  variant r4;
  r4.set_r4(1.5f);
  static const wchar_t unpaired[] = {L'a', 0xD800, L'b', 0};
  variant surrogate;
  surrogate.set_text(unpaired, 3);
  for (const refusal& c :
       {refusal{"VTYPE_R4", r4, L"bad cast"}, refusal{"an unpaired surrogate", surrogate, L"bad conversion"}}) {
    SCOPED_TRACE(c.what);
    p.connection_.calls.clear();
    p.connection_.errors.clear();
    std::vector<variant> params{c.param};
    variant result;
    EXPECT_FALSE(p.call(L"GetLastError", result, params));
    EXPECT_EQ(p.connection_.calls, std::vector<std::string>{"AddError"});
    ASSERT_EQ(p.connection_.errors.size(), 1u);
    EXPECT_EQ(p.connection_.errors[0].code, 1006);
    EXPECT_EQ(p.connection_.errors[0].source, L"LirakTesselDOX");
    if (c.description != nullptr) {
      EXPECT_EQ(p.connection_.errors[0].description, c.description);
    }
    EXPECT_NE(p.connection_.errors[0].scode, 0) << "raised in the calling code";
  }
  EXPECT_TRUE(p.memory.given.empty()) << "the reports' texts were given back";
}

TEST_F(platform_standin, open_and_a_receipt_reach_the_core_driver_in_the_programs_folder) {
  const std::string log = read_file(from_build(TS_FAKE_CORE_LOG_FILE));
  std::vector<variant> open{platform::empty()};
  variant result;
  ASSERT_TRUE(p.call(L"Open", result, open));
  EXPECT_TRUE(result.boolean());
  EXPECT_EQ(open[0].wide_text(), L"1") << "the DeviceID";

  std::vector<variant> check{platform::text(L"1"), variant(),
                             platform::text(L"<CheckPackage><Parameters CashierName=\"Петрова\" OperationType=\"1\" "
                                            L"TaxationSystem=\"0\"/><Positions><FiscalString Name=\"Хлеб\" "
                                            L"Quantity=\"2\" PriceWithDiscount=\"50\" AmountWithDiscount=\"100\" "
                                            L"VATRate=\"none\"/></Positions><Payments Cash=\"100\"/></CheckPackage>"),
                             platform::empty()};
  check[1].set_bool(false);
  ASSERT_TRUE(p.call(L"ProcessCheck", result, check)) << narrow(check[3].wide_text());
  EXPECT_TRUE(result.boolean()) << narrow(check[3].wide_text());

  const std::string calls = read_file(from_build(TS_FAKE_CORE_LOG_FILE)).substr(log.size());
  for (const char* expected : {"libkvit_create(", "libkvit_open(", "libkvit_open_receipt(", "libkvit_registration(",
                               "libkvit_payment(", "libkvit_close_receipt("})
    EXPECT_NE(calls.find(expected), std::string::npos) << expected << " in\n" << calls;
  EXPECT_NE(calls.find("\"Хлеб\""), std::string::npos) << "the position's name, as UTF-16 became UTF-8:\n" << calls;
  EXPECT_TRUE(p.connection_.errors.empty());
}

TEST_F(platform_standin, the_standard_librarys_failures_read_as_windows_hosts_word_them) {
  struct failure {
    const char* what;
    variant device_id;
    const char* logged;
  };
  variant integer;
  integer.set_type(3);
  for (const failure& c :
       {failure{"a DeviceID that is no text", integer, "openCashDrawer error: bad variant access"},
        failure{"a DeviceID of no digits", platform::text(L"один"), "openCashDrawer error: invalid stoi argument"},
        failure{"a DeviceID beyond an int", platform::text(L"99999999999"),
                "openCashDrawer error: stoi argument out of range"}}) {
    SCOPED_TRACE(c.what);
    std::vector<variant> params{c.device_id};
    variant result;
    ASSERT_TRUE(p.call(L"OpenCashDrawer", result, params));
    EXPECT_FALSE(result.boolean());
    const std::string log = read_file(app_data() + L"\\Lirak\\logs\\kvitDOX.log");
    EXPECT_NE(log.find(c.logged), std::string::npos) << log.substr(log.size() > 2000 ? log.size() - 2000 : 0);
  }
  EXPECT_TRUE(p.connection_.errors.empty()) << "the method's own guard takes them";
}

// Last of the cases of this process: the install folder that the registry names, once set,
// decides which core driver an Open binds.
TEST_F(platform_standin, the_install_folder_of_the_registry_replaces_the_programs_folder) {
  case_folder folder(L"installed-core");
  const std::wstring installed = folder.sub(L"Лирак");
  put_core(installed);
  // The installed core driver, loaded anew, answers a version of its own from its first call on.
  const std::wstring script = folder.path + L"\\core-script.txt";
  case_folder::write(script, "on libkvit_get_version_string result \"fake-core installed\"\n");
  ASSERT_EQ(::_wputenv_s(L"TESSEL_FAKE_CORE_SCRIPT", script.c_str()), 0);
  set_install_dir(installed);
  std::vector<variant> open{platform::empty()};
  variant result;
  const bool opened = p.call(L"Open", result, open);
  remove_install_dir();
  ::_wputenv_s(L"TESSEL_FAKE_CORE_SCRIPT", L"");
  ASSERT_TRUE(opened);
  EXPECT_TRUE(result.boolean());
  std::vector<variant> description{platform::empty()};
  ASSERT_TRUE(p.call(L"GetDescription", result, description));
  EXPECT_NE(narrow(description[0].wide_text()).find("DriverVersion = 'fake-core installed'"), std::string::npos)
      << narrow(description[0].wide_text());
  EXPECT_TRUE(p.connection_.errors.empty());
}

// kvit10.dll in one process: the settings are read on the first call and again after each
// destroy, so each answer follows the settings as they were at the last reading.
using version_function = const char* (*)();
using create_function = int (*)(void**);
using destroy_function = void (*)(void**);
using handle_function = int (*)(void*);
using double_function = double (*)(void*, int);

TEST(loader_in_one_process, answers_as_its_settings_say_each_time_they_are_read_anew) {
  if (in_case_folder()) GTEST_SKIP() << "runs in its build folder";
  case_folder folder(L"loader-one-process");
  case_folder::copy(from_build(TS_KVIT10), folder.path);
  const std::wstring first = folder.sub(L"first");
  const std::wstring second = folder.sub(L"second");
  put_core(first);
  for (const wchar_t* qt : qt_names) case_folder::copy(qt_folder() + L"\\" + qt, second);
  case_folder::copy(from_build(TS_FAKE_CORE_NO_POWEROFF), second);
  const std::wstring settings = folder.path + L"\\kvit10.ini";
  case_folder::write(settings, "[General]\nkvit10_path=" + narrow(first) + "\\\n");

  const HMODULE loader = ::LoadLibraryW((folder.path + L"\\kvit10.dll").c_str());
  ASSERT_NE(loader, nullptr);
  const auto version = function<version_function>(loader, "libkvit_get_version_string");
  const auto create = function<create_function>(loader, "libkvit_create");
  const auto destroy = function<destroy_function>(loader, "libkvit_destroy");
  const auto poweroff = function<handle_function>(loader, "libkvit_device_poweroff");
  const auto get_double = function<double_function>(loader, "libkvit_get_param_double");
  const auto init = function<int (*)(void*)>(loader, "libkvit_init_library");
  ASSERT_TRUE(version && create && destroy && poweroff && get_double && init);

  EXPECT_STREQ(version(), "fake-core 1.0") << "the core driver of the first folder";
  EXPECT_EQ(init(nullptr), 1);
  void* handle = nullptr;
  ASSERT_EQ(create(&handle), 0);
  EXPECT_EQ(poweroff(handle), 0);

  case_folder::write(settings, "[General]\nkvit10_path=" + narrow(second) + "\\\n");
  EXPECT_EQ(poweroff(handle), 0) << "settings edited while bound change nothing";
  destroy(&handle);
  EXPECT_STREQ(version(), "fake-core 1.0") << "the core driver of the second folder";
  EXPECT_EQ(poweroff(handle), -1) << "which lacks the function";

  ASSERT_TRUE(::DeleteFileW(settings.c_str()));
  void* other = nullptr;
  ASSERT_EQ(create(&other), 0);
  destroy(&other);
  EXPECT_STREQ(version(), "0.0.0.1") << "no settings: not loaded";
  EXPECT_EQ(init(nullptr), 0);
  EXPECT_EQ(get_double(other, 65536), -1.0);
  void* none = reinterpret_cast<void*>(0x77);
  EXPECT_EQ(create(&none), -1);
  EXPECT_EQ(none, reinterpret_cast<void*>(0x77));
}

// Cases of a process of their own, each in a fresh folder (the suite in_folder runs there).

class lookup_in_a_fresh_folder : public ::testing::Test {
 protected:
  void SetUp() override {
    if (in_case_folder()) GTEST_SKIP() << "started by its case";
    remove_install_dir();
  }
  void TearDown() override { remove_install_dir(); }

  // The program copied into `folder`, with the add-in beside it.
  static std::wstring program_in(const case_folder& folder) {
    case_folder::copy(self_path(), folder.path, L"standin.exe");
    case_folder::copy(addin_file(), folder.path);
    return folder.path + L"\\standin.exe";
  }
};

TEST_F(lookup_in_a_fresh_folder, the_add_in_finds_the_core_driver_beside_the_program) {
  case_folder folder(L"program-folder");
  const std::wstring program = program_in(folder);
  put_core(folder.path);
  TS_EXPECT_CASE_PASSES(run_case(program, "opens_and_sells", {{"TS_EXPECT_CORE_IN", narrow(folder.path)}}));
}

TEST_F(lookup_in_a_fresh_folder, the_add_in_finds_the_core_driver_in_the_install_folder_of_the_registry) {
  case_folder folder(L"registry-folder");
  const std::wstring program = program_in(folder);
  const std::wstring installed = folder.sub(L"Лирак драйвер");
  put_core(installed);
  install_dir registry(installed);
  TS_EXPECT_CASE_PASSES(run_case(program, "opens_and_sells", {{"TS_EXPECT_CORE_IN", narrow(installed)}}));
}

TEST_F(lookup_in_a_fresh_folder, an_install_folder_without_the_driver_fails_even_beside_a_working_one) {
  case_folder folder(L"registry-empty-folder");
  const std::wstring program = program_in(folder);
  put_core(folder.path);
  install_dir registry(folder.sub(L"empty"));
  TS_EXPECT_CASE_PASSES(run_case(program, "cannot_open"));
}

TEST_F(lookup_in_a_fresh_folder, the_log_goes_below_a_user_folder_of_any_characters) {
  case_folder folder(L"user-folder");
  const std::wstring program = program_in(folder);
  put_core(folder.path);
  TS_EXPECT_CASE_PASSES(run_case(program, "logs_below_the_application_data_folder",
                                 {{"TS_APP_DATA", narrow(folder.sub(L"Профиль Ёлкин"))}}));
}

// The cases themselves, in the folder their case made.

TEST(in_folder, opens_and_sells) {
  TS_ONLY_IN_CASE_FOLDER();
  platform p;
  ASSERT_TRUE(p.ready);
  std::vector<variant> open{platform::empty()};
  variant result;
  ASSERT_TRUE(p.call(L"Open", result, open));
  ASSERT_TRUE(result.boolean());
  const HMODULE core = ::GetModuleHandleW(L"tessel_driver.dll");
  ASSERT_NE(core, nullptr);
  wchar_t file[MAX_PATH + 1] = {};
  ::GetModuleFileNameW(core, file, MAX_PATH);
  const std::wstring expected = ::_wgetenv(L"TS_EXPECT_CORE_IN");
  EXPECT_EQ(narrow(folder_of(file)), narrow(expected));
  for (const wchar_t* qt : qt_names) {
    const HMODULE module = ::GetModuleHandleW(qt);
    ASSERT_NE(module, nullptr) << narrow(qt);
    ::GetModuleFileNameW(module, file, MAX_PATH);
    EXPECT_EQ(narrow(folder_of(file)), narrow(expected)) << narrow(qt);
  }
  EXPECT_EQ(destructor_slot_calls, 0);
}

TEST(in_folder, cannot_open) {
  TS_ONLY_IN_CASE_FOLDER();
  platform p;
  ASSERT_TRUE(p.ready);
  std::vector<variant> open{platform::empty()};
  variant result;
  EXPECT_FALSE(p.call(L"Open", result, open));
  ASSERT_EQ(p.connection_.errors.size(), 1u);
  EXPECT_EQ(p.connection_.errors[0].code, 1006);
  EXPECT_EQ(p.connection_.errors[0].description.rfind(L"Не найдена библиотека Qt5Core.dll. ", 0), 0u)
      << narrow(p.connection_.errors[0].description);
}

// A value of the user's shell folders, put back as it was when the case ends: the shell keeps
// the folder it resolved under "Shell Folders" too.
class shell_folder_value {
 public:
  shell_folder_value(const wchar_t* key_name, const std::wstring& value) {
    ::RegCreateKeyExW(HKEY_CURRENT_USER, key_name, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key_, nullptr);
    DWORD size = sizeof before_;
    had_ =
        ::RegQueryValueExW(key_, L"AppData", nullptr, &type_, reinterpret_cast<BYTE*>(before_), &size) == ERROR_SUCCESS;
    before_size_ = size;
    ::RegSetValueExW(key_, L"AppData", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  }
  ~shell_folder_value() {
    if (had_) {
      ::RegSetValueExW(key_, L"AppData", 0, type_, reinterpret_cast<const BYTE*>(before_), before_size_);
    } else {
      ::RegDeleteValueW(key_, L"AppData");
    }
    ::RegCloseKey(key_);
  }
  shell_folder_value(const shell_folder_value&) = delete;
  shell_folder_value& operator=(const shell_folder_value&) = delete;

 private:
  HKEY key_ = nullptr;
  bool had_ = false;
  DWORD type_ = REG_SZ;
  wchar_t before_[1024] = {};
  DWORD before_size_ = 0;
};

TEST(in_folder, logs_below_the_application_data_folder) {
  TS_ONLY_IN_CASE_FOLDER();
  // The user's application-data folder as the shell knows it, for this process's user.
  const std::wstring user_folder = ::_wgetenv(L"TS_APP_DATA");
  const wchar_t* const explorer = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\";
  const shell_folder_value user_shell((std::wstring(explorer) + L"User Shell Folders").c_str(), user_folder);
  const shell_folder_value shell((std::wstring(explorer) + L"Shell Folders").c_str(), user_folder);
  ASSERT_EQ(app_data(), user_folder) << "the shell does not take the folder from the registry";
  {
    platform first;
    ASSERT_TRUE(first.ready);
    EXPECT_EQ(log_path_reported(first), narrow(user_folder) + "\\Lirak\\logs");
    platform second;
    ASSERT_TRUE(second.ready);
    EXPECT_EQ(log_path_reported(second), narrow(user_folder) + "\\Lirak\\logs") << "no folder twice in the path";
    std::vector<variant> none;
    variant result;
    ASSERT_TRUE(second.call(L"GetInterfaceRevision", result, none));
  }
  const std::wstring log = user_folder + L"\\Lirak\\logs\\kvitDOX.log";
  ASSERT_TRUE(exists(log));
  const std::string lines = read_file(log);
  EXPECT_NE(lines.find("getDescription"), std::string::npos) << lines;
  EXPECT_NE(lines.find("getInterfaceRevision 3009"), std::string::npos) << lines;
}

}  // namespace
