// The test program's window end to end: opening, state, settings and pictures of the window.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <filesystem>
#include <set>

#include "driver_test/e2e/window_register_session.h"
#include "kkt_emulator/commands/families.h"
#include "kkt_emulator/emulator.h"
#include "support/loopback.h"

namespace {

using ts::driver::command_type;
namespace emu = ts::kkt_emulator;

using ts::test::refused_port;

// Adds no members of its own and only names the suite. The cases lean on an order: the register is
// started first because its port goes into the settings, and the settings are written before the
// window starts on them.
class window_register_test : public ts::test::window_register_session {};

TEST_F(window_register_test, a_first_start_creates_the_settings_folder_and_reads_no_settings) {
  // An assertion, since a folder left over from elsewhere would let the check after the start pass
  // without the window having created anything.
  ASSERT_FALSE(QDir(lirak()).exists());
  start_window();
  EXPECT_TRUE(QDir(lirak()).exists());
  EXPECT_EQ(window_->settings_path(), settings_json());
  EXPECT_EQ(window_->qt_conf_path(), QDir(lirak()).filePath(QStringLiteral("qt.conf")));
  EXPECT_EQ(window_->version_path(), QDir(lirak()).filePath(QStringLiteral("version.properties")));
  // The window already knows the path of its settings file, yet the start leaves the file itself
  // unwritten.
  EXPECT_FALSE(QFile::exists(settings_json()));
  EXPECT_TRUE(label("lblVersion").startsWith(QStringLiteral("Версия:\n1.")));
}

TEST_F(window_register_test, the_switch_opens_the_register_of_the_settings_and_shows_its_state) {
  start_register();
  write_settings(register_->port());
  start_window();
  keep_messages();
  check_opened();
  EXPECT_TRUE(widget<QCheckBox>("chkOpened")->isChecked());
  EXPECT_TRUE(window_->wrapper().isOpened());
  // Guards the three indexed reads below, which would run past the end of a shorter list. It is a
  // lower bound because further messages may follow the third: the bar ends on the success text,
  // not on "Открыто!".
  ASSERT_GE(messages_.size(), 3u);
  EXPECT_EQ(messages_[0], QStringLiteral("Подождите..."));
  EXPECT_EQ(messages_[1], QStringLiteral("Выполнено успешно"));
  EXPECT_EQ(messages_[2], QStringLiteral("Открыто!"));
  EXPECT_EQ(status_text(), QStringLiteral("Выполнено успешно"));
  EXPECT_EQ(label("lblShiftState"), QStringLiteral("Смена закрыта"));
  EXPECT_EQ(label("lblReceiptState"), QStringLiteral("Чек закрыт"));
  EXPECT_EQ(label("lblVersionFFD"), QStringLiteral("Версия ФФД: 1.2"));
  // The window's own code for the version, not the number in the label: 4 goes with 1.2, as 3 goes
  // with 1.1 in the next case.
  EXPECT_EQ(window_->ffd_version_code(), 4);

  // Unchecked: the labels go, the connection closes.
  widget<QCheckBox>("chkOpened")->setChecked(false);
  EXPECT_TRUE(label("lblShiftState").isEmpty());
  EXPECT_TRUE(label("lblVersionFFD").isEmpty());
  EXPECT_FALSE(window_->wrapper().isOpened());
}

TEST_F(window_register_test, a_register_of_ffd_1_1_enables_the_ffd_1_1_widgets) {
  emu::register_identity identity;
  identity.ffd_version = 3;
  // Its FN holds no registration, so the register works by the version it tells.
  open_window_on_register(identity, false);
  EXPECT_EQ(status_text(), QStringLiteral("Выполнено успешно"));
  EXPECT_EQ(label("lblVersionFFD"), QStringLiteral("Версия ФФД: 1.1"));
  // One widget from each side of the switch: the agent button belongs to FFD 1.1, the marking page
  // to 1.2. Checking one alone would miss a switch that enables or disables everything.
  EXPECT_TRUE(widget("btnReceiptAgentData")->isEnabled());
  EXPECT_FALSE(widget("btnMarkPage")->isEnabled());
}

TEST_F(window_register_test, an_unreachable_register_is_shown_in_red_and_leaves_the_switch_unchecked) {
  // No register is started here; the settings point at a port that refuses the connection.
  write_settings(refused_port());
  start_window();
  check_opened();
  EXPECT_FALSE(widget<QCheckBox>("chkOpened")->isChecked());
  // The number is built from the library's constant, so the expected text follows that constant
  // instead of repeating its value.
  EXPECT_EQ(status_text(), QStringLiteral("[%1] Порт недоступен").arg(LIBKVIT_ERROR_PORT_NOT_AVAILABLE));
  EXPECT_EQ(status_style(), QStringLiteral("color: red"));
  EXPECT_TRUE(label("lblShiftState").isEmpty());
}

TEST_F(window_register_test, a_lost_link_unchecks_the_switch) {
  open_window_on_register();
  // Without this the unchecked switch at the end would prove nothing, as it could have been
  // unchecked from the start.
  ASSERT_TRUE(widget<QCheckBox>("chkOpened")->isChecked());
  arm_fault(emu::fault::no_answer, 0, -1);
  // The call hands the failure back as -1, against the 0 of a successful call, and has updated the
  // status and the switch by the time it returns.
  EXPECT_EQ(window_->async_func(command_type::BEEP), -1);
  EXPECT_EQ(status_text(), QStringLiteral("[241] Соединение с ККТ потеряно"));
  EXPECT_FALSE(widget<QCheckBox>("chkOpened")->isChecked());
  EXPECT_TRUE(label("lblShiftState").isEmpty());
}

TEST_F(window_register_test, cashier_registration_sends_the_name_and_the_inn_as_typed) {
  open_window_on_register();
  // The empty pair matters as much as the filled one: an empty field must still go out as a tag
  // with an empty value, not be left out.
  const struct {
    const char* name;
    const char* inn;
  } cases[] = {{"Иванов И.И.", "500100732259"}, {"", ""}};
  for (const auto& c : cases) {
    // Wipes the cashier kept by the register, so that the tags found after the click come from
    // this round and not from the one before.
    register_->change_device("1", [](emu::register_model& model) { model.cashier.clear(); });
    widget<QLineEdit>("txtCashierName")->setText(QString::fromUtf8(c.name));
    widget<QLineEdit>("txtCashierInn")->setText(QString::fromUtf8(c.inn));
    widget<QPushButton>("btnCashierRegister")->click();
    EXPECT_EQ(status_text(), QStringLiteral("Выполнено успешно")) << c.name;
    std::map<int, std::string> tags;
    for (const emu::tlv& t : register_->device("1").cashier) tags[t.tag] = t.text();
    // Must come before the lookups below: operator[] on a map creates an empty string for an
    // absent tag, which would then equal the expected value of the empty case. The map keeps one
    // entry per tag, so this proves presence, not that the tag was sent once.
    EXPECT_TRUE(tags.count(1021) == 1 && tags.count(1203) == 1) << c.name;
    EXPECT_EQ(tags[1021], c.name);
    EXPECT_EQ(tags[1203], c.inn);
  }
}

TEST_F(window_register_test, a_slow_answer_keeps_the_window_painting_with_its_centre_disabled) {
  start_register();
  write_settings(register_->port());
  start_window();
  // A child of a hidden window never counts as visible, so the progress bar check in the probe
  // needs the window shown.
  window_->show();
  check_opened();
  // Long enough for the probe below to sample the window on a loaded machine too.
  arm_fault(emu::fault::slow_answer, 3000, 1);

  // The starting values are the opposite of what is expected below, so a probe that never took its
  // sample fails the case.
  struct seen_while_waiting {
    int ticks = 0;
    QString status;
    bool centre_enabled = true;
    bool busy_shown = false;
    bool painted = false;
  } seen;
  QTimer probe;
  QObject::connect(&probe, &QTimer::timeout, [&] {
    // Post-increment: the first two ticks see 0 and 1 and leave, the third sees 2 and takes the
    // sample, roughly 300 ms after the start. Later ticks are counted but do not overwrite it.
    if (seen.ticks++ != 2) return;
    seen.status = status_text();
    seen.centre_enabled = widget("centralwidget")->isEnabled();
    for (QProgressBar* bar : widget("statusbar")->findChildren<QProgressBar*>()) seen.busy_shown |= bar->isVisible();
    seen.painted = !window_->grab().isNull();
  });
  // Started before the call, because the call does not return until the exchange is over. The
  // timer can fire in between only if the call itself keeps an event loop running.
  probe.start(100);
  EXPECT_EQ(window_->async_func(command_type::BEEP), 0);
  probe.stop();
  // The sample is taken at the third tick: the event loop ran while the register was silent.
  EXPECT_GE(seen.ticks, 3) << "the event loop ran while the register was silent";
  EXPECT_EQ(seen.status, QStringLiteral("Подождите..."));
  EXPECT_FALSE(seen.centre_enabled);
  EXPECT_TRUE(seen.busy_shown);
  EXPECT_TRUE(seen.painted);
  // The disabling lasts no longer than the call: the centre is usable again once the answer is in.
  EXPECT_TRUE(widget("centralwidget")->isEnabled());
  EXPECT_EQ(status_text(), QStringLiteral("Выполнено успешно"));
}

// "Свойства" closes the connection, shows the driver's own properties dialog, keeps what the
// tester chose there in settings.json for the owner alone, and opens again.
TEST_F(window_register_test, the_settings_button_saves_the_settings_for_the_owner_alone_and_reopens) {
  open_window_on_register();
  QString shown;
  bool opened_while_shown = true;
  QString chosen_channel;
  QTimer tester;
  // The click further down stays inside the modal dialog, so the dialog has to be operated from a
  // timer that its event loop serves.
  QObject::connect(&tester, &QTimer::timeout, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    // Ticks before the dialog appears find no modal widget; ticks after it was handled find its
    // name in `shown`. Both do nothing, so the dialog is worked through once.
    if (dialog == nullptr || !shown.isEmpty()) return;
    shown = dialog->objectName();
    opened_while_shown = window_->wrapper().isOpened() || widget<QCheckBox>("chkOpened")->isChecked();
    auto* channel = dialog->findChild<QComboBox*>(QStringLiteral("ofd_channel_cb"));
    auto* apply = dialog->findChild<QPushButton*>(QStringLiteral("apply_pb"));
    if (channel == nullptr || apply == nullptr) {
      // Closing ends the dialog's event loop, otherwise the click would never return. The channel
      // then stays empty and the check after the click fails the case.
      dialog->close();
      return;
    }
    // Moves to another item whatever was selected: 0 becomes 1, anything else becomes 0. Saving an
    // unchanged value would not show that the choice reached the file.
    channel->setCurrentIndex(channel->currentIndex() == 0 ? 1 : 0);
    chosen_channel = channel->currentData().toString();
    apply->click();
  });
  tester.start(100);
  widget<QPushButton>("btnShowSettings")->click();
  tester.stop();
  EXPECT_EQ(shown, QStringLiteral("Properties"));
  EXPECT_FALSE(opened_while_shown);
  EXPECT_TRUE(widget<QCheckBox>("chkOpened")->isChecked());
  EXPECT_TRUE(window_->wrapper().isOpened());
  QFile saved(settings_json());
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  const QJsonObject settings = QJsonDocument::fromJson(saved.readAll()).object();
  // Going through QVariant accepts the port whether the file holds it as a number or as a string.
  EXPECT_EQ(settings.value(QStringLiteral("IPPort")).toVariant().toInt(), register_->port());
  EXPECT_FALSE(chosen_channel.isEmpty());
  EXPECT_EQ(settings.value(QString::fromWCharArray(LIBKVIT_SETTING_OFD_CHANNEL)).toVariant().toString(),
            chosen_channel);
  struct stat mode {};
  ASSERT_EQ(::stat(settings_json().toLocal8Bit().constData(), &mode), 0);
  // The mask drops the file type bits that st_mode also carries; 0600 leaves reading and writing
  // to the owner and nothing to group or others.
  EXPECT_EQ(mode.st_mode & 0777, 0600u);
}

