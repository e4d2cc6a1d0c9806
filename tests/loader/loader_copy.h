#pragma once

// A copy of the loader in a temporary folder of its own, with its own kvit10.ini, loaded the way
// a host loads it: each copy is a module of its own with its own binding. Also the fake cores'
// files and the sample arguments with which a test calls every function of the interface.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "fake_core/fake_core_control.h"
#include "libkvit_functions.h"
#include "support/temp_dir.h"

namespace ts::test {

class loader_copy {
 public:
  explicit loader_copy(const std::string& file_name = "libkvit10.so") : file_(dir_.path() / file_name) {
    std::filesystem::copy_file(TS_KVIT10, file_);
  }
  // The loader is never unloaded: its own state outlives any host's dlclose.

  const std::filesystem::path& folder() const { return dir_.path(); }
  const std::filesystem::path& file() const { return file_; }
  void write_ini(const std::string& bytes) const {
    std::ofstream(folder() / "kvit10.ini", std::ios::binary | std::ios::trunc) << bytes;
  }
  void name_core(const std::string& path) const { write_ini("[General]\nkvit10_path=" + path + "\n"); }

  bool open() {
    module_ = ::dlopen(file_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module_ == nullptr) ADD_FAILURE() << ::dlerror();
    return module_ != nullptr;
  }
  void* address(const char* name) const { return module_ != nullptr ? ::dlsym(module_, name) : nullptr; }
  template <typename Function>
  Function function(const char* name) const {
    void* symbol = address(name);
    if (symbol == nullptr) ADD_FAILURE() << name << " is not exported";
    return reinterpret_cast<Function>(symbol);
  }

  // The loader's own answer: 1 with a core driver bound, 0 without.
  int init_library() const { return function<int (*)(void*)>("libkvit_init_library")(nullptr); }
  // The file of the module whose version text the loader hands out: the bound core driver's, or
  // the loader's own when none is bound.
  std::filesystem::path version_module() const {
    const char* text = function<const char* (*)()>("libkvit_get_version_string")();
    Dl_info info{};
    if (::dladdr(text, &info) == 0 || info.dli_fname == nullptr) return {};
    return info.dli_fname;
  }

 private:
  temp_dir dir_;
  std::filesystem::path file_;
  void* module_ = nullptr;
};

#define LOADER(copy, name) (copy).function<decltype(&::name)>(#name)

// A loader copy opened over a fake core whose record starts empty.
struct loader_over_fake {
  explicit loader_over_fake(const char* core = TS_FAKE_CORE) : fake(core) {
    if (!fake.loaded()) ADD_FAILURE() << "cannot load " << core;
    fake.reset();
    loader.name_core(core);
    loader.open();
  }
  ts::fake_core::control fake;
  loader_copy loader;
};

// A copy of the fake core under the core driver's own file name, in `folder`.
inline std::filesystem::path place_core(const std::filesystem::path& folder,
                                        const char* fake = TS_FAKE_CORE_AS_DRIVER) {
  std::filesystem::create_directories(folder);
  const auto file = folder / "libtessel_driver.so";
  std::filesystem::copy_file(fake, file, std::filesystem::copy_options::overwrite_existing);
  return file;
}

inline bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ignored;
  return std::filesystem::equivalent(a, b, ignored);
}

// Sample calls ------------------------------------------------------------------------------------

// The storage behind the sample arguments; output arguments start filled, to show what is written.
struct sample_arguments {
  libkvit_handle handle = reinterpret_cast<libkvit_handle>(0x1001);
  libkvit_handle variable = reinterpret_cast<libkvit_handle>(0x7777);
  wchar_t text_buffer[64] = {};
  unsigned char byte_buffer[64] = {};
  int fields[6] = {77, 77, 77, 77, 77, 77};
  const unsigned char bytes[3] = {0x0a, 0x0b, 0x0c};

  bool outputs_untouched() const {
    for (int f : fields)
      if (f != 77) return false;
    for (wchar_t c : text_buffer)
      if (c != 0) return false;
    for (unsigned char b : byte_buffer)
      if (b != 0) return false;
    return variable == reinterpret_cast<libkvit_handle>(0x7777);
  }
};

