// The four dialogs' widgets as the user meets them: names, classes, texts, ranges, sizes and the
// order the Tab key walks; a screenshot of each is kept, and the fixed-size ones are compared
// with their goldens.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QTreeWidget>
#include <vector>

#include "dialogs/about.h"
#include "dialogs/add_picture_in_cliche.h"
#include "dialogs/kkt_settings.h"
#include "dialogs/properties.h"
#include "driver/dialogs/fake_register.h"

namespace {

// Can stand for "not checked" because no range or width in the tables is negative.
constexpr int any = -1;

struct widget_row {
  const char* name;
  const char* class_name;
  const char* text;  // label, button, group title or line text; nullptr: not checked
  // Decides for both ends of the range: when it is any, the maximum is not compared either.
  int minimum;       // spin box range, or any
  int maximum;
  int fixed_width;  // or any
};

// The four classes are not derived from one another, so the order of the casts does not matter.
// Any other widget, a combo box for example, gives an empty string, so its row should leave the
// text as nullptr.
QString shown_text(QWidget* w) {
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  return {};
}

// Looks each row's widget up by object name at any depth below the dialog, then compares only what
// the row fills in.
void check_widgets(QWidget* dialog, const std::vector<widget_row>& rows) {
  for (const widget_row& r : rows) {
    SCOPED_TRACE(r.name);
    QWidget* w = dialog->findChild<QWidget*>(QString::fromLatin1(r.name));
    // Leaves this function at the first missing widget, so the rows after it go unchecked, while
    // the calling test carries on with its next statement.
    ASSERT_NE(w, nullptr);
    // Gives the widget's actual class, so a derived class with its own meta-object would fail
    // here, where a qobject_cast would let it pass.
    EXPECT_STREQ(w->metaObject()->className(), r.class_name);
    if (r.text != nullptr) {
      EXPECT_EQ(shown_text(w), QString::fromUtf8(r.text));
    }
    if (auto* spin = qobject_cast<QSpinBox*>(w); spin != nullptr && r.minimum != any) {
      EXPECT_EQ(spin->minimum(), r.minimum);
      EXPECT_EQ(spin->maximum(), r.maximum);
    }
    // A fixed width is one whose minimum and maximum are equal; a row with 160 therefore checks
    // both limits.
    if (r.fixed_width != any) {
      EXPECT_EQ(w->minimumWidth(), r.fixed_width);
      EXPECT_EQ(w->maximumWidth(), r.fixed_width);
    }
  }
}

// The listed widgets in the order the focus chain visits them.
std::vector<std::string> tab_order(QWidget* dialog, const std::vector<const char*>& names) {
  // The names must exist in the dialog, the first above all, since the walk starts from its
  // widget.
  std::vector<QWidget*> wanted;
  for (const char* n : names) wanted.push_back(dialog->findChild<QWidget*>(QString::fromLatin1(n)));
  std::vector<std::string> seen;
  QWidget* w = wanted.front();
  // The focus chain is a ring through all widgets of the window, labels included, so unlisted ones
  // are stepped over. If the list is A, B, C and the chain runs A, label, C, B, the result is A,
  // C, B and the caller's comparison fails. The limit of 500 steps ends the walk when a listed
  // widget never comes up.
  for (int steps = 0; steps < 500 && seen.size() < wanted.size(); ++steps, w = w->nextInFocusChain()) {
    if (std::find(wanted.begin(), wanted.end(), w) != wanted.end()) seen.push_back(w->objectName().toStdString());
  }
  return seen;
}

// Keeps the screenshot; with a golden, compares them: same size and at most 1% of the pixels
// off by more than a little. TS_REMAKE_GOLDENS=1 writes the goldens anew.
void screenshot(QWidget* dialog, const char* name, bool golden) {
  dialog->show();
  // Lets the pending layout and paint events run, so that the picture shows the dialog as it
  // settles.
  QApplication::processEvents();
  // Both pictures are brought to one format, so the comparison does not depend on how the golden
  // was stored.
  const QImage shot = dialog->grab().toImage().convertToFormat(QImage::Format_RGB32);
  // QImage::save() does not create folders, so the path is made first.
  QDir().mkpath(QStringLiteral(TS_ARTIFACT_DIR));
  shot.save(QStringLiteral(TS_ARTIFACT_DIR "/%1.png").arg(QLatin1String(name)));
  if (!golden) return;
  const QString golden_path = QStringLiteral(TS_GOLDEN_DIR "/%1.png").arg(QLatin1String(name));
  // Writes the picture and returns before the comparison, so a run with this variable set proves
  // nothing about the looks of the dialogs.
  if (qgetenv("TS_REMAKE_GOLDENS") == "1") {
    QDir().mkpath(QStringLiteral(TS_GOLDEN_DIR));
    ASSERT_TRUE(shot.save(golden_path));
    return;
  }
  const QImage expected = QImage(golden_path).convertToFormat(QImage::Format_RGB32);
  // A file that is missing or cannot be read gives a null image, and converting that leaves it
  // null.
  ASSERT_FALSE(expected.isNull()) << "no golden " << golden_path.toStdString();
  // Must hold before the loop, which reads both pictures at the same coordinates.
  ASSERT_EQ(shot.size(), expected.size());
  int off = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const QRgb a = shot.pixel(x, y);
      const QRgb b = expected.pixel(x, y);
      // A pixel counts once, however many of its channels are off. With 200 in the golden, 224
      // still passes and 225 counts.
      if (std::abs(qRed(a) - qRed(b)) > 24 || std::abs(qGreen(a) - qGreen(b)) > 24 ||
          std::abs(qBlue(a) - qBlue(b)) > 24)
        ++off;
    }
  // At one pixel per unit, a dialog of 500 by 370 has 185000 pixels and may differ in 1850; one of
  // 450 by 200 may differ in 900.
  EXPECT_LE(off, shot.width() * shot.height() / 100) << name << ": " << off << " pixels differ";
}

