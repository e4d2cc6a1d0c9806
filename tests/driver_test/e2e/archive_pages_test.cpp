// The read-data page and both FN archive pages end to end: the window over the loader, the
// built driver and the emulated register on 127.0.0.1 whose FN holds the fixed archive, driven
// by clicks; the files they save compared with files written by hand.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <deque>
#include <functional>

#include "driver_test/e2e/window_register_session.h"
#include "driver_test/golden_hex.h"
#include "driver_test/window_fixture.h"
#include "kkt_emulator/commands/families.h"
#include "kkt_emulator/emulator.h"
#include "kkt_emulator/model/fn_fixture.h"
#include "support/temp_dir.h"
#include "support/text_fits.h"

namespace {

namespace emu = ts::kkt_emulator;
using ts::test::golden_bytes;
using ts::test::golden_path;

// Answers the modal windows the window opens, one step per window, in order.
class modal_script {
 public:
  using step = std::function<void(QWidget*)>;
  // QDialog::exec() runs its own event loop, so the click that opens a modal window does not
  // return until the window closes. The 5 ms timer keeps firing inside that nested loop, which is
  // how the script gets to act on the window while the test is still stuck in the click.
  modal_script() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
    timer_.start();
  }
  // Queue the step before the click that opens its window: the click blocks until the window is
  // answered, so a step added on the next line would come too late.
  void then(step s) { steps_.push_back(std::move(s)); }
  bool done() const { return steps_.empty(); }

 private:
  // Hands one step to each new modal window. A tick does nothing when no modal window is up, when
  // the one on top has had its step already, or when the queue is empty.
  void poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal == last_ || steps_.empty()) return;
    // Remembered before the step runs, because a window may stay up for several ticks and must not
    // use up the step meant for the next one.
    last_ = modal;
    step s = std::move(steps_.front());
    // The step leaves the queue before it is called, so if it brings up another window the step at
    // the front is already the one for that window.
    steps_.pop_front();
    s(modal);
  }
  QTimer timer_;
  std::deque<step> steps_;
  // A QPointer becomes null when its widget is destroyed, so a later dialog that happens to be
  // allocated at the same address is not taken for the one already answered.
  QPointer<QWidget> last_;
};

// What a file dialog offered before the script changed its selection. The proposed name is kept
// without its folder, which would differ between runs.
struct file_dialog_seen {
  QString title;
  QString filter;
  QString proposed;
};

// Brings up an emulated register with the fixed archive and a window connected to it, and adds the
// input helpers the tests share. The members here belong to one test: each test gets a fresh
// fixture, with its own temporary folder.
class archive_pages_test : public ts::test::window_test {
 protected:
  // The base class tears down first, while the register still answers, and then the register
  // stops. register_ is null if a test never opened one, and it may have been stopped already, as
  // after the loop over the containers.
  void TearDown() override {
    window_test::TearDown();
    if (register_) register_->stop();
  }
  // The order matters: the emulator has to be running before its port can be written to the
  // settings, and both the archive and the settings must be in place before the window is made and
  // the connection is ticked on.
  void open_on_fixed_archive(const emu::fixed_archive_options& options = {}) {
    register_ = std::make_unique<emu::emulator>();
    emu::add_open_commands(register_->commands());
    std::string why;
    ASSERT_TRUE(register_->start(&why)) << why;
    register_->change_device("1", [&options](emu::register_model& m) { emu::load_fixed_archive(m, options); });
    ts::test::write_register_settings(register_->port());
    make_window(QString::fromUtf8(TS_LOADER).toStdWString());
    window_->show();
    // Clicked near its left edge, where the indicator is: the centre of a wide check box can lie
    // beyond its text, and Qt ignores a click there.
    QTest::mouseClick(widget<QCheckBox>("chkOpened"), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(window_->wrapper().isOpened());
  }
  // Returns once the button's handler has finished, including any modal windows the handler ran,
  // so the results can be checked on the very next line.
  void click(const char* button) { QTest::mouseClick(widget<QPushButton>(button), Qt::LeftButton); }
  // Selects by keyboard, so the combo sends its change signals for the entries passed on the way,
  // as it would for a person. Home first makes the outcome independent of the entry left by an
  // earlier call.
  void choose(const char* combo, int index) {
    auto* box = widget<QComboBox>(combo);
    box->setFocus();
    // Home, then down to the entry, as a tester steps through the list.
    QTest::keyClick(box, Qt::Key_Home);
    for (int i = 0; i < index; ++i) QTest::keyClick(box, Qt::Key_Down);
    // Catches a list that is shorter than expected or that skips a disabled entry, before a wrong
    // page is read.
    ASSERT_EQ(box->currentIndex(), index);
  }
  // A save or open dialog answered with `path`, what it proposed kept in `seen`.
  static modal_script::step answer_file(const QString& path, file_dialog_seen* seen = nullptr) {
    // The step runs later, inside the click, so what `seen` points to must still exist then. The
    // title, filter and name are read before selectFile() replaces the proposal.
    return [path, seen](QWidget* w) {
      auto* dialog = qobject_cast<QFileDialog*>(w);
      ASSERT_NE(dialog, nullptr);
      if (seen != nullptr) {
        seen->title = dialog->windowTitle();
        seen->filter = dialog->nameFilters().join(QStringLiteral(";;"));
        // value(0) gives an empty string when the dialog proposes nothing, where an index would
        // fail.
        seen->proposed = QFileInfo(dialog->selectedFiles().value(0)).fileName();
      }
      dialog->selectFile(path);
      // QFileDialog declares accept() protected while QDialog has it public. The call through the
      // base is virtual, so the file dialog's own acceptance, with its checks, still runs.
      static_cast<QDialog*>(dialog)->accept();
    };
  }
  // Either pointer may be null when that text is of no interest. The texts are copied before
  // accept() closes the box.
  static modal_script::step answer_box(QString* title, QString* text) {
    return [title, text](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      ASSERT_NE(box, nullptr);
      if (title != nullptr) *title = box->windowTitle();
      if (text != nullptr) *text = box->text();
      box->accept();
    };
  }
  // A path inside the test's temporary folder; nothing is created. Names such as
  // "missing/archive.txt" point into a subfolder that the tests never make, so opening them for
  // writing fails.
  QString scratch(const char* name) const { return QDir(dir_.path()).filePath(QString::fromLatin1(name)); }
  // A file that cannot be opened gives an empty vector, the same as an empty file. Tests that care
  // about the difference ask QFile::exists instead.
  static std::vector<std::uint8_t> file_bytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray a = f.readAll();
    return std::vector<std::uint8_t>(a.begin(), a.end());
  }
  QString status_text() const { return window_test::status_text(); }
  void screenshot(const char* name) {
    // Lets pending layout and paint events run, so the picture shows the page as it ended up.
    QApplication::processEvents();
    const QPixmap picture = window_->grab();
    EXPECT_FALSE(picture.isNull());
    const QString folder = qEnvironmentVariable("TS_SCREENSHOTS");
    // The picture is written only when TS_SCREENSHOTS names a folder; without it the call still
    // checks that the window can be drawn.
    if (!folder.isEmpty()) {
      EXPECT_TRUE(picture.save(QDir(folder).filePath(QString::fromLatin1(name))));
    }
  }

