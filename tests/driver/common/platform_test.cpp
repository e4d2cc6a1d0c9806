/*
 * Checks the helpers that deal with the system beneath the driver: finding the file of a loaded
 * module, converting wide text to UTF-8 and taking the MD5 digest of a file. The module test loads
 * the real driver library, and the digest test works on files in a temporary folder.
 */
#include "common/platform.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/temp_dir.h"

namespace {

std::string host_program() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

TEST(module_file_path, finds_a_loaded_module_by_its_file_name_and_the_host_program_otherwise) {
  // Has to come before dlopen, since the same name gives a different answer once the library is
  // loaded.
  EXPECT_EQ(ts::module_file_path("libtessel_driver.so"), host_program()) << "not loaded yet";
  EXPECT_EQ(ts::module_file_path("no_such_module.so"), host_program());

  void* driver = ::dlopen(TS_DRIVER_FILE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(driver, nullptr) << ::dlerror();
  // Both sides are made canonical because the loader may know the file under another spelling of
  // its path, for instance through a link.
  EXPECT_EQ(std::filesystem::canonical(ts::module_file_path("libtessel_driver.so")),
            std::filesystem::canonical(TS_DRIVER_FILE));
  EXPECT_EQ(ts::module_file_path("no_such_module.so"), host_program());
  ::dlclose(driver);
}

TEST(utf8_from_wide, converts_every_plane) {
  struct row {
    std::wstring wide;
    std::string utf8;
  };
  // The rows need one, two, three and four bytes for a character. The last literal is split so
  // that the letter b is not read as a further digit of the escape before it.
  const row rows[] = {
      {L"", ""},
      {L"libkvit", "libkvit"},
      {L"Привет", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
      {L"\u20AC", "\xE2\x82\xAC"},
      {L"a\U0001F600b",
       "a\xF0\x9F\x98\x80"
       "b"},
  };
  for (const auto& r : rows) EXPECT_EQ(ts::utf8_from_wide(r.wide), r.utf8);
}

TEST(file_md5_hex, gives_the_lower_case_digest_of_the_whole_file_or_nothing) {
  ts::test::temp_dir dir;
  struct row {
    std::string content;
    const char* digest;
  };
  const row rows[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
      {std::string(100000, 'a'), "1af6d6f2f682f76f80e606aeaaee1680"},  // more than one read buffer
  };
  int n = 0;
  for (const auto& r : rows) {
    const auto path = dir.path() / ("f" + std::to_string(n++));
    // The stream is a temporary, closed at the end of this statement, so the content is in the
    // file before it is hashed.
    std::ofstream(path, std::ios::binary) << r.content;
    EXPECT_EQ(ts::file_md5_hex(QString::fromStdString(path.string())), QByteArray(r.digest));
  }
  // An empty result stands for a file that could not be read; an empty file still has a digest, as
  // the first row shows.
  EXPECT_TRUE(ts::file_md5_hex(QString::fromStdString((dir.path() / "absent").string())).isEmpty());
  EXPECT_TRUE(ts::file_md5_hex(QString::fromStdString(dir.str())).isEmpty()) << "a folder cannot be read";
}

}  // namespace
