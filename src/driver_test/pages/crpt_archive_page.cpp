// The FN archive for the marking operator: a range of documents with the FN's last registration
// read into a store of TLV blocks and texts, shown one at a time, saved as a ".crpt" or a text
// file; and the FN's notices on sales of marked goods handed to the driver.

#include <QMessageBox>
#include <QStatusBar>
#include <QVariant>

#include "archive/crpt_archive.h"
#include "helpers/page_helpers.h"
#include "libkvit.h"
#include "pages/crpt_dialogs.h"
#include "pages/page_files.h"
#include "ui_mainwindow.h"
#include "window/main_window.h"

namespace ts::driver_test::ui {

using ts::driver::command_type;
namespace ar = ts::driver_test::archive;

namespace {

// Each stored document has one property per prefix. A prefix used with store_name but left out
// here would survive clear_fn_crpt_store and mix into a later reading.
const char* const store_prefixes[] = {"hex_data_", "flag_data_", "string_data_"};

// Prefix "hex_data_" and number 12 give the key "hex_data_12". Number 0 belongs to the
// registration block, which cannot collide because documents are read from 1 up.
QByteArray store_name(const char* prefix, int number) { return QByteArray(prefix) + QByteArray::number(number); }

QByteArray as_array(const ar::bytes& b) {
  return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<int>(b.size()));
}
ar::bytes as_bytes(const QByteArray& a) { return ar::bytes(a.begin(), a.end()); }

}  // namespace

// The store is a set of dynamic properties on the first-number spin box. Shrinking its range to 0
// also pulls its value to 0, which on_btnFnCrptSaveFile_clicked takes as nothing to save.
void MainWindow::clear_fn_crpt_store() {
  // A reading replaces everything an earlier one left: a save must never mix two readings.
  QSpinBox* store = ui->sbFnCrptDocNumStart;
  // The names are a list of their own, so properties can be removed while it is walked; setting an
  // invalid QVariant is how Qt removes a dynamic property.
  for (const QByteArray& name : store->dynamicPropertyNames())
    for (const char* prefix : store_prefixes)
      if (name.startsWith(prefix)) store->setProperty(name.constData(), QVariant());
  // Without the blocker, the value dropping to 0 would run the valueChanged slot and redraw the
  // document view from the emptied store.
  const QSignalBlocker quiet(store);
  store->setRange(0, 0);
  ui->sbFnCrptDocNumEnd->setRange(0, 0);
}

