// The 155 functions of the interface, generated from its function lists: each logs its call,
// takes its scripted step and answers as the core driver's protocols say.
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <type_traits>

#include "fake_core/core_state.h"
#include "fake_core/fake_core.h"
#include "libkvit_functions.h"
#include "text/conversions.h"

namespace ts::fake_core {

namespace {

// Printed through unsigned long long, so the look of a handle does not depend on the platform's
// own %p format.
std::string hex(const void* pointer) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%llx",
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(pointer)));
  return text;
}

// Uses the same escapes the script reader accepts, so a logged text stays on one line and can be
// copied into a script. A null pointer gives a bare null, which differs from the quoted empty
// text.
std::string quoted(const wchar_t* text) {
  if (text == nullptr) return "null";
  std::string out = "\"";
  for (const char c : Protocol::Kvit::str(text)) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

// One argument as the call log shows it.
std::string shown(void* pointer) { return hex(pointer); }
// Shows the value in the variable at the time of the call. As logging comes before answering, a
// create call shows what the variable held before the new handle was written.
std::string shown(libkvit_handle* variable) { return variable != nullptr ? "&" + hex(*variable) : "null"; }
std::string shown(const wchar_t* text) { return quoted(text); }
std::string shown(wchar_t* buffer) { return buffer != nullptr ? "buf" : "null"; }
std::string shown(unsigned char* buffer) { return buffer != nullptr ? "buf" : "null"; }
std::string shown(int* field) { return field != nullptr ? "out" : "null"; }
std::string shown(int number) { return std::to_string(number); }
std::string shown(bool flag) { return flag ? "true" : "false"; }
std::string shown(double number) {
  char text[40];
  // Fifteen digits keep decimal input readable: 0.1 is logged as 0.1 and not with the binary
  // rounding tail.
  std::snprintf(text, sizeof text, "%.15g", number);
  return text;
}

void list(std::string&) {}

// Declared ahead because the general overload below calls list with what is left. Its arguments
// are plain types that bring in no later overloads of this namespace, so without this line a byte
// pointer after a handle would go to shown instead.
template <typename... Rest>
void list(std::string& out, const unsigned char* bytes, int size, Rest... rest);

template <typename First, typename... Rest>
void list(std::string& out, First first, Rest... rest) {
  out += shown(first);
  if constexpr (sizeof...(Rest) > 0) out += ", ";
  list(out, rest...);
}

// Bytes go with their count: the bytes themselves are shown.
template <typename... Rest>
void list(std::string& out, const unsigned char* bytes, int size, Rest... rest) {
  // The count is logged in both cases: the bytes 01 ff with size 2 give "bytes:01ff, 2", and a
  // null pointer with size 2 gives "null, 2".
  if (bytes == nullptr || size < 0) {
    out += "null";
  } else {
    out += "bytes:";
    for (int i = 0; i < size; ++i) {
      char pair[3];
      std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
      out += pair;
    }
  }
  out += ", " + std::to_string(size);
  if constexpr (sizeof...(Rest) > 0) out += ", ";
  list(out, rest...);
}

std::uintptr_t handle_value(libkvit_handle handle) { return reinterpret_cast<std::uintptr_t>(handle); }

// The core's text protocol: n + 1 characters needed, written only when they fit.
int hand_out(const std::wstring& text, wchar_t* buffer, int size) {
  // An empty text reports 0, not 1, and leaves the buffer alone. For "abc" the answer is 4 whether
  // or not it was written, so a caller can ask with a null buffer, allocate, and call again.
  if (text.empty()) return 0;
  const int needed = static_cast<int>(text.size()) + 1;
  if (buffer != nullptr && size >= needed) std::wmemcpy(buffer, text.c_str(), text.size() + 1);
  return needed;
}

// The core's byte protocol: the length, the bytes copied when they fit.
unsigned int hand_out(const std::vector<unsigned char>& bytes, unsigned char* buffer, int size) {
  if (buffer != nullptr && size >= 0 && static_cast<std::size_t>(size) >= bytes.size() && !bytes.empty()) {
    std::memcpy(buffer, bytes.data(), bytes.size());
    // The closing zero is a courtesy when there is room and is not counted: 3 bytes in a buffer of
    // 4 get one and still return 3, while a buffer of exactly 3 gets none.
    if (static_cast<std::size_t>(size) > bytes.size()) buffer[bytes.size()] = 0;
  }
  return static_cast<unsigned int>(bytes.size());
}

const value* stored(core_state& state, int id) {
  const auto found = state.parameters.find(id);
  return found != state.parameters.end() ? &found->second : nullptr;
}

template <typename... A>
using shape = std::tuple<std::decay_t<A>...>;

// Compares whole argument lists at compile time. Functions with equal lists land in the same
// branch of answer, which is why some branches must still tell them apart by name.
template <typename S, typename... A>
constexpr bool is_shape = std::is_same_v<S, std::tuple<A...>>;

bool named(const char* name, const char* wanted) { return std::strcmp(name, wanted) == 0; }

// A step that scripts a result other than 0: the call fails and changes nothing.
bool scripted_failure(const step* s) { return s != nullptr && s->result && *s->result != "0"; }

// The default answer of a function with these argument types.
template <typename R, typename... A>
R answer(core_state& state, const char* name, const step* s, A... args) {
  using S = shape<A...>;
  // Packed into a tuple so that a branch can reach an argument by position with std::get; only the
  // branch matching the shape is instantiated, so the indexes fit.
  const auto all = std::make_tuple(args...);
  const std::wstring* text = s != nullptr && s->text ? &*s->text : nullptr;

  if constexpr (is_shape<S, libkvit_handle*> || is_shape<S, libkvit_handle*, const wchar_t*>) {
    libkvit_handle* variable = std::get<0>(all);
    if constexpr (std::is_void_v<R>) {  // destroy: the variable keeps its value
      if (variable != nullptr) state.destroy_handle(handle_value(*variable));
    } else {
      if (scripted_failure(s)) return R{};  // writes no handle; the scripted result is the answer
      if (variable != nullptr) *variable = reinterpret_cast<libkvit_handle>(state.create_handle());
      return 0;
    }
  } else if constexpr (is_shape<S>) {
    return "fake-core 1.0";
  } else if constexpr (is_shape<S, const wchar_t*, int, const wchar_t*> ||
                       is_shape<S, libkvit_handle, const wchar_t*, int, const wchar_t*>) {
    int level = 0;
    if constexpr (sizeof...(A) == 3)
      level = std::get<1>(all);
    else
      level = std::get<2>(all);
    return level >= 0 && level <= 3 ? 0 : -1;
  } else if constexpr (is_shape<S, libkvit_handle, wchar_t*, int>) {
    // A scripted text wins over the stored one. The mixed conditional yields a temporary copy,
    // which the const reference keeps alive until the text has been handed out.
    const std::wstring& source = text                                       ? *text
                                 : named(name, "libkvit_error_description") ? state.error_description
                                 : named(name, "libkvit_get_settings")      ? state.settings
                                                                            : std::wstring();
    return hand_out(source, std::get<1>(all), std::get<2>(all));
  } else if constexpr (is_shape<S, libkvit_handle, const wchar_t*, wchar_t*, int>) {
    // A null name is looked up as the empty name, the same key the setter below uses for null, so
    // both sides agree.
    const auto found = state.single_settings.find(std::get<1>(all) != nullptr ? std::get<1>(all) : L"");
    const std::wstring none;
    return hand_out(text                                   ? *text
                    : found != state.single_settings.end() ? found->second
                                                           : none,
                    std::get<2>(all), std::get<3>(all));
  } else if constexpr (is_shape<S, libkvit_handle, const wchar_t*, const wchar_t*>) {
    state.single_settings[std::get<1>(all) != nullptr ? std::get<1>(all) : L""] =
        std::get<2>(all) != nullptr ? std::get<2>(all) : L"";
  } else if constexpr (is_shape<S, libkvit_handle, const wchar_t*>) {
    // Other functions with this argument list are accepted with 0 and leave the settings as they
    // are.
    if (named(name, "libkvit_set_settings")) state.settings = std::get<1>(all) != nullptr ? std::get<1>(all) : L"";
    return 0;
  } else if constexpr (is_shape<S, libkvit_handle, int, wchar_t*, int>) {
    // There is no conversion to text: a parameter stored as a number has an empty text member, so
    // it reads as an unset one does and the answer is 0.
    const value* v = stored(state, std::get<1>(all));
    return hand_out(text ? *text : v != nullptr ? v->text : std::wstring(), std::get<2>(all), std::get<3>(all));
  } else if constexpr (is_shape<S, libkvit_handle, int, unsigned char*, int>) {
    const value* v = stored(state, std::get<1>(all));
    return hand_out(v != nullptr ? v->bytes : std::vector<unsigned char>(), std::get<2>(all), std::get<3>(all));
  } else if constexpr (is_shape<S, libkvit_handle, int, int*, int*, int*, int*, int*, int*>) {
    const value* v = stored(state, std::get<1>(all));
    int* fields[] = {std::get<2>(all), std::get<3>(all), std::get<4>(all),
                     std::get<5>(all), std::get<6>(all), std::get<7>(all)};
    // Any of the six pointers may be null and is then skipped. For an unset parameter the others
    // receive 0, so the caller never reads stale fields.
    for (std::size_t i = 0; i < 6; ++i)
      if (fields[i] != nullptr) *fields[i] = v != nullptr ? v->datetime[i] : 0;
  } else if constexpr (is_shape<S, libkvit_handle, int>) {
    const value* v = stored(state, std::get<1>(all));
    // Numbers convert between the two kinds: a stored 2.7 read as an integer gives 2, and a stored
    // 5 read as a double gives 5.0. Text, bytes and datetime values have number 0 and so read as
    // 0.
    if constexpr (std::is_same_v<R, double>)
      return v == nullptr ? 0.0 : v->type == value::kind::real ? v->real : v->number;
    else
      return v == nullptr ? 0 : v->type == value::kind::real ? static_cast<int>(v->real) : v->number;
  } else if constexpr (is_shape<S, libkvit_handle, int, int> || is_shape<S, libkvit_handle, int, double> ||
                       is_shape<S, libkvit_handle, int, const wchar_t*> ||
                       is_shape<S, libkvit_handle, int, const unsigned char*, int> ||
                       is_shape<S, libkvit_handle, int, int, int, int, int, int, int>) {
    if constexpr (std::is_void_v<R>) {
      // Starts from a fresh value and replaces the old one whole, so nothing of the earlier kind
      // remains: writing a text over the number 5 makes an integer read give 0.
      value v;
      if constexpr (is_shape<S, libkvit_handle, int, int>) {
        v.number = std::get<2>(all);
      } else if constexpr (is_shape<S, libkvit_handle, int, double>) {
        v.type = value::kind::real;
        v.real = std::get<2>(all);
      } else if constexpr (is_shape<S, libkvit_handle, int, const wchar_t*>) {
        v.type = value::kind::text;
        v.text = std::get<2>(all) != nullptr ? std::get<2>(all) : L"";
      } else if constexpr (is_shape<S, libkvit_handle, int, const unsigned char*, int>) {
        v.type = value::kind::bytes;
        // A null pointer or a size of 0 or less stores an empty byte value, which still replaces
        // what the parameter held before.
        if (std::get<2>(all) != nullptr && std::get<3>(all) > 0)
          v.bytes.assign(std::get<2>(all), std::get<2>(all) + std::get<3>(all));
      } else {
        v.type = value::kind::datetime;
        v.datetime = {std::get<2>(all), std::get<3>(all), std::get<4>(all),
                      std::get<5>(all), std::get<6>(all), std::get<7>(all)};
      }
      state.parameters[std::get<1>(all)] = v;
    } else {
      return 0;  // libkvit_upload_file
    }
  } else if constexpr (is_shape<S, libkvit_handle>) {
    if constexpr (std::is_void_v<R>) {  // libkvit_reset_error
      state.error_code = 0;
      state.error_description.clear();
    } else {
      // A scripted nonzero result keeps the state closed, so a later libkvit_is_opened agrees with
      // the failed open.
      if (named(name, "libkvit_open") && !scripted_failure(s)) state.opened = true;
      if (named(name, "libkvit_close")) state.opened = false;
      if (named(name, "libkvit_is_opened")) return state.opened ? 1 : 0;
      if (named(name, "libkvit_error_code")) return state.error_code;
      return 0;
    }
  } else {
    // libkvit_show_properties, libkvit_set_service_mode
    return 0;
  }
}

// What the core answers for a value that is not a handle.
template <typename R>
R not_a_handle(const char* name) {
  if constexpr (std::is_void_v<R>) {
    return;
  } else if constexpr (std::is_same_v<R, double>) {
    return -1.0;
  } else if constexpr (std::is_same_v<R, unsigned int>) {
    return 0;
  } else {
    // The text getters answer 0, every other function -1.
    const bool text_getter = named(name, "libkvit_error_description") || named(name, "libkvit_get_settings") ||
                             named(name, "libkvit_get_single_setting") || named(name, "libkvit_get_param_str");
    return text_getter ? 0 : -1;
  }
}

template <typename R>
R scripted(const std::string& result) {
  // Base 0 lets integer results be written in decimal or hex. Unsigned ones go through long long
  // so that values above the int range fit, for example 0xffffffff. Text that is no number throws,
  // and call catches it.
  if constexpr (std::is_same_v<R, double>)
    return std::stod(result);
  else if constexpr (std::is_same_v<R, unsigned int>)
    return static_cast<unsigned int>(std::stoll(result, nullptr, 0));
  else
    return std::stoi(result, nullptr, 0);
}

template <typename R, typename... A>
R call(const char* name, A... args) {
  core_state& state = core_state::instance();
  // Held to the end of the call, so the log line, the choice of step and the state change happen
  // as one unit when several threads call in.
  std::lock_guard<std::mutex> lock(state.mutex);
  std::string line = std::string(name) + "(";
  list(line, args...);
  // Recorded before the handle check, so a call with a dead handle still shows in the log. It
  // returns before next_step, though, and so does not use up a scripted step.
  state.record(line + ")");
  // The platform context is kept nowhere; it is no handle.
  if constexpr (std::is_void_v<R> && sizeof...(A) == 1) {
    if (named(name, "libkvit_init_library")) return;
  }
  if constexpr (sizeof...(A) > 0) {
    // Applies only to functions whose first argument is the handle itself. Create and destroy take
    // a pointer to a handle variable, so they pass by without a check.
    if constexpr (std::is_same_v<std::tuple_element_t<0, std::tuple<A...>>, libkvit_handle>) {
      if (!state.live(handle_value(std::get<0>(std::make_tuple(args...))))) return not_a_handle<R>(name);
    }
  }
  const step* s = state.next_step(name);
  if constexpr (std::is_void_v<R>) {
    // The step is applied after the default action and has the last word: a scripted error on
    // libkvit_reset_error is still set when the call returns, and scripted outputs override a
    // parameter just stored.
    answer<R>(state, name, s, args...);
    if (s != nullptr) state.apply(*s);
  } else if constexpr (std::is_same_v<R, const char*>) {
    if (s != nullptr && s->result) return s->result->c_str();  // stays until the next reset
    return answer<R>(state, name, s, args...);
  } else {
    // The default answer runs even when a result is scripted, because it also does the work, such
    // as storing values or creating a handle. Getters read the state before the step is applied,
    // so an error scripted on libkvit_error_code shows from the next call on unless a result is
    // scripted too.
    R result = answer<R>(state, name, s, args...);
    if (s != nullptr) {
      // Applied before the result is parsed, so the step's error and outputs take effect even if
      // the result is no number.
      state.apply(*s);
      try {
        if (s->result) result = scripted<R>(*s->result);
      } catch (...) {
        // A result that is no number leaves the default answer.
      }
    }
    return result;
  }
}

// Called with the arguments of the function it stands for.
template <typename R>
struct caller {
  // Points at the string literal the macro makes from the function's name; the same name is the
  // key for scripted steps and the start of the log line.
  const char* name;
  template <typename... A>
  R operator()(A... args) const {
    return call<R>(name, args...);
  }
};

}  // namespace

}  // namespace ts::fake_core