  // Replaced by each call of open_on_fixed_archive, so a test that opens more than once must first
  // drop the window and stop the old register.
  std::unique_ptr<emu::emulator> register_;
  QTemporaryDir dir_;
};

// The first item whose column 0 (or, for the archive trees, column 1) reads `name`, at any depth.
QTreeWidgetItem* find_item(QTreeWidget* tree, const QString& name, int column = 0) {
  // The match is exact and takes in children. When a name occurs more than once the first match is
  // returned, so callers use it for names where that is enough; null means the name is absent.
  const QList<QTreeWidgetItem*> found = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive, column);
  return found.isEmpty() ? nullptr : found.first();
}

// Read as raw bytes and decoded as UTF-8, with line ends left as they are in the file. An
// unreadable file gives an empty string, which fails the comparisons made here.
QString text_file(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Goes down the list of data types on one page, entries 0 to 6 of the combo box. The numbers in
// the comments inside (1, 5, 7, 8, 9, 10, 30) are the data types, not the positions in that list:
// type 10, for example, is entry 5.
TEST_F(archive_pages_test, each_data_type_reads_into_its_sub_page_with_the_value_texts_of_its_view) {
  open_on_fixed_archive();
  click("btnReadDataPage");
  auto* number = widget<QSpinBox>("sbReadDataDocNumber");

  // 1: the receipt's tags as a tree, a position's tags as its children.
  number->setValue(3);
  choose("cbTypeReadData", 0);
  click("btnReadData");
  EXPECT_EQ(status_text(), QStringLiteral("Выполнено успешно"));
  EXPECT_EQ(widget<QLabel>("lblReadDataDocType")->text(), QStringLiteral("Кассовый чек"));
  // The document's length in bytes: 1054 (5), 1020 (6) and the position 1059 (4 + 39).
  EXPECT_EQ(widget<QLabel>("lblReadDataSize")->text(), QStringLiteral("Размер - 54 б."));
  auto* tags = widget<QTreeWidget>("twReadDataDocTags");
  // The three are the settlement sign, the sum and the position. The sizes add up with a four-byte
  // header on each: 123.45 is stored as 12345, two bytes, so that tag takes 6, and 5 + 6 + 43 =
  // 54.
  ASSERT_EQ(tags->topLevelItemCount(), 3);
  const struct {
    const char* name;
    const char* value;
  } tree_values[] = {
      {"Признак расчета", "1"},
      {"Сумма расчета, указанного в чеке (БСО)", "123.45"},
      {"Наименование предмета расчета", "Молоко"},
      {"Количество предмета расчета", "1.000"},
      {"Код товара", "00 05 04 60 71 22 "},
  };
  for (const auto& v : tree_values) {
    QTreeWidgetItem* item = find_item(tags, QString::fromUtf8(v.name));
    ASSERT_NE(item, nullptr) << v.name;
    // The description kept in the item's user data ends with the value in brackets. Comparing the
    // label and both brackets makes the match exact, so "1" does not pass for "11".
    EXPECT_TRUE(item->data(0, Qt::UserRole)
                    .toString()
                    .endsWith(QStringLiteral("Значение: [%1]").arg(QString::fromUtf8(v.value))))
        << v.name << ": " << item->data(0, Qt::UserRole).toString().toStdString();
  }
  QTreeWidgetItem* position = find_item(tags, QStringLiteral("Предмет расчета"));
  ASSERT_NE(position, nullptr);
  // The name, price, quantity, cost and goods code; the saved text further down lists the same
  // five in the same order.
  EXPECT_EQ(position->childCount(), 5);
  // Collapsed children have no place on the screen, so they must be opened before their cells can
  // be measured.
  tags->expandAll();
  // In the program's font the longest names ("Цена за единицу предмета расчета с учетом скидок
  // и наценок") do not fit the one column: whole in their tool tips.
  ts::driver_test::apply_program_style(window_.get());
  ts::test::settle(window_.get());
  std::vector<ts::test::finding> cut;
  ts::test::cut_cells(tags, cut);
  ts::test::expect_none(cut, "the document's tag tree");
  // visualItemRect() is relative to the viewport, so an item scrolled out of view would give a
  // point outside it and the click would miss.
  tags->scrollToItem(position);
  QTest::mouseClick(tags->viewport(), Qt::LeftButton, {}, tags->visualItemRect(position).center());
  // A compound tag has no value line: its contents are its children.
  EXPECT_EQ(widget<QTextEdit>("txtReadDataDocTagsValue")->toPlainText(),
            QStringLiteral("Предмет расчета\n\nНомер: 1059\nТип: STLV (составной реквизит)\n"));
  screenshot("driver_test_read_data_document.png");

  // The tree saved as text: the type, then one line per tag, the position's tags indented.
  modal_script script;
  file_dialog_seen seen;
  script.then(answer_file(scratch("document.txt"), &seen));
  click("btnSaveDataFD");
  EXPECT_EQ(seen.title, QStringLiteral("Сохранить в файл"));
  EXPECT_TRUE(seen.proposed.startsWith(QStringLiteral("FD_№3_"))) << seen.proposed.toStdString();
  EXPECT_EQ(text_file(scratch("document.txt")),
            QStringLiteral("Кассовый чек\n\n"
                           "Признак расчета: [1]\n"
                           "Сумма расчета, указанного в чеке (БСО): [123.45]\n"
                           "Предмет расчета\n"
                           "   Наименование предмета расчета: [Молоко]\n"
                           "   Цена за единицу предмета расчета с учетом скидок и наценок: [123.45]\n"
                           "   Количество предмета расчета: [1.000]\n"
                           "   Стоимость предмета расчета с учетом скидок и наценок: [123.45]\n"
                           "   Код товара: [00 05 04 60 71 22 ]\n"));

  // 5: the registration report's tags as a table, bytes without zero fill, flags as words.
  choose("cbTypeReadData", 1);
  click("btnReadData");
  // Column 0 holds the tag's number, column 1 its name and column 2 its value.
  auto* registration = widget<QTableWidget>("twReadDataRegistration");
  ASSERT_EQ(registration->rowCount(), 14);
  std::map<QString, QString> by_tag;
  for (int r = 0; r < registration->rowCount(); ++r)
    by_tag[registration->item(r, 0)->text()] = registration->item(r, 2)->text();
  // Byte values are written here without a leading zero and with a space after each, as in "31 0 0
  // 0 0 1 ", while the document tree above writes "00 05 04". The trailing space is part of the
  // expected text.
  const std::pair<const char*, const char*> table_values[] = {
      {"1209", "3 "},  {"1048", "ООО Ромашка"},         {"1002", "Нет"},
      {"1290", "260"}, {"1012", "15.12.2025 09:00:00"}, {"1077", "31 0 0 0 0 1 "}};
  // Indexing the map with a tag that is absent yields an empty string, so a missing row fails its
  // comparison and the tag's number is printed.
  for (const auto& [tag, value] : table_values)
    EXPECT_EQ(by_tag[QString::fromLatin1(tag)], QString::fromUtf8(value)) << tag;
  EXPECT_TRUE(registration->verticalHeader()->isHidden());
  EXPECT_EQ(registration->columnWidth(1), 500);

  // 7, 8, 9: the counters as text.
  const struct {
    int index;
    const char* field;
    const char* begins;
  } counters[] = {
      {2, "txtReadDataCounters",
       "Смена №1\nВсего операций: 0\nВсего коррекций: 0\n\nПриходов:\n  Чеков всего: 0\n    из них коррекций: 0\n  "
       "Итоговая сумма: 0.00\n"},
      {3, "txtReadDataCounters",
       "Смена №1\nВсего операций: 0\nВсего коррекций: 0\n\nПриходов:\n  Чеков всего: 0\n    из них коррекций: "
       "0\n\nВозвратов прихода:"},
      // Every document the OFD has not confirmed, as the exchange status counts them.
      {4, "txtReadDataCountersUnsent", "Всего операций: 3\n\nПриходов:\n  Чеков всего: 0\n  Итоговая сумма: 0.00\n"},
  };
  // Entries 2 and 3 write to the same field, so the second text has to replace the first. They
  // part after the count of corrections: entry 2 goes on with the total sum, entry 3 straight to
  // the refunds. Entry 4 expects 3 because one of the archive's four documents, the receipt, is
  // confirmed.
  for (const auto& c : counters) {
    choose("cbTypeReadData", c.index);
    click("btnReadData");
    EXPECT_TRUE(widget<QTextEdit>(c.field)->toPlainText().startsWith(QString::fromUtf8(c.begins)))
        << c.index << ": " << widget<QTextEdit>(c.field)->toPlainText().toStdString();
  }

  // 10: the settings with their kinds.
  choose("cbTypeReadData", 5);
  click("btnReadData");
  auto* settings = widget<QTableWidget>("twReadDataSettings");
  ASSERT_GT(settings->rowCount(), 10);
  // Keyed by the setting's number; the list holds its name, kind and value, so [1] below is the
  // kind and [2] the value.
  std::map<QString, QStringList> setting;
  for (int r = 0; r < settings->rowCount(); ++r)
    setting[settings->item(r, 0)->text()] =
        QStringList{settings->item(r, 1)->text(), settings->item(r, 2)->text(), settings->item(r, 3)->text()};
  EXPECT_EQ(setting[QStringLiteral("13")],
            (QStringList{QStringLiteral("Шрифт ЧЛ"), QStringLiteral("Число"), QStringLiteral("2")}));
  EXPECT_EQ(setting[QStringLiteral("2")][1], QStringLiteral("Флаг"));
  EXPECT_EQ(setting[QStringLiteral("11")][1], QStringLiteral("Строка"));
  EXPECT_EQ(setting[QStringLiteral("11")][2], QString()) << "the register reports no access password";
  EXPECT_EQ(setting[QStringLiteral("8")][2], QString());

  // 30: the receipt from the archive with its confirmation; the fiscal sign past 2^31 read
  // little-endian from the driver's bytes.
  choose("cbTypeReadData", 6);
  click("btnReadData");
  auto* archive = widget<QTreeWidget>("twFnDocArchive");
  // One section for the document and one for its confirmation. In this tree column 0 is the tag's
  // number, column 1 the name and column 2 the value.
  ASSERT_EQ(archive->topLevelItemCount(), 2);
  EXPECT_EQ(archive->topLevelItem(0)->text(1), QStringLiteral("Кассовый чек"));
  EXPECT_EQ(archive->topLevelItem(1)->text(1), QStringLiteral("Подтверждение оператора"));
  // Turns a section into "tag=value" strings in the order shown, so one comparison catches a
  // missing, extra or misplaced row as well as a wrong value.
  const auto rows = [](QTreeWidgetItem* section) {
    QStringList out;
    for (int i = 0; i < section->childCount(); ++i)
      out << section->child(i)->text(0) + QLatin1Char('=') + section->child(i)->text(2);
    return out;
  };
  // The sign 2596069104 is 0x9abcdef0. Taken as a signed 32-bit number it would show as
  // -1698898192, so this value tells the two readings apart.
  EXPECT_EQ(rows(archive->topLevelItem(0)),
            (QStringList{"1054=1", "1020=123.45", "1012=15.12.2025 09:10:59", "1040=3", "1077=2596069104"}));
  EXPECT_EQ(rows(archive->topLevelItem(1)),
            (QStringList{"1017=15948270662", "1012=15.12.2025 09:10:59",
                         "1078=f0 df be 9d f4 e3 c2 a1 f8 e7 c6 a5 fc eb ca a9 00 ef "}));
  screenshot("driver_test_read_data_archive.png");

  // Saved as text, confirmed only once the file is written.
  QString title;
  QString box;
  // Two windows follow one click: first the file dialog, then the notice. The steps must be queued
  // in that order.
  script.then(answer_file(scratch("archive.txt"), &seen));
  script.then(answer_box(&title, &box));
  click("btnSaveDocArchive");
  EXPECT_TRUE(seen.proposed.startsWith(QStringLiteral("FD_Archive_№3_"))) << seen.proposed.toStdString();
  EXPECT_EQ(title, QStringLiteral("Уведомление"));
  EXPECT_EQ(box, QStringLiteral("Файл документа из архива ФН был успешно сохранен!"));
  EXPECT_EQ(text_file(scratch("archive.txt")),
            QStringLiteral("Кассовый чек\n"
                           "   1054 - Признак расчета: 1\n"
                           "   1020 - Сумма расчета, указанного в чеке (БСО): 123.45\n"
                           "   1012 - Дата, время: 15.12.2025 09:10:59\n"
                           "   1040 - Номер ФД: 3\n"
                           "   1077 - ФПД: 2596069104\n"
                           "\n"
                           "Подтверждение оператора\n"
                           "   1017 - ИНН ОФД: 15948270662\n"
                           "   1012 - Дата, время: 15.12.2025 09:10:59\n"
                           "   1078 - ФПО: f0 df be 9d f4 e3 c2 a1 f8 e7 c6 a5 fc eb ca a9 00 ef \n"
                           "\n"));

  // Files that cannot be written: no confirmation and no word, for either tree.
  window_->show_error_text(QStringLiteral("прежний"));
  // Emptied because it still holds the notice of the save that succeeded. The text put in the
  // status bar just above works the same way: whatever the failed saves wrote would replace it.
  box.clear();
  // One step per save and none for a box, since a failed save is expected to open nothing after
  // the file dialog.
  script.then(answer_file(scratch("missing/archive.txt")));
  click("btnSaveDocArchive");
  script.then(answer_file(scratch("missing/document.txt")));
  choose("cbTypeReadData", 0);
  click("btnSaveDataFD");
  EXPECT_EQ(status_text(), QStringLiteral("прежний"));
  EXPECT_TRUE(box.isEmpty());
  // No window may be left waiting, as it would swallow the clicks of whatever runs next.
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// A shift of the day after the fixed archive, carried out through the window's driver: the
// FN's numbers of the shift, the receipt and the count of receipts show in both document views.
TEST_F(archive_pages_test, the_numbers_of_a_shift_and_its_receipts_show_in_both_document_views) {
  // Commands go through the window's own driver, so the documents are made by the register itself
  // and not loaded as a fixture. The fixed archive ends at document 4, hence the numbering from 5.
  open_on_fixed_archive();
  // The next shift opened becomes 7, which differs from shift 1 of the fixed archive and from the
  // document's own number, 5, so a view that shows the wrong number is caught.
  register_->change_device("1", [](emu::register_model& m) { m.shift.number = 6; });
  // A reference to the wrapper the window uses: parameters set here are the ones the next
  // async_func() call sends.
  Protocol::Kvit::Kvit& kvit = window_->wrapper();
  ASSERT_EQ(window_->async_func(ts::driver::command_type::OPEN_SHIFT), 0);  // document 5, shift 7
  // Two receipts, so that the receipt's number within the shift and the count of receipts both
  // come out as 2 and a constant 1 would not pass.
  for (const double price : {12.50, 30.00}) {                               // documents 6 and 7
    kvit.setParam(LIBKVIT_PARAM_RECEIPT_TYPE, LIBKVIT_RT_SELL);
    ASSERT_EQ(window_->async_func(ts::driver::command_type::OPEN_RECEIPT), 0);
    kvit.setParam(LIBKVIT_PARAM_COMMODITY_NAME, std::wstring(L"Хлеб"));
    kvit.setParam(LIBKVIT_PARAM_PRICE, price);
    kvit.setParam(LIBKVIT_PARAM_QUANTITY, 1.0);
    kvit.setParam(LIBKVIT_PARAM_TAX_TYPE, LIBKVIT_TAX_VAT20);
    ASSERT_EQ(window_->async_func(ts::driver::command_type::REGISTRATION), 0);
    kvit.setParam(LIBKVIT_PARAM_PAYMENT_TYPE, LIBKVIT_PT_CASH);
    // The payment equals the price of the single item, so the receipt is paid in full and can be
    // closed.
    kvit.setParam(LIBKVIT_PARAM_PAYMENT_SUM, price);
    ASSERT_EQ(window_->async_func(ts::driver::command_type::PAYMENT), 0);
    ASSERT_EQ(window_->async_func(ts::driver::command_type::CLOSE_RECEIPT), 0);
  }
  kvit.setParam(LIBKVIT_PARAM_REPORT_TYPE, LIBKVIT_RT_CLOSE_SHIFT);
  ASSERT_EQ(window_->async_func(ts::driver::command_type::REPORT), 0);  // document 8
  // The archive's 4 documents, the shift's opening, two receipts and the shift's closing make 8.
  // Checked here so that the document numbers in the table below are known to be right.
  ASSERT_EQ(register_->device("1").fn.last_number(), 8u);

  // "Чтение данных": each number in the description of its tag.
  const struct {
    int document;
    const char* tag;
    const char* value;
  } described[] = {
      {5, "Номер смены", "7"},
      {7, "Номер смены", "7"},
      {7, "Номер чека за смену", "2"},
      {8, "Номер смены", "7"},
      {8, "Количество кассовых чеков (БСО) за смену", "2"},
  };
  click("btnReadDataPage");
  choose("cbTypeReadData", 0);
  for (const auto& d : described) {
    SCOPED_TRACE(std::to_string(d.document) + " " + d.tag);
    widget<QSpinBox>("sbReadDataDocNumber")->setValue(d.document);
    click("btnReadData");
    QTreeWidgetItem* item = find_item(widget<QTreeWidget>("twReadDataDocTags"), QString::fromUtf8(d.tag));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->data(0, Qt::UserRole).toString().endsWith(QStringLiteral("Значение: [%1]").arg(d.value)))
        << item->data(0, Qt::UserRole).toString().toStdString();
  }

  // "Архив ФН ЦРПТ": the same numbers in each document's text.
  click("btnFnCrptPage");
  modal_script script;
  // Fills in the range dialog that the download opens. Applying closes it, and the reading then
  // goes on inside the same click.
  script.then([](QWidget* w) {
    w->findChild<QSpinBox*>(QStringLiteral("sbFirstDoc"))->setValue(5);
    w->findChild<QSpinBox*>(QStringLiteral("spLastDoc"))->setValue(8);
    QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("btnApply")), Qt::LeftButton);
  });
  click("btnFnCrptDownload");
  auto* start = widget<QSpinBox>("sbFnCrptDocNumStart");
  auto* view = widget<QPlainTextEdit>("txtFnCrptDoc");
  for (const auto& d : described) {
    SCOPED_TRACE(std::to_string(d.document) + " " + d.tag);
    // The view follows this spin box; changing its value is enough to show another document.
    start->setValue(d.document);
    // The line breaks and the four spaces pin down a whole line at the tag's own depth, so 7 does
    // not match 70 and a tag nested deeper is not taken for this one.
    EXPECT_TRUE(view->toPlainText().contains(QStringLiteral("\n    %1: %2\n").arg(QString::fromUtf8(d.tag), d.value)))
        << view->toPlainText().toStdString();
  }
}

