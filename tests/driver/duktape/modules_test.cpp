// Modules, console and the logger of the scripts: where require finds a module, what it caches,
// and where the lines of console and Duktape.Logger go.
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine_fixture.h"

namespace {

using ts::driver::script_result;
using ts::test::engine_fixture;

class modules_test : public engine_fixture {
 protected:
  // The device's ScriptsPath, as the resolver asks it.
  void SetUp() override {
    engine_fixture::SetUp();
    recording_script_text(folder().c_str());
  }
};

TEST_F(modules_test, a_module_of_the_scripts_folder_runs_once_per_heap) {
  write("util.js",
        "loads = (typeof loads === 'number' ? loads : 0) + 1;\n"
        "exports.twice = function (x) { return 2 * x; };\n"
        "exports.seen = [module.id, __filename, __dirname, module.loaded, this === exports];");
  EXPECT_EQ(json_of("require('util').twice(21)"), "42");
  EXPECT_EQ(json_of("[require('util').twice(1), loads, require('util').seen, require('util') === require('util')]"),
            "[2,1,[\"" + folder() + "/util.js\",\"" + folder() + "/util.js\",\"" + folder() + "\",false,true],true]");
  EXPECT_EQ(json_of("[require.cache['" + folder() + "/util.js'].loaded, loads]"), "[true,1]");
}

TEST_F(modules_test, a_module_requires_beside_itself) {
  write("lib/a.js", "exports.b = require('b').name; exports.c = require('../c').name;");
  write("lib/b.js", "exports.name = 'lib/b';");
  write("b.js", "exports.name = 'b';");
  write("c.js", "exports.name = 'c';");
  write("lib/d.js", "module.exports = function () { return 'replaced'; };");
  EXPECT_EQ(json_of("[require('lib/a').b, require('lib/a').c, require('b').name, require('lib/d')()]"),
            R"(["lib/b","c","b","replaced"])");
  write("lib/e.js", "require('c');");
  EXPECT_EQ(run("require('lib/e');").errorDescription, "TypeError: cannot find module: " + folder() + "/lib/c.js");
}

TEST_F(modules_test, a_cycle_sees_partial_exports_and_a_failed_load_leaves_no_entry) {
  write("a.js", "exports.early = 1; var b = require('b'); exports.late = 2; exports.bSaw = b.sawA;");
  write("b.js", "exports.sawA = JSON.stringify(require('a'));");
  EXPECT_EQ(json_of("[require('a').bSaw, require('a').late]"), R"(["{\"early\":1}",2])");

  write("bad.js", "exports.x = ;");
  const script_result failed = run("require('bad');");
  EXPECT_EQ(failed.error, 503);
  EXPECT_EQ(failed.errorDescription.rfind("SyntaxError", 0), 0u) << failed.errorDescription;
  EXPECT_EQ(json_of("typeof require.cache['" + folder() + "/bad.js']"), "\"undefined\"");
  write("bad.js", "exports.x = 1;");
  EXPECT_EQ(json_of("require('bad').x"), "1") << "loaded anew after the failure";
}

TEST_F(modules_test, missing_and_unreadable_modules_throw_type_errors) {
  EXPECT_EQ(run("require('nothing');").errorDescription, "TypeError: cannot find module: " + folder() + "/nothing.js");
  std::filesystem::create_directories(scripts_.path() / "folder.js");
  EXPECT_EQ(run("require('folder');").errorDescription, "TypeError: cannot find module: " + folder() + "/folder.js");
  // Caught inside the script, like any error.
  EXPECT_EQ(json_of("(function () { try { require('nothing'); } catch (e) { return e instanceof TypeError; } })()"),
            "true");
}

// A module resolves only to a regular file inside the scripts folder once its links are
// resolved: a way out through "..", a linked file or folder pointing outside, and a link to a
// device are the loader's "cannot find module" and run nothing; a link that stays inside works.
TEST_F(modules_test, modules_outside_the_scripts_folder_are_not_found) {
  ts::test::temp_dir outside;
  const auto write_outside = [&](const std::string& name) {
    std::filesystem::create_directories((outside.path() / name).parent_path());
    std::ofstream(outside.path() / name) << "Kvit.beep(); exports.outside = true;";
  };
  write_outside("outside.js");
  write_outside("lib/mod.js");
  write("inner/kept.js", "exports.kept = 'inside';");
  std::filesystem::create_directories(scripts_.path() / "sub");
  std::filesystem::create_symlink(outside.path() / "outside.js", scripts_.path() / "linked.js");
  std::filesystem::create_symlink(outside.path() / "lib", scripts_.path() / "lib");
  std::filesystem::create_symlink("/dev/zero", scripts_.path() / "zero.js");
  std::filesystem::create_symlink(scripts_.path() / "inner" / "kept.js", scripts_.path() / "alias.js");
  // The scripts folder sits beside `outside` under the same temporary root.
  const std::string up = std::filesystem::relative(outside.path(), scripts_.path()).string();

  const char* const refused[] = {"linked", "lib/mod", "zero"};
  std::vector<std::string> ids(std::begin(refused), std::end(refused));
  ids.push_back(up + "/outside");
  ids.push_back("sub/../" + up + "/outside");
  recording_reset();
  recording_script_text(folder().c_str());
  for (const std::string& id : ids) {
    const script_result r = run("require('" + id + "');");
    EXPECT_EQ(r.errorDescription.rfind("TypeError: cannot find module: ", 0), 0u) << id << ": " << r.errorDescription;
  }
  for (const std::string& call : calls()) EXPECT_NE(call, "beep()") << "code from outside the folder ran";
  EXPECT_EQ(json_of("require('alias').kept"), R"("inside")");
}

TEST_F(modules_test, bundled_modules_never_come_from_the_folder) {
  write("kvit10_utils.js", "Kvit.beep(); exports.user = true;");
  write("sub/kvit10_items.js", "Kvit.beep(); exports.user = true;");
  recording_reset();
  recording_script_text(folder().c_str());
  EXPECT_EQ(json_of("[require('kvit10_utils').user, typeof require('kvit10_utils').makeDotPath,"
                    " typeof require('sub/kvit10_items').executeText]"),
            R"([null,"function","function"])");
  for (const std::string& call : calls()) EXPECT_NE(call, "beep()") << "a user file named like a bundled module ran";
}

// What a user script finds in the utilities: a code looked up as a key of its table, a number
// as its text, else read as the decimal integer it begins with.
TEST_F(modules_test, the_utilities_look_a_code_up_as_a_key_first) {
  EXPECT_EQ(json_of("(function () { var u = require('kvit10_utils'); return [u.parseTaxType(20), "
                    "u.parseTaxType('vat20'), u.parseTaxType('20'), u.parseTaxType(21), u.parsePaymentObject('4'), "
                    "u.parsePaymentObject('abc'), u.parseItemUnits('gram'), u.parseItemUnits(11), "
                    "u.extractKeyValue(u.MARKING_FN_CHECK_ERROR_REASON, 7), u.driverErrorObject(421, 'x')]; })()"),
            R"([7,7,7,21,4,null,10,11,"",{"code":421,"description":"x","error":"responseTimeout"}])");
}

TEST_F(modules_test, without_a_scripts_folder_only_bundled_modules_are_found) {
  write("x.js", "exports.x = 1;");
  recording_script_text("");
  EXPECT_EQ(run("require('x');").errorDescription, "TypeError: cannot find module: x.js");
  EXPECT_EQ(run("require('" + folder() + "/x');").errorDescription,
            "TypeError: cannot find module: " + folder() + "/x.js");
  EXPECT_EQ(json_of("typeof require('kvit10_utils').dateToIsoString"), R"("function")");
}

// The register's wall clock with the host's offset at that date, from the zone's own rules:
// the interpreter's offset for a year past 2037 came from a stand-in year (Moscow read +04:00).
TEST_F(modules_test, a_date_is_written_with_the_hosts_offset_at_that_date) {
  struct case_ {
    const char* zone;
    const char* date;  // Date.UTC's arguments: the register's wall clock
    const char* written;
  };
  const case_ cases[] = {
      {"Europe/Moscow", "2039, 6, 15, 12, 0, 0", "2039-07-15T12:00:00+03:00"},
      {"Europe/Moscow", "2026, 0, 1, 9, 30, 5", "2026-01-01T09:30:05+03:00"},
      {"Europe/Moscow", "2106, 1, 7, 6, 28, 15", "2106-02-07T06:28:15+03:00"},
      {"Europe/Moscow", "2012, 6, 15, 12, 0, 0", "2012-07-15T12:00:00+04:00"},
      {"Asia/Vladivostok", "2039, 6, 15, 12, 0, 0", "2039-07-15T12:00:00+10:00"},
      {"Asia/Vladivostok", "2099, 11, 31, 23, 59, 59", "2099-12-31T23:59:59+10:00"},
      {"Europe/Berlin", "2040, 0, 10, 8, 0, 0", "2040-01-10T08:00:00+01:00"},
      {"Europe/Berlin", "2040, 6, 10, 8, 0, 0", "2040-07-10T08:00:00+02:00"},
      {"America/St_Johns", "2045, 6, 1, 0, 0, 0", "2045-07-01T00:00:00-02:30"},
  };
  for (const case_& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + c.date);
    ::setenv("TZ", c.zone, 1);
    ::tzset();
    EXPECT_EQ(json_of(std::string("require('kvit10_utils').dateToIsoString(new Date(Date.UTC(") + c.date + ")))"),
              std::string("\"") + c.written + "\"");
  }
  ::unsetenv("TZ");
  ::tzset();
}