// The window as a tester sees it, opened on the register: drawn at its size on the platform the
// case runs on (offscreen under ctest, a real X server under xvfb-run). TS_SCREENSHOTS names a
// folder to keep the picture in.
TEST_F(window_register_test, the_opened_window_draws_at_its_size) {
  start_register();
  write_settings(register_->port());
  start_window();
  ts::driver_test::apply_program_style(window_.get());
  window_->show();
  check_opened();
  // Lets the pending layout and paint events run before the picture is taken.
  QApplication::processEvents();
  const QPixmap picture = window_->grab();
  // A pixmap's size is in device pixels: at a ratio of 2 the expected picture is 2600 by 1600.
  EXPECT_EQ(picture.size(), QSize(1300, 800) * picture.devicePixelRatio());
  const QImage image = picture.toImage();
  // Not a blank picture: the frame, the buttons and the texts differ from the background.
  std::set<QRgb> colours;
  // Every seventh pixel in both directions is enough: at a ratio of 1 that is 186 by 115 samples
  // instead of a million pixels.
  for (int y = 0; y < image.height(); y += 7)
    for (int x = 0; x < image.width(); x += 7) colours.insert(image.pixel(x, y));
  EXPECT_GT(colours.size(), 3u);
  const QString folder = qEnvironmentVariable("TS_SCREENSHOTS");
  // An unset variable reads as an empty string, and then no picture is written.
  if (!folder.isEmpty()) {
    EXPECT_TRUE(
        picture.save(QDir(folder).filePath(QStringLiteral("driver_test_%1.png").arg(QGuiApplication::platformName()))));
  }
}

TEST_F(window_register_test, a_loader_that_cannot_be_found_is_told_in_a_box_and_ends_the_program) {
  QString shown;
  // Queued before the program runs, because run_program stays inside the message box until
  // somebody accepts it. The zero timer fires once an event loop turns.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    shown = box->text();
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    box->accept();
  });
  // The absent library's name is passed in here and looked for in the box's text below; 1 is the
  // result the program ends with.
  EXPECT_EQ(ts::driver_test::run_program(L"libkvit10_absent.so"), 1);
  EXPECT_TRUE(shown.contains(QStringLiteral("libkvit10_absent.so"))) << shown.toStdString();
}

}  // namespace
