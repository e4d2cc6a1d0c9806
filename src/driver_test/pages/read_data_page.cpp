// The read-data page: a document's tags as a tree, a registration report's tags, the FN's
// counters and the register's settings, read record by record; and a document of the FN
// archive turned back into tags from the driver's output parameters.

#include <QDateTime>
#include <QHeaderView>
#include <QMessageBox>
#include <QStatusBar>

#include "archive/fns_archive.h"
#include "archive/tlv_tree.h"
#include "archive/value_text.h"
#include "dictionary/device_setting_info.h"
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

QString tag_name(std::uint16_t tag) { return QString::fromStdString(ts::driver::ffd_tag_info(tag).name); }

// One item of the document tree and, for a compound tag, its children to any depth.
void fill_doc_tag_item(const ar::tlv_node& node, QTreeWidgetItem* item) {
  // A node that could not be parsed has no usable tag, so it is not looked up: the error text
  // serves both as the visible name and as the description, and no children are added.
  if (node.format_error) {
    item->setText(0, ar::tlv_format_error_text());
    item->setData(0, Qt::UserRole, ar::tlv_format_error_text());
    return;
  }
  const ts::driver::ffd_tag_descriptor info = ts::driver::ffd_tag_info(node.tag);
  item->setText(0, QString::fromStdString(info.name));
  const QString type = QString::fromStdString(tlv_type_name(static_cast<std::uint16_t>(info.type)));
  QString description;
  if (info.type == ts::driver::tag_type_stlv) {
    // The line order of this text is relied on by save_item_qtreewidget_doc, which splits it at
    // line breaks: part 0 is the name and part 4 the value. A compound tag ends with a break after
    // its type, so its part 4 is empty.
    description =
        QStringLiteral("%1\n\nНомер: %2\nТип: %3\n").arg(QString::fromStdString(info.name)).arg(node.tag).arg(type);
    // Each child item is attached to its parent on construction, which gives it its place in the
    // tree and its owner, and is then filled by the same function.
    for (const ar::tlv_node& child : node.children) fill_doc_tag_item(child, new QTreeWidgetItem(item, {QString()}));
  } else {
    // The value stands on the fifth line, part 4 after splitting. Moving it or adding a line above
    // it would change what is saved to the text file.
    description = QStringLiteral("%1\n\nНомер: %2\nТип: %3\nЗначение: [%4]")
                      .arg(QString::fromStdString(info.name))
                      .arg(node.tag)
                      .arg(type)
                      .arg(ar::value_text(node.tag, node.value, ar::value_view::document_tree));
  }
  // The description sits in the item's user data, from where both the click handler and the text
  // export take it; the item itself shows only the name.
  item->setData(0, Qt::UserRole, description);
}

// The line is rebuilt from the stored description. At level 1 a description with the name "N" and
// the fifth line "Значение: [5]" gives three blanks and "N: [5]". A compound tag or a format error
// has nothing in part 4, and value() returns an empty string for a missing part, so only the name
// or the error text is written.
void save_item_qtreewidget_doc(const QTreeWidgetItem* item, QByteArray& data_txt_byte, int level) {
  const QStringList parts = item->data(0, Qt::UserRole).toString().split(QLatin1Char('\n'));
  QString line = QString(3 * level, QLatin1Char(' ')) + parts.value(0) +
                 QString(parts.value(4)).remove(QStringLiteral("Значение"));
  data_txt_byte += line.toUtf8() + '\n';
  // Children follow their parent directly, three blanks deeper for each level.
  for (int i = 0; i < item->childCount(); ++i) save_item_qtreewidget_doc(item->child(i), data_txt_byte, level + 1);
}

// Only the descendants are written, not the item itself: the caller writes the section's heading.
// A row at level 1 with the columns 1018, N and 5 becomes three blanks and "1018 - N: 5". Rows
// nested below it, such as the flags of tag 1290, come right after it at the next level.
void save_item_qtreewidget_doc_archive(const QTreeWidgetItem* item, QByteArray& text, int level) {
  for (int i = 0; i < item->childCount(); ++i) {
    const QTreeWidgetItem* child = item->child(i);
    text += (QString(3 * level, QLatin1Char(' ')) + child->text(0) + QStringLiteral(" - ") + child->text(1) +
             QStringLiteral(": ") + child->text(2) + QLatin1Char('\n'))
                .toUtf8();
    if (child->childCount() > 0) save_item_qtreewidget_doc_archive(child, text, level + 1);
  }
}

