// The driver's settings file: written whole, only from a JSON object, for its owner alone.

#include "settings/settings_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <filesystem>
#include <fstream>

#include "qstring_printer.h"
#include "support/temp_dir.h"

namespace {

TEST(save_settings_json, replaces_the_file_only_with_a_json_object_and_keeps_it_private) {
  const ts::test::temp_dir folder;
  const QString path = QDir(QString::fromStdString(folder.str())).filePath(QStringLiteral("settings.json"));
  const QByteArray kept = R"({"IPPort": 5555})";
  const struct {
    const char* text;
    bool written;
  } cases[] = {
      {"", false},  // what the driver gives for a handle it does not know
      {"[]", false}, {"{\"IPPort\": ", false}, {"\"text\"", false}, {R"({"IPPort": 7777, "UserPassword": "30"})", true},
  };
  for (const auto& c : cases) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kept);
    file.close();
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));

    EXPECT_EQ(ts::driver_test::save_settings_json(path, QString::fromUtf8(c.text)), c.written) << c.text;
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), c.written ? QByteArray(c.text) : kept) << c.text;
    file.close();
    if (c.written) {
      struct stat mode {};
      ASSERT_EQ(::stat(path.toLocal8Bit().constData(), &mode), 0);
      EXPECT_EQ(mode.st_mode & 0777, 0600u);
    }
  }
}

// A link planted at the settings' name (in a folder others may write) is replaced, never written
// through: the file it points at keeps what it held.
TEST(save_settings_json, a_link_at_the_path_is_replaced_not_followed) {
  const ts::test::temp_dir folder;
  const std::filesystem::path victim = folder.path() / "victim";
  std::ofstream(victim) << "kept";
  const std::filesystem::path link = folder.path() / "settings.json";
  std::filesystem::create_symlink(victim, link);
  EXPECT_TRUE(ts::driver_test::save_settings_json(QString::fromStdString(link.string()), R"({"IPPort": 7777})"));
  EXPECT_FALSE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ts::test::read_file(link), R"({"IPPort": 7777})");
  EXPECT_EQ(ts::test::read_file(victim), "kept");
}

TEST(save_settings_json, a_folder_that_cannot_be_written_leaves_nothing_behind) {
  EXPECT_FALSE(ts::driver_test::save_settings_json(QStringLiteral("/proc/no/settings.json"), QStringLiteral("{}")));
}

}  // namespace
