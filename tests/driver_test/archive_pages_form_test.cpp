// The read-data page and the two FN archive pages of the form: every widget's class, sub-page,
// text and state against tables written by hand, the sub-pages in their order, the headers and
// fonts of the trees and tables, and the slots the pages wire by name.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeWidget>

#include "archive_pages_rows.h"
#include "fake_core_window.h"
#include "pages/crpt_dialogs.h"

namespace {

// Rows may stop after the holder, as the remaining fields have defaults. To set enabled, the text
// has to be written out as well, even when it is empty.
struct row {
  const char* name;
  const char* cls;
  const char* holder;  // the page or sub-page it sits on
  // In UTF-8. For a combo box it is the entry selected at start; for kinds whose text is not read,
  // such as spin boxes and trees, it stays empty.
  const char* text = "";
  // Compared with isEnabled(), which is also false for a widget inside a disabled parent, so
  // disabling a page would fail the rows on it.
  bool enabled = true;
};

// The sub-pages are rows themselves, held by the stack swReadData, and the widgets on them name
// the sub-page as holder. The order of rows plays no part in the checks; the order of the
// sub-pages has its own list in the test.
const row read_data_rows[] = {
    {"label_60", "QLabel", "pageReadData", "Тип данных:"},
    {"cbTypeReadData", "QComboBox", "pageReadData", "1 - Реквизиты документа по номеру из ФН в виде TLV"},
    {"sbReadDataDocNumber", "QSpinBox", "pageReadData"},
    {"label_61", "QLabel", "pageReadData", "Номер документа:"},
    {"label_62", "QLabel", "pageReadData", "Номер регистрации:"},
    {"sbReadDataRegNumber", "QSpinBox", "pageReadData"},
    {"label_99", "QLabel", "pageReadData", "Тип счетчиков ФН:"},
    {"cbTypeCountersFN", "QComboBox", "pageReadData", "0 - Счетчики текущей смены"},
    {"btnReadData", "QPushButton", "pageReadData", "Выполнить операцию и прочитать результат"},
    {"swReadData", "QStackedWidget", "pageReadData"},
    {"pageReadDataDocByNumber", "QWidget", "swReadData"},
    {"lblReadDataDocType", "QLabel", "pageReadDataDocByNumber", "Тип документа"},
    {"lblReadDataSize", "QLabel", "pageReadDataDocByNumber", "Размер"},
    {"btnSaveDataFD", "QPushButton", "pageReadDataDocByNumber", "Сохранить документ"},
    {"twReadDataDocTags", "QTreeWidget", "pageReadDataDocByNumber"},
    {"txtReadDataDocTagsValue", "QTextEdit", "pageReadDataDocByNumber"},
    {"pageReadDataCounters", "QWidget", "swReadData"},
    {"txtReadDataCounters", "QTextEdit", "pageReadDataCounters"},
    {"pageReadDataCountersUnsent", "QWidget", "swReadData"},
    {"txtReadDataCountersUnsent", "QTextEdit", "pageReadDataCountersUnsent"},
    {"pageReadDataRegByNumber", "QWidget", "swReadData"},
    {"twReadDataRegistration", "QTableWidget", "pageReadDataRegByNumber"},
    {"pageReadDataSettings", "QWidget", "swReadData"},
    {"twReadDataSettings", "QTableWidget", "pageReadDataSettings"},
    {"pageReadDataDocArchive", "QWidget", "swReadData"},
    {"btnPrintDocArchive", "QPushButton", "pageReadDataDocArchive", "Распечатать"},
    {"btnSaveDocArchive", "QPushButton", "pageReadDataDocArchive", "Сохранить документ"},
    {"twFnDocArchive", "QTreeWidget", "pageReadDataDocArchive"},
};

// The labels and line edits sit in a frame inside the page, so they name the frame as holder. The
// line edits have no text here and must therefore start empty.
const row fns_rows[] = {
    {"twFnFnsDocList", "QTableWidget", "pageFnFns"},
    {"frame", "QFrame", "pageFnFns"},
    {"label_631", "QLabel", "frame", "Файл:"},
    {"txtFnFnsFile", "QLineEdit", "frame"},
    {"label_641", "QLabel", "frame", "ПО:"},
    {"txtFnFnsSoft", "QLineEdit", "frame"},
    {"label_901", "QLabel", "frame", "Номер ФН:"},
    {"txtFnFnsFnNumber", "QLineEdit", "frame"},
    {"label_91", "QLabel", "frame", "РН ККТ:"},
    {"txtFnFnsRnEcr", "QLineEdit", "frame"},
    {"label_92", "QLabel", "frame", "Версия ФФД:"},
    {"txtFnFnsFfdVer", "QLineEdit", "frame"},
    {"label_93", "QLabel", "frame", "Количество смен:"},
    {"txtFnFnsShiftCount", "QLineEdit", "frame"},
    {"label_94", "QLabel", "frame", "Количество ФД:"},
    {"txtFnFnsFdCount", "QLineEdit", "frame"},
    {"label_95", "QLabel", "frame", "CRC:"},
    {"txtFnFnsCrc", "QLineEdit", "frame"},
    {"twFnFnsDoc", "QTreeWidget", "pageFnFns"},
    {"btnFnFnsDownload", "QPushButton", "pageFnFns", "Прочитать"},
    {"btnFnFnsSaveFile", "QPushButton", "pageFnFns", "Сохранить в файл"},
    {"btnFnFnsOpenFile", "QPushButton", "pageFnFns", "Открыть файл"},
    {"btnFnFnsReport", "QPushButton", "pageFnFns", "Отчет...", false},
};

// The count box sbFnCrptDocNumEnd starts disabled; its empty text is written only to reach that
// field.
const row crpt_rows[] = {
    {"label_751", "QLabel", "pageFnCrpt", "Документ №:"},
    {"sbFnCrptDocNumStart", "QSpinBox", "pageFnCrpt"},
    {"label_881", "QLabel", "pageFnCrpt", "из"},
    {"sbFnCrptDocNumEnd", "QSpinBox", "pageFnCrpt", "", false},
    {"cbFnCrptDocType", "QComboBox", "pageFnCrpt", "1 - Текст"},
    {"txtFnCrptDoc", "QPlainTextEdit", "pageFnCrpt"},
    {"btnFnCrptDownload", "QPushButton", "pageFnCrpt", "Прочитать"},
    {"btnFnCrptSaveFile", "QPushButton", "pageFnCrpt", "Сохранить в файл"},
    {"btnSalesOfLabeledProducts", "QPushButton", "pageFnCrpt", "Реализация маркированной продукции"},
};

// None of these classes derives from another, so the order of the casts does not matter. A button
// covers push buttons and check boxes alike.
QString shown_text(QWidget* w) {
  if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
  if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
  if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->currentText();
  if (auto* line = qobject_cast<QLineEdit*>(w)) return line->text();
  if (auto* edit = qobject_cast<QTextEdit*>(w)) return edit->toPlainText();
  if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) return plain->toPlainText();
  // A null QString compares equal to an empty one, so these widgets match a row without text. A
  // spin box ends here too: its number is not taken as text.
  return QString();
}