// An unlisted type gives an empty label, so its record is still shown, only under a blank heading.
QString receipt_type_label(int type) {
  switch (type) {
    case 1:
      return QStringLiteral("Приходов:");
    case 2:
      return QStringLiteral("Возвратов прихода:");
    case 4:
      return QStringLiteral("Расходов:");
    case 5:
      return QStringLiteral("Возвратов расхода:");
    default:
      return QString();
  }
}

// Two decimals are kept even for round sums: 12.5 becomes "12.50" and 0 becomes "0.00".
QString sum_text(double value) { return QString::number(value, 'f', 2); }

// The flag rows of tag 1290 in the archive view.
void add_flag_item(QTreeWidgetItem* parent, std::uint32_t flags, int bit, const char* name) {
  auto* row = new QTreeWidgetItem(parent);
  row->setText(0, QStringLiteral("   "));
  row->setText(1, QString::fromUtf8(name));
  // The wanted bit is shifted to the lowest place and masked: with flags 0x24, bit 5 gives 1 and
  // bit 6 gives 0.
  row->setText(2, (flags >> bit) & 1U ? QStringLiteral("1") : QStringLiteral("0"));
}

void create_qtreewidget_items_archive(const ar::bytes& value, std::uint16_t tag, QTreeWidgetItem* section) {
  auto* row = new QTreeWidgetItem(section);
  row->setText(0, QString::number(tag));
  row->setText(1, tag_name(tag));
  // This tag is a set of flags, so its own row gets no value and each named flag becomes a child
  // row.
  if (tag == 1290) {
    std::uint32_t flags = 0;
    // The bytes are joined lowest first: 0x24, 0x01 give 0x0124, in which bits 2, 5 and 8 are set.
    // A shorter value leaves the upper bits at zero and an empty one clears all flags. The limit
    // of four bytes keeps the shift within the 32 bits of the result.
    for (std::size_t i = 0; i < value.size() && i < 4; ++i) flags |= static_cast<std::uint32_t>(value[i]) << (8 * i);
    // The first number is the bit's position, not its mask. Each listed bit gets a row even when
    // it is clear; bits absent from the table, such as 0 and 3, are not shown.
    static const std::pair<int, const char*> names[] = {
        {1, "Признак установки принтера в автомате"},
        {2, "Признак АС БСО"},
        {5, "Признак ККТ для расчетов в сети Интернет"},
        {6, "Признак подакцизного товара"},
        {8, "Признак маркированного товара"},
        {9, "Признак расчетов за услуги"},
        {10, "Признак проведения азартных игр"},
        {11, "Признак проведения лотерей"},
        {12, "Признак ломбардной деятельности"},
        {13, "Признак страховой деятельности"},
    };
    for (const auto& [bit, name] : names) add_flag_item(row, flags, bit, name);
    return;
  }
  row->setText(2, ar::value_text(tag, value, ar::value_view::archive));
}

// Tags of an archive document by its FN document type, before the three common ones: the
// registrations' and the FN closing's own, the others as the tax-service archive takes them.
std::vector<std::uint16_t> archive_view_tags(int type) {
  // The order in these lists is the order of the rows. Type 11 takes the list of type 1 with 1205
  // added. Tags 1012, 1040 and 1077 do not belong in them, because read_fn_archive_document adds
  // those itself from differently numbered driver parameters.
  switch (type) {
    case 1:
      return {1018, 1037, 1062, 1001, 1002, 1056, 1290, 1017};
    case 11:
      return {1018, 1037, 1062, 1001, 1002, 1056, 1290, 1017, 1205};
    case 6:
      return {1018, 1037};
    default:
      return ar::own_tags(type);
  }
}

// Type 7 gets an empty heading on purpose of this view; other types take the name the pages share.
QString archive_section_name(int type) { return type == 7 ? QString() : fn_document_type_name(type); }

}  // namespace