// The order of steps matters: last document number, range from the user, latest registration, and
// only then the store is emptied and the documents are read. A failure before the emptying leaves
// the earlier reading stored; a failure after it leaves both ranges at 0, so saving is refused.
void MainWindow::on_btnFnCrptDownload_clicked() {
  kvit.setParam(LIBKVIT_PARAM_FN_DATA_TYPE, LIBKVIT_FNDT_LAST_DOCUMENT);
  if (async_func(command_type::FN_QUERY_DATA) != 0) return;
  const int documents = kvit.getParamInt(LIBKVIT_PARAM_DOCUMENT_NUMBER);
  int first = 0;
  int last = 0;
  ReadingDocumentsCrptDialog range(this, documents, &first, &last);
  range.exec();
  // Cancelling leaves the 0 set above, and an FN without documents can only yield 0.
  if (first == 0) return;

  ui->txtFnCrptDoc->clear();
  kvit.setParam(LIBKVIT_PARAM_FN_DATA_TYPE, LIBKVIT_FNDT_VALIDITY);
  if (async_func(command_type::FN_QUERY_DATA) != 0) return;
  // The count also serves as the number of the latest registration: with 3 registrations, the
  // third is read below.
  const int registrations = kvit.getParamInt(LIBKVIT_PARAM_REGISTRATIONS_COUNT) & 0xFFFF;

  QSpinBox* store = ui->sbFnCrptDocNumStart;
  ar::bytes registration;
  kvit.setParam(LIBKVIT_PARAM_REGISTRATION_NUMBER, registrations);
  // No head is taken from the driver here, so the first callback is empty; the second gathers the
  // tags, and crpt_registration_block later wraps them together with the number.
  const int read = read_records(
      LIBKVIT_RT_FN_REGISTRATION_TLVS, [] {},
      [this, &registration] {
        const ar::bytes value = kvit.getParamByteArray(LIBKVIT_PARAM_TAG_VALUE);
        const auto tag = static_cast<std::uint16_t>(kvit.getParamInt(LIBKVIT_PARAM_TAG_NUMBER) & 0xFFFF);
        (void)ar::append_tlv(registration, tag, value);
      });
  if (read != 0) return;
  // From here on the reading replaces the earlier one, so that a save never puts documents of
  // two readings (of two FNs, after a replacement) behind one registration.
  clear_fn_crpt_store();
  store->setProperty(store_name("hex_data_", 0), as_array(ar::crpt_registration_block(registrations, registration)));

  for (int n = first; n <= last; ++n) {
    ar::bytes block;
    QString text;
    bool marked = false;
    kvit.setParam(LIBKVIT_PARAM_DOCUMENT_NUMBER, n);
    // The first callback assigns both heads and the second appends to them, so the heads have to
    // be filled before any tag arrives; assigning them later would discard the tags.
    const int result = read_records(
        LIBKVIT_RT_FN_DOCUMENT_TLVS,
        [this, n, &block, &text] {
          const int type = kvit.getParamInt(LIBKVIT_PARAM_FN_DOCUMENT_TYPE);
          const int count = kvit.getParamInt(LIBKVIT_PARAM_COUNT);
          text = ar::crpt_text_head(type, n);
          block = ar::crpt_block_head(static_cast<std::uint16_t>(type & 0xFFFF),
                                      static_cast<std::uint16_t>(count & 0xFFFF));
        },
        [this, &block, &text, &marked] {
          const ar::bytes value = kvit.getParamByteArray(LIBKVIT_PARAM_TAG_VALUE);
          const auto tag = static_cast<std::uint16_t>(kvit.getParamInt(LIBKVIT_PARAM_TAG_NUMBER) & 0xFFFF);
          // One tag that marks goods is enough for the whole document; later tags cannot clear the
          // flag.
          marked = marked || ar::marks_goods(tag, value);
          (void)ar::append_tlv(block, tag, value);
          ar::crpt_doc_line(tag, value, text, 1);
        });
    // A document cut short is not stored, and the range stays empty.
    if (result != 0) return;
    store->setProperty(store_name("hex_data_", n), as_array(block));
    store->setProperty(store_name("flag_data_", n), marked ? 1 : 0);
    store->setProperty(store_name("string_data_", n), text);
  }
  {
    // Setting the range moves the value from 0 to `first`, which would already redraw the view.
    // With the signals held back, the explicit call after this block shows the first document
    // exactly once.
    const QSignalBlocker quiet(store);
    store->setRange(first, last);
    ui->sbFnCrptDocNumEnd->setRange(first, last);
    store->setValue(first);
    ui->sbFnCrptDocNumEnd->setValue(last);
  }
  fn_crpt_change_current_doc(first, ui->cbFnCrptDocType->currentIndex());
}

// View 0 shows the text and view 1 the TLV block as hexadecimal pairs; another index, such as -1
// for a combo box without a selection, leaves the view as it is.
void MainWindow::fn_crpt_change_current_doc(int number, int view) {
  QSpinBox* store = ui->sbFnCrptDocNumStart;
  if (view == 0)
    ui->txtFnCrptDoc->setPlainText(store->property(store_name("string_data_", number)).toString());
  else if (view == 1)
    ui->txtFnCrptDoc->setPlainText(
        ar::hex_pairs(as_bytes(store->property(store_name("hex_data_", number)).toByteArray())));
}

void MainWindow::on_sbFnCrptDocNumStart_valueChanged(int value) {
  fn_crpt_change_current_doc(value, ui->cbFnCrptDocType->currentIndex());
}

void MainWindow::on_cbFnCrptDocType_currentIndexChanged(int index) {
  fn_crpt_change_current_doc(ui->sbFnCrptDocNumStart->value(), index);
}

