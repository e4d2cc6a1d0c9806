// The driver's dialogs as the test program shows them: opened over a window with the program's
// style sheet, each keeps the dialog font and shows every label, check box, radio button, group
// box title, button text and line edit's text whole. A picture of each is kept beside the other dialogs' ones.

#include "support/text_fits.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <memory>
#include <string>

#include "dialogs/about.h"
#include "dialogs/add_picture_in_cliche.h"
#include "dialogs/dialog_font.h"
#include "dialogs/kkt_settings.h"
#include "dialogs/properties.h"
#include "driver/dialogs/fake_register.h"
#include "driver_test/screenshot.h"

namespace {

struct dialog_inputs {
  ts::test::fake_register device;
  ts::test::direct_link link{device};
  std::uint8_t picture = 3;
  std::uint16_t alignment = 1001;
};

struct dialog_case {
  const char* name;
  std::function<QDialog*(QWidget* parent, dialog_inputs& in)> make;
};

const dialog_case dialog_cases[] = {
    {"properties", [](QWidget* p, dialog_inputs& in) { return new Properties(p, &in.link, "1.2.40"); }},
    {"about", [](QWidget* p, dialog_inputs&) { return new About(p, "1.2.40"); }},
    {"kkt_settings", [](QWidget* p, dialog_inputs& in) { return new Kkt_settings(p, &in.link); }},
    {"add_picture_in_cliche",
     [](QWidget* p, dialog_inputs& in) { return new Add_picture_in_cliche(p, &in.picture, &in.alignment); }},
};

TEST(text_fits_test, each_driver_dialog_keeps_its_font_and_shows_its_texts_whole_in_the_program) {
  ts::test::ensure_application();
  ts::test::program_window window;
  for (const dialog_case& c : dialog_cases) {
    SCOPED_TRACE(c.name);
    dialog_inputs inputs;
    std::unique_ptr<QDialog> dialog(c.make(&window, inputs));
    ts::test::settle(dialog.get());
    const QString family = QString::fromLatin1(ts::driver::dialogs::dialog_font_family);
    ts::test::expect_none(ts::test::foreign_fonts(dialog.get(), family, ts::driver::dialogs::dialog_point_size),
                          std::string(c.name) + ", fonts");
    ts::test::expect_none(ts::test::cut_texts(dialog.get()), std::string(c.name) + ", cut texts");
    ts::test::keep_screenshot(dialog.get(), (std::string(c.name) + "_in_program").c_str());
  }
}

// The result of "Проверка связи" is read in its field whole, the register's long names too.
TEST(text_fits_test, the_connection_tests_result_shows_whole) {
  ts::test::ensure_application();
  ts::test::program_window window;
  dialog_inputs inputs;
  inputs.device.model_name = QStringLiteral("ЛИРАК-03-Ф ПРОФЕССИОНАЛЬНАЯ");
  inputs.device.serial = QStringLiteral("00106700123456");
  Properties dialog(&window, &inputs.link, "1.2.40");
  ts::test::settle(&dialog);
  QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("test_connection_pb")), Qt::LeftButton);
  ts::test::settle(&dialog);
  auto* result = dialog.findChild<QLineEdit*>(QStringLiteral("connection_status_le"));
  ASSERT_EQ(result->text(), QStringLiteral("ЛИРАК-03-Ф ПРОФЕССИОНАЛЬНАЯ, №00106700123456, версия: 3.0.12, ФИСК"));
  ts::test::expect_none(ts::test::cut_texts(&dialog), "properties after the test");
  ts::test::keep_screenshot(&dialog, "properties_tested_in_program");
}

// The settings tree keeps the 300 px its form gives the names: with every group open, a name that
// column cuts ("Система налогообложения по умолчанию") is whole in its row's tool tip.
TEST(text_fits_test, the_settings_trees_names_are_whole_in_their_column_or_their_tool_tips) {
  ts::test::ensure_application();
  ts::test::program_window window;
  dialog_inputs inputs;
  Kkt_settings dialog(&window, &inputs.link);
  ts::test::settle(&dialog);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !inputs.device.log_of("end_read_records").empty(); }, 5000));
  auto* tree = dialog.findChild<QTreeWidget*>(QStringLiteral("settings_tw"));
  tree->expandAll();
  ts::test::settle(&dialog);
  ASSERT_EQ(tree->columnWidth(0), 300);
  ts::test::expect_none(ts::test::cut_texts(&dialog), "kkt_settings, every group open");
  ts::test::keep_screenshot(&dialog, "kkt_settings_open_in_program");
}

}  // namespace