// The codes are those on_btnReadData_clicked acts on, so a new data type needs a case in both.
// Types 7 and 8 share one page, since they differ only in the counters they ask for. An unlisted
// code returns early and leaves the current page shown.
void MainWindow::on_cbTypeReadData_currentIndexChanged(const QString& text) {
  QWidget* page = nullptr;
  switch (combo_item_code(text)) {
    case 1:
      page = ui->pageReadDataDocByNumber;
      break;
    case 5:
      page = ui->pageReadDataRegByNumber;
      break;
    case 7:
    case 8:
      page = ui->pageReadDataCounters;
      break;
    case 9:
      page = ui->pageReadDataCountersUnsent;
      break;
    case 10:
      page = ui->pageReadDataSettings;
      break;
    case 30:
      page = ui->pageReadDataDocArchive;
      break;
    default:
      return;
  }
  ui->swReadData->setCurrentWidget(page);
}

// Runs a whole reading: begin, the header callback once, the record callback for each record, then
// end. The callbacks take their data straight from kvit's output parameters, so they must read it
// before the next driver call and start no command themselves. The result is the error of the
// beginning, the result of a failed read, or else that of the closing.
int MainWindow::read_records(int records_type, const std::function<void()>& header,
                             const std::function<void()>& record) {
  kvit.setParam(LIBKVIT_PARAM_RECORDS_TYPE, records_type);
  const int begun = async_func(command_type::BEGIN_READ_RECORDS);
  // Nothing was opened in this case, so there is nothing to close, and neither callback has run.
  if (begun != 0) return begun;
  show_busy(true);
  header();
  // The identifier is copied out while the answer to the begin command is still in kvit: every
  // later read and the closing need it. It is taken after header(), so that callback must leave
  // the output parameters alone.
  const std::wstring id = kvit.getParamString(LIBKVIT_PARAM_RECORDS_ID);
  int result = 0;
  while ((result = read_next_record_sync(id)) == 0) record();
  // The end of the records is the driver's "no more data"; any other answer is a failure the
  // user must see, after the reading is closed.
  QString failure;
  // The code and its description are taken before the closing command, whose own outcome would
  // replace them in kvit.
  const int code = kvit.errorCode();
  if (code != LIBKVIT_ERROR_NO_MORE_DATA && code != LIBKVIT_ERROR_FN_NO_MORE_DATA)
    failure = QStringLiteral("[%1] %2").arg(code).arg(QString::fromStdWString(kvit.errorDescription()));
  hide_busy();
  // The identifier is set again for the closing, which runs even after a failed read so that the
  // reading does not stay open in the driver.
  kvit.setParam(LIBKVIT_PARAM_RECORDS_ID, id);
  const int ended = async_func(command_type::END_READ_RECORDS);
  if (!failure.isEmpty()) {
    show_error_text(failure);
    // The failed read's result wins over that of the closing. After a normal end the non-zero "no
    // more data" result is dropped and the closing decides.
    return result;
  }
  return ended;
}

