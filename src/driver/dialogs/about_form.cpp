/*
 * Fills a dialog with the About form and tells the user how an update check ended. The caller
 * collects an about_form, whose library list can come from qt_and_protobuf_libraries, and
 * build_about_form stacks logo, contacts, version lines, table and buttons in one vertical layout
 * before the dialog is fitted to them. After a check, show_update_outcome turns its result into
 * one of three message boxes. Nothing is kept here between calls; the widgets belong to the
 * dialog.
 */
#include "dialogs/about_form.h"

#include <google/protobuf/stubs/common.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QSpacerItem>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <initializer_list>
#include <utility>

#include "dialogs/dialog_font.h"

namespace ts::driver::dialogs {
namespace {

// Selectable text lets an address or a phone number be copied; keyboard access lets a link be
// opened without a mouse.
constexpr Qt::TextInteractionFlags link_interaction =
    Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard;

// Both parts are escaped, so a quote or an ampersand in them can't break the tag. The two-argument
// arg() fills both places in one pass: a "%2F" in the target stays as it is, whereas a second
// chained arg() would replace its "%2".
QString anchor(const QString& target, const QString& text) {
  return QStringLiteral("<a href=\"%1\">%2</a>").arg(target.toHtmlEscaped(), text.toHtmlEscaped());
}

// The label opens its target through the desktop itself, so https, mailto and tel links need no
// slot.
QLabel* link_label(const QString& target, const QString& text, QWidget* parent) {
  auto* label = new QLabel(anchor(target, text), parent);
  label->setTextFormat(Qt::RichText);
  label->setOpenExternalLinks(true);
  label->setTextInteractionFlags(link_interaction);
  return label;
}

QString dotted(int major, int minor, int patch) { return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(patch); }

}  // namespace

// Protobuf's macro packs its version as major * 1000000 + minor * 1000 + patch; the division and
// remainders take it apart, so 1002003 would show as "1.2.3". Qt's macro is a string already.
std::vector<library_info> qt_and_protobuf_libraries() {
  return {
      {QStringLiteral("Qt"), QStringLiteral("https://www.qt.io/"), QStringLiteral(QT_VERSION_STR),
       QStringLiteral("LGPL"), QStringLiteral("https://www.gnu.org/licenses/lgpl-3.0.html")},
      {QStringLiteral("Protobuf"), QStringLiteral("https://protobuf.dev/"),
       dotted(GOOGLE_PROTOBUF_VERSION / 1000000, GOOGLE_PROTOBUF_VERSION / 1000 % 1000, GOOGLE_PROTOBUF_VERSION % 1000),
       QStringLiteral("BSD"), QStringLiteral("https://opensource.org/license/bsd-3-clause")},
  };
}

// The dialog must have no layout yet, since the one made here becomes its own. The dialog owns the
// widgets, so the returned button pointers hold only while it lives.
about_buttons build_about_form(QDialog& dialog, const about_form& form) {
  // The font comes first because the table below is sized from its labels' hints, which depend on
  // it.
  apply_dialog_font(&dialog);
  // The fixed size holds every line in the dialog font only with narrow gaps.
  auto* main = new QVBoxLayout(&dialog);
  main->setSpacing(4);
  main->setContentsMargins(9, 6, 9, 6);
  auto* top = new QHBoxLayout();
  auto* logo = new QLabel(&dialog);
  logo->setObjectName(QStringLiteral("label"));
  logo->setPixmap(QPixmap(form.logo));
  logo->setScaledContents(false);
  logo->setTextInteractionFlags(Qt::NoTextInteraction);
  top->addWidget(logo);
  auto* contacts = new QGridLayout();
  contacts->setHorizontalSpacing(10);
  contacts->setVerticalSpacing(1);
  // Spare width goes to the links, while the captions keep what they need.
  contacts->setColumnStretch(1, 1);
  const auto contact = [&](int row, const char* label_name, const QString& caption, const char* link_name,
                           const QString& target, const QString& text) {
    auto* label = new QLabel(caption, &dialog);
    label->setObjectName(QString::fromLatin1(label_name));
    contacts->addWidget(label, row, 0);
    QLabel* link = link_label(target, text, &dialog);
    link->setObjectName(QString::fromLatin1(link_name));
    contacts->addWidget(link, row, 1);
  };
  // The maker publishes no contacts of its own yet: reserved example addresses stand in.
  contact(0, "label_3", QStringLiteral("Наш Web-сайт:"), "url_home_l", QStringLiteral("https://www.example.com/"),
          QStringLiteral("www.example.com"));
  contact(1, "label_4", QStringLiteral("Информация:"), "url_info_l", QStringLiteral("mailto:info@example.com"),
          QStringLiteral("info@example.com"));
  contact(2, "label_5", QStringLiteral("Техподдержка:"), "url_support_l", QStringLiteral("mailto:support@example.com"),
          QStringLiteral("support@example.com"));
  contact(3, "label_6", QStringLiteral("Телефон тех.п:"), "phone_support", QStringLiteral("tel:+70000000000"),
          QStringLiteral("+7 000 000-00-00"));
  top->addLayout(contacts, 1);
  main->addLayout(top);

  const QString& version_text = form.version_text;
  // A caption and its version share one centred line.
  const auto centred = [&](std::initializer_list<std::pair<const char*, QString>> labels) {
    // The equal stretches at both ends hold the labels together in the middle, however many the
    // list has.
    auto* line = new QHBoxLayout();
    line->addStretch(1);
    for (const auto& [name, text] : labels) {
      auto* label = new QLabel(text, &dialog);
      label->setObjectName(QString::fromLatin1(name));
      label->setAlignment(Qt::AlignCenter);
      line->addWidget(label);
    }
    line->addStretch(1);
    main->addLayout(line);
  };
  centred({{"label_8", QStringLiteral("Драйвер ККТ")}, {"driver_version_l", version_text}});
  centred({{"label_10", form.subtitle}, {"gui_version_l", version_text}});
  centred({{"label_12", QStringLiteral("Сторонние библиотеки:")}});

  // The table serves as a plain grid of labels: its cells hold widgets instead of items, and
  // headers, grid lines, editing and the table's own focus are off.
  auto* table = new QTableWidget(&dialog);
  table->setObjectName(form.table_name);
  table->horizontalHeader()->hide();
  table->verticalHeader()->hide();
  table->setShowGrid(false);
  table->setGridStyle(Qt::NoPen);
  table->setWordWrap(false);
  table->setCornerButtonEnabled(false);
  table->setTabKeyNavigation(false);
  table->setAutoFillBackground(false);
  table->setDropIndicatorShown(false);
  table->setDragDropOverwriteMode(false);
  table->horizontalHeader()->setMinimumSectionSize(6);
  table->verticalHeader()->setMinimumSectionSize(6);
  table->setColumnCount(3);
  // An empty list gives no rows; the loops over rows and cells then do nothing and the starting
  // sizes below stand.
  table->setRowCount(static_cast<int>(form.libraries.size()));
  table->setFocusPolicy(Qt::NoFocus);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  std::vector<QLabel*> cells;
  for (int row = 0; row < static_cast<int>(form.libraries.size()); ++row) {
    const library_info& lib = form.libraries[static_cast<std::size_t>(row)];
    QLabel* name = link_label(lib.url, lib.name, table);
    table->setCellWidget(row, 0, name);
    auto* version_label = new QLabel(lib.version, table);
    table->setCellWidget(row, 1, version_label);
    QLabel* licence = link_label(lib.licence_url, lib.licence, table);
    table->setCellWidget(row, 2, licence);
    // Labels go in row by row, three to a row, so cell i lies in column i % 3: cell 4 is the
    // version in the second row. The loops below rely on this order.
    cells.insert(cells.end(), {name, version_label, licence});
  }
  // The columns' and rows' sizes the form gives, or what the widest cell and the tallest line
  // need in the dialog's font where that is more (a screen of more dpi).
  int widths[] = {150, 90, 150};
  int row_height = 26;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    // The dialog's style sheet font reaches a label when it is polished; a hint taken earlier
    // could be measured in another font and leave the text cut.
    cells[i]->ensurePolished();
    const QSize needed = cells[i]->sizeHint();
    // A licence label that needs 170 raises the third width from 150 to 170; a narrower one
    // changes nothing.
    widths[i % 3] = std::max(widths[i % 3], needed.width());
    row_height = std::max(row_height, needed.height());
  }
  table->verticalHeader()->setDefaultSectionSize(row_height);
  for (int column = 0; column < 3; ++column) table->setColumnWidth(column, widths[column]);
  // A second pass, because a column's final width is known only after every row has been measured.
  for (std::size_t i = 0; i < cells.size(); ++i) cells[i]->setFixedWidth(widths[i % 3]);
  // Every row and column in view, without a scroll bar.
  const int frame = 2 * table->frameWidth();
  // Two rows at the starting sizes give 150 + 90 + 150 = 390 by 2 * 26 = 52, plus the frame on
  // both sides.
  table->setMinimumSize(widths[0] + widths[1] + widths[2] + frame, table->rowCount() * row_height + frame);
  main->addWidget(table, 1);
  centred({{"company_name_l", QStringLiteral("ООО «Лирак», 2021")}});

