#include "common/standard_path.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cstdlib>
#include <string>

#include "common/app_info.h"
#include "support/temp_dir.h"

namespace {

// The settings folder is read once per process, so each case of this file runs in a
// process of its own (CTest starts one per case).
TEST(standard_path, settings_and_logs_folders_lie_under_the_user_configuration_folder) {
  ts::test::temp_dir config;
  ::setenv("XDG_CONFIG_HOME", config.str().c_str(), 1);
  ts::driver::app_info info;
  ts::driver::standard_path_scope scope;
  ts::standard_path_windows paths(info, scope);
  EXPECT_EQ(paths.settings_dir(), config.str() + "/Lirak");
  EXPECT_EQ(paths.logs_dir(), config.str() + "/Lirak/logs");
}

TEST(standard_path, without_xdg_config_home_the_folders_lie_under_home_config) {
  ts::test::temp_dir home;
  ::unsetenv("XDG_CONFIG_HOME");
  ::setenv("HOME", home.str().c_str(), 1);
  ts::driver::app_info info;
  auto paths = ts::get_standard_path_component(info, ts::driver::standard_path_scope());
  EXPECT_EQ(paths->settings_dir(), home.str() + "/.config/Lirak");
  EXPECT_EQ(paths->logs_dir(), home.str() + "/.config/Lirak/logs");
}

// A relative XDG_CONFIG_HOME would put the settings and the logs below whatever folder the till
// was started in; the XDG rules ignore it, so the user's own folder holds them.
TEST(standard_path, a_relative_xdg_config_home_is_ignored) {
  ts::test::temp_dir home;
  ::setenv("XDG_CONFIG_HOME", "config", 1);
  ::setenv("HOME", home.str().c_str(), 1);
  ts::driver::app_info info;
  auto paths = ts::get_standard_path_component(info, ts::driver::standard_path_scope());
  EXPECT_EQ(paths->settings_dir(), home.str() + "/.config/Lirak");
  EXPECT_EQ(paths->logs_dir(), home.str() + "/.config/Lirak/logs");
}

// A relative HOME would follow the current folder, an empty one would aim at the root's
// "/.config": both are passed over for the home the password database names. One process per
// case, as above.
std::string password_database_home() { return ::getpwuid(::geteuid())->pw_dir; }

TEST(standard_path, a_relative_home_is_ignored) {
  ::unsetenv("XDG_CONFIG_HOME");
  ::setenv("HOME", "relative/home", 1);
  ts::driver::app_info info;
  auto paths = ts::get_standard_path_component(info, ts::driver::standard_path_scope());
  EXPECT_EQ(paths->settings_dir(), password_database_home() + "/.config/Lirak");
  EXPECT_EQ(paths->logs_dir(), password_database_home() + "/.config/Lirak/logs");
}

TEST(standard_path, an_empty_home_is_ignored_also_beside_a_relative_xdg_config_home) {
  ::setenv("XDG_CONFIG_HOME", "config", 1);
  ::setenv("HOME", "", 1);
  ts::driver::app_info info;
  auto paths = ts::get_standard_path_component(info, ts::driver::standard_path_scope());
  EXPECT_EQ(paths->settings_dir(), password_database_home() + "/.config/Lirak");
}

TEST(app_info, names_the_organisation_and_the_application_also_for_the_process) {
  ts::driver::app_info info;
  EXPECT_EQ(info.organization_name(), "Lirak");
  EXPECT_EQ(info.application_name(), "tessel_driver");
  EXPECT_EQ(QCoreApplication::organizationName(), "Lirak");
  EXPECT_EQ(QCoreApplication::applicationName(), "tessel_driver");
}

}  // namespace