// Gives each test a fresh device and link. Both are built with the fixture, before SetUp() runs,
// whereas the dialogs are built in the test bodies, because a widget needs the application to
// exist.
class WidgetTables : public ::testing::Test {
 protected:
  void SetUp() override { ts::test::ensure_application(); }
  ts::test::fake_register device;
  // Refers to device, so it must stay declared after it: members are built in this order and
  // destroyed in reverse. The dialogs are local to the tests and are gone before either.
  ts::test::direct_link link{device};
};

TEST_F(WidgetTables, Properties) {
  Properties dialog(nullptr, &link, "1.2.40");
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Свойства"));
  EXPECT_EQ(dialog.minimumSize(), QSize(600, 430));
  // The same as the minimum height, so the dialog can be made wider but not taller.
  EXPECT_EQ(dialog.maximumHeight(), 430);
  // font() tells the family that was asked for, not the one the machine found for it, so this does
  // not prove that the font is installed.
  EXPECT_EQ(dialog.font().family(), QStringLiteral("JetBrains Mono"));
  EXPECT_EQ(dialog.font().pointSize(), 10);
  // An empty text is a check of its own: connection_status_le must be blank until a connection
  // test has run. The rows with nullptr leave the text open, as for the combo boxes, whose text
  // shown_text() does not read.
  check_widgets(&dialog, {
                             {"model_gb", "QGroupBox", "Устройство", any, any, any},
                             {"label", "QLabel", "Модель:", any, any, 160},
                             {"model_cb", "QComboBox", nullptr, any, any, any},
                             {"label_8", "QLabel", "Пароль пользователя по умолчанию:", any, any, 160},
                             {"user_password_le", "QLineEdit", nullptr, any, any, any},
                             {"connection_settings_gb", "QGroupBox", "Параметры подключения к ККТ", any, any, any},
                             {"label_2", "QLabel", "Канал связи:", any, any, 110},
                             {"channel_cb", "QComboBox", nullptr, any, any, any},
                             {"label_3", "QLabel", "COM-порт:", any, any, 110},
                             {"com_port_cb", "QComboBox", nullptr, any, any, any},
                             {"com_baudrate_cb", "QComboBox", nullptr, any, any, any},
                             {"label_4", "QLabel", "IP-адрес:", any, any, 110},
                             {"ip_address_le", "QLineEdit", nullptr, any, any, any},
                             {"label_6", "QLabel", ":", any, any, any},
                             {"ip_port_sb", "QSpinBox", nullptr, 0, 999999, any},
                             {"label_5", "QLabel", "Канал до ОФД:", any, any, 110},
                             {"ofd_channel_cb", "QComboBox", nullptr, any, any, any},
                             {"connection_gb", "QGroupBox", "Связь", any, any, any},
                             {"label_7", "QLabel", "Результат:", any, any, 110},
                             {"connection_status_le", "QLineEdit", "", any, any, any},
                             {"test_connection_pb", "QPushButton", "Проверка связи", any, any, any},
                             {"settings_pb", "QPushButton", "Параметры ККТ", any, any, any},
                             {"about_pb", "QPushButton", "О драйвере...", any, any, any},
                             {"progress_bar", "QProgressBar", nullptr, any, any, any},
                             {"cancel_pb", "QPushButton", "Отмена", any, any, any},
                             {"apply_pb", "QPushButton", "Ок", any, any, any},
                         });
  // The password field is not listed, so tab_order() steps over it and its place in the chain is
  // left open.
  const std::vector<const char*> order = {
      "model_cb",       "channel_cb",           "com_port_cb",        "com_baudrate_cb", "ip_address_le", "ip_port_sb",
      "ofd_channel_cb", "connection_status_le", "test_connection_pb", "settings_pb",     "about_pb",      "cancel_pb",
      "apply_pb"};
  EXPECT_EQ(tab_order(&dialog, order), std::vector<std::string>(order.begin(), order.end()));
  auto* password = dialog.findChild<QLineEdit*>(QStringLiteral("user_password_le"));
  // The characters can be read while they are being typed and are masked otherwise.
  EXPECT_EQ(password->echoMode(), QLineEdit::PasswordEchoOnEdit);
  EXPECT_TRUE(dialog.findChild<QLineEdit*>(QStringLiteral("connection_status_le"))->isReadOnly());
  // Lets the user type a port that the list does not offer.
  EXPECT_TRUE(dialog.findChild<QComboBox*>(QStringLiteral("com_port_cb"))->isEditable());
  // The dialog has not been shown yet, so isVisible() would be false for every child; isHidden()
  // is true only for one that was hidden on purpose.
  EXPECT_TRUE(dialog.findChild<QProgressBar*>(QStringLiteral("progress_bar"))->isHidden());
  // Comes last because it shows the dialog, and the checks above look at the state before that.
  screenshot(&dialog, "properties", false);
}

