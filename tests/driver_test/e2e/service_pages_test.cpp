// The programming, low-level, service and update pages end to end: clicks and keys in the
// window, through the loader and the built driver, against the emulated register.

#include <sys/stat.h>

#include <QComboBox>
#include <QCryptographicHash>
#include <QDateTimeEdit>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QSpinBox>
#include <QTextEdit>
#include <set>

#include "driver_test/e2e/tool_pages_fixture.h"
#include "libkvit.h"

namespace {

using ts::test::content_of;

using ts::test::register_fn;
using ts::test::tool_pages_test;
namespace emu = ts::kkt_emulator;

// The widget must be a line edit or a text edit: the second cast is used without a check. The text
// comes back as plain text, so one comparison works for either kind.
QString text_of(QWidget* w) {
  if (auto* line = qobject_cast<QLineEdit*>(w)) return line->text();
  return qobject_cast<QTextEdit*>(w)->toPlainText();
}

// Each row makes a full round trip: number chosen, value typed, written, box overwritten, setting
// read back. Setting 4 goes through as 1 and then as 0, so a read that gave a fixed answer would
// fail one of the two rows.
TEST_F(tool_pages_test, a_setting_by_number_is_written_as_typed_and_read_back_by_its_kind) {
  open_window();
  show_page("btnProgrammingPage");
  const struct {
    int number;
    const char* written;
    const char* read;
  } cases[] = {
      {122, "  ПЕТРОВ  ", "ПЕТРОВ"},  // a string, trimmed when read
      {0, "7", "7"},                  // an integer
      {4, "1", "1"},                  // a boolean
      {4, "0", "0"},
  };
  for (const auto& c : cases) {
    auto* number = widget<QSpinBox>("sbProgrammingSettingNumber");
    number->setValue(c.number);
    auto* value = widget<QLineEdit>("txtProgrammingSettingValue");
    value->clear();
    // Typed as key events, not set as text, so the value passes through the box's own input
    // handling. The outer spaces of the first row are typed too, and the comparison below expects
    // them gone.
    type_text(value, QString::fromUtf8(c.written));
    click("btnProgrammingWriteSetting");
    expect_success();
    // Replaces the typed text so that the comparison depends on the read. Without it the 7, 1 and
    // 0 rows would pass even if the read button left the box alone.
    value->setText(QStringLiteral("-"));
    click("btnProgrammingReadSetting");
    expect_success();
    EXPECT_EQ(value->text().toStdString(), c.read) << c.number;
  }
}

TEST_F(tool_pages_test, the_raw_field_buttons_are_disabled_and_the_driver_refuses_them_anyway) {
  open_window();
  show_page("btnProgrammingPage");
  for (const char* name : {"btnProgrammingReadField", "btnProgrammingWriteField"}) {
    auto* button = widget<QPushButton>(name);
    EXPECT_FALSE(button->isEnabled());
    // Enabled by hand, as nothing in the window does: the driver has no raw field access.
    for (const char* input :
         {"sbProgrammingTable", "sbProgrammingRow", "sbProgrammingField", "txtProgrammingFieldValue"})
      widget(input)->setEnabled(true);
    // A disabled button ignores mouse clicks, so without this the click below would never reach
    // the handler and the driver's refusal would go untested.
    button->setEnabled(true);
    widget<QLineEdit>("txtProgrammingFieldValue")->setText(QStringLiteral("kept"));
    click(name);
    // The status line puts the driver's error code in square brackets before its text. Only that
    // prefix is compared, which leaves the wording free.
    EXPECT_TRUE(status_text().startsWith(QStringLiteral("[%1] ").arg(LIBKVIT_ERROR_NOT_SUPPORTED))) << name;
    EXPECT_EQ(status_style(), QStringLiteral("color: red"));
    // A refused read must not blank or replace what the user has in the value box; the refused
    // write must leave it as well.
    EXPECT_EQ(widget<QLineEdit>("txtProgrammingFieldValue")->text(), QStringLiteral("kept"));
  }
}

// One picture travels the whole way: chosen in the file dialog, loaded twice, saved back to a
// file, then cleared from the register. The steps build on each other, so their order matters.
TEST_F(tool_pages_test, a_picture_goes_into_the_register_and_comes_back_into_a_file) {
  open_window();
  show_page("btnProgrammingPage");
  QImage picture(64, 16, QImage::Format_RGB32);
  picture.fill(Qt::white);
  // Puts one black pixel in every second column, at row x % 16: column 18 gets row 2, for example.
  // The picture is therefore neither blank nor uniform.
  for (int x = 0; x < 64; x += 2) picture.setPixel(x, x % 16, qRgb(0, 0, 0));
  const QString source = path_in_temp("logo.png");
  ASSERT_TRUE(picture.save(source));

  QString title;
  // The answer is prepared before the click because the file dialog is modal and the click does
  // not return until it closes. By then the title has been filled in and can be compared.
  answer_file(source, &title);
  click("btnGetPathLoadPicture");
  EXPECT_EQ(title, QStringLiteral("Открыть файл"));
  EXPECT_EQ(widget<QLineEdit>("txtPathLoadPicture")->text(), source);

  click("btnProgrammingLoadImage");
  expect_success();
  ASSERT_EQ(device().pictures.pictures.size(), 1u);
  // The number box moves to the picture just stored: 1 after the first load, 2 after the same file
  // is loaded again. A repeated load takes a new number and does not reuse the old one.
  EXPECT_EQ(widget<QSpinBox>("sbProgrammingImageNumber")->value(), 1);
  click("btnProgrammingLoadImage");
  EXPECT_EQ(widget<QSpinBox>("sbProgrammingImageNumber")->value(), 2);

  const QString saved = path_in_temp("back.bmp");
  answer_file(saved, &title);
  click("btnUploadPicture");
  EXPECT_EQ(title, QStringLiteral("Сохранить файл"));
  expect_success();
  const QImage back(saved);
  // A null image means the file was not written or cannot be decoded. The check stops the case
  // there, before the height is compared.
  ASSERT_FALSE(back.isNull());
  EXPECT_EQ(back.height(), 16);

  // A cancelled save runs nothing.
  register_->clear_frames();
  // A marker text: if it is still there after the click, the cancelled save reported neither
  // success nor an error. The frames cleared just before make the command list below cover this
  // click alone.
  widget<QStatusBar>("statusbar")->showMessage(QStringLiteral("before"));
  // An empty file name stands for a dialog closed without a choice.
  answer_file(QString());
  click("btnUploadPicture");
  EXPECT_EQ(status_text(), QStringLiteral("before"));
  EXPECT_EQ(commands_sent(), std::vector<int>{});

  click("btnProgrammingClearImage");
  expect_success();
  EXPECT_TRUE(device().pictures.pictures.empty());
  click("btnProgrammingTableInit");
  expect_success();
}

TEST_F(tool_pages_test, a_raw_command_is_sent_as_typed_and_kept_in_the_history) {
  // The canned answers are installed before the register starts, so they are in place when the
  // driver connects. The first one expects 0a 00 1b although the text typed below is "0a  1b": the
  // empty place between the two spaces goes out as a zero byte.
  open_window([](emu::emulator& r) {
    r.commands().set_canned({0x0a, 0x00, 0x1b}, {0x0a, 0xff});
    r.commands().set_canned({0x0b}, {0x55, 0x01});
  });
  show_page("btnLowLvlPage");
  auto* request = widget<QTextEdit>("txtLowLvlRequest");
  // Plain key clicks are enough here because the text is ASCII; the fixture's own typing helper is
  // needed for Cyrillic.
  QTest::keyClicks(request, QStringLiteral("0a  1b"));
  click("btnLowLvlRunCmd");
  expect_success();
  // The history shows the request as it was typed, with both spaces and without the zero byte that
  // was sent. The answer is shown as bytes, each followed by a space, and a blank line closes the
  // exchange.
  EXPECT_EQ(text_of(widget("txtLowLvlResponse")), QStringLiteral("--> 0a  1b\n<-- 0a ff \n\n"));
  // A second exchange grows the history; the request stays as typed.
  click("btnLowLvlRunCmd");
  EXPECT_EQ(text_of(widget("txtLowLvlResponse")),
            QStringLiteral("--> 0a  1b\n<-- 0a ff \n\n--> 0a  1b\n<-- 0a ff \n\n"));
  EXPECT_EQ(request->toPlainText(), QStringLiteral("0a  1b"));
  click("btnLowLvlClearHistory");
  EXPECT_TRUE(text_of(widget("txtLowLvlResponse")).isEmpty());
  // A command the register refuses: the request stays in the history, no answer follows.
  request->setPlainText(QStringLiteral("0b"));
  click("btnLowLvlRunCmd");
  EXPECT_EQ(status_style(), QStringLiteral("color: red"));
  // The history was cleared above, so this is the refused exchange alone: one request line, with
  // no answer line and no closing blank line.
  EXPECT_EQ(text_of(widget("txtLowLvlResponse")), QStringLiteral("--> 0b\n"));
}

// The whole input is checked before anything is sent: in "0a zz" and "0a 1b\n" the first byte is
// good, and still no command may leave.
TEST_F(tool_pages_test, a_raw_command_with_a_bad_byte_sends_nothing) {
  open_window();
  show_page("btnLowLvlPage");
  // In turn: letters that are not hex digits, three digits where a byte has two, a line break
  // stuck to the last byte, and a 0x prefix.
  const char* const typos[] = {"0a zz", "1ff", "0a 1b\n", "0x0a"};
  for (const char* typo : typos) {
    // Drops the frames of the opening and of the previous row, so that the empty command list
    // below speaks for this input only.
    register_->clear_frames();
    widget<QTextEdit>("txtLowLvlRequest")->setPlainText(QString::fromUtf8(typo));
    click("btnLowLvlRunCmd");
    EXPECT_EQ(status_style(), QStringLiteral("color: red")) << typo;
    // Only the start of the message is compared, up to the opening quote mark, because what
    // follows depends on the input.
    EXPECT_TRUE(status_text().startsWith(QStringLiteral("Некорректный байт «"))) << typo;
    EXPECT_EQ(commands_sent(), std::vector<int>{}) << typo;
    EXPECT_TRUE(text_of(widget("txtLowLvlResponse")).isEmpty()) << typo;
  }
}

TEST_F(tool_pages_test, the_clock_is_read_from_the_register_and_set_in_it) {
  // The clock is stopped at a known second, so the time read does not depend on how long the
  // window takes to open.
  open_window(
      [](emu::emulator& r) { r.change_device("1", [](emu::register_model& m) { m.clock.stopped_at = 1700000000; }); });
  show_page("btnServicePage");
  click("btnServiceReadDateFromKKT");
  expect_success();
  auto* clock = widget<QDateTimeEdit>("dtServiceCurrentTime");
  // 1700000000 falls 20 seconds past a whole minute, and the expected time is that minute: the
  // seconds are lost on the way to the page.
  EXPECT_EQ(clock->dateTime(), QDateTime::fromSecsSinceEpoch(1700000000 - 20));
  // Chosen with zero seconds, so nothing is lost to the minute precision and the register's clock
  // can be compared exactly.
  const QDateTime chosen(QDate(2026, 3, 1), QTime(9, 30));
  clock->setDateTime(chosen);
  click("btnServiceSetupTime");
  expect_success();
  EXPECT_EQ(device().clock.now(), chosen.toSecsSinceEpoch());
}

// Both initialisations are tried with No first and Yes second. The No step has to come first,
// since only an untouched register can show that the refusal changed nothing.
TEST_F(tool_pages_test, initialisation_runs_only_after_yes) {
  open_window();
  show_page("btnServicePage");
  widget<QLineEdit>("txtServiceSerialNumber")->setText(QStringLiteral("00106700999999"));
  // Kept for the comparison after No; the number typed into the page must not reach the register
  // until the question is answered with Yes.
  const std::string before = device().serial_number;
  QString question;
  QString title;
  answer_box(QStringLiteral("Нет"), &question, &title);
  click("btnServiceInitDevice");
  EXPECT_EQ(title, QStringLiteral("Предупреждение"));
  EXPECT_EQ(question, QStringLiteral("Будет произведена начальная инициализация устройства. Продолжить?"));
  EXPECT_EQ(device().serial_number, before);

  answer_box(QStringLiteral("Да"));
  click("btnServiceInitDevice");
  expect_success();
  EXPECT_EQ(device().serial_number, "00106700999999");

  answer_box(QStringLiteral("Нет"), &question);
  click("btnServiceInitFN");
  EXPECT_EQ(question, QStringLiteral("Будет произведена начальная инициализация МГМ. Продолжить?"));
  EXPECT_EQ(device().mgm_inits, 0);
  answer_box(QStringLiteral("Да"));
  click("btnServiceInitFN");
  EXPECT_EQ(device().mgm_inits, 1);
  // After the FN initialisation the window's state labels must read closed for both the shift and
  // the receipt.
  EXPECT_EQ(widget<QLabel>("lblShiftState")->text(), QStringLiteral("Смена закрыта"));
  EXPECT_EQ(widget<QLabel>("lblReceiptState")->text(), QStringLiteral("Чек закрыт"));
}

// The expected serial number is the one that register_fn puts into tag 1013 of the registration
// report, so the page must have taken it from the FN's data.
TEST_F(tool_pages_test, the_serial_number_comes_from_the_fn_and_the_service_operations_run) {
  open_window([](emu::emulator& r) { r.change_device("1", register_fn); });
  show_page("btnServicePage");
  click("btnReadKKTNumberFN");
  expect_success();
  EXPECT_EQ(widget<QLineEdit>("txtServiceSerialNumber")->text(), QStringLiteral("00106700123456"));
  for (const char* name : {"btnServiceEoTOff", "btnServiceEoTOn", "btnServiceFullReset"}) {
    // The three operations end with the same success text. Without clearing it, the message of the
    // previous button would satisfy the check for the next one.
    widget<QStatusBar>("statusbar")->clearMessage();
    click(name);
    expect_success();
  }
  EXPECT_GE(device().settings_resets, 1);
}

// The reboot must leave the window and the driver in agreement: the checkbox goes off and the
// wrapper reports closed, so the page does not go on as if the connection were still there.
TEST_F(tool_pages_test, a_reboot_unchecks_the_switch) {
  open_window();
  show_page("btnServicePage");
  click("btnServiceReboot");
  EXPECT_EQ(device().reboots, 1);
  EXPECT_FALSE(widget<QCheckBox>("chkOpened")->isChecked());
  EXPECT_FALSE(window_->wrapper().isOpened());
}

TEST_F(tool_pages_test, firmware_goes_up_as_file_type_3_then_1_after_the_version_question) {
  open_window();
  show_page("btnUpdatePage");
  // With no path entered the click ends in an error at once. No answer to a question is prepared
  // here, so the path has to be checked before the version question appears.
  click("btnUpdateLoad");
  expect_red(QStringLiteral("Не введен путь до файла"));

  const QString firmware = path_in_temp("firmware.bin");
  QFile file(firmware);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray(5000, 'F'));
  file.close();
  QString title;
  answer_file(firmware, &title);
  click("btnUpdateGetPath");
  EXPECT_EQ(title, QStringLiteral("Файл ПО ККТ"));
  EXPECT_EQ(widget<QLineEdit>("txtUpdateFilePath")->text(), firmware);

