/*
 * Puts C++ types in front of a table of C driver functions: methods pass the stored handle and
 * converted arguments to a slot and hand back its answer. The constructor binds the library first
 * and creates the handle second, and the destructor gives the handle back while the table still
 * exists. Slots that KvitLib has required are called directly; the others go through KVIT_GUARDED,
 * which throws before a null slot is called. Texts of unknown length share read_text, and the byte
 * array getter follows the same two-step pattern. After construction a driver failure is not
 * turned into an exception, so callers look at the returned value or at errorCode.
 */
#include "wrapper/kvit.h"

#include <cstring>
#include <cwchar>
#include <iostream>
#include <stdexcept>

namespace Protocol::Kvit {

namespace {

// One function is named without its libkvit_ prefix in the error text; the others appear under
// their full exported name.
std::string missing_text(const char* name) {
  if (std::strcmp(name, "libkvit_sale_of_labeled_products") == 0) return "method sale_of_labeled_products() not found";
  return std::string("method ") + name + "() not found";
}

// A function that the bound library may lack: absent, the call throws and nothing is called.
template <typename Function>
Function present(Function function, const char* name) {
  if (function == nullptr) throw std::logic_error(missing_text(name));
  return function;
}

int flag(bool value) { return value ? 1 : 0; }

template <typename Setter>
void set_datetime(Setter setter, libkvit_handle handle, int id, const tm& value) {
  // `tm` counts years from 1900 and months from 0, while the setter takes calendar values: tm_year
  // 124 and tm_mon 1 are passed as 2024 and 2. getParamDateTime does the reverse.
  setter(handle, id, value.tm_year + 1900, value.tm_mon + 1, value.tm_mday, value.tm_hour, value.tm_min, value.tm_sec);
}

// The text getters' two calls: the first with `first` characters; when the text needs more,
// one more with exactly what it needs. A negative answer (a failure, or the loader's value for
// a core driver it could not load) is no text, and no second call.
template <typename Call>
std::wstring read_text(int first, Call call) {
  std::vector<wchar_t> buffer(static_cast<std::size_t>(first), 0);
  const int needed = call(buffer.data(), first);
  if (needed < 0) return {};
  // With `first` at 128, an answer of 128 is served from the first buffer, while 129 leads to a
  // second call with room for 129 characters.
  if (static_cast<std::size_t>(needed) > buffer.size()) {
    buffer.assign(static_cast<std::size_t>(needed), 0);
    call(buffer.data(), needed);
  }
  // The length comes from the buffer and not from the answer. The search for the terminator is
  // bounded, so a text that fills the whole buffer is still read within it, and an untouched
  // buffer of zeros gives an empty text.
  return std::wstring(buffer.data(), ::wcsnlen(buffer.data(), buffer.size()));
}

}  // namespace

// Uses one token for both the slot and the name in the error text, so the two cannot drift apart.
// It yields the function pointer, and the arguments follow in a second pair of parentheses.
#define KVIT_GUARDED(name) present(lib_->functions().name, #name)

Kvit::Kvit(const std::wstring& libraryPath) {
  std::cout << "Kvit ctor: " << std::endl;
  lib_ = std::make_unique<KvitLib>(libraryPath);
  // The slot needs no null check: the KvitLib constructor has thrown already if libkvit_create is
  // missing.
  const int created = lib_->functions().libkvit_create(&handle_);
  if (created != 0) {
    handle_ = nullptr;
    // Throwing from the constructor means ~Kvit does not run, so libkvit_destroy is not called for
    // this attempt; lib_ is a finished member and is still released.
    if (created == -2) throw std::runtime_error("Invalid [id] format");
    throw std::runtime_error("Can`t create driver handle m_createMethod");
  }
}

Kvit::~Kvit() {
  // Members are destroyed after this body, so the table behind lib_ is still valid for the call.
  if (handle_ != nullptr) lib_->functions().libkvit_destroy(&handle_);
}

libkvit_handle Kvit::getHandle() { return handle_; }

std::string Kvit::version() {
  const char* text = lib_->functions().libkvit_get_version_string();
  // The text is copied into the returned string, and a null answer becomes an empty one, since
  // building a std::string from null is undefined.
  return text != nullptr ? text : "";
}

int Kvit::logWrite(const std::wstring& tag, int level, const std::wstring& message) {
  return lib_->functions().libkvit_log_write_ex(handle_, tag.c_str(), level, message.c_str());
}

int Kvit::logWriteRaw(const std::wstring& tag, int level, const std::wstring& message) {
  // Unlike logWrite, this function takes no handle, so the message is not tied to this driver
  // instance.
  return lib_->functions().libkvit_log_write(tag.c_str(), level, message.c_str());
}

bool Kvit::isOpened() { return lib_->functions().libkvit_is_opened(handle_) != 0; }

int Kvit::showProperties(int parentType, void* parent) {
  return lib_->functions().libkvit_show_properties(handle_, parentType, parent);
}

int Kvit::errorCode() { return lib_->functions().libkvit_error_code(handle_); }

std::wstring Kvit::errorDescription() {
  return read_text(128, [&](wchar_t* buffer, int size) {
    return lib_->functions().libkvit_error_description(handle_, buffer, size);
  });
}

void Kvit::resetError() { lib_->functions().libkvit_reset_error(handle_); }

int Kvit::setSettings(const std::wstring& settings) {
  return lib_->functions().libkvit_set_settings(handle_, settings.c_str());
}

std::wstring Kvit::getSettings() {
  return read_text(
      128, [&](wchar_t* buffer, int size) { return lib_->functions().libkvit_get_settings(handle_, buffer, size); });
}

void Kvit::setSingleSetting(const std::wstring& key, const std::wstring& value) {
  lib_->functions().libkvit_set_single_setting(handle_, key.c_str(), value.c_str());
}

std::wstring Kvit::getSingleSetting(const std::wstring& key) {
  return read_text(16, [&](wchar_t* buffer, int size) {
    return lib_->functions().libkvit_get_single_setting(handle_, key.c_str(), buffer, size);
  });
}

// Parameters ------------------------------------------------------------------------------------

void Kvit::setParam(int id, int value) { lib_->functions().libkvit_set_param_int(handle_, id, value); }
void Kvit::setParam(int id, unsigned int value) {
  // There is no unsigned slot: the value travels as an int with the same bits, so 4294967295
  // arrives as -1.
  lib_->functions().libkvit_set_param_int(handle_, id, static_cast<int>(value));
}
void Kvit::setParam(int id, bool value) { lib_->functions().libkvit_set_param_bool(handle_, id, flag(value)); }
void Kvit::setParam(int id, double value) { lib_->functions().libkvit_set_param_double(handle_, id, value); }
void Kvit::setParam(int id, const std::wstring& value) {
  lib_->functions().libkvit_set_param_str(handle_, id, value.c_str());
}
// Without this overload a wide literal would select setParam(int, bool), because a pointer
// converts to bool ahead of the user-defined conversion to std::wstring. The pointer is passed on
// unchecked.
void Kvit::setParam(int id, const wchar_t* value) { lib_->functions().libkvit_set_param_str(handle_, id, value); }
void Kvit::setParam(int id, const std::vector<unsigned char>& value) {
  lib_->functions().libkvit_set_param_bytearray(handle_, id, value.data(), static_cast<int>(value.size()));
}
#if !defined(_WIN32)
void Kvit::setParam(int id, const std::initializer_list<unsigned char>& value) {
  const std::vector<unsigned char> copy(value);
  // An empty list is passed as a null pointer with length 0.
  lib_->functions().libkvit_set_param_bytearray(handle_, id, copy.empty() ? nullptr : copy.data(),
                                                static_cast<int>(copy.size()));
}
#endif
void Kvit::setParam(int id, unsigned char* data, int size) {
  lib_->functions().libkvit_set_param_bytearray(handle_, id, data, size);
}
void Kvit::setParam(int id, const tm& value) {
  set_datetime(lib_->functions().libkvit_set_param_datetime, handle_, id, value);
}

// This family and setUserParam mirror setParam, but their functions are not among the guaranteed
// ones, so the slot is checked on every call.
void Kvit::setNonPrintableParam(int id, int value) {
  KVIT_GUARDED(libkvit_set_non_printable_param_int)(handle_, id, value);
}
void Kvit::setNonPrintableParam(int id, unsigned int value) {
  KVIT_GUARDED(libkvit_set_non_printable_param_int)(handle_, id, static_cast<int>(value));
}
void Kvit::setNonPrintableParam(int id, bool value) {
  KVIT_GUARDED(libkvit_set_non_printable_param_bool)(handle_, id, flag(value));
}
void Kvit::setNonPrintableParam(int id, double value) {
  KVIT_GUARDED(libkvit_set_non_printable_param_double)(handle_, id, value);
}
void Kvit::setNonPrintableParam(int id, const std::wstring& value) {
  KVIT_GUARDED(libkvit_set_non_printable_param_str)(handle_, id, value.c_str());
}
void Kvit::setNonPrintableParam(int id, const unsigned char* data, int size) {
  KVIT_GUARDED(libkvit_set_non_printable_param_bytearray)(handle_, id, data, size);
}
void Kvit::setNonPrintableParam(int id, const tm& value) {
  // The guard is evaluated as an argument, so a missing function throws before set_datetime
  // starts.
  set_datetime(KVIT_GUARDED(libkvit_set_non_printable_param_datetime), handle_, id, value);
}

void Kvit::setUserParam(int id, int value) { KVIT_GUARDED(libkvit_set_user_param_int)(handle_, id, value); }
void Kvit::setUserParam(int id, unsigned int value) {
  KVIT_GUARDED(libkvit_set_user_param_int)(handle_, id, static_cast<int>(value));
}
void Kvit::setUserParam(int id, bool value) { KVIT_GUARDED(libkvit_set_user_param_bool)(handle_, id, flag(value)); }
void Kvit::setUserParam(int id, double value) { KVIT_GUARDED(libkvit_set_user_param_double)(handle_, id, value); }
void Kvit::setUserParam(int id, const std::wstring& value) {
  KVIT_GUARDED(libkvit_set_user_param_str)(handle_, id, value.c_str());
}
void Kvit::setUserParam(int id, unsigned char* data, int size) {
  KVIT_GUARDED(libkvit_set_user_param_bytearray)(handle_, id, data, size);
}
void Kvit::setUserParam(int id, const tm& value) {
  set_datetime(KVIT_GUARDED(libkvit_set_user_param_datetime), handle_, id, value);
}

int Kvit::getParamInt(int id) { return lib_->functions().libkvit_get_param_int(handle_, id); }
bool Kvit::getParamBool(int id) { return lib_->functions().libkvit_get_param_bool(handle_, id) != 0; }
double Kvit::getParamDouble(int id) { return lib_->functions().libkvit_get_param_double(handle_, id); }

std::wstring Kvit::getParamString(int id) {
  return read_text(256, [&](wchar_t* buffer, int size) {
    return lib_->functions().libkvit_get_param_str(handle_, id, buffer, size);
  });
}

std::vector<unsigned char> Kvit::getParamByteArray(int id) {
  // The slot is guaranteed, so it is fetched once and used for both calls without a check.
  const auto get = lib_->functions().libkvit_get_param_bytearray;
  std::vector<unsigned char> value(256, 0);
  unsigned int length = get(handle_, id, value.data(), static_cast<int>(value.size()));
  // A length negative as a signed int is a failure, not a size to allocate.
  if (static_cast<int>(length) < 0) return {};
  // A value of 300 bytes does not fit the first 256, so the buffer grows to 300 and is read again;
  // one of 10 bytes skips this block and is cut to 10 below.
  if (length > value.size()) {
    value.assign(length, 0);
    length = get(handle_, id, value.data(), static_cast<int>(value.size()));
    // A value that grew between the two calls was not copied: there are no bytes to give.
    if (static_cast<int>(length) < 0 || length > value.size()) return {};
  }
  value.resize(length);
  return value;
}

// Makes a single call and returns the answer unchanged. The caller therefore has to do what the
// vector overload does itself: treat an answer negative as a signed int as a failure and compare
// the length with `size`.
unsigned int Kvit::getParamByteArray(int id, unsigned char* buffer, int size) {
  return lib_->functions().libkvit_get_param_bytearray(handle_, id, buffer, size);
}

tm Kvit::getParamDateTime(int id) {
  tm value{};
  lib_->functions().libkvit_get_param_datetime(handle_, id, &value.tm_year, &value.tm_mon, &value.tm_mday,
                                               &value.tm_hour, &value.tm_min, &value.tm_sec);
  // The driver's fields are calendar values, so 2024 and 2 become 124 and 1. If the function
  // writes nothing, the zeros become tm_year -1900 and tm_mon -1. The weekday, day of the year and
  // daylight saving fields stay 0.
  value.tm_year -= 1900;
  value.tm_mon -= 1;
  return value;
}

// Operations ------------------------------------------------------------------------------------

int Kvit::setServiceMode(bool enable) { return KVIT_GUARDED(libkvit_set_service_mode)(handle_, enable); }

std::wstring Kvit::getDeviceList() {
  // Checking here makes a missing function throw before a buffer is allocated, and both calls of
  // read_text use the same pointer.
  const auto get = KVIT_GUARDED(libkvit_get_device_list);
  return read_text(256, [&](wchar_t* buffer, int size) { return get(handle_, buffer, size); });
}

int Kvit::downloadFile(const wchar_t* path) { return KVIT_GUARDED(libkvit_download_file)(handle_, path); }

int Kvit::uploadFile(int type, const wchar_t* path) { return KVIT_GUARDED(libkvit_upload_file)(handle_, type, path); }

#define KVIT_OPERATION(name, method) \
  int Kvit::method() { return KVIT_GUARDED(name)(handle_); }
// The same list declares these methods in the class, so an entry added to it gets its declaration
// and its guarded body together.
LIBKVIT_FOR_EACH_OPERATION(KVIT_OPERATION)
#undef KVIT_OPERATION

}  // namespace Protocol::Kvit