// The tree's header is a single item with one text per column, unlike the table's, which has an
// item per column.
QStringList header_texts(QTreeWidget* tree) {
  QStringList out;
  for (int i = 0; i < tree->columnCount(); ++i) out << tree->headerItem()->text(i);
  return out;
}
// Needs a header item set for each column, since horizontalHeaderItem() returns null for a column
// without one.
QStringList header_texts(QTableWidget* table) {
  QStringList out;
  for (int i = 0; i < table->columnCount(); ++i) out << table->horizontalHeaderItem(i)->text();
  return out;
}

// Adds the row check to the base fixture, which supplies the window and the lookup of widgets by
// name that the tests use.
class archive_pages_form : public ts::test::fake_core_window_test {
 protected:
  // Leaves early when either lookup gives null, so one row cannot crash the test and the rows
  // after it are still checked.
  void check(const row& r) {
    QWidget* w = widget(r.name);
    QWidget* holder = widget(r.holder);
    if (w == nullptr || holder == nullptr) return;
    // className() names the exact class, so a subclass put in its place would fail here even
    // though it would pass a cast.
    EXPECT_STREQ(w->metaObject()->className(), r.cls) << r.name;
    // True at any depth, so a row can name the page or the nearest container; naming the nearest
    // makes the check tighter.
    EXPECT_TRUE(holder->isAncestorOf(w)) << r.name << " not on " << r.holder;
    EXPECT_EQ(shown_text(w), QString::fromUtf8(r.text)) << r.name;
    EXPECT_EQ(w->isEnabled(), r.enabled) << r.name;
  }
};