// Each case clears its view, sets the parameters that select the data, and passes read_records two
// callbacks that fill the view. The results of the readings are not used: read_records reports a
// failed read itself, and the rows that arrived before it stay visible.
void MainWindow::on_btnReadData_clicked() {
  const int type = combo_item_code(ui->cbTypeReadData->currentText());
  switch (type) {
    case 30:
      read_fn_archive_document();
      return;
    case 1: {
      ui->twReadDataDocTags->clear();
      kvit.setParam(LIBKVIT_PARAM_DOCUMENT_NUMBER, ui->sbReadDataDocNumber->value());
      read_records(
          LIBKVIT_RT_FN_DOCUMENT_TLVS,
          [this] {
            // The type and size are in the answer to the begin command, so they are read here,
            // before the first record. A type without a name leaves the label as it is.
            const QString name = fn_document_type_name(kvit.getParamInt(LIBKVIT_PARAM_FN_DOCUMENT_TYPE));
            if (!name.isEmpty()) ui->lblReadDataDocType->setText(name);
            ui->lblReadDataSize->setText(
                QStringLiteral("Размер - %1 б.").arg(static_cast<unsigned>(kvit.getParamInt(LIBKVIT_PARAM_COUNT))));
          },
          [this] {
            ar::tlv_node node;
            node.tag = static_cast<std::uint16_t>(kvit.getParamInt(LIBKVIT_PARAM_TAG_NUMBER));
            node.value = kvit.getParamByteArray(LIBKVIT_PARAM_TAG_VALUE);
            // Only a compound tag has its bytes parsed into children. fill_doc_tag_item walks the
            // children of such tags alone, so other nodes need only the raw value.
            if (ts::driver::ffd_tag_info(node.tag).type == ts::driver::tag_type_stlv)
              node.children = ar::parse_tlv_tree(node.value);
            // Creating the item with the tree as parent appends it at the top level and makes the
            // tree its owner.
            fill_doc_tag_item(node, new QTreeWidgetItem(ui->twReadDataDocTags, {QString()}));
          });
      // The tree's one column takes the page's width, less than the longest names need: each
      // name is whole in its tool tip.
      fit_columns(ui->twReadDataDocTags);
      return;
    }
    case 5: {
      QTableWidget* table = ui->twReadDataRegistration;
      table->setRowCount(0);
      kvit.setParam(LIBKVIT_PARAM_REGISTRATION_NUMBER, ui->sbReadDataRegNumber->value());
      read_records(
          LIBKVIT_RT_FN_REGISTRATION_TLVS, [] {},
          [this, table] {
            const auto tag = static_cast<std::uint16_t>(kvit.getParamInt(LIBKVIT_PARAM_TAG_NUMBER));
            const QString value = ar::value_text(tag, kvit.getParamByteArray(LIBKVIT_PARAM_TAG_VALUE),
                                                 ar::value_view::registration_table);
            // The row count before the insertion is the index of the new last row: 0 for an empty
            // table. Records therefore stay in the order the driver returns them.
            const int row = table->rowCount();
            table->insertRow(row);
            table->setItem(row, 0, new QTableWidgetItem(QString::number(tag)));
            table->setItem(row, 1, new QTableWidgetItem(tag_name(tag)));
            table->setItem(row, 2, new QTableWidgetItem(value));
          });
      table->verticalHeader()->hide();
      table->setColumnWidth(0, 50);
      table->setColumnWidth(1, 500);
      table->setColumnWidth(2, 300);
      return;
    }
    case 7:
    case 8: {
      ui->txtReadDataCounters->clear();
      // The two types read the same combo box differently: sums use the code within the item's
      // text, quantities the item's position counted from 0. Reordering the items would thus
      // change what type 8 asks for.
      kvit.setParam(LIBKVIT_PARAM_FN_COUNTERS_TYPE, type == 7 ? combo_item_code(ui->cbTypeCountersFN->currentText())
                                                              : ui->cbTypeCountersFN->currentIndex());
      // The value is fetched when the lambda is called, not when it is made, so within the record
      // callback it belongs to the current record.
      const auto count = [this](int id) { return QString::number(kvit.getParamInt(id)); };
      read_records(
          type == 7 ? LIBKVIT_RT_FN_SUM_COUNTERS : LIBKVIT_RT_FN_QUANTITY_COUNTERS,
          [this] {
            // The header replaces the whole text, and the records are then appended below it, so
            // the header callback has to run first.
            ui->txtReadDataCounters->setPlainText(
                QStringLiteral("Смена №%1\nВсего операций: %2\nВсего коррекций: %3\n")
                    .arg(static_cast<unsigned>(kvit.getParamInt(LIBKVIT_PARAM_SHIFT_NUMBER)))
                    .arg(static_cast<unsigned>(kvit.getParamInt(LIBKVIT_PARAM_RECEIPTS_COUNT)))
                    .arg(static_cast<unsigned>(kvit.getParamInt(LIBKVIT_PARAM_CORRECTIONS_COUNT))));
          },
          [this, type, count] {
            const QString head = receipt_type_label(kvit.getParamInt(LIBKVIT_PARAM_RECEIPT_TYPE));
            // For quantity counters only the two counts are read and the callback ends here; the
            // sums below are for type 7.
            if (type == 8) {
              ui->txtReadDataCounters->append(
                  QStringLiteral("%1\n  Чеков всего: %2\n    из них коррекций: %3\n")
                      .arg(head, count(LIBKVIT_PARAM_RECEIPTS_COUNT), count(LIBKVIT_PARAM_CORRECTIONS_COUNT)));
              return;
            }
            const auto sum = [this](int id) { return sum_text(kvit.getParamDouble(id)); };
            // The text is composed in two parts: these eight values are formatted first and enter
            // the outer text as its %9. Each arg call thus stays within nine strings, and since
            // such a call substitutes them in one pass, a percent sign inside a value is not taken
            // for a placeholder.
            const QString rest =
                QStringLiteral(
                    "Оплачено кредитом: %1\n  Оплачено встречным предоставлением: %2\n  Сумма НДС 20%: %3\n  Сумма НДС "
                    "10%: %4\n  Сумма НДС 20/120: %5\n  Сумма НДС 10/110: %6\n  Сумма НДС 0%: %7\n  Сумма без НДС: "
                    "%8\n")
                    .arg(sum(LIBKVIT_PARAM_PAYMENTS_SUM_CREDIT), sum(LIBKVIT_PARAM_PAYMENTS_SUM_OTHER),
                         sum(LIBKVIT_PARAM_TAXES_SUM_VAT20), sum(LIBKVIT_PARAM_TAXES_SUM_VAT10),
                         sum(LIBKVIT_PARAM_TAXES_SUM_VAT120), sum(LIBKVIT_PARAM_TAXES_SUM_VAT110),
                         sum(LIBKVIT_PARAM_TAXES_SUM_VAT0), sum(LIBKVIT_PARAM_TAXES_SUM_NO));
            ui->txtReadDataCounters->append(
                QStringLiteral("%1\n  Чеков всего: %2\n    из них коррекций: %3\n  Итоговая сумма: %4\n    из них "
                               "коррекций: %5\n  Оплачено наличными: %6\n  Оплачено безналичными: %7\n  Оплачено "
                               "авансом: %8\n  %9")
                    .arg(head, count(LIBKVIT_PARAM_RECEIPTS_COUNT), count(LIBKVIT_PARAM_CORRECTIONS_COUNT),
                         sum(LIBKVIT_PARAM_RECEIPTS_SUM), sum(LIBKVIT_PARAM_CORRECTIONS_SUM),
                         sum(LIBKVIT_PARAM_PAYMENTS_SUM_CASH), sum(LIBKVIT_PARAM_PAYMENTS_SUM_ELECTRONICALLY),
                         sum(LIBKVIT_PARAM_PAYMENTS_SUM_PREPAID), rest));
          });
      return;
    }
    case 9:
      ui->txtReadDataCountersUnsent->clear();
      read_records(
          LIBKVIT_RT_FN_UNSENT_DOCS_COUNTERS,
          [this] {
            ui->txtReadDataCountersUnsent->setPlainText(
                QStringLiteral("Всего операций: %1\n")
                    .arg(static_cast<unsigned>(kvit.getParamInt(LIBKVIT_PARAM_RECEIPTS_COUNT))));
          },
          [this] {
            ui->txtReadDataCountersUnsent->append(
                QStringLiteral("%1\n  Чеков всего: %2\n  Итоговая сумма: %3\n")
                    .arg(receipt_type_label(kvit.getParamInt(LIBKVIT_PARAM_RECEIPT_TYPE)))
                    .arg(kvit.getParamInt(LIBKVIT_PARAM_RECEIPTS_COUNT))
                    .arg(sum_text(kvit.getParamDouble(LIBKVIT_PARAM_RECEIPTS_SUM))));
          });
      return;
    case 10: {
      QTableWidget* table = ui->twReadDataSettings;
      table->setRowCount(0);
      read_records(
          LIBKVIT_RT_SETTINGS, [] {},
          [this, table] {
            const int row = table->rowCount();
            table->insertRow(row);
            table->setItem(row, 0,
                           new QTableWidgetItem(
                               QString::number(static_cast<unsigned>(kvit.getParamInt(LIBKVIT_PARAM_SETTING_ID)))));
            table->setItem(
                row, 1, new QTableWidgetItem(QString::fromStdWString(kvit.getParamString(LIBKVIT_PARAM_SETTING_NAME))));
            QString word;
            QString value;
            // The setting's kind is taken from the record itself: 0 is a number, 1 a string, 2 a
            // flag, and each needs its own getter. Another kind leaves both the word and the value
            // blank, but the row is still added.
            switch (kvit.getParamInt(LIBKVIT_PARAM_SETTING_TYPE)) {
              case 0:
                word = QStringLiteral("Число");
                value = QString::number(static_cast<unsigned>(kvit.getParamInt(LIBKVIT_PARAM_SETTING_VALUE)));
                break;
              case 1:
                word = QStringLiteral("Строка");
                value = QString::fromStdWString(kvit.getParamString(LIBKVIT_PARAM_SETTING_VALUE));
                break;
              case 2:
                word = QStringLiteral("Флаг");
                value = kvit.getParamBool(LIBKVIT_PARAM_SETTING_VALUE) ? QStringLiteral("Да") : QStringLiteral("Нет");
                break;
              default:
                break;
            }
            // The register does not report such a setting: the listing gives it no value.
            if (!ts::driver::find_device_setting_info(
                     static_cast<std::uint16_t>(kvit.getParamInt(LIBKVIT_PARAM_SETTING_ID)))
                     .readable)
              value.clear();
            // The word for the kind stays even where the value was cleared above, so a setting
            // that cannot be read still shows what it holds.
            table->setItem(row, 2, new QTableWidgetItem(word));
            table->setItem(row, 3, new QTableWidgetItem(value));
          });
      table->verticalHeader()->hide();
      table->setColumnWidth(0, 50);
      table->setColumnWidth(1, 500);
      table->setColumnWidth(2, 100);
      table->setColumnWidth(3, 100);
      return;
    }
    default:
      return;
  }
}