// A receipt of fractional quantities, carried out through the window's driver on an FN of FFD 1.2
// (the version that has them): the numerator and the denominator of each read as the whole
// numbers they are in both document views.
TEST_F(archive_pages_test, the_parts_of_a_fractional_quantity_read_as_whole_numbers_in_both_document_views) {
  // Fractional quantities need FFD 1.2, so the archive is loaded with that version and not with
  // the default one.
  emu::fixed_archive_options ffd_1_2;
  ffd_1_2.ffd = emu::ffd_1_2;
  open_on_fixed_archive(ffd_1_2);
  Protocol::Kvit::Kvit& kvit = window_->wrapper();
  ASSERT_EQ(window_->async_func(ts::driver::command_type::OPEN_SHIFT), 0);
  kvit.setParam(LIBKVIT_PARAM_RECEIPT_TYPE, LIBKVIT_RT_SELL);
  ASSERT_EQ(window_->async_func(ts::driver::command_type::OPEN_RECEIPT), 0);
  const struct {
    const wchar_t* name;
    const wchar_t* fraction;
    const char* numerator;
    const char* denominator;
  } sold[] = {{L"Сыр", L"1/4", "1", "4"}, {L"Торт", L"3/7", "3", "7"}};
  // The parameters are set again for each position before REGISTRATION sends it. The fraction goes
  // in as text, numerator first: "3/7" must come back as 3 and 7.
  for (const auto& s : sold) {
    kvit.setParam(LIBKVIT_PARAM_COMMODITY_NAME, std::wstring(s.name));
    kvit.setParam(LIBKVIT_PARAM_PRICE, 10.0);
    kvit.setParam(LIBKVIT_PARAM_QUANTITY, 1.0);
    kvit.setParam(LIBKVIT_PARAM_TAX_TYPE, LIBKVIT_TAX_VAT20);
    kvit.setParam(LIBKVIT_PARAM_MARKING_FRACTIONAL_QUANTITY, std::wstring(s.fraction));
    ASSERT_EQ(window_->async_func(ts::driver::command_type::REGISTRATION), 0);
  }
  kvit.setParam(LIBKVIT_PARAM_PAYMENT_TYPE, LIBKVIT_PT_CASH);
  // Two positions at 10.0 each.
  kvit.setParam(LIBKVIT_PARAM_PAYMENT_SUM, 20.0);
  ASSERT_EQ(window_->async_func(ts::driver::command_type::PAYMENT), 0);
  ASSERT_EQ(window_->async_func(ts::driver::command_type::CLOSE_RECEIPT), 0);
  // Taken from the register, so the test does not depend on how many documents the archive and the
  // opening of the shift put before the receipt.
  const int receipt = static_cast<int>(register_->device("1").fn.last_number());

  // "Чтение данных": the parts in the descriptions of their tags, position by position.
  click("btnReadDataPage");
  choose("cbTypeReadData", 0);
  widget<QSpinBox>("sbReadDataDocNumber")->setValue(receipt);
  click("btnReadData");
  ASSERT_EQ(status_text(), QStringLiteral("Выполнено успешно"));
  auto* tags = widget<QTreeWidget>("twReadDataDocTags");
  // Collects what follows the value label for every tag of that name, in tree order, so the first
  // entry belongs to the first position and the second to the other.
  const auto values = [tags](const char* name) {
    QStringList found;
    for (const QTreeWidgetItem* item :
         tags->findItems(QString::fromUtf8(name), Qt::MatchExactly | Qt::MatchRecursive, 0))
      found << item->data(0, Qt::UserRole).toString().section(QStringLiteral("Значение: "), 1);
    return found;
  };
  // The four parts 1, 4, 3 and 7 all differ, so swapped positions or a numerator shown as a
  // denominator would be noticed.
  EXPECT_EQ(values("Числитель"), (QStringList{QStringLiteral("[1]"), QStringLiteral("[3]")}));
  EXPECT_EQ(values("Знаменатель"), (QStringList{QStringLiteral("[4]"), QStringLiteral("[7]")}));

  // "Архив ФН ЦРПТ": the same parts in the receipt's text.
  click("btnFnCrptPage");
  modal_script script;
  // Both ends are the same number, which makes a range of one document. The number is captured by
  // value because the step runs later.
  script.then([receipt](QWidget* w) {
    w->findChild<QSpinBox*>(QStringLiteral("sbFirstDoc"))->setValue(receipt);
    w->findChild<QSpinBox*>(QStringLiteral("spLastDoc"))->setValue(receipt);
    QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("btnApply")), Qt::LeftButton);
  });
  click("btnFnCrptDownload");
  widget<QSpinBox>("sbFnCrptDocNumStart")->setValue(receipt);
  const QString text = widget<QPlainTextEdit>("txtFnCrptDoc")->toPlainText();
  for (const auto& s : sold) {
    SCOPED_TRACE(QString::fromWCharArray(s.fraction).toStdString());
    // The line break right after the number rules out a value printed with decimals or with more
    // bytes behind it.
    EXPECT_TRUE(text.contains(QStringLiteral(" Числитель: %1\n").arg(QString::fromUtf8(s.numerator))))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(" Знаменатель: %1\n").arg(QString::fromUtf8(s.denominator))))
        << text.toStdString();
  }
}