TEST_F(WidgetTables, About) {
  About dialog(nullptr, "1.2.40");
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("О драйвере"));
  EXPECT_EQ(dialog.minimumSize(), QSize(500, 370));
  // Equal to the minimum, so the size cannot change; the comparison with the golden depends on
  // that.
  EXPECT_EQ(dialog.maximumSize(), QSize(500, 370));
  // driver_version_l and gui_version_l are both expected to show the one version given to the
  // constructor.
  check_widgets(&dialog, {
                             {"label", "QLabel", "", any, any, any},
                             {"label_3", "QLabel", "Наш Web-сайт:", any, any, any},
                             {"label_4", "QLabel", "Информация:", any, any, any},
                             {"label_5", "QLabel", "Техподдержка:", any, any, any},
                             {"label_6", "QLabel", "Телефон тех.п:", any, any, any},
                             {"label_8", "QLabel", "Драйвер ККТ", any, any, any},
                             {"driver_version_l", "QLabel", "1.2.40", any, any, any},
                             {"label_10", "QLabel", "Графическая библиотека драйвера ККТ", any, any, any},
                             {"gui_version_l", "QLabel", "1.2.40", any, any, any},
                             {"label_12", "QLabel", "Сторонние библиотеки:", any, any, any},
                             {"libraries_tw", "QTableWidget", nullptr, any, any, any},
                             {"checkUpdate", "QPushButton", "Проверить обновления", any, any, any},
                             {"apply_pb", "QPushButton", "OK", any, any, any},
                         });
  for (const char* link : {"url_home_l", "url_info_l", "url_support_l", "phone_support"}) {
    auto* label = dialog.findChild<QLabel*>(QString::fromLatin1(link));
    // Ends the test on a missing label, because the lines below dereference it.
    ASSERT_NE(label, nullptr) << link;
    EXPECT_TRUE(label->openExternalLinks()) << link;
    // 13 is Qt::TextBrowserInteraction: 1 for selecting by mouse, 4 for links by mouse and 8 for
    // links by keyboard. Selecting by keyboard, which is 2, is left out.
    EXPECT_EQ(static_cast<int>(label->textInteractionFlags()), 13) << link;
    EXPECT_TRUE(label->text().startsWith(QStringLiteral("<a href="))) << link;
  }
  auto* table = dialog.findChild<QTableWidget*>(QStringLiteral("libraries_tw"));
  // The loop below goes through four rows by index, so the counts have to be right first.
  ASSERT_EQ(table->rowCount(), 4);
  ASSERT_EQ(table->columnCount(), 3);
  const char* names[] = {"Qt", "Protobuf", "CAF", "Boost"};
  for (int row = 0; row < 4; ++row) {
    // The cells hold label widgets, not table items. A cast of a null pointer gives null, so the
    // single assertion below covers both an empty cell and a widget of another class.
    auto* name = qobject_cast<QLabel*>(table->cellWidget(row, 0));
    auto* version = qobject_cast<QLabel*>(table->cellWidget(row, 1));
    auto* licence = qobject_cast<QLabel*>(table->cellWidget(row, 2));
    ASSERT_TRUE(name && version && licence) << row;
    EXPECT_TRUE(name->text().contains(QLatin1String(names[row]))) << row;
    EXPECT_FALSE(version->text().isEmpty()) << row;
    EXPECT_TRUE(licence->text().startsWith(QStringLiteral("<a href="))) << row;
    EXPECT_EQ(name->minimumWidth(), 150);
    EXPECT_EQ(version->minimumWidth(), 90);
  }
  // The version of the Qt headers this test was built with, so the driver's dialogs and the test
  // have to be built against the same Qt.
  EXPECT_EQ(qobject_cast<QLabel*>(table->cellWidget(0, 1))->text(), QStringLiteral(QT_VERSION_STR));
  screenshot(&dialog, "about", true);
}