void MainWindow::on_twReadDataDocTags_itemClicked(QTreeWidgetItem* item, int) {
  // The pane shows the full description kept in the user data, with number, type and value, while
  // the tree itself has only the name.
  if (item != nullptr) ui->txtReadDataDocTagsValue->setText(item->data(0, Qt::UserRole).toString());
}

// Qt emits itemChanged when an item's text or data is set in code as well, so this slot also runs
// while the tree is being filled, and the pane follows the descriptions as they are set.
void MainWindow::on_twReadDataDocTags_itemChanged(QTreeWidgetItem* item, int column) {
  on_twReadDataDocTags_itemClicked(item, column);
}

void MainWindow::on_btnSaveDataFD_clicked() {
  QTreeWidget* tree = ui->twReadDataDocTags;
  // What gets saved is what the tree holds, without asking the driver again, so an empty tree
  // leaves nothing to write.
  if (tree->topLevelItemCount() == 0) {
    show_error_text(QStringLiteral("Нет данных для сохранения"));
    return;
  }
  const QString path =
      ask_save_path(this, QStringLiteral("Txt files (*.txt)"),
                    QStringLiteral("FD_№%1_%2.txt")
                        .arg(ui->sbReadDataDocNumber->text(),
                             QDateTime::currentDateTime().toString(QStringLiteral("dd-MM-yyyy_HH-mm"))),
                    QStringLiteral("txt"));
  if (path.isEmpty()) return;
  // The document's type heads the file, with an empty line between it and the tags, which start
  // without indent at level 0.
  QByteArray text = (ui->lblReadDataDocType->text() + QStringLiteral("\n\n")).toUtf8();
  for (int i = 0; i < tree->topLevelItemCount(); ++i) save_item_qtreewidget_doc(tree->topLevelItem(i), text, 0);
  // A file that cannot be written is left as it was, without a word, and no success is told.
  (void)save_whole_file(path, text);
}