// The reading is made twice, once whole and once with the fault. The first fills the tree, so the
// empty tree at the end shows that the failed reading cleared it and not that it was never filled.
TEST_F(archive_pages_test, a_listing_that_fails_midway_is_shown_after_the_reading_is_closed) {
  open_on_fixed_archive();
  click("btnReadDataPage");
  widget<QSpinBox>("sbReadDataDocNumber")->setValue(3);
  // The register refuses the second TLV of the document.
  emu::fault_rule rule;
  rule.kind = emu::fault::command_refuse;
  rule.command = {0xA4, 0x46};
  rule.param = 0x02;
  // The rule applies to one command, so those sent after it are answered normally again.
  rule.count = 1;
  click("btnReadData");
  ASSERT_EQ(widget<QTreeWidget>("twReadDataDocTags")->topLevelItemCount(), 3);
  register_->faults().add(rule);
  click("btnReadData");
  EXPECT_EQ(status_style(), QStringLiteral("color: red"));
  EXPECT_TRUE(status_text().startsWith(QLatin1Char('['))) << status_text().toStdString();
  // A success text here would mean that a later command, such as the one closing the reading, had
  // overwritten the failure.
  EXPECT_NE(status_text(), QStringLiteral("Выполнено успешно"));
  EXPECT_FALSE(status_text().startsWith(QStringLiteral("[30]"))) << "the end of the records is no failure";
  EXPECT_EQ(widget<QTreeWidget>("twReadDataDocTags")->topLevelItemCount(), 0);
}

