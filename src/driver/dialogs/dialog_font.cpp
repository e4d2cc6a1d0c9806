#include "dialogs/dialog_font.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QList>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QWidget>
#include <algorithm>

namespace ts::driver::dialogs {

void apply_dialog_font(QWidget* dialog, int point_size) {
  QFont font(QString::fromLatin1(dialog_font_family));
  QString sheet = QStringLiteral("font-family: \"%1\";").arg(QLatin1String(dialog_font_family));
  if (point_size > 0) {
    font.setPointSize(point_size);
    sheet += QStringLiteral(" font-size: %1pt;").arg(point_size);
  }
  dialog->setFont(font);
  dialog->setStyleSheet(sheet);
}

namespace {

// The column headers of a table or tree: a column of a set width grows to its header's text; the
// view of columns that share its width grows to hold every header whole.
void fit_headers(QWidget* dialog) {
  for (QHeaderView* header : dialog->findChildren<QHeaderView*>()) {
    auto* view = qobject_cast<QAbstractScrollArea*>(header->parentWidget());
    if (header->orientation() != Qt::Horizontal || header->isHidden() || view == nullptr) continue;
    // The stretched columns share the width alike: each as wide as the widest one needs.
    int stretched = 0;
    int shared = 0;
    for (int i = 0; i < header->count(); ++i) {
      if (header->isSectionHidden(i)) continue;
      const int needed = header->sectionSizeHint(i);
      if (header->sectionResizeMode(i) == QHeaderView::Stretch) {
        stretched = std::max(stretched, needed);
        ++shared;
      } else if (header->sectionSize(i) < needed) {
        header->resizeSection(i, needed);
      }
    }
    if (shared == 0) continue;
    int width = stretched * shared + 2 * view->frameWidth();
    for (int i = 0; i < header->count(); ++i)
      if (!header->isSectionHidden(i) && header->sectionResizeMode(i) != QHeaderView::Stretch)
        width += header->sectionSize(i);
    if (auto* table = qobject_cast<QTableView*>(view); table && !table->verticalHeader()->isHidden())
      width += table->verticalHeader()->sizeHint().width();
    // Room for the scroll bar that more rows than the view holds bring.
    if (view->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
      width += view->verticalScrollBar()->sizeHint().width();
    view->setMinimumWidth(std::max(view->minimumWidth(), width));
  }
}

// A widget's maximum, and a minimum the form set (a fixed width), grown to `needed`; no minimum
// stays none.
void grow_to(QWidget* w, QSize needed) {
  w->setMaximumSize(w->maximumSize().expandedTo(needed));
  const QSize set = w->minimumSize();
  w->setMinimumSize(set.width() > 0 ? std::max(set.width(), needed.width()) : 0,
                    set.height() > 0 ? std::max(set.height(), needed.height()) : 0);
}

// The width a line edit needs to show `text` whole: the text, its margins and the frame.
int field_width(const QLineEdit* field, const QString& text) {
  // Qt keeps 2 px beside the text inside the frame, and a pixel for the cursor.
  constexpr int inner_margin = 2;
  const int frame = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, field) : 0;
  const QMargins margins = field->textMargins();
  return field->fontMetrics().horizontalAdvance(text) + 2 * (frame + inner_margin) + margins.left() + margins.right() +
         1;
}

// A field of a short fixed length (a number, an INN) holds as many characters as it takes; a
// longer one what it holds now.
constexpr int short_field_length = 40;

// The fields grow to show their texts whole: a number cut in a field would be copied wrong.
void fit_fields(QWidget* dialog) {
  for (QLineEdit* field : dialog->findChildren<QLineEdit*>()) {
    // The field of a spin box or a combo box is sized by its box.
    if (qobject_cast<QAbstractSpinBox*>(field->parentWidget()) != nullptr ||
        qobject_cast<QComboBox*>(field->parentWidget()) != nullptr)
      continue;
    int needed = field_width(field, field->text());
    if (field->maxLength() <= short_field_length)
      needed = std::max(needed, field_width(field, QString(field->maxLength(), QLatin1Char('0'))));
    if (field->minimumWidth() < needed) field->setMinimumWidth(needed);
  }
}

}  // namespace

void fit_text_field(QLineEdit* field) {
  const int needed = field_width(field, field->text());
  const int missing = needed - field->width();
  if (missing <= 0) return;
  field->setMinimumWidth(needed);
  // The dialog grows by what the field lacks, at any dpi: a result is read whole.
  QWidget* dialog = field->window();
  const QSize grown(dialog->width() + missing, dialog->height());
  dialog->setMaximumSize(dialog->maximumSize().expandedTo(grown));
  dialog->setMinimumWidth(std::max(dialog->minimumWidth(), grown.width()));
  dialog->resize(grown);
}

void fit_to_contents(QWidget* dialog) {
  if (dialog->logicalDpiY() <= form_dpi) return;
  // Polished, the widgets measure in the font of the dialog's own style sheet.
  dialog->ensurePolished();
  const QList<QWidget*> widgets = dialog->findChildren<QWidget*>();
  for (QWidget* w : widgets) w->ensurePolished();
  fit_headers(dialog);
  // A label's or a button's hint is what its text needs; a field's hint holds frames and margins
  // that a form may narrow without cutting its text, so fields keep the sizes the form gives.
  for (QWidget* w : widgets) {
    if (w->isWindow() || (qobject_cast<QLabel*>(w) == nullptr && qobject_cast<QAbstractButton*>(w) == nullptr))
      continue;
    grow_to(w, w->minimumSizeHint());
  }
  fit_fields(dialog);
  const auto take = [dialog](QSize needed) {
    dialog->setMaximumSize(dialog->maximumSize().expandedTo(needed));
    dialog->setMinimumSize(needed);
    dialog->resize(dialog->size().expandedTo(needed));
  };
  QSize needed = dialog->minimumSizeHint().expandedTo(dialog->minimumSize());
  take(needed);
  // Wrapped texts need their height at the width they get: laid out once, the widgets have it.
  QLayout* layout = dialog->layout();
  if (layout == nullptr || !layout->hasHeightForWidth()) return;
  layout->activate();
  for (auto it = widgets.crbegin(); it != widgets.crend(); ++it) {
    QWidget* w = *it;
    if (w->isWindow() || !w->hasHeightForWidth()) continue;
    const int height = w->heightForWidth(w->width());
    if (height > w->maximumHeight()) w->setMaximumHeight(height);
  }
  layout->invalidate();
  needed.setHeight(std::max(needed.height(), layout->totalHeightForWidth(dialog->width())));
  take(needed);
}

}  // namespace ts::driver::dialogs
