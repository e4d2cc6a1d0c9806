// The FN archive for the tax service: every fiscal document of the FN read into one archive
// record each, shown as a list and a tag tree, saved as and opened from an ".fnc" file.

#include <QFile>
#include <QMessageBox>
#include <QStatusBar>

#include "archive/fns_archive.h"
#include "archive/tlv_tree.h"
#include "archive/value_text.h"
#include "dictionary/ffd_tags.h"
#include "helpers/page_helpers.h"
#include "libkvit.h"
#include "pages/page_files.h"
#include "pages/view_columns.h"
#include "ui_mainwindow.h"
#include "window/main_window.h"

namespace ts::driver_test::ui {

using ts::driver::command_type;
namespace ar = ts::driver_test::archive;

namespace {

// A row whose record could not be built keeps the reason here instead of bytes.
constexpr int record_error_role = Qt::UserRole + 1;

// The result fills txtFnFnsSoft after a download and is read back from there as the program line
// of the saved file's header, so a change of wording here also changes the files.
QString program_text(const std::string& version) {
  return QStringLiteral("Модуль чтения архива документов из ФН, версия %1. (c) ЛИРАК, 2026")
      .arg(QString::fromStdString(version));
}

QString unsupported_ffd_text() { return QStringLiteral("Версия ФФД не поддерживается для архива ФНС"); }

// The edit's own palette is copied and only its Base brush replaced, for all colour groups, so the
// tint looks the same whether the field is active, inactive or disabled.
void set_base_colour(QLineEdit* edit, const QColor& colour) {
  QPalette palette = edit->palette();
  palette.setBrush(QPalette::All, QPalette::Base, colour);
  edit->setPalette(palette);
}

// Fills an item the caller has already created and calls itself for nested tags, giving each child
// a new item under its parent. Column 0 takes the tag number, column 1 its name and column 2 its
// value. A node with a format error shows only the error text in column 1, and its tag and
// children are skipped.
void create_qtreewidget_items_fn_fns(const ar::tlv_node& node, QTreeWidgetItem* item) {
  if (node.format_error) {
    item->setText(1, ar::tlv_format_error_text());
    return;
  }
  item->setText(0, QString::number(node.tag));
  item->setText(1, QString::fromStdString(ts::driver::ffd_tag_info(node.tag).name));
  // A container tag has no value text of its own: its third column stays empty and its content
  // appears as child rows.
  if (ts::driver::ffd_tag_info(node.tag).type == ts::driver::tag_type_stlv) {
    for (const ar::tlv_node& child : node.children) create_qtreewidget_items_fn_fns(child, new QTreeWidgetItem(item));
    return;
  }
  item->setText(2, ar::value_text(node.tag, node.value, ar::value_view::archive));
}

}  // namespace

void MainWindow::clear_fields() {
  for (QLineEdit* field : {ui->txtFnFnsFile, ui->txtFnFnsSoft, ui->txtFnFnsFnNumber, ui->txtFnFnsRnEcr,
                           ui->txtFnFnsFfdVer, ui->txtFnFnsShiftCount, ui->txtFnFnsFdCount, ui->txtFnFnsCrc})
    field->clear();
  // Opening a file tints this field by the result of the checksum comparison, so emptying the text
  // alone would leave the old colour behind.
  set_base_colour(ui->txtFnFnsCrc, Qt::white);
  ui->twFnFnsDocList->setRowCount(0);
}

// A download passes true to empty the header fields as well. Opening a file passes false, because
// its fields are either overwritten from the file or emptied by clear_fields when the file cannot
// be parsed.
void MainWindow::clear_fn_fns_state(bool full) {
  ui->twFnFnsDocList->setRowCount(0);
  ui->twFnFnsDoc->clear();
  if (full) clear_fields();
  // Borrowing the palette of a field that is never tinted drops the checksum colour on both paths,
  // also when clear_fields was not called.
  ui->txtFnFnsCrc->setPalette(ui->txtFnFnsFdCount->palette());
}

// Queries one tag of registration number n and appends its value to the list. False tells the
// download to stop; true can also mean that the tag is absent and nothing was appended. The answer
// stays in kvit afterwards, and the download relies on that to read the FFD code from the first
// tag.
bool MainWindow::append_registration_tag(std::uint16_t tag, std::vector<std::uint8_t>& list, std::uint8_t n) {
  kvit.setParam(LIBKVIT_PARAM_FN_DATA_TYPE, LIBKVIT_FNDT_REGISTRATION_TLV);
  kvit.setParam(LIBKVIT_PARAM_REGISTRATION_NUMBER, static_cast<int>(n));
  kvit.setParam(LIBKVIT_PARAM_TAG_NUMBER, static_cast<int>(tag));
  const int result = async_func(command_type::FN_QUERY_DATA);
  // A tag the registration does not hold is left out; any other failure (a lost link among
  // them) would leave a record that looks whole without it.
  if (result != 0) return kvit.errorCode() == LIBKVIT_ERROR_FN_NO_MORE_DATA;
  kvit_params params(kvit);
  return ar::append_tlv(list, tag, ar::value_from_param(tag, LIBKVIT_PARAM_TAG_VALUE, params, true));
}

// Walks the documents from 1 to the last one, turning each into a record stored in its list row,
// and fills the header fields only after the loop. Each query's answer has to be used before the
// next query is sent, since they all share the one kvit object. A failed query returns at once:
// the rows read so far stay, while the header fields stay empty.
void MainWindow::on_btnFnFnsDownload_clicked() {
  clear_fn_fns_state(true);
  // Also the rows of a download that ends early.
  const columns_fitted_at_end fitted(ui->twFnFnsDocList);
  kvit.setParam(LIBKVIT_PARAM_FN_DATA_TYPE, LIBKVIT_FNDT_FN_INFO);
  if (async_func(command_type::FN_QUERY_DATA) != 0) return;
  const int fn_state = kvit.getParamInt(LIBKVIT_PARAM_FN_STATE);
  const QString fn_number = QString::fromStdWString(kvit.getParamString(LIBKVIT_PARAM_SERIAL_NUMBER));
  // With a state below 3 nothing is read, and the page stays cleared.
  if (fn_state < 3) return;
  kvit.setParam(LIBKVIT_PARAM_FN_DATA_TYPE, LIBKVIT_FNDT_LAST_DOCUMENT);
  if (async_func(command_type::FN_QUERY_DATA) != 0) return;
  const int last = kvit.getParamInt(LIBKVIT_PARAM_DOCUMENT_NUMBER);

  kvit_params params(kvit);
  // Number of the registration to be read next. It grows after each document of type 1 or 11, so
  // with types 1, 11 and 6 in that order the first two use 1 and 2, and the type 6 document uses
  // 3.
  std::uint8_t n = 1;
  // The FFD code and the autonomous flag outlive the loop's iterations: each registration sets
  // them, and the documents after it are put into the container they select.
  std::uint8_t ffd = 0;
  std::uint8_t highest_ffd = 0;
  bool autonomous = false;
  bool unsupported_ffd = false;
  QString registration_number;
  std::uint64_t shifts = 0;
  QTableWidget* list = ui->twFnFnsDocList;
  // Takes a value from the latest answer and appends it under the given tag. Which document or
  // ticket it describes therefore depends on the query sent just before the call.
  const auto own_tlv = [&params](ar::bytes& out, std::uint16_t tag, std::uint64_t param) {
    return ar::append_tlv(out, tag, ar::value_from_param(tag, param, params, true));
  };
  for (int i = 1; i <= last; ++i) {
    kvit.setParam(LIBKVIT_PARAM_FN_DATA_TYPE, LIBKVIT_FNDT_DOCUMENT_BY_NUMBER);
    kvit.setParam(LIBKVIT_PARAM_DOCUMENT_NUMBER, i);
    if (async_func(command_type::FN_QUERY_DATA) != 0) return;
    // Type, ticket flag and date are copied out now, because the tag and ticket queries below
    // reuse the same parameters.
    const int type = kvit.getParamInt(LIBKVIT_PARAM_FN_DOCUMENT_TYPE);
    const bool has_ticket = kvit.getParamBool(LIBKVIT_PARAM_HAS_OFD_TICKET);
    const QDateTime when = tm_to_datetime(kvit.getParamDateTime(LIBKVIT_PARAM_DATE_TIME));
    const QString name = type == 7 ? QString() : fn_document_type_name(type);

    ar::bytes document;
    bool fits = true;
    if (type == 1 || type == 11) {
      // The file's header keeps the number in the FN's own 20-character form, blank-padded, which
      // the driver hands out without the blanks.
      if (n == 1)
        registration_number = QString::fromStdWString(kvit.getParamString(1037)).leftJustified(20, QLatin1Char(' '));
      // Read before the first tag query, while kvit still holds the answer for the document
      // itself.
      autonomous = kvit.getParamBool(1002);
      // The first tag in this list has to be the one holding the FFD version: it is queried alone,
      // and its value is then read as the code that selects the container.
      const std::vector<std::uint16_t> tags = ar::registration_tags(type, n);
      if (!append_registration_tag(tags.front(), document, n)) return;
      ffd = static_cast<std::uint8_t>(kvit.getParamInt(LIBKVIT_PARAM_TAG_VALUE));
      // The file header gets the highest code met, while each record uses the code in force at its
      // place in the sequence. After registrations with codes 2 and 4 the header says 4, but
      // documents between them are still built with 2.
      highest_ffd = std::max(highest_ffd, ffd);
      // Starts at 1 because the first tag is already in the document.
      for (std::size_t k = 1; k < tags.size(); ++k)
        if (!append_registration_tag(tags[k], document, n)) return;
      ++n;
    } else if (type == 6) {
      // These tags also come from registration queries, but the document neither changes the FFD
      // code nor advances n.
      for (const std::uint16_t tag : ar::registration_tags(type, n))
        if (!append_registration_tag(tag, document, n)) return;
    } else if (ar::document_code(type)) {
      // For the other known types three common tags come first and the type's own tags follow. The
      // first append that fails clears fits and, through the short-circuit, skips the rest; the
      // row is still added, with an error in place of a record.
      fits = own_tlv(document, 1012, LIBKVIT_PARAM_DATE_TIME) &&
             own_tlv(document, 1040, LIBKVIT_PARAM_DOCUMENT_NUMBER) &&
             own_tlv(document, 1077, LIBKVIT_PARAM_FISCAL_SIGN);
      // The tag number serves as the parameter number too, so each own tag is read straight from
      // the document's answer.
      for (const std::uint16_t tag : ar::own_tags(type)) fits = fits && own_tlv(document, tag, tag);
      // The shift count of the header is the number of type 2 documents.
      if (type == 2) ++shifts;
    }

    // Stays without a value when the document has no ticket, which archive_record can tell apart
    // from a ticket with content.
    std::optional<ar::bytes> confirmation;
    if (has_ticket) {
      // Has to come after the document's own tags are built, since tags 1012 and 1078 below must
      // be read from the ticket's answer and not the document's.
      kvit.setParam(LIBKVIT_PARAM_FN_DATA_TYPE, LIBKVIT_FNDT_TICKET_BY_DOC_NUMBER);
      kvit.setParam(LIBKVIT_PARAM_DOCUMENT_NUMBER, i);
      if (async_func(command_type::FN_QUERY_DATA) != 0) return;
      ar::bytes tlvs;
      // The INN is taken out of the OFD's fiscal sign and stored as decimal digits, one byte each.
      // If none can be found, tag 1017 gets an empty value.
      const std::optional<std::uint64_t> inn = ar::ofd_inn(kvit.getParamByteArray(LIBKVIT_PARAM_OFD_FISCAL_SIGN));
      const QByteArray digits = inn ? QByteArray::number(static_cast<qulonglong>(*inn)) : QByteArray();
      fits = fits && ar::append_tlv(tlvs, 1017, ar::bytes(digits.begin(), digits.end())) &&
             own_tlv(tlvs, 1012, LIBKVIT_PARAM_DATE_TIME) && own_tlv(tlvs, 1078, LIBKVIT_PARAM_OFD_FISCAL_SIGN);
      confirmation = std::move(tlvs);
    }

    QByteArray record;
    QString record_error;
    // No container for the current FFD code leaves the row with an empty record and no stored
    // reason; the message is held back until after the loop, so it appears once and not for each
    // document.
    const std::optional<std::uint16_t> container = ar::container_tag(ffd, autonomous);
    if (!container) {
      unsupported_ffd = true;
    } else {
      // A part that did not fit and a record that could not be built end the same way, with the
      // reason naming the document number.
      const std::optional<ar::bytes> built =
          fits ? ar::archive_record(*container, ar::document_code(type), document, confirmation) : std::nullopt;
      if (built)
        record = QByteArray(reinterpret_cast<const char*>(built->data()), static_cast<int>(built->size()));
      else
        record_error = QStringLiteral("Документ №%1 не помещается в запись архива (часть длиннее 65535 байт)").arg(i);
    }
    const int row = list->rowCount();
    list->insertRow(row);
    auto* number = new QTableWidgetItem(QString::number(i));
    // The list itself is the store of the archive: showing a document and saving the file both
    // read the record bytes back from this item.
    number->setData(Qt::UserRole, record);
    if (!record_error.isEmpty()) number->setData(record_error_role, record_error);
    list->setItem(row, 0, number);
    list->setItem(row, 1, new QTableWidgetItem(name));
    list->setItem(row, 2, new QTableWidgetItem(when.toString(QStringLiteral("dd.MM.yyyy HH:mm"))));
  }

  // Shows the first document. With no rows the call merely clears the tree.
  on_twFnFnsDocList_cellClicked(0, 0);
  ui->txtFnFnsSoft->setText(program_text(kvit.version()));
  ui->txtFnFnsSoft->setCursorPosition(0);
  ui->txtFnFnsFnNumber->setText(fn_number);
  ui->txtFnFnsRnEcr->setText(registration_number);
  ui->txtFnFnsFfdVer->setText(QStringLiteral("ФФД %1").arg(FfdVersion::from_code(highest_ffd).name()));
  // The numeric code is kept beside the displayed name because saving needs the code.
  ui->txtFnFnsFfdVer->setProperty("ffd_version", static_cast<int>(highest_ffd));
  ui->txtFnFnsShiftCount->setText(QString::number(shifts));
  ui->txtFnFnsFdCount->setText(QString::number(last));
  if (unsupported_ffd) show_error_text(unsupported_ffd_text());
}

// Rebuilds the tree from the bytes stored in the clicked row; the column does not matter. Only the
// first parsed node is shown, as a record is a single container. A record that yields no nodes
// leaves one blank top item.
void MainWindow::on_twFnFnsDocList_cellClicked(int row, int) {
  ui->twFnFnsDoc->clear();
  const QTableWidgetItem* number = ui->twFnFnsDocList->item(row, 0);
  if (number == nullptr) return;
  const QByteArray record = number->data(Qt::UserRole).toByteArray();
  auto* top = new QTreeWidgetItem(ui->twFnFnsDoc);
  const std::vector<ar::tlv_node> nodes = ar::parse_tlv_tree(ar::bytes(record.begin(), record.end()));
  if (!nodes.empty()) create_qtreewidget_items_fn_fns(nodes.front(), top);
  ui->twFnFnsDoc->expandAll();
  fit_columns(ui->twFnFnsDoc);
}

// Collects the header from the page's fields and the records from the list, so a downloaded
// archive and an opened one are saved by the same path.
void MainWindow::on_btnFnFnsSaveFile_clicked() {
  QTableWidget* list = ui->twFnFnsDocList;
  if (list->rowCount() == 0) {
    show_error_text(QStringLiteral("Нет данных для сохранения"));
    return;
  }
  const QString path =
      ask_save_path(this, QStringLiteral("FNC files (*.fnc)"), QStringLiteral("fn_archive.fnc"), QStringLiteral("fnc"));
  if (path.isEmpty()) return;
  std::vector<ar::bytes> records;
  // One row with a stored reason stops the whole save before anything is written, so a file never
  // lacks a document without notice.
  for (int row = 0; row < list->rowCount(); ++row) {
    const QTableWidgetItem* number = list->item(row, 0);
    const QString refused = number->data(record_error_role).toString();
    if (!refused.isEmpty()) {
      show_error_text(refused);
      return;
    }
    const QByteArray record = number->data(Qt::UserRole).toByteArray();
    records.emplace_back(record.begin(), record.end());
  }
  ar::fnc_header header;
  header.title = QStringLiteral("Отчет о считывании ФД");
  header.program = ui->txtFnFnsSoft->text();
  header.registration_number = ui->txtFnFnsRnEcr->text();
  header.fn_number = ui->txtFnFnsFnNumber->text();
  // A property that was never set reads as 0.
  header.ffd_code = static_cast<std::uint8_t>(ui->txtFnFnsFfdVer->property("ffd_version").toInt() & 0xFF);
  header.shifts = static_cast<std::uint32_t>(ui->txtFnFnsShiftCount->text().toInt());
  header.documents = static_cast<std::uint32_t>(ui->txtFnFnsFdCount->text().toInt());
  QString error;
  const std::optional<ar::bytes> file = ar::write_fnc(header, records, &error);
  if (!file) {
    show_error_text(error);
    return;
  }
  // A file that cannot be written is left as it was, without a word.
  (void)save_whole_file(path, QByteArray(reinterpret_cast<const char*>(file->data()), static_cast<int>(file->size())));
}

// The file is read whole before the page is touched, and the previous content is dropped only once
// the bytes are in memory.
void MainWindow::on_btnFnFnsOpenFile_clicked() {
  const QString path = ask_open_path(this, QStringLiteral("FNC files (*.fnc)"));
  if (path.isEmpty()) return;
  // A file that cannot be opened leaves the page as it was, without a word.
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return;
  const QByteArray data = file.readAll();
  file.close();
  clear_fn_fns_state(false);
  QString error;
  // Without a result the error text explains why, and the page is left empty. A checksum that
  // differs is not such a case: the content is still shown and only the colour tells.
  const std::optional<ar::fnc_contents> read = ar::read_fnc(ar::bytes(data.begin(), data.end()), &error);
  if (!read) {
    clear_fields();
    QMessageBox::critical(this, QStringLiteral("Ошибка"), error, QMessageBox::Ok);
    return;
  }
  ui->txtFnFnsFile->setText(read->header.title.trimmed());
  ui->txtFnFnsSoft->setText(read->header.program.trimmed());
  ui->txtFnFnsSoft->setCursorPosition(0);
  // Set as read, without the trimming given to title and program, so any padding blanks survive
  // into a later save.
  ui->txtFnFnsRnEcr->setText(read->header.registration_number);
  ui->txtFnFnsFnNumber->setText(read->header.fn_number);
  ui->txtFnFnsFfdVer->setProperty("ffd_version", static_cast<int>(read->header.ffd_code));
  ui->txtFnFnsFfdVer->setText(QStringLiteral("ФФД %1").arg(FfdVersion::from_code(read->header.ffd_code).name()));
  ui->txtFnFnsShiftCount->setText(QString::number(read->header.shifts));
  ui->txtFnFnsFdCount->setText(QString::number(read->header.documents));
  ui->txtFnFnsCrc->setText(ar::hex_pairs(read->stored_crc));
  // Green when the stored checksum matches the content, red when it does not.
  set_base_colour(ui->txtFnFnsCrc, read->crc_matches ? QColor(204, 255, 204) : QColor(255, 102, 102));
  QTableWidget* list = ui->twFnFnsDocList;
  for (const ar::fnc_row& r : read->rows) {
    const int row = list->rowCount();
    list->insertRow(row);
    // Rows from a file carry no refusal reason, so saving them again is not stopped by the row
    // check.
    auto* number = new QTableWidgetItem(r.number);
    number->setData(Qt::UserRole,
                    QByteArray(reinterpret_cast<const char*>(r.record.data()), static_cast<int>(r.record.size())));
    list->setItem(row, 0, number);
    list->setItem(row, 1, new QTableWidgetItem(r.name));
    list->setItem(row, 2, new QTableWidgetItem(r.date));
  }
  // Done explicitly here, on the only path that reaches the end with rows from a file.
  fit_columns(list);
  on_twFnFnsDocList_cellClicked(0, 0);
}

}  // namespace ts::driver_test::ui
