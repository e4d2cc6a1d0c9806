#pragma once

// Whether the widgets of a dialog or page show their texts whole and draw in the font they are
// given: the checks, each returning one line per fault, so that a case lists every cut text.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFontInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>
#include <QTableView>
#include <QTreeView>
#include <string>
#include <vector>

namespace ts::test {

// Why a widget's text does not show whole, or empty when it does.
using finding = std::string;

inline std::string describe(const QWidget* w, const QString& text) {
  return w->metaObject()->className() + std::string(" ") + w->objectName().toStdString() + " \"" +
         text.left(40).toStdString() + "\"";
}

inline std::string shortfall(QSize needed, QSize got) {
  return " needs " + std::to_string(needed.width()) + "x" + std::to_string(needed.height()) + ", has " +
         std::to_string(got.width()) + "x" + std::to_string(got.height());
}

// The size a label's text or picture needs at the label's width.
inline QSize label_needs(const QLabel* label) {
  if (!label->wordWrap()) return label->minimumSizeHint();
  return {label->minimumSizeHint().width(), label->heightForWidth(label->width())};
}

// The size a push button's text and icon need inside the button's bevel; check boxes and radio
// buttons need their whole size hint (indicator, gap and text).
inline QSize button_needs(const QAbstractButton* button, QSize* room) {
  const QFontMetrics fm = button->fontMetrics();
  const QSize text = fm.size(Qt::TextShowMnemonic, button->text());
  if (qobject_cast<const QPushButton*>(button) == nullptr) {
    *room = button->size();
    return button->minimumSizeHint();
  }
  QStyleOptionButton option;
  option.initFrom(button);
  option.text = button->text();
  option.icon = button->icon();
  option.iconSize = button->iconSize();
  *room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).size();
  QSize needed = text;
  if (!button->icon().isNull()) needed += QSize(button->iconSize().width() + 4, 0);
  return needed;
}

// The size a group box needs for its title alone.
inline QSize title_needs(const QGroupBox* box) {
  QStyleOptionGroupBox option;
  option.initFrom(box);
  option.text = box->title();
  option.lineWidth = 1;
  option.textAlignment = box->alignment();
  option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
  if (box->isFlat()) option.features |= QStyleOptionFrame::Flat;
  const QFontMetrics fm = box->fontMetrics();
  const QSize text(fm.horizontalAdvance(box->title() + QLatin1Char(' ')), fm.height());
  return box->style()->sizeFromContents(QStyle::CT_GroupBox, &option, text, box);
}

inline bool inside_scrolled_view(const QWidget* w, const QWidget* top) {
  for (const QWidget* p = w->parentWidget(); p != nullptr && p != top; p = p->parentWidget())
    if (auto* area = qobject_cast<const QAbstractScrollArea*>(p->parentWidget()); area && area->viewport() == p)
      return true;
  return false;
}

// The part of `w` that its ancestors up to `top` leave to be seen, in `w`'s coordinates.
inline QRect seen_part(const QWidget* w, const QWidget* top) {
  QRect seen = w->rect();
  QPoint offset;
  for (const QWidget* p = w; p != top && p->parentWidget() != nullptr; p = p->parentWidget()) {
    offset += p->pos();
    seen &= p->parentWidget()->rect().translated(-offset);
  }
  return seen;
}

inline std::string describe_cell(const QAbstractItemView* view, const QModelIndex& index, const QString& text) {
  return describe(view, text) + " in row " + std::to_string(index.row()) + ", column " + std::to_string(index.column());
}

// The cells of the column headers and rows of a table or tree view (every row a reader can expand
// to) whose texts their columns do not show whole, unless the cell's tool tip holds the whole text.
inline void cut_cells(const QAbstractItemView* view, std::vector<finding>& found) {
  const QAbstractItemModel* model = view->model();
  const auto* tree = qobject_cast<const QTreeView*>(view);
  const auto* table = qobject_cast<const QTableView*>(view);
  const QHeaderView* header = tree != nullptr ? tree->header() : table != nullptr ? table->horizontalHeader() : nullptr;
  if (model == nullptr || header == nullptr) return;
  const auto whole_in_tip = [](const QVariant& tip, const QString& text) { return tip.toString().contains(text); };
  for (int column = 0; column < model->columnCount(); ++column) {
    const QString text = model->headerData(column, Qt::Horizontal).toString();
    if (header->isHidden() || header->isSectionHidden(column) || text.isEmpty()) continue;
    const int needed = header->sectionSizeHint(column);
    if (needed > header->sectionSize(column) &&
        !whole_in_tip(model->headerData(column, Qt::Horizontal, Qt::ToolTipRole), text))
      found.push_back(describe(view, text) + " header of column " + std::to_string(column) +
                      shortfall({needed, 0}, {header->sectionSize(column), 0}));
  }
  std::vector<QModelIndex> parents{QModelIndex()};
  while (!parents.empty()) {
    const QModelIndex parent = parents.back();
    parents.pop_back();
    for (int row = 0; row < model->rowCount(parent); ++row) {
      if (table != nullptr && table->isRowHidden(row)) continue;
      if (tree != nullptr && tree->isRowHidden(row, parent)) continue;
      for (int column = 0; column < model->columnCount(parent); ++column) {
        const QModelIndex index = model->index(row, column, parent);
        if (column == 0 && tree != nullptr && model->hasChildren(index) && tree->isExpanded(index))
          parents.push_back(index);
        const QString text = index.data().toString();
        if (text.isEmpty() || header->isSectionHidden(column)) continue;
        const QSize needed = view->sizeHintForIndex(index);
        const QRect room = view->visualRect(index);
        if (needed.width() > room.width() && !whole_in_tip(index.data(Qt::ToolTipRole), text))
          found.push_back(describe_cell(view, index, text) + shortfall({needed.width(), 0}, {room.width(), 0}));
      }
    }
  }
}