TEST_F(WidgetTables, KktSettings) {
  Kkt_settings dialog(nullptr, &link);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Параметры ККТ"));
  EXPECT_EQ(dialog.minimumSize(), QSize(660, 430));
  check_widgets(&dialog, {
                             {"settings_tw", "QTreeWidget", nullptr, any, any, any},
                             {"import_pb", "QPushButton", "Импорт", any, any, any},
                             {"export_pb", "QPushButton", "Экспорт", any, any, any},
                             {"progress_bar", "QProgressBar", nullptr, any, any, any},
                             {"save_pb", "QPushButton", "Сохранить и выйти", any, any, any},
                             {"exit_pb", "QPushButton", "Выйти без сохранения", any, any, any},
                         });
  auto* tree = dialog.findChild<QTreeWidget*>(QStringLiteral("settings_tw"));
  EXPECT_EQ(tree->headerItem()->text(0), QStringLiteral("Параметр"));
  EXPECT_EQ(tree->headerItem()->text(1), QStringLiteral("Значение"));
  EXPECT_EQ(tree->columnWidth(0), 300);
  // No events are processed after the constructor, so the groups must be there as soon as the
  // dialog is built. The count is asserted because the next lines take the first group without
  // checking it.
  ASSERT_EQ(tree->topLevelItemCount(), 13);
  EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("1 Основные"));
  EXPECT_EQ(tree->topLevelItem(0)->child(0)->toolTip(0), QStringLiteral("Параметр #0 (Номер ККТ в магазине)"));
  const std::vector<const char*> order = {"settings_tw", "import_pb", "export_pb", "save_pb", "exit_pb"};
  EXPECT_EQ(tab_order(&dialog, order), std::vector<std::string>(order.begin(), order.end()));
  screenshot(&dialog, "kkt_settings", false);
}

TEST_F(WidgetTables, AddPictureInCliche) {
  // The dialog keeps to these two variables through pointers, so they are declared before it and
  // outlive it. The golden picture is taken with these values; changing them changes what it has
  // to show.
  std::uint8_t number = 3;
  std::uint16_t alignment = 1001;
  Add_picture_in_cliche dialog(nullptr, &number, &alignment);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Изображение из памяти"));
  EXPECT_EQ(dialog.minimumSize(), QSize(450, 200));
  EXPECT_EQ(dialog.maximumSize(), QSize(450, 200));
  // The ranges 1 to 99 and 0 to 585 are the limits that bring an outside value in: the chooser
  // given 150 offers 99, and an offset of 700 becomes 585.
  check_widgets(&dialog, {
                             {"label", "QLabel", "Номер:", any, any, any},
                             {"number_picture_sb", "QSpinBox", nullptr, 1, 99, any},
                             {"groupBox", "QGroupBox", "Выравнивание", any, any, any},
                             {"alignment_pixel_rb", "QRadioButton", "В пикселях", any, any, any},
                             {"alignment_left_rb", "QRadioButton", "Слева", any, any, any},
                             {"alignment_center_rb", "QRadioButton", "По центру", any, any, any},
                             {"alignment_right_rb", "QRadioButton", "Справа", any, any, any},
                             {"picture_pixel_sb", "QSpinBox", nullptr, 0, 585, any},
                             {"add_pb", "QPushButton", "ОК", any, any, any},
                             {"cancel_pb", "QPushButton", "Отмена", any, any, any},
                         });
  // Read before the dialog is first shown, so the places must already be set by then. Each
  // rectangle is relative to the widget's own parent, not to the screen.
  EXPECT_EQ(dialog.findChild<QWidget*>(QStringLiteral("groupBox"))->geometry(), QRect(11, 43, 341, 131));
  EXPECT_EQ(dialog.findChild<QWidget*>(QStringLiteral("picture_pixel_sb"))->geometry(), QRect(130, 20, 200, 23));
  // Of the four radio buttons only the pixel one is listed; the other three are stepped over,
  // wherever they stand in the chain.
  const std::vector<const char*> order = {"number_picture_sb", "alignment_pixel_rb", "picture_pixel_sb", "add_pb",
                                          "cancel_pb"};
  EXPECT_EQ(tab_order(&dialog, order), std::vector<std::string>(order.begin(), order.end()));
  screenshot(&dialog, "add_picture_in_cliche", true);
}

}  // namespace