  QString question;
  answer_box(QStringLiteral("Нет"), &question);
  click("btnUpdateLoad");
  // The installed version stands between the two compared parts and is left out of the comparison,
  // so a change of the emulator's version does not break the case.
  EXPECT_TRUE(question.startsWith(QStringLiteral("На ККТ установлено ПО версии: "))) << question.toStdString();
  EXPECT_TRUE(question.endsWith(QStringLiteral(". Обновление может занять несколько минут. Продолжить?")));
  // Both lists are empty after No: the question comes before the first transfer, so not even the
  // digest has been sent.
  EXPECT_TRUE(device().files.empty());
  EXPECT_TRUE(device().md5_checks.empty());

  answer_box(QStringLiteral("Да"));
  click("btnUpdateLoad");
  expect_success();
  // Type 3 carries the digest of the file that type 1 then carries in pieces.
  ASSERT_EQ(device().md5_checks.size(), 1u);
  EXPECT_EQ(device().md5_checks[0],
            QCryptographicHash::hash(QByteArray(5000, 'F'), QCryptographicHash::Md5).toHex().toStdString());
  // Checked first because at() throws when there is no file of type 1.
  ASSERT_EQ(device().files.count(1), 1u);
  EXPECT_EQ(device().files.at(1), std::string(5000, 'F'));
}