void MainWindow::on_btnFnCrptSaveFile_clicked() {
  // These are the limits of the stored reading, not the numbers now selected in the boxes. The
  // dialog uses them as its bounds and writes the user's choice back into the same variables.
  int first = ui->sbFnCrptDocNumStart->minimum();
  int last = ui->sbFnCrptDocNumEnd->maximum();
  kvit.setParam(LIBKVIT_PARAM_FN_DATA_TYPE, LIBKVIT_FNDT_FN_INFO);
  if (async_func(command_type::FN_QUERY_DATA) != 0) return;
  const QString serial = QString::fromStdWString(kvit.getParamString(LIBKVIT_PARAM_SERIAL_NUMBER));
  // A finished reading sets the minimum to at least 1, so 0 here means that no complete reading is
  // stored.
  if (ui->sbFnCrptDocNumStart->value() == 0) {
    show_error_text(QStringLiteral("Нет данных для сохранения"));
    return;
  }
  std::uint8_t format = 0;
  bool marked_only = false;
  SaveDocumentsCrptDialog choice(this, &first, &last, &format, &marked_only);
  if (choice.exec() != QDialog::Accepted) return;

  QSpinBox* store = ui->sbFnCrptDocNumStart;
  // Without the filter each number passes. With it, only a stored flag of 1 does; a missing
  // property reads as 0 and is left out.
  const auto chosen = [store, marked_only](int n) {
    return !marked_only || store->property(store_name("flag_data_", n)).toInt() == 1;
  };
  // Format 1 is the second item of the dialog's combo box, the text; the first item, 0, leads to
  // the TLV file.
  const bool text = format == 1;
  const QString path =
      ask_save_path(this, text ? QStringLiteral("Txt files (*.txt)") : QStringLiteral("CRPT files (*.crpt)"),
                    ar::crpt_file_name(serial, first, last, text ? QStringLiteral("txt") : QStringLiteral("crpt")),
                    text ? QStringLiteral("txt") : QStringLiteral("crpt"));
  if (path.isEmpty()) return;
  QByteArray data;
  if (text) {
    std::vector<QString> texts;
    for (int n = first; n <= last; ++n)
      if (chosen(n)) texts.push_back(store->property(store_name("string_data_", n)).toString());
    data = ar::crpt_text_file(texts);
  } else {
    std::vector<ar::bytes> blocks;
    for (int n = first; n <= last; ++n)
      if (chosen(n)) blocks.push_back(as_bytes(store->property(store_name("hex_data_", n)).toByteArray()));
    // The registration block is passed on whatever the filter chose, so the file is still built
    // from it when no document in the range has marked goods.
    data = ar::crpt_file(as_bytes(store->property(store_name("hex_data_", 0)).toByteArray()), blocks);
  }
  // A file that cannot be written is left as it was, without a word.
  (void)save_whole_file(path, data);
}

// The path is asked first, so cancelling ends the handler before the driver does anything. The
// values for the message are read only once the operation has returned 0.
void MainWindow::on_btnSalesOfLabeledProducts_clicked() {
  const QString path = ask_save_path(this, QStringLiteral("FNC files (*.fnc)"),
                                     QStringLiteral("notification_archive.fnc"), QStringLiteral("fnc"));
  if (path.isEmpty()) return;
  kvit.setParam(LIBKVIT_PARAM_FN_DOCUMENT_TYPE, path.toStdWString());
  if (async_func(command_type::SALE_OF_LABELED_PRODUCTS) != 0) return;
  const QString serial = QString::fromStdWString(kvit.getParamString(LIBKVIT_PARAM_SERIAL_NUMBER));
  const QString ffd = FfdVersion::from_driver_version(kvit.getParamInt(LIBKVIT_PARAM_FN_MAX_FFD_VERSION)).name();
  // The first arg fills %1 and %2, and each later one takes the lowest marker still left, so the
  // order of the calls decides which number lands where.
  QMessageBox::information(this, QStringLiteral("Отчет о реализации маркированного товара"),
                           QStringLiteral("Номер ФН: %1 \nНомер версии ФФД: %2 \nНомер первого документа: %3 \nНомер "
                                          "последнего документа: %4 \nКоличество Уведомлений о реализации "
                                          "маркированного товара: %5 \n")
                               .arg(serial, ffd)
                               .arg(kvit.getParamInt(LIBKVIT_PARAM_NOTICE_IS_BEGIN))
                               .arg(kvit.getParamInt(LIBKVIT_PARAM_DOCUMENT_NUMBER_END))
                               .arg(kvit.getParamInt(LIBKVIT_PARAM_NOTICE_COUNT)),
                           QMessageBox::Ok);
}

}  // namespace ts::driver_test::ui