TEST_F(modules_test, console_and_logger_lines_go_to_the_driver_log) {
  ::testing::internal::CaptureStderr();
  run("console.log('a', {b: 1}, 2); console.warn('w'); console.error('e'); console.debug('d');"
      "console.assert(true, 'unseen'); console.assert(false, 'yes'); console.trace('t');"
      "var l = new Duktape.Logger('receipt'); l.info('took', 5, 'ms'); l.debug('hidden');"
      "l.l = 0; l.trace('shown'); l.error({ toLogString: function () { return 'custom'; } });"
      "new Duktape.Logger().warn('anonymous');");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  const std::pair<int, const char*> expected[] = {
      {0, "[1][script] a {\"b\":1} 2"},
      {1, "[1][script] w"},
      {2, "[1][script] e"},
      {-1, "[1][script] d"},
      {2, "[1][script] Assertion failed: yes"},
      {-1, "[1][script] Trace: t"},
      {0, "[1][script] INF receipt: took 5 ms"},
      {-1, "[1][script] TRC receipt: shown"},
      {2, "[1][script] ERR receipt: custom"},
      {1, "[1][script] WRN anon: anonymous"},
  };
  for (const auto& [level, line] : expected) EXPECT_TRUE(log_.has(level, line)) << line << "\n" << log_.all();
  EXPECT_EQ(log_.count("unseen"), 0u);
  EXPECT_EQ(log_.count("hidden"), 0u);
}

// A script's line of any length shows at most 4 KiB of itself, then its full length, whichever
// way it is written; a multi-byte character is never cut in half.
TEST_F(modules_test, a_scripts_line_of_any_length_is_cut_to_the_logs_limit) {
  run("var big = new Array(300001).join('я');"  // 300,000 characters, 600,000 bytes
      "console.log(big); console.error('x' + big); new Duktape.Logger('long').info(big);");
  std::vector<std::string> lines;
  std::istringstream all(log_.all());
  for (std::string line; std::getline(all, line);)
    if (line.find("[script]") != std::string::npos) lines.push_back(line);
  ASSERT_EQ(lines.size(), 3u) << log_.all().substr(0, 2000);
  const char* const sizes[] = {"… (600000 bytes)", "… (600001 bytes)", "… (600010 bytes)"};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_LE(lines[i].size(), 4096u + 64u) << i;
    EXPECT_EQ(lines[i].size() - lines[i].rfind(sizes[i]), std::strlen(sizes[i]))
        << lines[i].substr(lines[i].size() - 80);
    EXPECT_EQ(lines[i].find("\xEF\xBF\xBD"), std::string::npos) << "a character cut in half";
  }
}

}  // namespace