// Both halves end with no file in the register: first because the chosen file does not exist, then
// because the shift is open.
TEST_F(tool_pages_test, a_failed_first_transfer_skips_the_second_and_an_open_shift_uploads_nothing) {
  open_window();
  show_page("btnUpdatePage");
  widget<QLineEdit>("txtUpdateFilePath")->setText(path_in_temp("absent.bin"));
  answer_box(QStringLiteral("Да"));
  click("btnUpdateLoad");
  EXPECT_EQ(status_style(), QStringLiteral("color: red"));
  EXPECT_TRUE(device().files.empty());

  // The shift is opened in the register while the window is already running, so the page has to
  // ask for the current state when the button is clicked.
  change([](emu::register_model& m) {
    m.shift.open = true;
    m.shift.number = 1;
    m.shift.opened_at = m.clock.now();
  });
  // This file does not exist either, yet the error expected below is about the shift. The shift
  // must therefore be checked before the file is opened.
  widget<QLineEdit>("txtUpdateFilePath")->setText(path_in_temp("any.bin"));
  click("btnUpdateLoad");
  expect_red(QStringLiteral("Смена не закрыта"));
  EXPECT_TRUE(device().files.empty());
}

}  // namespace

namespace {

// Returns an empty object when the file cannot be opened, is not JSON or has no "params" object,
// because each Qt step yields an empty value on failure. Callers have to check the size before
// they rely on the content.
QJsonObject params_of(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("params")).toObject();
}