// Data type 30 ---------------------------------------------------------------------------

void MainWindow::read_fn_archive_document() {
  QTreeWidget* tree = ui->twFnDocArchive;
  tree->clear();
  kvit.setParam(LIBKVIT_PARAM_FN_DATA_TYPE, LIBKVIT_FNDT_DOCUMENT_BY_NUMBER);
  kvit.setParam(LIBKVIT_PARAM_DOCUMENT_NUMBER, ui->sbReadDataDocNumber->value());
  // The tree is already cleared, so after a failure it stays empty, and
  // on_btnSaveDocArchive_clicked then refuses to save.
  if (async_func(command_type::FN_QUERY_DATA) != 0) return;
  // The type and the ticket flag are copied out now, because the second query below replaces
  // kvit's output parameters.
  const int type = kvit.getParamInt(LIBKVIT_PARAM_FN_DOCUMENT_TYPE);
  const bool has_ticket = kvit.getParamBool(LIBKVIT_PARAM_HAS_OFD_TICKET);
  kvit_params params(kvit);
  // The tag decides how a value is named and shown, the parameter where it is read from. A
  // document's own tags use one number for both; the common ones come from parameters with numbers
  // of their own. The adapter refers to kvit, so it sees the answer to the latest query.
  const auto get_tag_value = [&params](std::uint16_t tag, std::uint64_t param, QTreeWidgetItem* section) {
    create_qtreewidget_items_archive(ar::value_from_param(tag, param, params, false), tag, section);
  };
  auto* document = new QTreeWidgetItem(tree);
  // The heading goes into column 1, which is the column on_btnSaveDocArchive_clicked writes as the
  // section's title.
  document->setText(1, archive_section_name(type));
  // All of these rows must be read before the ticket is queried, while kvit still holds the
  // document.
  for (const std::uint16_t tag : archive_view_tags(type)) get_tag_value(tag, tag, document);
  get_tag_value(1012, LIBKVIT_PARAM_DATE_TIME, document);
  get_tag_value(1040, LIBKVIT_PARAM_DOCUMENT_NUMBER, document);
  get_tag_value(1077, LIBKVIT_PARAM_FISCAL_SIGN, document);
  if (has_ticket) {
    kvit.setParam(LIBKVIT_PARAM_FN_DATA_TYPE, LIBKVIT_FNDT_TICKET_BY_DOC_NUMBER);
    kvit.setParam(LIBKVIT_PARAM_DOCUMENT_NUMBER, ui->sbReadDataDocNumber->value());
    // When the ticket cannot be read, the document's section stays in the tree and no confirmation
    // section is added.
    if (async_func(command_type::FN_QUERY_DATA) != 0) return;
    auto* confirmation = new QTreeWidgetItem(tree);
    confirmation->setText(1, QStringLiteral("Подтверждение оператора"));
    // This row is built by hand, because its value is not read from a parameter under the tag's
    // number but derived from the operator's fiscal sign.
    auto* inn = new QTreeWidgetItem(confirmation);
    inn->setText(0, QStringLiteral("1017"));
    inn->setText(1, QStringLiteral("ИНН ОФД"));
    const std::optional<std::uint64_t> number = ar::ofd_inn(kvit.getParamByteArray(LIBKVIT_PARAM_OFD_FISCAL_SIGN));
    // When no number can be derived from the sign, the row stays with an empty value.
    if (number) inn->setText(2, QString::number(*number));
    get_tag_value(1012, LIBKVIT_PARAM_DATE_TIME, confirmation);
    get_tag_value(1078, LIBKVIT_PARAM_OFD_FISCAL_SIGN, confirmation);
  }
  // Expanding comes first: the column is measured by the items on view, so the names in collapsed
  // sections would not count towards its width.
  tree->expandAll();
  tree->resizeColumnToContents(1);
}