// One argument of a call, distinct for its position (I), and how the fake core's log shows it.
template <std::size_t I, typename... A>
auto sample_argument(sample_arguments& a) {
  using T = std::tuple_element_t<I, std::tuple<A...>>;
  if constexpr (std::is_same_v<T, libkvit_handle>) {
    return I == 0 ? a.handle : reinterpret_cast<libkvit_handle>(0x5000 + I);
  } else if constexpr (std::is_same_v<T, libkvit_handle*>) {
    return &a.variable;
  } else if constexpr (std::is_same_v<T, const wchar_t*>) {
    return L"слово";
  } else if constexpr (std::is_same_v<T, wchar_t*>) {
    return a.text_buffer;
  } else if constexpr (std::is_same_v<T, unsigned char*>) {
    return a.byte_buffer;
  } else if constexpr (std::is_same_v<T, const unsigned char*>) {
    return &a.bytes[0];
  } else if constexpr (std::is_same_v<T, int*>) {
    return &a.fields[I - 2];
  } else if constexpr (std::is_same_v<T, double>) {
    return 2.5;
  } else if constexpr (std::is_same_v<T, bool>) {
    return true;
  } else {
    static_assert(std::is_same_v<T, int>);
    // A count after a buffer or bytes is their size; any other integer tells its position.
    if constexpr (I > 0) {
      using before = std::tuple_element_t<I - 1, std::tuple<A...>>;
      if constexpr (std::is_same_v<before, wchar_t*> || std::is_same_v<before, unsigned char*>) return 64;
      if constexpr (std::is_same_v<before, const unsigned char*>) return 3;
    }
    return static_cast<int>(100 + I);
  }
}

template <std::size_t I, typename... A>
std::string shown_argument(const sample_arguments& a) {
  using T = std::tuple_element_t<I, std::tuple<A...>>;
  sample_arguments copy = a;
  const auto value = sample_argument<I, A...>(copy);
  char text[32];
  if constexpr (std::is_same_v<T, libkvit_handle>) {
    std::snprintf(text, sizeof text, "0x%llx",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(value)));
    return text;
  } else if constexpr (std::is_same_v<T, libkvit_handle*>) {
    return "&0x7777";
  } else if constexpr (std::is_same_v<T, const wchar_t*>) {
    return "\"слово\"";
  } else if constexpr (std::is_same_v<T, wchar_t*> || std::is_same_v<T, unsigned char*>) {
    return "buf";
  } else if constexpr (std::is_same_v<T, const unsigned char*>) {
    return "bytes:0a0b0c";
  } else if constexpr (std::is_same_v<T, int*>) {
    return "out";
  } else if constexpr (std::is_same_v<T, double>) {
    return "2.5";
  } else if constexpr (std::is_same_v<T, bool>) {
    return "true";
  } else {
    return std::to_string(value);
  }
}

// Every bound function of the interface, callable with the sample arguments.
struct function_row {
  std::string name;
  std::string kind;  // "int", "unsigned", "double", "text" or "none": the kind of its result
  // Calls the function at `address`; renders its result ("none" for no result).
  std::function<std::string(void* address, sample_arguments&)> call;
  // The fake core's log line of that call.
  std::function<std::string(const sample_arguments&)> logged;
};

template <typename R, typename... A, std::size_t... I>
function_row make_row(const char* name, R (*)(A...), std::index_sequence<I...>) {
  function_row row;
  row.name = name;
  row.kind = std::is_void_v<R>                 ? "none"
             : std::is_same_v<R, double>       ? "double"
             : std::is_same_v<R, const char*>  ? "text"
             : std::is_same_v<R, unsigned int> ? "unsigned"
                                               : "int";
  row.call = [](void* address, sample_arguments& a) -> std::string {
    const auto function = reinterpret_cast<R (*)(A...)>(address);
    if constexpr (std::is_void_v<R>) {
      function(sample_argument<I, A...>(a)...);
      return "none";
    } else if constexpr (std::is_same_v<R, const char*>) {
      return function(sample_argument<I, A...>(a)...);
    } else if constexpr (std::is_same_v<R, double>) {
      char text[32];
      std::snprintf(text, sizeof text, "%g", function(sample_argument<I, A...>(a)...));
      return text;
    } else {
      return std::to_string(function(sample_argument<I, A...>(a)...));
    }
  };
  row.logged = [name = std::string(name)](const sample_arguments& a) {
    std::string line = name + "(";
    std::vector<std::string> parts{shown_argument<I, A...>(a)...};
    for (std::size_t i = 0; i < parts.size(); ++i) line += (i ? ", " : "") + parts[i];
    return line + ")";
  };
  return row;
}

template <typename R, typename... A>
function_row make_row(const char* name, R (*function)(A...)) {
  return make_row(name, function, std::index_sequence_for<A...>());
}

inline std::vector<function_row> bound_functions() {
  std::vector<function_row> rows;
#define TS_ROW(result, name, parameters, arguments) \
  rows.push_back(make_row(#name, static_cast<decltype(&::name)>(nullptr)));
  LIBKVIT_FOR_EACH_BOUND_FUNCTION(TS_ROW)
#undef TS_ROW
  return rows;
}

}  // namespace ts::test