// Replaces the whole content of the file; the folder must exist already. A failed open ends only
// this helper, and the calling test runs on with the failure recorded.
void write_file(const QString& path, const QByteArray& content) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(content);
}

// The proof is a comparison of two exports: one taken before a setting is changed, the other after
// the first has been imported. They match only if the import undid the change and disturbed
// nothing else.
TEST_F(tool_pages_test, exported_settings_imported_again_write_every_setting_back_unchanged) {
  open_window();
  show_page("btnUpdatePage");
  const QString exported = path_in_temp("Lirak3F.json");
  QString title;
  answer_file(exported, &title);
  click("btnExport");
  EXPECT_EQ(title, QStringLiteral("Экспорт настроек в файл"));
  expect_success();
  struct stat mode {};
  ASSERT_EQ(::stat(exported.toLocal8Bit().constData(), &mode), 0);
  // Only the owner may read or write the exported file. The mask drops the file type bits that
  // stat returns along with the permissions.
  EXPECT_EQ(mode.st_mode & 0777, 0600u);
  const QJsonObject params = params_of(exported);
  // Stops here on an empty or nearly empty export. Otherwise the checks for absent settings below
  // would pass simply because nothing was there.
  ASSERT_GT(params.size(), 100);
  EXPECT_EQ(params.value(QStringLiteral("122")), QJsonValue(QStringLiteral("КАССИР 1")));
  // Setting 4 is a boolean but is stored as a JSON number, like the integer setting 0, and not as
  // true or false.
  EXPECT_TRUE(params.value(QStringLiteral("4")).isDouble());
  EXPECT_TRUE(params.value(QStringLiteral("0")).isDouble());
  EXPECT_FALSE(params.contains(QStringLiteral("11"))) << "the register reports no access password";
  EXPECT_FALSE(params.contains(QStringLiteral("8")));

  // Changed on the register, then the file imported: every setting is back.
  widget<QSpinBox>("sbProgrammingSettingNumber")->setValue(122);
  widget<QLineEdit>("txtProgrammingSettingValue")->setText(QStringLiteral("ИЗМЕНЕНО"));
  click("btnProgrammingWriteSetting");
  expect_success();
  answer_file(exported, &title);
  click("btnImport");
  EXPECT_EQ(title, QStringLiteral("Импорт настроек из файла"));
  // The number written must equal the number of exported members, with nothing skipped: whatever
  // the export lists, the import must accept.
  EXPECT_EQ(status_text(), QStringLiteral("Записано %1, пропущено 0, ошибок 0").arg(params.size()));
  EXPECT_EQ(status_style(), QStringLiteral("color: black"));

  const QString again = path_in_temp("again.json");
  answer_file(again);
  click("btnExport");
  EXPECT_EQ(content_of(again), content_of(exported));
}