TEST_F(archive_pages_form, the_read_data_page_its_sub_pages_in_order_and_their_widgets) {
  for (const row& r : read_data_rows) check(r);
  // The stack is checked by position, because the rows above show only that a sub-page is in the
  // stack and not where.
  auto* stack = widget<QStackedWidget>("swReadData");
  const char* const order[] = {"pageReadDataDocByNumber", "pageReadDataCounters", "pageReadDataCountersUnsent",
                               "pageReadDataRegByNumber", "pageReadDataSettings", "pageReadDataDocArchive"};
  // Stops the test on a wrong count, as widget(i) gives null past the end and the loop would
  // dereference it.
  ASSERT_EQ(stack->count(), 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(stack->widget(i)->objectName(), QString::fromLatin1(order[i]));
  EXPECT_EQ(stack->currentIndex(), 0);

  auto* types = widget<QComboBox>("cbTypeReadData");
  const char* const items[] = {"1 - Реквизиты документа по номеру из ФН в виде TLV",
                               "5 - Чтение документа регистрации",
                               "7 - Счетчики итогов операций ФН",
                               "8 - Счетчики количеств операций ФН",
                               "9 - Счетчики итогов непереданных документов ФН",
                               "10 - Настройки ККТ",
                               "30 - Реквизиты документа по номеру из архива ФН"};
  ASSERT_EQ(types->count(), 7);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(types->itemText(i), QString::fromUtf8(items[i]));
    // The entries carry no user data, so the number at the start of the text is what tells one
    // type from another. Changing these texts can therefore change which sub-page is shown.
    EXPECT_FALSE(types->itemData(i).isValid()) << i;
  }
  auto* counters = widget<QComboBox>("cbTypeCountersFN");
  ASSERT_EQ(counters->count(), 2);
  // Only the second entry is compared here; the first is the one shown at start and is covered by
  // its row.
  EXPECT_EQ(counters->itemText(1), QStringLiteral("1 - Необнуляемые счетчики"));
  for (const char* name : {"sbReadDataDocNumber", "sbReadDataRegNumber"}) {
    auto* spin = widget<QSpinBox>(name);
    EXPECT_EQ(spin->minimum(), 0) << name;
    EXPECT_EQ(spin->maximum(), 9999999) << name;
    // The start value is 1 although 0 is allowed, so it does not follow from the lower limit.
    EXPECT_EQ(spin->value(), 1) << name;
  }
  for (const char* name : {"txtReadDataDocTagsValue", "txtReadDataCounters", "txtReadDataCountersUnsent"})
    EXPECT_TRUE(widget<QTextEdit>(name)->isReadOnly()) << name;

  // The braces build a list of one text. The comparison covers the number of columns as well as
  // their titles, here and for the other headers.
  EXPECT_EQ(header_texts(widget<QTreeWidget>("twReadDataDocTags")), QStringList{QStringLiteral("Реквизиты")});
  auto* registration = widget<QTableWidget>("twReadDataRegistration");
  EXPECT_EQ(header_texts(registration),
            (QStringList{QStringLiteral("Номер"), QStringLiteral("Название"), QStringLiteral("Значение")}));
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(registration->horizontalHeaderItem(i)->textAlignment(), static_cast<int>(Qt::AlignCenter)) << i;
  auto* settings = widget<QTableWidget>("twReadDataSettings");
  EXPECT_EQ(header_texts(settings), (QStringList{QStringLiteral("Номер"), QStringLiteral("Название"),
                                                 QStringLiteral("Тип"), QStringLiteral("Значение")}));
  // Both tables start without rows and cannot be edited by the user. The last column takes up the
  // spare width, while the last row must not take up the spare height.
  for (QTableWidget* table : {registration, settings}) {
    EXPECT_EQ(table->rowCount(), 0);
    EXPECT_EQ(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_TRUE(table->horizontalHeader()->stretchLastSection());
    EXPECT_FALSE(table->verticalHeader()->stretchLastSection());
  }
  auto* archive = widget<QTreeWidget>("twFnDocArchive");
  EXPECT_EQ(header_texts(archive),
            (QStringList{QStringLiteral("Тег"), QStringLiteral("Название"), QStringLiteral("Значение")}));
  EXPECT_EQ(archive->font().pointSize(), 9);
  // The header font is set per column on the header item, separately from the tree's own font: 10
  // points in the header, 9 in the body.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(archive->headerItem()->font(i).pointSize(), 10) << i;
  EXPECT_EQ(archive->header()->minimumSectionSize(), 100);
  EXPECT_EQ(archive->header()->defaultSectionSize(), 100);
  EXPECT_FALSE(archive->header()->highlightSections());
  EXPECT_TRUE(archive->header()->stretchLastSection());
  EXPECT_EQ(archive->editTriggers(), QAbstractItemView::NoEditTriggers);
}

TEST_F(archive_pages_form, a_data_type_shows_its_sub_page_by_the_code_in_its_text) {
  auto* types = widget<QComboBox>("cbTypeReadData");
  auto* stack = widget<QStackedWidget>("swReadData");
  // Indexed by the entry in the combo box, not by the place in the stack. The two orders differ:
  // entry 1, code 5, shows the registration sub-page, which is fourth in the stack. Entries 2 and
  // 3, codes 7 and 8, share the counters sub-page.
  const char* const shown[] = {"pageReadDataDocByNumber", "pageReadDataRegByNumber",    "pageReadDataCounters",
                               "pageReadDataCounters",    "pageReadDataCountersUnsent", "pageReadDataSettings",
                               "pageReadDataDocArchive"};
  // Backwards, so that no sub-page is already current by the previous entry.
  for (int i = 6; i >= 0; --i) {
    // The combo box signals a change only when the index differs. It starts at 0, so beginning
    // with 6 makes the first step a real change as well.
    types->setCurrentIndex(i);
    EXPECT_EQ(stack->currentWidget()->objectName(), QString::fromLatin1(shown[i])) << i;
  }
  // An entry whose code has no sub-page leaves the current one.
  types->addItem(QStringLiteral("42 - Нет такого"));
  // The loop ended on entry 0, so the sub-page for a document by number is the one that must stay.
  types->setCurrentIndex(7);
  EXPECT_EQ(stack->currentWidget()->objectName(), QStringLiteral("pageReadDataDocByNumber"));
}

TEST_F(archive_pages_form, the_tax_service_archive_page) {
  for (const row& r : fns_rows) check(r);
  auto* list = widget<QTableWidget>("twFnFnsDocList");
  EXPECT_EQ(header_texts(list),
            (QStringList{QStringLiteral("Номер"), QStringLiteral("Тип"), QStringLiteral("Дата-время")}));
  EXPECT_EQ(list->font().pointSize(), 9);
  // As in the archive tree of the read-data page, the header has its own font of 10 points, set
  // for each column over a body of 9.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(list->horizontalHeaderItem(i)->font().pointSize(), 10) << i;
  EXPECT_EQ(list->horizontalHeader()->minimumSectionSize(), 100);
  // Columns start at 130 pixels and can be narrowed to 100, whereas the read-data archive tree
  // starts at its minimum.
  EXPECT_EQ(list->horizontalHeader()->defaultSectionSize(), 130);
  EXPECT_FALSE(list->horizontalHeader()->highlightSections());
  EXPECT_TRUE(list->horizontalHeader()->stretchLastSection());
  // isHidden() tells whether the header was hidden explicitly, whether or not the window is on
  // screen; isVisible() would be false for a window not yet shown.
  EXPECT_TRUE(list->verticalHeader()->isHidden());
  // With the header hidden, its section size still governs the rows, so this is their least
  // height.
  EXPECT_EQ(list->verticalHeader()->minimumSectionSize(), 30);
  auto* tree = widget<QTreeWidget>("twFnFnsDoc");
  EXPECT_EQ(header_texts(tree),
            (QStringList{QStringLiteral("Тег"), QStringLiteral("Название"), QStringLiteral("Значение")}));
  EXPECT_EQ(tree->font().pointSize(), 9);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(tree->headerItem()->font(i).pointSize(), 10) << i;
  EXPECT_EQ(tree->header()->minimumSectionSize(), 100);
  EXPECT_EQ(tree->header()->defaultSectionSize(), 130);
  // Only the CRC is read-only before the page is opened.
  for (const row& r : fns_rows) {
    // Converted to std::string because == on two char pointers compares addresses, not characters.
    if (std::string(r.cls) != "QLineEdit") continue;
    EXPECT_EQ(widget<QLineEdit>(r.name)->isReadOnly(), std::string(r.name) == "txtFnFnsCrc") << r.name;
  }
  auto* report = widget<QAbstractButton>("btnFnFnsReport");
  EXPECT_FALSE(report->isCheckable());
  // A slot with this name would be connected to the button by QMetaObject::connectSlotsByName().
  // The result -1 means that the window declares none, which goes with the button being disabled
  // in its row.
  EXPECT_EQ(window_->metaObject()->indexOfSlot("on_btnFnFnsReport_clicked()"), -1);
}

TEST_F(archive_pages_form, the_marking_operator_archive_page) {
  for (const row& r : crpt_rows) check(r);
  auto* start = widget<QSpinBox>("sbFnCrptDocNumStart");
  EXPECT_EQ(start->minimum(), 0);
  // With both limits at 0 the box can hold nothing but 0. The limit has to be set by the form,
  // since a QSpinBox allows up to 99 by default.
  EXPECT_EQ(start->maximum(), 0);
  EXPECT_EQ(start->minimumWidth(), 70);
  auto* end = widget<QSpinBox>("sbFnCrptDocNumEnd");
  EXPECT_EQ(end->minimum(), 0);
  // The box silently cuts a larger value down to its maximum, so a count above 255 needs this
  // limit raised first.
  EXPECT_EQ(end->maximum(), 255);
  EXPECT_EQ(end->minimumWidth(), 70);
  auto* view = widget<QComboBox>("cbFnCrptDocType");
  ASSERT_EQ(view->count(), 2);
  // The first entry is covered by its row as the text shown at start.
  EXPECT_EQ(view->itemText(1), QStringLiteral("2 - ЦРПТ"));
  EXPECT_TRUE(widget<QPlainTextEdit>("txtFnCrptDoc")->isReadOnly());
  // The view switches with nothing stored: the text stays empty either way.
  view->setCurrentIndex(1);
  EXPECT_TRUE(widget<QPlainTextEdit>("txtFnCrptDoc")->toPlainText().isEmpty());
}

TEST_F(archive_pages_form, the_two_range_dialogs_of_the_marking_operator_archive) {
  using ts::driver_test::ui::ReadingDocumentsCrptDialog;
  using ts::driver_test::ui::SaveDocumentsCrptDialog;
  // The dialogs are given pointers to these and write the chosen range into them, so they must
  // outlive the dialogs.
  int first = 0;
  int last = 0;
  // On the stack although it has a parent: it is destroyed at the end of the test, before the
  // window, so the parent never deletes it.
  ReadingDocumentsCrptDialog reading(window_.get(), 7, &first, &last);
  EXPECT_EQ(reading.windowTitle(), QStringLiteral("Диапазон документов"));
  EXPECT_EQ(reading.size(), QSize(430, 141));
  // Equal minimum and maximum sizes mean that the user cannot resize the dialog.
  EXPECT_EQ(reading.minimumSize(), reading.maximumSize());
  EXPECT_EQ(reading.font().family(), QStringLiteral("JetBrains Mono"));
  // Qt 5 gives dialogs the context help button by default, so the flag has to be cleared on
  // purpose.
  EXPECT_FALSE(reading.windowFlags() & Qt::WindowContextHelpButtonHint);
  const std::pair<const char*, const char*> reading_texts[] = {{"label", "Прочитать документы"},
                                                               {"lbDocFN", "Документов в ФН:"},
                                                               {"lbCountDocFN", "7"},
                                                               {"label_4", "с:"},
                                                               {"label_5", "по:"}};
  for (const auto& [name, text] : reading_texts)
    EXPECT_EQ(reading.findChild<QLabel*>(QString::fromLatin1(name))->text(), QString::fromUtf8(text)) << name;
  // The prefixes of the two names differ, sb for the first and sp for the last. The lookup needs
  // them exactly so, in both dialogs.
  auto* from = reading.findChild<QSpinBox*>(QStringLiteral("sbFirstDoc"));
  auto* to = reading.findChild<QSpinBox*>(QStringLiteral("spLastDoc"));
  EXPECT_EQ(from->minimum(), 1);
  EXPECT_EQ(from->value(), 1);
  // The document count passed in, 7, is both the upper limit and the value proposed for the end,
  // so by default the whole range is offered.
  EXPECT_EQ(to->maximum(), 7);
  EXPECT_EQ(to->value(), 7);
  // Entered the wrong way round: 5 to 3 must come back as 3 to 5, so the caller gets an ordered
  // range.
  from->setValue(5);
  to->setValue(3);
  // click() runs the connected slots before it returns, so the dialog needs no exec() and the
  // results can be read on the next line.
  reading.findChild<QAbstractButton*>(QStringLiteral("btnApply"))->click();
  EXPECT_EQ(first, 3);
  EXPECT_EQ(last, 5);

  // An FN without documents offers only 0, so nothing is read.
  first = last = 0;
  ReadingDocumentsCrptDialog empty(window_.get(), 0, &first, &last);
  // Applied without touching the boxes, so the result is what the dialog proposes by itself for a
  // count of 0.
  empty.findChild<QAbstractButton*>(QStringLiteral("btnApply"))->click();
  EXPECT_EQ(first, 0);

  // Here the range goes both ways: 2 and 6 are read as the limits of the boxes, and the chosen
  // range is later written over them.
  first = 2;
  last = 6;
  std::uint8_t format = 0;
  bool marked_only = false;
  SaveDocumentsCrptDialog saving(window_.get(), &first, &last, &format, &marked_only);
  EXPECT_EQ(saving.windowTitle(), QStringLiteral("Сохранение документов"));
  EXPECT_EQ(saving.minimumSize(), QSize(400, 190));
  // Unlike the reading dialog, this one has a fixed width but may grow from 190 to 203 pixels in
  // height.
  EXPECT_EQ(saving.maximumSize(), QSize(400, 203));
  auto* format_box = saving.findChild<QComboBox*>(QStringLiteral("cbFormatDoc"));
  ASSERT_EQ(format_box->count(), 2);
  EXPECT_EQ(format_box->itemText(1), QStringLiteral("Текст"));
  EXPECT_EQ(saving.findChild<QAbstractButton*>(QStringLiteral("cbReceiptMark"))->text(),
            QStringLiteral("Только чеки с маркированным товаром"));
  auto* save_from = saving.findChild<QSpinBox*>(QStringLiteral("sbFirstDoc"));
  auto* save_to = saving.findChild<QSpinBox*>(QStringLiteral("spLastDoc"));
  // The lower limit is the first document of the given range, not 1, so a document outside it
  // cannot be chosen.
  EXPECT_EQ(save_from->minimum(), 2);
  EXPECT_EQ(save_to->maximum(), 6);
  // Reversed again, 3 to 2, both within the limits of 2 to 6; the results below must be 2 and 3.
  save_from->setValue(3);
  save_to->setValue(2);
  format_box->setCurrentIndex(1);
  // A click toggles the box, so marked_only coming out true also shows that it started unchecked.
  saving.findChild<QAbstractButton*>(QStringLiteral("cbReceiptMark"))->click();
  saving.findChild<QAbstractButton*>(QStringLiteral("btnApply"))->click();
  // The result of a new dialog is Rejected, so Accepted can only come from the click on btnApply.
  EXPECT_EQ(saving.result(), QDialog::Accepted);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(last, 3);
  // The format is handed back as the position in the combo box, 1 for the second entry, so
  // reordering the entries would change its meaning.
  EXPECT_EQ(format, 1);
  EXPECT_TRUE(marked_only);
}

}  // namespace

namespace ts::test {

// Adds the widget names of the three tables to the caller's set and removes nothing from it; a
// name already there stays once. It stands outside the unnamed namespace so that other test files
// can link to it, while the tables themselves stay private to this one. A widget newly added to a
// table is thus included without further changes.
void add_archive_page_names(std::set<QString>& known) {
  for (const row& r : read_data_rows) known.insert(QString::fromLatin1(r.name));
  for (const row& r : fns_rows) known.insert(QString::fromLatin1(r.name));
  for (const row& r : crpt_rows) known.insert(QString::fromLatin1(r.name));
}

}  // namespace ts::test