// Both parameters and arguments bring their own parentheses, so the arguments written after the
// caller object become a call to its operator(). The result type is given by hand, and the
// argument types are deduced.
#define FAKE_CORE_FUNCTION(result, name, parameters, arguments) \
  extern "C" LIBKVIT_API result name parameters { return ts::fake_core::caller<result>{#name} arguments; }
LIBKVIT_FOR_EACH_BOUND_FUNCTION(FAKE_CORE_FUNCTION)
LIBKVIT_FOR_EACH_CONTEXT_FUNCTION(FAKE_CORE_FUNCTION)
#undef FAKE_CORE_FUNCTION

// The control functions ----------------------------------------------------------------------

extern "C" LIBKVIT_API void fake_core_reset(void) {
  // Takes the lock, so a reset waits for a running call to finish. Pointers obtained earlier from
  // fake_core_call are no longer valid afterwards.
  auto& state = ts::fake_core::core_state::instance();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.reset();
}

extern "C" LIBKVIT_API int fake_core_script(const char* line) {
  auto& state = ts::fake_core::core_state::instance();
  std::lock_guard<std::mutex> lock(state.mutex);
  // A null line and a line that cannot be read both give -1 and queue nothing; blank lines and
  // comments starting with # count as read and give 0.
  return line != nullptr && state.script(line) ? 0 : -1;
}

extern "C" LIBKVIT_API int fake_core_call_count(void) {
  auto& state = ts::fake_core::core_state::instance();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.call_count();
}

extern "C" LIBKVIT_API const char* fake_core_call(int index) {
  auto& state = ts::fake_core::core_state::instance();
  std::lock_guard<std::mutex> lock(state.mutex);
  // Valid indexes run from 0 to the call count minus one, others give null. The string outlives
  // the lock: later calls add lines without moving it, and it lasts until the next reset.
  return state.call(index);
}