TEST_F(tool_pages_test, an_import_skips_what_is_no_setting_of_the_register_and_says_so) {
  open_window();
  show_page("btnUpdatePage");
  // The first file has seven members and only "122" counts. The others have a leading zero, a name
  // that is no number, text for a boolean, a fraction for an integer, a number past 16 bits (cut
  // to 16 bits, 65536 would become 0) and a number the register does not accept. The last three
  // files are broken JSON, an array, and an object without "params".
  const struct {
    const char* content;
    const char* status;  // null: a file that holds no settings writes nothing and says nothing
  } cases[] = {
      {R"({"params": {"007": "x", "122": "ИВАНОВ", "abc": 1, "4": "yes", "0": 2.5, "65536": 1, "9999": 1}})",
       "Записано 1, пропущено 6, ошибок 0"},
      {R"({"params": {"122": "КАССИР 1", "0": 1}})", "Записано 2, пропущено 0, ошибок 0"},
      {R"({"params": {"122": "НЕ ЗАПИСАН"}} and more)", nullptr},
      {"[1, 2]", nullptr},
      {R"({"settings": {"122": "НЕ ЗАПИСАН"}})", nullptr},
  };
  const QString path = path_in_temp("import.json");
  for (const auto& c : cases) {
    write_file(path, QByteArray(c.content));
    // A marker text put back before each import. Files without settings must leave it standing;
    // files with settings must replace it with their counts.
    window_->show_error_text(QStringLiteral("прежний"));
    answer_file(path);
    click("btnImport");
    EXPECT_EQ(status_text(), c.status != nullptr ? QString::fromUtf8(c.status) : QStringLiteral("прежний"))
        << c.content;
  }
  // The first file wrote setting 122 from its own member and left setting 7 alone; the files
  // without settings wrote nothing.
  widget<QSpinBox>("sbProgrammingSettingNumber")->setValue(122);
  click("btnProgrammingReadSetting");
  // The first file set 122 to one name and the second replaced it with this one. Had any of the
  // last three been applied, its own text would be here instead.
  EXPECT_EQ(widget<QLineEdit>("txtProgrammingSettingValue")->text(), QStringLiteral("КАССИР 1"));

  window_->show_error_text(QStringLiteral("прежний"));
  answer_file(path_in_temp("absent.json"));
  click("btnImport");
  EXPECT_EQ(status_text(), QStringLiteral("прежний"));
}