// Follows one archive through the page: downloaded, saved, compared with the golden file and
// opened again. The saved bytes are then altered or cut to make the bad files, so the later parts
// depend on the first save being right.
TEST_F(archive_pages_test, the_tax_service_archive_is_saved_byte_for_byte_and_read_back) {
  open_on_fixed_archive();
  click("btnFnFnsPage");
  click("btnFnFnsDownload");
  auto* list = widget<QTableWidget>("twFnFnsDocList");
  ASSERT_EQ(list->rowCount(), 4);
  // The same names are expected after the file is read back, so the list is used twice.
  const QStringList names = {QStringLiteral("Отчет о регистрации"), QStringLiteral("Отчет об открытии смены"),
                             QStringLiteral("Кассовый чек"), QStringLiteral("Отчет о закрытии смены")};
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(list->item(r, 0)->text(), QString::number(r + 1));
    EXPECT_EQ(list->item(r, 1)->text(), names[r]);
  }
  // After a download the time stops at the minutes; the same row read back from the file has
  // seconds as well, 09:10:59.
  EXPECT_EQ(list->item(2, 2)->text(), QStringLiteral("15.12.2025 09:10"));
  // The registration number is 16 digits padded with spaces to 20 characters, and the padding is
  // expected in the field. The file's name field is empty because no file has been opened yet.
  const std::pair<const char*, const char*> header[] = {{"txtFnFnsFnNumber", "9999078900012345"},
                                                        {"txtFnFnsRnEcr", "0000000001012345    "},
                                                        {"txtFnFnsFfdVer", "ФФД 1.1"},
                                                        {"txtFnFnsShiftCount", "1"},
                                                        {"txtFnFnsFdCount", "4"},
                                                        {"txtFnFnsFile", ""}};
  for (const auto& [field, text] : header)
    EXPECT_EQ(widget<QLineEdit>(field)->text(), QString::fromUtf8(text)) << field;
  EXPECT_TRUE(widget<QLineEdit>("txtFnFnsSoft")
                  ->text()
                  .startsWith(QStringLiteral("Модуль чтения архива документов из ФН, версия ")));
  // The first row's record as a tree: container, document, tags.
  auto* tree = widget<QTreeWidget>("twFnFnsDoc");
  // The tree shows the record of the row selected in the list, which after a download is the first
  // one.
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("65012"));
  EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0), QStringLiteral("101"));
  EXPECT_EQ(tree->topLevelItem(0)->child(0)->child(0)->text(2), QStringLiteral("ФФД 1.1"));
  // A table takes mouse clicks on its viewport, and the rectangle of the cell is in the viewport's
  // coordinates.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2, 0)).center());
  ASSERT_EQ(tree->topLevelItem(0)->childCount(), 2) << "the receipt and its confirmation";
  EXPECT_EQ(tree->topLevelItem(0)->child(1)->text(0), QStringLiteral("107"));
  // The download fits the columns to their texts as opening a file does.
  std::vector<ts::test::finding> cut;
  ts::test::cut_cells(list, cut);
  ts::test::cut_cells(tree, cut);
  ts::test::expect_none(cut, "the list and the tag tree after the download");
  screenshot("driver_test_fns_archive.png");

  // A fatal check ahead of the comparison: with another version the bytes would differ, and this
  // message says why. When the driver's version changes, the golden file has to follow.
  ASSERT_EQ(window_->wrapper().version(), "1.2.40") << "the golden file carries the driver's version";
  modal_script script;
  file_dialog_seen seen;
  script.then(answer_file(scratch("fn_archive.fnc"), &seen));
  click("btnFnFnsSaveFile");
  EXPECT_EQ(seen.proposed, QStringLiteral("fn_archive.fnc"));
  EXPECT_EQ(seen.filter, QStringLiteral("FNC files (*.fnc)"));
  const std::vector<std::uint8_t> saved = file_bytes(scratch("fn_archive.fnc"));
  EXPECT_EQ(saved, golden_bytes(golden_path("emulator_ffd11.fnc.hex")));

  // Read back: the same rows, the stored CRC in green.
  script.then(answer_file(scratch("fn_archive.fnc")));
  click("btnFnFnsOpenFile");
  ASSERT_EQ(list->rowCount(), 4);
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(list->item(r, 0)->text(), QString::number(r + 1));
    EXPECT_EQ(list->item(r, 1)->text(), names[r]);
  }
  EXPECT_EQ(list->item(2, 2)->text(), QStringLiteral("15.12.2025 09:10:59"));
  EXPECT_EQ(widget<QLineEdit>("txtFnFnsFile")->text(), QStringLiteral("Отчет о считывании ФД"));
  // Belongs to the exact bytes of the golden file, so it changes whenever that file does.
  EXPECT_EQ(widget<QLineEdit>("txtFnFnsCrc")->text(), QStringLiteral("06 77 ec 93 "));
  // The result of the CRC check is told by the field's background. It is read from the palette on
  // each call, since the colour changes as files are opened.
  const auto crc_colour = [this] {
    return widget<QLineEdit>("txtFnFnsCrc")->palette().color(QPalette::Active, QPalette::Base);
  };
  EXPECT_EQ(crc_colour(), QColor(204, 255, 204));

  // One flipped record byte: red, the rows still listed.
  std::vector<std::uint8_t> flipped = saved;
  // Byte 400 lies past the 358-byte header, and flipping a bit leaves the length as it was. So the
  // header and the sizes still agree and the CRC alone is wrong.
  flipped[400] ^= 0x01;
  QFile out(scratch("flipped.fnc"));
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(reinterpret_cast<const char*>(flipped.data()), static_cast<int>(flipped.size()));
  // Closed before the window opens the file, so that the buffered bytes are on the disk.
  out.close();
  script.then(answer_file(scratch("flipped.fnc")));
  click("btnFnFnsOpenFile");
  EXPECT_EQ(crc_colour(), QColor(255, 102, 102));
  EXPECT_EQ(list->rowCount(), 4);

  // A file that cannot be opened leaves the page and the status bar as they were; one that
  // cannot be written is not written, without a word either.
  window_->show_error_text(QStringLiteral("прежний"));
  // Taken as typed: the dialog's own check of an open dialog would keep it up for a missing file.
  script.then([this](QWidget* w) {
    auto* dialog = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    dialog->selectFile(scratch("absent.fnc"));
    // Calling done() directly skips the check for an existing file that accept() makes, so the
    // missing path reaches the page.
    static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
  });
  click("btnFnFnsOpenFile");
  EXPECT_EQ(list->rowCount(), 4);
  script.then(answer_file(scratch("missing/fn_archive.fnc")));
  click("btnFnFnsSaveFile");
  EXPECT_FALSE(QFile::exists(scratch("missing/fn_archive.fnc")));
  EXPECT_EQ(status_text(), QStringLiteral("прежний"));

  // Cut short, or with a record longer than the file: refused in a box, the page emptied.
  const struct {
    // Two ways to be too short. With 357 bytes the file ends one byte before the header does;
    // without its last byte the final record claims one byte more than there is.
    const char* name;
    std::vector<std::uint8_t> bytes;
  } refused[] = {
      {"short.fnc", std::vector<std::uint8_t>(saved.begin(), saved.begin() + 357)},
      {"cut.fnc", std::vector<std::uint8_t>(saved.begin(), saved.end() - 1)},
  };
  for (const auto& c : refused) {
    QFile f(scratch(c.name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<int>(c.bytes.size()));
    f.close();
    QString title;
    QString text;
    script.then(answer_file(scratch(c.name)));
    // The refusal box opens after the file dialog has closed, within the same click, so it needs a
    // step of its own.
    script.then(answer_box(&title, &text));
    click("btnFnFnsOpenFile");
    EXPECT_EQ(title, QStringLiteral("Ошибка")) << c.name;
    EXPECT_EQ(text,
              QStringLiteral("Данные в файле некорректны. Несоответствие указанной длины и фактической длины данных"))
        << c.name;
    EXPECT_EQ(list->rowCount(), 0) << c.name;
    EXPECT_TRUE(widget<QLineEdit>("txtFnFnsFnNumber")->text().isEmpty()) << c.name;
  }
}