  auto* buttons = new QHBoxLayout();
  auto* check = new QPushButton(QStringLiteral("Проверить обновления"), &dialog);
  check->setObjectName(QStringLiteral("checkUpdate"));
  buttons->addWidget(check);
  // The expanding spacers keep the check button at the left edge and OK at the right.
  buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
  ok->setObjectName(QStringLiteral("apply_pb"));
  buttons->addWidget(ok);
  main->addLayout(buttons);
  // This has to come after the last widget is added: it measures the whole layout, the table's
  // minimum size included.
  fit_to_contents(&dialog);
  return {check, ok};
}

// Blocks in the box's own event loop until the user answers. A newer version gets a box with two
// buttons and returns early; the other outcomes share the second box.
void show_update_outcome(QWidget* parent, const update_check_result& r, const char* context, const QString& product) {
  const Qt::WindowFlags flags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint;
  const auto text = [context](const char* source) { return QCoreApplication::translate(context, source); };
  if (r.result == update_check_result::outcome::newer) {
    // The version is appended after arg() has run, so a percent sign in it can't be taken for a
    // placeholder.
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Доступна новая версия %1 ").arg(product) + r.latest,
                    text("Нажмите кнопку Ознакомиться для перехода на сайт в раздел с новым ПО и историей изменений."),
                    QMessageBox::Yes | QMessageBox::No, parent, flags);
    // Only the captions change: the buttons are still Yes and No, which the comparison with exec()
    // relies on. Escape counts as No.
    box.setButtonText(QMessageBox::Yes, text("Ознакомиться"));
    box.setButtonText(QMessageBox::No, text("Закрыть"));
    box.setModal(true);
    if (box.exec() == QMessageBox::Yes) {
      const QString notes = release_notes_url();
      // Without an address for the notes the box simply closes.
      if (!notes.isEmpty()) QDesktopServices::openUrl(QUrl(notes));
    }
    return;
  }
  // Whatever is neither newer nor failed is shown as up to date, so an outcome added to the enum
  // would land there too unless it gets its own branch.
  const bool failed = r.result == update_check_result::outcome::failed;
  QMessageBox box(failed ? QMessageBox::Warning : QMessageBox::Information,
                  failed ? QStringLiteral("Проверка обновлений") : QStringLiteral("Версия %1 ").arg(product) + r.latest,
                  failed ? text("Не удалось проверить обновления: %1").arg(r.error)
                         : text("Вы используете самую актуальную версию %1.").arg(product),
                  QMessageBox::Yes, parent, flags);
  box.setButtonText(QMessageBox::Yes, text("Ок"));
  box.setModal(true);
  box.exec();
}

}  // namespace ts::driver::dialogs