TEST_F(tool_pages_test, a_listing_cut_short_keeps_the_old_export_and_an_unwritable_file_is_named) {
  open_window();
  show_page("btnUpdatePage");
  const QString exported = path_in_temp("Lirak3F.json");
  write_file(exported, "the export of yesterday");
  // Makes the register's listing of settings break off with an error partway, after the export has
  // already received some of them.
  change([](emu::register_model& m) {
    m.settings.seed(1);
    m.settings.failing_listing_after = 5;
    m.settings.failing_listing_error = 0x01;
  });
  answer_file(exported);
  click("btnExport");
  EXPECT_EQ(status_style(), QStringLiteral("color: red"));
  EXPECT_FALSE(status_text().startsWith(QStringLiteral("[30]")));
  // The old file must survive byte for byte, so the export may not touch the target until the
  // listing is complete.
  EXPECT_EQ(content_of(exported), QByteArray("the export of yesterday"));

  const QString unwritable = path_in_temp("absent folder/Lirak3F.json");
  answer_file(unwritable);
  click("btnExport");
  // The dialog cannot enter a folder that is not there and puts the name under its own folder.
  EXPECT_EQ(status_style(), QStringLiteral("color: red"));
  // The middle of the path depends on the folder the dialog falls back to, so only the start of
  // the message and the end of the path are compared.
  EXPECT_TRUE(status_text().startsWith(QStringLiteral("Не удалось сохранить файл /")));
  EXPECT_TRUE(status_text().endsWith(QStringLiteral("absent folder/Lirak3F.json"))) << status_text().toStdString();
}

}  // namespace