// Three of the four combinations; FFD 1.1 without the autonomous mode gives 65012 and is covered
// by the byte-for-byte test.
TEST_F(archive_pages_test, the_container_follows_the_ffd_and_the_autonomous_mode_of_the_registration) {
  const struct {
    std::uint8_t ffd;
    bool autonomous;
    const char* container;
    const char* version;
  } cases[] = {{emu::ffd_1_1, true, "65011", "ФФД 1.1"},
               {emu::ffd_1_2, false, "65022", "ФФД 1.2"},
               {emu::ffd_1_2, true, "65021", "ФФД 1.2"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.container);
    emu::fixed_archive_options options;
    options.ffd = c.ffd;
    options.autonomous = c.autonomous;
    open_on_fixed_archive(options);
    click("btnFnFnsPage");
    click("btnFnFnsDownload");
    auto* tree = widget<QTreeWidget>("twFnFnsDoc");
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QString::fromLatin1(c.container));
    EXPECT_EQ(widget<QLineEdit>("txtFnFnsFfdVer")->text(), QString::fromUtf8(c.version));
    // The field shows the version as text and keeps its number in a property; the two are checked
    // apart because the text alone does not prove the number.
    EXPECT_EQ(widget<QLineEdit>("txtFnFnsFfdVer")->property("ffd_version").toInt(), c.ffd);
    // Each round needs a new register and window. The window goes first, while its register still
    // runs, in the same order as in TearDown.
    window_.reset();
    register_->stop();
  }
}

