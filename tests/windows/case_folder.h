#pragma once

// Cases that need a process and a folder of their own. The code under test looks its libraries
// up once per process, starting from the program's own folder: such a case copies this test
// program and the files it needs into a fresh folder, runs the copy on the one case (a test of
// the suite `in_folder`, which skips itself anywhere else) and reads its exit code and output.
// Also: the build's files as the Windows side names them, and the registry value the lookup reads.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace ts::windows_test {

// Waits scale with TS_TIME_SCALE, as the Linux tests' do: a loaded machine starts wine slowly.
inline DWORD scaled_ms(DWORD ms) {
  const char* scale = std::getenv("TS_TIME_SCALE");
  const double factor = scale != nullptr ? std::atof(scale) : 1.0;
  return static_cast<DWORD>(ms * (factor >= 1.0 ? factor : 1.0));
}

// A path of the build tree (a Linux path) as the Windows side reaches it: wine's drive Z: is /.
inline std::wstring from_build(const char* path) {
  std::wstring out = L"Z:";
  for (const char* c = path; *c != 0; ++c) out += *c == '/' ? L'\\' : static_cast<wchar_t>(*c);
  return out;
}

// The whole file name of a loaded module (null: this program), however long its folder's path.
inline std::wstring module_path(HMODULE module) {
  for (DWORD size = MAX_PATH + 1; size <= 65536; size *= 2) {
    std::wstring buffer(size, L'\0');
    const DWORD got = ::GetModuleFileNameW(module, buffer.data(), size);
    if (got < size) return buffer.substr(0, got);
  }
  return {};
}

inline std::wstring self_path() { return module_path(nullptr); }

inline std::wstring folder_of(const std::wstring& path) { return path.substr(0, path.find_last_of(L"\\/")); }
inline std::wstring name_of(const std::wstring& path) { return path.substr(path.find_last_of(L"\\/") + 1); }

inline std::string narrow(const std::wstring& text) {
  if (text.empty()) return {};
  const int size =
      ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
  return out;
}

inline std::wstring wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int size = ::MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), static_cast<int>(utf8.size()), out.data(), size);
  return out;
}