namespace {

// Each tool page as a tester sees it, opened on the register with some content: drawn at the
// window's size, not blank. TS_SCREENSHOTS names a folder to keep the pictures in.
TEST_F(tool_pages_test, the_tool_pages_draw_at_the_window_size) {
  // The registered FN with its few documents gives the pages something to show.
  open_window([](emu::emulator& r) { r.change_device("1", register_fn); });
  ts::driver_test::apply_program_style(window_.get());
  window_->show();
  const struct {
    const char* button;
    const char* page;
  } pages[] = {{"btnProgrammingPage", "programming"}, {"btnFNPage", "fn"},         {"btnLowLvlPage", "lowlevel"},
               {"btnServicePage", "service"},         {"btnUpdatePage", "update"}, {"btnJsonPage", "json"},
               {"btnScriptsPage", "scripts"},         {"btnLogPage", "log"}};
  const QString folder = qEnvironmentVariable("TS_SCREENSHOTS");
  for (const auto& p : pages) {
    click(p.button);
    // The FN page shows documents only after a request, so one is run before the picture is taken.
    if (std::string(p.page) == "fn") {
      widget<QComboBox>("cbFNTypeRequest")->setCurrentIndex(2);
      click("btnFNRunRequest");
    }
    // Lets pending layout and paint events run first; without this the picture could show the page
    // before it has settled.
    QApplication::processEvents();
    const QPixmap picture = window_->grab();
    // The picture is measured in device pixels: at a ratio of 2 the 1300 by 800 window gives 2600
    // by 1600.
    EXPECT_EQ(picture.size(), QSize(1300, 800) * picture.devicePixelRatio()) << p.page;
    const QImage image = picture.toImage();
    std::set<QRgb> colours;
    // Samples every seventh pixel both ways, which at a ratio of 1 is 186 by 115 points. At least
    // four different colours must turn up for the page to count as drawn.
    for (int y = 0; y < image.height(); y += 7)
      for (int x = 0; x < image.width(); x += 7) colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 3u) << p.page;
    if (!folder.isEmpty()) {
      // The folder has to exist already, since saving a picture does not create it; a failed save
      // fails the case.
      EXPECT_TRUE(picture.save(QDir(folder).filePath(QStringLiteral("driver_test_page_%1.png").arg(p.page))));
    }
  }
}

}  // namespace