// The documents can still be listed, but with no container to put them in the file consists of its
// header, 358 bytes. This is the same length that the file of 357 bytes in the byte-for-byte test
// falls just short of.
TEST_F(archive_pages_test, a_register_without_an_archive_container_for_its_ffd_says_so_and_saves_the_header_alone) {
  emu::fixed_archive_options options;
  options.ffd = 2;
  open_on_fixed_archive(options);
  click("btnFnFnsPage");
  click("btnFnFnsDownload");
  EXPECT_EQ(status_text(), QStringLiteral("Версия ФФД не поддерживается для архива ФНС"));
  EXPECT_EQ(widget<QTableWidget>("twFnFnsDocList")->rowCount(), 4);
  modal_script script;
  script.then(answer_file(scratch("old.fnc")));
  click("btnFnFnsSaveFile");
  EXPECT_EQ(file_bytes(scratch("old.fnc")).size(), 358u);
}

// A first download with the link intact fills the list, so the empty list and the empty count
// after the second one show that old data was cleared and nothing half-read was kept.
TEST_F(archive_pages_test, a_link_lost_in_the_middle_of_the_download_ends_it_without_a_record_that_looks_whole) {
  open_on_fixed_archive();
  click("btnFnFnsPage");
  // The FN's registration tag reads: the third one is never answered and the link drops.
  emu::fault_rule rule;
  rule.kind = emu::fault::command_drop_before;
  rule.command = {0xA4, 0x44};
  rule.count = 1;
  click("btnFnFnsDownload");
  ASSERT_EQ(widget<QTableWidget>("twFnFnsDocList")->rowCount(), 4);
  // Added after the good download, so the fault falls in the second one.
  register_->faults().add(rule);
  click("btnFnFnsDownload");
  EXPECT_EQ(widget<QTableWidget>("twFnFnsDocList")->rowCount(), 0) << "the registration is the first document";
  EXPECT_TRUE(widget<QLineEdit>("txtFnFnsFdCount")->text().isEmpty());
  EXPECT_EQ(status_style(), QStringLiteral("color: red"));
}