inline std::string read_file(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Every file name in a folder, "." and ".." aside.
inline std::vector<std::wstring> listing(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  const HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return names;
}

inline void remove_tree(const std::wstring& folder) {
  for (const std::wstring& name : listing(folder)) {
    const std::wstring path = folder + L"\\" + name;
    if ((::GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      remove_tree(path);
    } else {
      ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      ::DeleteFileW(path.c_str());
    }
  }
  ::RemoveDirectoryW(folder.c_str());
}

// The environment variable a copy runs its case under: its name in the suite `in_folder`.
constexpr const char* case_variable = "TS_IN_CASE_FOLDER";

// In a test of the suite `in_folder`: the case's own name when this process runs it in its folder.
inline bool in_case_folder() { return std::getenv(case_variable) != nullptr; }
#define TS_ONLY_IN_CASE_FOLDER() \
  if (!::ts::windows_test::in_case_folder()) GTEST_SKIP() << "runs in a folder of its own, started by its case"

// This program's folder and file, for a case that needs files the parent put beside it.
inline std::wstring own_folder() { return folder_of(self_path()); }

class case_folder {
 public:
  // A fresh folder below the system's temporary folder, named after the case and this process.
  explicit case_folder(const std::wstring& name) {
    wchar_t temp[MAX_PATH + 1] = {};
    ::GetTempPathW(MAX_PATH, temp);
    root_ = std::wstring(temp) + L"tessel-" + std::to_wstring(::GetCurrentProcessId());
    ::CreateDirectoryW(root_.c_str(), nullptr);
    path = root_ + L"\\" + name;
    remove_tree(path);
    ::CreateDirectoryW(path.c_str(), nullptr);
  }
  ~case_folder() {
    if (!::testing::Test::HasFailure()) remove_tree(path);
    ::RemoveDirectoryW(root_.c_str());  // only once it is empty
  }
  case_folder(const case_folder&) = delete;
  case_folder& operator=(const case_folder&) = delete;

  // A folder and the missing ones above it.
  static bool make_path(const std::wstring& folder) {
    for (std::size_t at = folder.find_first_of(L"\\/", 3); at != std::wstring::npos;
         at = folder.find_first_of(L"\\/", at + 1))
      ::CreateDirectoryW(folder.substr(0, at).c_str(), nullptr);
    ::CreateDirectoryW(folder.c_str(), nullptr);
    return exists(folder);
  }
  // A sub-folder, made when missing.
  std::wstring sub(const std::wstring& name) const {
    const std::wstring folder = path + L"\\" + name;
    ::CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
  }
  // Copies `file` into `folder` (this folder by default) under its own name or `as`.
  static void copy(const std::wstring& file, const std::wstring& folder, const std::wstring& as = L"") {
    const std::wstring target = folder + L"\\" + (as.empty() ? name_of(file) : as);
    ASSERT_TRUE(::CopyFileW(file.c_str(), target.c_str(), FALSE))
        << "copy " << narrow(file) << " to " << narrow(target) << ": " << ::GetLastError();
  }
  void copy_in(const std::wstring& file, const std::wstring& as = L"") const { copy(file, path, as); }
  static void write(const std::wstring& file, const std::string& bytes) {
    std::ofstream out(file.c_str(), std::ios::binary | std::ios::trunc);
    out << bytes;
  }

  std::wstring path;

 private:
  std::wstring root_;
};

struct run_result {
  DWORD exit_code = 0;
  std::string output;
};

// Runs the case `test` (suite in_folder) in the copy `program` of this test program, with
// `variables` added to the environment; its output and exit code come back.
inline run_result run_case(const std::wstring& program, const std::string& test,
                           const std::vector<std::pair<std::string, std::string>>& variables = {}) {
  run_result result;
  const std::wstring output_file = folder_of(program) + L"\\case-output.txt";
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const HANDLE output = ::CreateFileW(output_file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (output == INVALID_HANDLE_VALUE) {
    result.exit_code = 0xFFFF;
    result.output = "cannot write the case's output file";
    return result;
  }
  // The environment: this process's, the case's name and the variables of the case.
  std::vector<std::pair<std::string, std::string>> all = variables;
  all.emplace_back(case_variable, test);
  for (const auto& [name, value] : all) ::SetEnvironmentVariableW(wide(name).c_str(), wide(value).c_str());
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdOutput = output;
  start.hStdError = output;
  start.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  std::wstring command = L"\"" + program + L"\" --gtest_filter=in_folder." + wide(test);
  PROCESS_INFORMATION process{};
  const BOOL started = ::CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        folder_of(program).c_str(), &start, &process);
  for (const auto& entry : all) ::SetEnvironmentVariableW(wide(entry.first).c_str(), nullptr);
  ::CloseHandle(output);
  if (!started) {
    result.exit_code = 0xFFFE;
    result.output = "cannot start " + narrow(program) + ": " + std::to_string(::GetLastError());
    return result;
  }
  if (::WaitForSingleObject(process.hProcess, scaled_ms(120000)) != WAIT_OBJECT_0) {
    ::TerminateProcess(process.hProcess, 0xFFFD);
    ::WaitForSingleObject(process.hProcess, INFINITE);
  }
  ::GetExitCodeProcess(process.hProcess, &result.exit_code);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  result.output = read_file(output_file);
  return result;
}

// The value INSTALL_DIR of HKLM\SOFTWARE\Tessel\Drivers\1.0\KKT, in the registry view of this
// program (a 32-bit program's own view on a 64-bit system). Set and removed by the tests.
constexpr const wchar_t* install_key = L"SOFTWARE\\Tessel\\Drivers\\1.0\\KKT";

inline void set_install_dir(const std::wstring& folder) {
  HKEY key = nullptr;
  ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, install_key, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const auto bytes = static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t));
  EXPECT_EQ(::RegSetValueExW(key, L"INSTALL_DIR", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()), bytes),
            ERROR_SUCCESS);
  ::RegCloseKey(key);
}

inline void remove_install_dir() { ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, install_key); }

// The install folder's value for the length of one case.
class install_dir {
 public:
  explicit install_dir(const std::wstring& folder) { set_install_dir(folder); }
  ~install_dir() { remove_install_dir(); }
  install_dir(const install_dir&) = delete;
  install_dir& operator=(const install_dir&) = delete;
};

// Runs a case and shows its output when it fails.
#define TS_EXPECT_CASE_PASSES(result)                                                     \
  do {                                                                                    \
    const ::ts::windows_test::run_result ran_ = (result);                                 \
    EXPECT_EQ(ran_.exit_code, 0u) << ran_.output;                                         \
    EXPECT_NE(ran_.output.find("[  PASSED  ] 1 test"), std::string::npos) << ran_.output; \
  } while (false)

}  // namespace ts::windows_test