// The driver prints the document by its number alone, so it need not have been read into the tree
// first.
void MainWindow::on_btnPrintDocArchive_clicked() {
  kvit.setParam(LIBKVIT_PARAM_DOCUMENT_NUMBER, ui->sbReadDataDocNumber->value());
  kvit.setParam(LIBKVIT_PARAM_REPORT_TYPE, LIBKVIT_RT_FN_ARCHIVE_DOC_BY_NUMBER);
  async_func(command_type::REPORT);
}

void MainWindow::on_btnSaveDocArchive_clicked() {
  QTreeWidget* tree = ui->twFnDocArchive;
  if (tree->topLevelItemCount() == 0) {
    show_error_text(QStringLiteral("Нет данных для сохранения"));
    return;
  }
  const QString path =
      ask_save_path(this, QStringLiteral("Txt files (*.txt)"),
                    QStringLiteral("FD_Archive_№%1_%2.txt")
                        .arg(ui->sbReadDataDocNumber->text(),
                             QDateTime::currentDateTime().toString(QStringLiteral("dd-MM-yyyy_HH-mm"))),
                    QStringLiteral("txt"));
  if (path.isEmpty()) return;
  QByteArray text;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* section = tree->topLevelItem(i);
    // Each section is written as its title without indent, its rows from level 1, and an empty
    // line that sets it apart from the next.
    text += (section->text(1) + QLatin1Char('\n')).toUtf8();
    save_item_qtreewidget_doc_archive(section, text, 1);
    text += '\n';
  }
  // Confirmed only once the file is written; a file that cannot be written gets no word.
  if (!save_whole_file(path, text)) return;
  QMessageBox::information(this, QStringLiteral("Уведомление"),
                           QStringLiteral("Файл документа из архива ФН был успешно сохранен!"), QMessageBox::Ok);
}

}  // namespace ts::driver_test::ui