// One window goes through a chain of readings, each judged against what the one before left
// behind. The order of the parts matters: the range 2 to 2 that the refused query must preserve
// comes from the narrower reading just above it.
TEST_F(archive_pages_test, the_marking_operator_archive_is_read_shown_and_saved_in_both_formats) {
  open_on_fixed_archive();
  click("btnFnCrptPage");
  modal_script script;
  QString range_title;
  // Asked backwards, read forwards.
  script.then([&range_title](QWidget* w) {
    range_title = w->windowTitle();
    // The first number is larger than the last; the page is expected to swap them, giving a spin
    // box that runs from 1 to 4.
    w->findChild<QSpinBox*>(QStringLiteral("sbFirstDoc"))->setValue(4);
    w->findChild<QSpinBox*>(QStringLiteral("spLastDoc"))->setValue(1);
    QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("btnApply")), Qt::LeftButton);
  });
  click("btnFnCrptDownload");
  EXPECT_EQ(range_title, QStringLiteral("Диапазон документов"));
  auto* start = widget<QSpinBox>("sbFnCrptDocNumStart");
  EXPECT_EQ(start->minimum(), 1);
  EXPECT_EQ(start->maximum(), 4);
  EXPECT_EQ(widget<QSpinBox>("sbFnCrptDocNumEnd")->value(), 4);
  auto* view = widget<QPlainTextEdit>("txtFnCrptDoc");
  EXPECT_TRUE(view->toPlainText().startsWith(QStringLiteral("Отчет о регистрации (№1):\n    Номер версии ФФД: 3 \n")));
  // Key presses go to the spin box, and each Up moves one document on: from 1 to 2, then 3.
  start->setFocus();
  QTest::keyClick(start, Qt::Key_Up);
  QTest::keyClick(start, Qt::Key_Up);
  EXPECT_TRUE(view->toPlainText().startsWith(QStringLiteral("Кассовый чек (№3):\n")))
      << view->toPlainText().toStdString();
  // Entry 1 shows the document's bytes in place of its text.
  choose("cbFnCrptDocType", 1);
  // Numbers are little-endian: 03 00 is 3, the receipt, and 36 00 is 0x36, or 54, the same size in
  // bytes that the read-data page shows for this document.
  EXPECT_TRUE(view->toPlainText().startsWith(QStringLiteral("03 00 36 00 "))) << view->toPlainText().toStdString();
  screenshot("driver_test_crpt_archive.png");

  // Saved whole, marked goods only, and as text.
  const struct {
    const char* file;
    int format;
    bool marked_only;
    const char* golden;
  } saves[] = {
      {"all.crpt", 0, false, "emulator_ffd11.crpt.hex"},
      {"marked.crpt", 0, true, "emulator_ffd11_marked.crpt.hex"},
      {"all.txt", 1, false, nullptr},
  };
  for (const auto& c : saves) {
    file_dialog_seen seen;
    // The first of two windows for each save: the format dialog, then the file dialog. `c` may be
    // captured by reference because the step runs within this round of the loop.
    script.then([&c](QWidget* w) {
      w->findChild<QComboBox*>(QStringLiteral("cbFormatDoc"))->setCurrentIndex(c.format);
      // A click toggles the box, so the step counts on it being clear when the dialog opens.
      if (c.marked_only) QTest::mouseClick(w->findChild<QCheckBox*>(QStringLiteral("cbReceiptMark")), Qt::LeftButton);
      QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("btnApply")), Qt::LeftButton);
    });
    script.then(answer_file(scratch(c.file), &seen));
    click("btnFnCrptSaveFile");
    // The proposed name is made of the FN's number and the first and last document of the reading;
    // the format decides the extension.
    EXPECT_EQ(seen.proposed, c.format == 0 ? QStringLiteral("Arc_9999078900012345_1_4.crpt")
                                           : QStringLiteral("Arc_9999078900012345_1_4.txt"))
        << c.file;
    if (c.golden != nullptr) {
      EXPECT_EQ(file_bytes(scratch(c.file)), golden_bytes(golden_path(c.golden))) << c.file;
    } else {
      QFile golden(golden_path("emulator_ffd11.txt"));
      ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
      const QByteArray expected = golden.readAll();
      EXPECT_EQ(file_bytes(scratch(c.file)), std::vector<std::uint8_t>(expected.begin(), expected.end()));
    }
  }

  // A file that cannot be written: nothing written, and nothing said after the FN query's report.
  script.then(
      [](QWidget* w) { QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("btnApply")), Qt::LeftButton); });
  script.then(answer_file(scratch("missing/all.crpt")));
  click("btnFnCrptSaveFile");
  EXPECT_FALSE(QFile::exists(scratch("missing/all.crpt")));
  // The text is left from the FN query that comes before the file is written, not from the save.
  EXPECT_EQ(status_text(), QStringLiteral("Выполнено успешно"));

  // A second reading replaces the first: a narrower range leaves nothing of the wider one.
  script.then([](QWidget* w) {
    w->findChild<QSpinBox*>(QStringLiteral("sbFirstDoc"))->setValue(2);
    w->findChild<QSpinBox*>(QStringLiteral("spLastDoc"))->setValue(2);
    QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("btnApply")), Qt::LeftButton);
  });
  click("btnFnCrptDownload");
  EXPECT_EQ(start->minimum(), 2);
  EXPECT_EQ(start->maximum(), 2);
  // The documents read are kept as properties of the spin box, one per number. An invalid value
  // means there is no such property, so document 3 of the first reading is really gone.
  EXPECT_FALSE(start->property("hex_data_3").isValid());
  EXPECT_TRUE(start->property("hex_data_2").isValid());

  // A reading whose FN validity query fails keeps the one before it, range and documents.
  emu::fault_rule refuse;
  refuse.kind = emu::fault::command_refuse;
  refuse.command = {0x91, 0x1A};
  refuse.param = 0x02;
  // One refusal is enough: the query comes before the documents are read, so the reading ends
  // there.
  refuse.count = 1;
  register_->faults().add(refuse);
  script.then([](QWidget* w) {
    w->findChild<QSpinBox*>(QStringLiteral("sbFirstDoc"))->setValue(1);
    w->findChild<QSpinBox*>(QStringLiteral("spLastDoc"))->setValue(4);
    QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("btnApply")), Qt::LeftButton);
  });
  click("btnFnCrptDownload");
  EXPECT_EQ(status_style(), QStringLiteral("color: red"));
  EXPECT_EQ(start->minimum(), 2);
  EXPECT_EQ(start->maximum(), 2);
  // Document 2 from the reading before is still there and document 1 of the refused range was not
  // stored, so range and documents still belong together.
  EXPECT_TRUE(start->property("hex_data_2").isValid());
  EXPECT_FALSE(start->property("hex_data_1").isValid());

  // A document whose records a failure cuts short is not kept, and the failure is shown: the
  // register refuses a TLV of the first document read.
  emu::fault_rule cut;
  cut.kind = emu::fault::command_refuse;
  cut.command = {0xA4, 0x46};
  cut.param = 0x02;
  cut.count = 1;
  register_->faults().add(cut);
  script.then([](QWidget* w) {
    // Document 3 is the first of the range, so it is the one cut short.
    w->findChild<QSpinBox*>(QStringLiteral("sbFirstDoc"))->setValue(3);
    w->findChild<QSpinBox*>(QStringLiteral("spLastDoc"))->setValue(4);
    QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("btnApply")), Qt::LeftButton);
  });
  click("btnFnCrptDownload");
  EXPECT_EQ(status_style(), QStringLiteral("color: red"));
  EXPECT_FALSE(status_text().startsWith(QStringLiteral("[30]"))) << "the end of the records is no failure";
  EXPECT_FALSE(start->property("hex_data_3").isValid());
  // Here the validity query succeeds, so unlike in the case above the earlier reading has already
  // been given up. With document 3 not kept either, the range is empty.
  EXPECT_EQ(start->maximum(), 0) << "nothing of the reading is offered for saving";
}

// Checks the report against two notices put straight into the register's model, with no sale
// behind them.
TEST_F(archive_pages_test, the_sales_notices_summary) {
  // The button is one of FFD 1.2.
  emu::fixed_archive_options options;
  options.ffd = emu::ffd_1_2;
  open_on_fixed_archive(options);
  // Checked before use, as a click on a disabled button does nothing and the test would then fail
  // for a less obvious reason.
  ASSERT_TRUE(widget("btnSalesOfLabeledProducts")->isEnabled());
  register_->change_device("1", [](emu::register_model& m) {
    // Two notices of different lengths. The summary numbers them 1 and 2 and counts 2; their
    // contents do not appear in it.
    m.notices.add(emu::bytes(10, 0x11));
    m.notices.add(emu::bytes(20, 0x22));
  });
  click("btnFnCrptPage");
  modal_script script;
  file_dialog_seen seen;
  QString title;
  QString text;
  script.then(answer_file(scratch("notices.fnc"), &seen));
  // The summary comes up after the file dialog has been answered, so its step is second.
  script.then(answer_box(&title, &text));
  click("btnSalesOfLabeledProducts");
  EXPECT_EQ(seen.proposed, QStringLiteral("notification_archive.fnc"));
  EXPECT_EQ(title, QStringLiteral("Отчет о реализации маркированного товара"));
  EXPECT_EQ(text, QStringLiteral("Номер ФН: 9999078900012345 \nНомер версии ФФД: 1.2 \nНомер первого документа: 1 \n"
                                 "Номер последнего документа: 2 \nКоличество Уведомлений о реализации маркированного "
                                 "товара: 2 \n"));
  EXPECT_TRUE(QFile::exists(scratch("notices.fnc")));
}

}  // namespace