// The width a combo box's current text (and its icon) needs, against the room the box gives it.
inline QSize combo_needs(const QComboBox* combo, QSize* room) {
  QStyleOptionComboBox option;
  option.initFrom(combo);
  option.editable = combo->isEditable();
  option.frame = combo->hasFrame();
  const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
  *room = {field.width(), combo->height()};
  const int icon = combo->itemIcon(combo->currentIndex()).isNull() ? 0 : combo->iconSize().width() + 4;
  return {combo->fontMetrics().horizontalAdvance(combo->currentText()) + icon, 0};
}

// The width a line edit's text needs, against the room its frame leaves it (as the style draws
// it: the contents' rectangle less the text margins and the 2 px Qt keeps on each side).
inline QSize field_needs(const QLineEdit* field, QSize* room) {
  QStyleOptionFrame option;
  option.initFrom(field);
  option.lineWidth = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field) : 0;
  const QRect contents = field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field);
  const QMargins margins = field->textMargins();
  *room = {contents.width() - margins.left() - margins.right() - 4, field->height()};
  return {field->fontMetrics().horizontalAdvance(field->text()) + 1, 0};
}

// The texts in `top` that its visible labels, buttons, group box titles, spin and date boxes,
// combo boxes, a dialog's line edits and the columns of its tables and trees do not show whole.
inline std::vector<finding> cut_texts(QWidget* top) {
  std::vector<finding> found;
  for (QWidget* w : top->findChildren<QWidget*>()) {
    if (!w->isVisible() || w->window() != top->window()) continue;
    QString text;
    QSize needed;
    QSize room = w->size();
    if (auto* label = qobject_cast<QLabel*>(w)) {
      text = label->text();
      if (text.isEmpty() && label->pixmap(Qt::ReturnByValue).isNull()) continue;
      needed = label_needs(label);
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
      text = button->text();
      if (text.isEmpty()) continue;
      needed = button_needs(button, &room);
    } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
      text = box->title();
      if (text.isEmpty()) continue;
      needed = title_needs(box);
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
      text = combo->currentText();
      if (text.isEmpty() || combo->isEditable()) continue;
      needed = combo_needs(combo, &room);
    } else if (auto* field = qobject_cast<QLineEdit*>(w)) {
      // A dialog's fields show what they hold (a number, a result) whole; a page's field may
      // scroll a long text. The field of a spin box or a combo box is the box's.
      text = field->text();
      if (text.isEmpty() || qobject_cast<QDialog*>(top->window()) == nullptr ||
          qobject_cast<QAbstractSpinBox*>(w->parentWidget()) != nullptr ||
          qobject_cast<QComboBox*>(w->parentWidget()) != nullptr)
        continue;
      needed = field_needs(field, &room);
    } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) {
      // Its widest value (a date in its display format, a number at the range's ends); the
      // height is the form's.
      text = spin->text();
      needed = {spin->minimumSizeHint().width(), 0};
    } else {
      continue;
    }
    if (needed.width() > room.width() || needed.height() > room.height())
      found.push_back(describe(w, text) + shortfall(needed, room));
    // A view scrolls its own contents; anywhere else a widget its parents cut off is cut.
    if (!inside_scrolled_view(w, top) && seen_part(w, top) != w->rect())
      found.push_back(describe(w, text) + " is cut off by its parents");
  }
  // Labels placed in the cells of a view are there to be read, not scrolled to; the texts of
  // its cells may be scrolled to, but not cut by their columns.
  for (auto* view : top->findChildren<QAbstractItemView*>()) {
    if (!view->isVisible()) continue;
    for (auto* label : view->viewport()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
      if (!label->isVisible() || !view->viewport()->rect().contains(label->geometry()))
        found.push_back(describe(label, label->text()) + " lies outside the visible rows of " +
                        view->objectName().toStdString());
    cut_cells(view, found);
  }
  return found;
}

// The widgets with text in `top` that do not draw in `family` at `point_size` points (at any
// size with 0).
inline std::vector<finding> foreign_fonts(QWidget* top, const QString& family, int point_size) {
  std::vector<finding> found;
  for (QWidget* w : top->findChildren<QWidget*>()) {
    if (!w->isVisible() || w->window() != top) continue;
    if (!qobject_cast<QLabel*>(w) && !qobject_cast<QAbstractButton*>(w) && !qobject_cast<QGroupBox*>(w)) continue;
    const QFontInfo info(w->font());
    const bool size = point_size == 0 || w->font().pointSize() == point_size;
    if (info.family() != family || !size)
      found.push_back(describe(w, QString()) + " draws in " + info.family().toStdString() + " " +
                      std::to_string(info.pixelSize()) + " px");
  }
  return found;
}

// Fails the running test with one line per finding.
inline void expect_none(const std::vector<finding>& found, const std::string& what) {
  if (found.empty()) return;
  std::string all;
  for (const finding& line : found) all += "\n  " + line;
  ADD_FAILURE() << what << ":" << all;
}

// Shows `w` at its own size and lets every layout settle.
inline void settle(QWidget* w) {
  w->show();
  for (QLayout* layout : w->findChildren<QLayout*>()) layout->activate();
  QApplication::processEvents();
}

}  // namespace ts::test
