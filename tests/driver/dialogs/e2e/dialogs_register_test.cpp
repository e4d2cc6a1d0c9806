// The driver's own dialogs as a point-of-sale program shows them, libkvit_show_properties of the
// built driver in this process, over the emulated register on 127.0.0.1. The user's clicks are
// scripted on the windows as they show; what reached the register is read from its frame log
// and its settings cells.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <functional>
#include <memory>

#include "dictionary/device_setting_info.h"
#include "driver/dialogs/modal.h"
#include "driver/e2e/register_session.h"
#include "driver_test/qstring_printer.h"
#include "support/qt_dialog_texts.h"

// fontconfig keeps its configuration and Qt's offscreen platform its screen for the life of the
// process: neither is a leak of the dialogs.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libqoffscreen.so\n"; }

namespace {

using ts::kkt_emulator::bytes;
using ts::kkt_emulator::register_model;

QApplication& application() {
  static int argc = 1;
  static char name[] = "dialogs_e2e_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Runs `act` on the window named `name` once it is the active modal window and `ready` holds.
// The dialogs' register accesses spin local event loops with their buttons disabled; a window
// whose buttons are enabled is not inside one.
void when_window(const QString& name, std::function<void(QWidget&)> act) {
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [name, act, poll] {
    QWidget* w = QApplication::activeModalWidget();
    if (w != nullptr && w->objectName() == name) {
      const QList<QPushButton*> buttons = w->findChildren<QPushButton*>();
      if (!buttons.isEmpty() && buttons.front()->isEnabled()) {
        act(*w);
        *poll = nullptr;
        return;
      }
    }
    QTimer::singleShot(10, *poll);
  };
  QTimer::singleShot(0, *poll);
}

template <typename W>
W* child(QWidget& w, const char* name) {
  W* found = w.findChild<W*>(QString::fromLatin1(name));
  EXPECT_NE(found, nullptr) << name;
  return found;
}
void click(QWidget& w, const char* name) { child<QPushButton>(w, name)->click(); }

// The setting's row of the tree, its group expanded so that its editor exists.
QTreeWidgetItem* setting_item(QWidget& settings, int number) {
  auto* tree = child<QTreeWidget>(settings, "settings_tw");
  for (int g = 0; g < tree->topLevelItemCount(); ++g)
    for (int c = 0; c < tree->topLevelItem(g)->childCount(); ++c)
      if (tree->topLevelItem(g)->child(c)->data(0, Qt::UserRole).toInt() == number) {
        tree->expandItem(tree->topLevelItem(g));
        return tree->topLevelItem(g)->child(c);
      }
  ADD_FAILURE() << "no row for setting " << number;
  return nullptr;
}
template <typename W>
W* setting_editor(QWidget& settings, int number) {
  QTreeWidgetItem* item = setting_item(settings, number);
  return item == nullptr ? nullptr : qobject_cast<W*>(child<QTreeWidget>(settings, "settings_tw")->itemWidget(item, 1));
}

ts::kkt_emulator::cell_address cell_of(int number) {
  const ts::driver::device_setting_info d = ts::driver::find_device_setting_info(static_cast<std::uint16_t>(number));
  return {static_cast<std::uint8_t>(d.table), static_cast<std::uint16_t>(d.row), static_cast<std::uint8_t>(d.field)};
}

// Answers the save prompt with `path`, and the question whether to replace it when it exists.
void choose_save_path(const QString& path) {
  ts::test::when_modal<QFileDialog>([path](QFileDialog* d) {
    if (QFile::exists(path))
      ts::test::when_modal<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
    d->selectFile(path);
    static_cast<QDialog*>(d)->accept();  // the dialog's own accept, as its Save button
  });
}

class DialogsOnTheRegister : public ts::test::register_session {
 protected:
  void SetUp() override {
    register_session::SetUp();
    (void)application();
    start();
    // The dialog opens its own connection; the handle starts closed as a program's would.
    libkvit_close(handle_);
  }

  // Shows the driver's dialog over a parent widget; `script` runs on it once it shows and must
  // close it.
  int show_properties(std::function<void(QWidget&)> script) {
    when_window(QStringLiteral("Properties"), std::move(script));
    // A script that stopped short leaves windows open: after five minutes they are closed one by
    // one, so that the case fails instead of hanging. A whole export of the register's settings
    // took over a minute on a loaded machine of two cores, so the limit only catches a hang.
    QTimer guard;
    guard.setInterval(1000);
    int ticks = 0;
    QObject::connect(&guard, &QTimer::timeout, [&ticks] {
      if (++ticks < 300) return;
      if (auto* open = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        ADD_FAILURE() << "window left open: " << open->objectName().toStdString();
        open->reject();
      }
    });
    guard.start();
    QWidget parent;
    return libkvit_show_properties(handle_, LIBKVIT_GUI_PARENT_QT, &parent);
  }
  // Opens the register settings from the properties dialog; `script` runs once they loaded.
  void with_register_settings(QWidget& properties, std::function<void(QWidget&)> script) {
    when_window(QStringLiteral("Kkt_settings"), std::move(script));
    click(properties, "settings_pb");
  }

  std::string setting(const wchar_t* key) const {
    wchar_t text[256] = {};
    libkvit_get_single_setting(handle_, key, text, 256);
    return ts::test::narrow(text);
  }
  void change_register(const std::function<void(register_model&)>& change) {
    ASSERT_TRUE(register_->change_device("1", change));
  }
  // The settings cells the register was told to write (command 50), in order.
  std::vector<ts::kkt_emulator::cell_address> written_cells() const {
    std::vector<ts::kkt_emulator::cell_address> cells;
    for (const bytes& c : register_commands())
      if (c.size() >= 5 && c[0] == 0x50) cells.push_back({c[1], static_cast<std::uint16_t>((c[2] << 8) | c[3]), c[4]});
    return cells;
  }
};

TEST_F(DialogsOnTheRegister, TestConnectionTellsTheRegisterAndLeavesTheConnectionClosed) {
  struct row {
    const char* name;
    std::uint8_t fn_state;
    const char* ending;
  };
  const row rows[] = {{"fiscal", 3, ", ФИСК"}, {"not fiscal", 1, ", НЕ ФИСК"}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    change_register([&](register_model& m) { m.fn_state.state = r.fn_state; });
    QString shown;
    int opened_after = -1;
    show_properties([&](QWidget& d) {
      click(d, "test_connection_pb");
      shown = child<QLineEdit>(d, "connection_status_le")->text();
      opened_after = libkvit_is_opened(handle_);
      click(d, "apply_pb");
    });
    const QString serial = QString::fromStdString(device().serial_number);
    const QRegularExpression form(QStringLiteral("^.+, №%1, версия: [^,]+%2$")
                                      .arg(QRegularExpression::escape(serial), QString::fromUtf8(r.ending)));
    EXPECT_TRUE(form.match(shown).hasMatch()) << shown.toStdString();
    EXPECT_EQ(opened_after, 0);
    EXPECT_EQ(libkvit_is_opened(handle_), 0);
  }
}

// A handle destroyed while its dialog is open: every register access of the dialog fails and
// says so, and the register hears nothing more of it.
TEST_F(DialogsOnTheRegister, AHandleDestroyedUnderItsDialogFailsEveryAccess) {
  libkvit_handle other = nullptr;
  ASSERT_EQ(libkvit_create(&other), 0);  // the driver keeps running for it
  QString shown;
  std::size_t commands_after_destroy = 0;
  show_properties([&](QWidget& d) {
    libkvit_destroy(&handle_);
    commands_after_destroy = register_commands().size();
    click(d, "test_connection_pb");
    shown = child<QLineEdit>(d, "connection_status_le")->text();
    click(d, "cancel_pb");
  });
  EXPECT_EQ(shown, QStringLiteral("[-1] Устройство недоступно"));
  EXPECT_EQ(register_commands().size(), commands_after_destroy);
  libkvit_destroy(&other);
}

// "Отмена" after a successful test gives the handle back its first settings; Escape leaves it
// the tested ones.
TEST_F(DialogsOnTheRegister, OnlyCancelAfterATestRestoresTheFirstSettings) {
  struct way {
    const char* name;
    std::function<void(QWidget&)> back_out;
    bool restores;
  };
  const way ways[] = {
      {"Отмена", [](QWidget& d) { click(d, "cancel_pb"); }, true},
      {"Escape", [](QWidget& d) { QTest::keyClick(&d, Qt::Key_Escape); }, false},
  };
  for (const way& w : ways) {
    SCOPED_TRACE(w.name);
    const std::string first_channel = setting(LIBKVIT_SETTING_OFD_CHANNEL);
    QString shown;
    std::string tested;
    show_properties([&](QWidget& d) {
      auto* channel = child<QComboBox>(d, "ofd_channel_cb");
      channel->setCurrentIndex(channel->currentIndex() == 0 ? 1 : 0);
      click(d, "test_connection_pb");
      shown = child<QLineEdit>(d, "connection_status_le")->text();
      tested = setting(LIBKVIT_SETTING_OFD_CHANNEL);
      w.back_out(d);
    });
    EXPECT_TRUE(shown.endsWith(QStringLiteral("ФИСК"))) << shown.toStdString();
    EXPECT_NE(tested, first_channel) << "the test ran with the edited channel";
    EXPECT_EQ(setting(LIBKVIT_SETTING_OFD_CHANNEL), w.restores ? first_channel : tested);
  }
}

// The tree shows what the register lists; Save writes the changed settings only, in ascending
// order; one the register refuses stays pending and red, and a second Save writes only it.
TEST_F(DialogsOnTheRegister, SaveWritesTheChangesAscendingAndKeepsARefusedOnePending) {
  change_register([](register_model& m) {
    m.settings.failing_write = cell_of(50);
    m.settings.failing_write_error = 0x46;
  });
  const std::size_t writes_before = written_cells().size();
  bool stayed_open = false;
  bool red = false;
  bool closed_after_retry = false;
  bytes taxation_before;
  show_properties([&](QWidget& d) {
    with_register_settings(d, [&](QWidget& s) {
      auto* cliche_line = setting_editor<QLineEdit>(s, 185);
      ASSERT_NE(cliche_line, nullptr);
      QTest::keyClicks(cliche_line, QStringLiteral("!"));
      auto* taxation = setting_editor<QComboBox>(s, 50);
      ASSERT_NE(taxation, nullptr);
      taxation->setCurrentIndex(taxation->currentIndex() == 1 ? 2 : 1);
      taxation_before = device().settings.find(cell_of(50))->value;
      QTreeWidgetItem* flag = setting_item(s, 4);
      flag->setCheckState(1, flag->checkState(1) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
      auto* number = setting_editor<QSpinBox>(s, 0);
      ASSERT_NE(number, nullptr);
      number->setValue(number->value() + 1);
      click(s, "save_pb");
      stayed_open = s.isVisible();
      red = setting_item(s, 50)->foreground(0).color() == QColor(Qt::red);
      click(s, "save_pb");
      closed_after_retry = !s.isVisible();
      if (!closed_after_retry) click(s, "exit_pb");
    });
    click(d, "cancel_pb");
  });
  EXPECT_TRUE(stayed_open);
  EXPECT_TRUE(red);
  EXPECT_TRUE(closed_after_retry);
  const std::vector<ts::kkt_emulator::cell_address> writes = written_cells();
  ASSERT_GE(writes.size(), writes_before);
  const std::vector<ts::kkt_emulator::cell_address> expected = {cell_of(0), cell_of(4), cell_of(50), cell_of(185),
                                                                cell_of(50)};
  EXPECT_TRUE(std::vector<ts::kkt_emulator::cell_address>(writes.begin() + writes_before, writes.end()) == expected);
  // The retried write took.
  EXPECT_NE(device().settings.find(cell_of(50))->value, taxation_before);
}

// The export holds every setting the register lists, with the user's edits in place of the
// listed values, in a file only its owner reads; a listing the register breaks off leaves the
// previous file byte for byte.
TEST_F(DialogsOnTheRegister, ExportHoldsTheRegisterValuesAndEditsAndSurvivesABrokenListing) {
  QTemporaryDir folder;
  const QString path = folder.path() + QStringLiteral("/Lirak3F.json");
  QJsonObject params;
  QString listed_line;
  QByteArray kept;
  const QByteArray previous = "{\"params\": {\"0\": 1}}\n";
  show_properties([&](QWidget& d) {
    with_register_settings(d, [&](QWidget& s) {
      listed_line = setting_editor<QLineEdit>(s, 186)->text();
      QTest::keyClicks(setting_editor<QLineEdit>(s, 185), QStringLiteral("!"));
      choose_save_path(path);
      click(s, "export_pb");
      QFile exported(path);
      if (exported.open(QIODevice::ReadOnly))
        params = QJsonDocument::fromJson(exported.readAll()).object()[QStringLiteral("params")].toObject();
      exported.close();

      QFile old(path);
      if (old.open(QIODevice::WriteOnly | QIODevice::Truncate)) old.write(previous);
      old.close();
      change_register([](register_model& m) {
        m.settings.failing_listing_after = 3;
        m.settings.failing_listing_error = 0x50;
      });
      choose_save_path(path);
      click(s, "export_pb");
      QFile after(path);
      if (after.open(QIODevice::ReadOnly)) kept = after.readAll();
      click(s, "exit_pb");
    });
    click(d, "cancel_pb");
  });
  EXPECT_GT(params.size(), 100);
  EXPECT_EQ(params[QStringLiteral("186")].toString(), listed_line);
  const QString edited = params[QStringLiteral("185")].toString();
  EXPECT_TRUE(edited.endsWith(QLatin1Char('!'))) << edited.toStdString();
  EXPECT_EQ(kept, previous);
  struct stat st {};
  ASSERT_EQ(stat(QFile::encodeName(path).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Counts the language changes a window of the host is told of.
class language_changes : public QObject {
 public:
  int count = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::LanguageChange) ++count;
    return false;
  }
};

// In a host's application that translates nothing, Qt's own texts are Russian while the driver's
// dialogs show (the export's save dialog and its question whether to replace the file) and the
// host's again once they close; the host's windows hear of no language change either time.
TEST_F(DialogsOnTheRegister, QtTextsAreRussianWhileTheDialogsShowAndTheHostsAgainAfter) {
  QTemporaryDir folder;
  const QString existing = folder.path() + QStringLiteral("/Lirak3F.json");
  const QByteArray previous = "{\"params\": {\"0\": 7}}\n";
  {
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(previous);
  }
  QWidget host_window;
  host_window.show();
  language_changes heard;
  host_window.installEventFilter(&heard);
  ts::test::save_dialog_texts seen;
  show_properties([&](QWidget& d) {
    with_register_settings(d, [&](QWidget& s) {
      ts::test::when_modal<QFileDialog>([&](QFileDialog* f) { seen = ts::test::refuse_to_replace(f, existing); });
      click(s, "export_pb");
      click(s, "exit_pb");
    });
    click(d, "cancel_pb");
  });
  QApplication::processEvents();

  EXPECT_EQ(seen.title, QStringLiteral("Экспорт настроек в файл"));
  EXPECT_EQ(seen.filter, QStringLiteral("Файл JSON (*.json)"));
  ts::test::expect_russian_save_dialog(seen, QStringLiteral("Lirak3F.json"));
  QFile kept(existing);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), previous);

  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
  EXPECT_EQ(heard.count, 0);
}

}  // namespace
