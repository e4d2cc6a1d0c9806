/*
 * Lets the user edit two values of the caller, a picture number and an alignment, where one 16-bit
 * value holds either a code or a pixel offset. The constructor places the widgets at fixed
 * coordinates, enlarges them on a screen of high dpi, connects the slots by object name and then
 * loads the caller's values. OK writes both values back through the stored pointers and accepts;
 * cancelling leaves them untouched.
 */
#include "dialogs/add_picture_in_cliche.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "dialogs/dialog_font.h"

// Both pointers are read here and written on OK, so they must not be null and must outlive the
// dialog.
Add_picture_in_cliche::Add_picture_in_cliche(QWidget* parent, std::uint8_t* number, std::uint16_t* alignment)
    : QDialog(parent), number_(number), alignment_(alignment) {
  setObjectName(QStringLiteral("Add_picture_in_cliche"));
  setWindowTitle(QStringLiteral("Изображение из памяти"));
  // The coordinates below are laid out for this size; the dialog itself has no layout, only the
  // containers in it do.
  setFixedSize(450, 200);
  ts::driver::dialogs::apply_dialog_font(this);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);

  auto* layout_widget1 = new QWidget(this);
  layout_widget1->setObjectName(QStringLiteral("layoutWidget1"));
  layout_widget1->setGeometry(10, 10, 331, 25);
  auto* number_line = new QHBoxLayout(layout_widget1);
  number_line->setObjectName(QStringLiteral("horizontalLayout_2"));
  number_line->setContentsMargins(0, 0, 0, 0);
  auto* label = new QLabel(QStringLiteral("Номер:"), layout_widget1);
  label->setObjectName(QStringLiteral("label"));
  number_line->addWidget(label);
  number_picture_sb_ = new QSpinBox(layout_widget1);
  number_picture_sb_->setObjectName(QStringLiteral("number_picture_sb"));
  number_picture_sb_->setRange(1, 99);
  number_picture_sb_->setMaximumSize(200, 23);
  number_line->addWidget(number_picture_sb_, 1);

  auto* group = new QGroupBox(QStringLiteral("Выравнивание"), this);
  group->setObjectName(QStringLiteral("groupBox"));
  group->setGeometry(11, 43, 341, 131);
  group->setMaximumWidth(380);
  auto* radio_widget = new QWidget(group);
  radio_widget->setObjectName(QStringLiteral("layoutWidget"));
  // Wide and tall enough for the four buttons in the dialog font, still inside the frame and
  // left of the offset box.
  radio_widget->setGeometry(10, 20, 115, 110);
  auto* radios = new QVBoxLayout(radio_widget);
  radios->setObjectName(QStringLiteral("verticalLayout"));
  radios->setContentsMargins(0, 0, 0, 0);
  radios->setSpacing(2);
  // The buttons share one parent, which makes them exclusive: checking one unchecks the others.
  const auto radio = [&](const char* name, const QString& text) {
    auto* button = new QRadioButton(text, radio_widget);
    button->setObjectName(QString::fromLatin1(name));
    radios->addWidget(button);
    return button;
  };
  alignment_pixel_rb_ = radio("alignment_pixel_rb", QStringLiteral("В пикселях"));
  alignment_left_rb_ = radio("alignment_left_rb", QStringLiteral("Слева"));
  alignment_center_rb_ = radio("alignment_center_rb", QStringLiteral("По центру"));
  alignment_right_rb_ = radio("alignment_right_rb", QStringLiteral("Справа"));
  alignment_center_rb_->setChecked(true);
  picture_pixel_sb_ = new QSpinBox(group);
  picture_pixel_sb_->setObjectName(QStringLiteral("picture_pixel_sb"));
  picture_pixel_sb_->setGeometry(130, 20, 200, 23);
  picture_pixel_sb_->setMaximumSize(200, 23);
  // The upper limit stays below 1000, so an offset entered here can't be mistaken for one of the
  // codes 1000 to 1002.
  picture_pixel_sb_->setRange(0, 585);
  // Matches the centre button checked above; the toggled slot enables the box once the pixel
  // choice is made.
  picture_pixel_sb_->setEnabled(false);

  auto* buttons_widget = new QWidget(this);
  buttons_widget->setObjectName(QStringLiteral("layoutWidget2"));
  buttons_widget->setGeometry(359, 11, 82, 171);
  auto* buttons = new QVBoxLayout(buttons_widget);
  buttons->setObjectName(QStringLiteral("verticalLayout_2"));
  buttons->setContentsMargins(0, 0, 0, 0);
  auto* add_pb = new QPushButton(QStringLiteral("ОК"), buttons_widget);
  add_pb->setObjectName(QStringLiteral("add_pb"));
  add_pb->setMaximumWidth(100);
  buttons->addWidget(add_pb);
  auto* cancel_pb = new QPushButton(QStringLiteral("Отмена"), buttons_widget);
  cancel_pb->setObjectName(QStringLiteral("cancel_pb"));
  cancel_pb->setMaximumWidth(100);
  buttons->addWidget(cancel_pb);
  buttons->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
  place_by_needs(layout_widget1, group, radio_widget, buttons_widget);

  // Connects each on_<object name>_<signal> slot, so the named children must exist by now, and
  // renaming one cuts its slot off. It also has to precede the loading of the values: checking the
  // pixel button below must reach the slot that enables the offset box.
  QMetaObject::connectSlotsByName(this);

  // The spin box clamps to 1..99: a stored 0 shows as 1, and OK then writes 1.
  number_picture_sb_->setValue(*number_);
  // The three codes pick their buttons and anything else is an offset: 120 checks the pixel button
  // and shows 120, while 700 is clamped to 585.
  switch (*alignment_) {
    case align_center:
      alignment_center_rb_->setChecked(true);
      break;
    case align_right:
      alignment_right_rb_->setChecked(true);
      break;
    case align_left:
      alignment_left_rb_->setChecked(true);
      break;
    default:
      alignment_pixel_rb_->setChecked(true);
      picture_pixel_sb_->setValue(*alignment_);
      break;
  }
}

// Repeats the constructor's geometry as a chain of sums, each part starting where the previous one
// ends. The constructor's sizes serve as lower bounds, so no part shrinks.
void Add_picture_in_cliche::place_by_needs(QWidget* number_line, QGroupBox* group, QWidget* radios, QWidget* buttons) {
  // The places above hold every text up to the forms' dpi. Where more dpi makes a part need more,
  // it grows, and the parts right of it and below it move along.
  if (logicalDpiY() <= ts::driver::dialogs::form_dpi) return;
  // Goes first because it polishes the widgets, so that the hints read below are in the dialog
  // font, and raises the buttons' maximum width where their text needs more.
  ts::driver::dialogs::fit_to_contents(this);
  // A spin box's text and its frame.
  const int field_height = std::max(23, fontMetrics().height() + 4);
  for (QSpinBox* spin : {number_picture_sb_, picture_pixel_sb_}) spin->setMaximumHeight(field_height);
  // The hint may widen the line freely but is capped at field_height: with a field height of 28, a
  // hint of 340 by 31 gives 340 by 28.
  const QSize line =
      QSize(331, 25).expandedTo(number_line->minimumSizeHint().boundedTo({QWIDGETSIZE_MAX, field_height}));
  number_line->setGeometry(10, 10, line.width(), line.height());
  // Below the group's title.
  const int top = std::max(20, group->fontMetrics().height() + 2);
  const QSize choices = QSize(115, 110).expandedTo(radios->minimumSizeHint());
  radios->setGeometry(10, top, choices.width(), choices.height());
  // Unchanged choices give 10 + 115 + 5 = 130, the constructor's place for the offset box. Choices
  // 140 wide move it to 155.
  const int offset_x = 10 + choices.width() + 5;
  const QSize offset(200, field_height);
  picture_pixel_sb_->setGeometry(offset_x, top, offset.width(), offset.height());
  const int group_y = 10 + line.height() + 8;
  // The frame must hold both the offset box and the number line's width. With the offset box at
  // 155 its width is at least 155 + 200 + 11 = 366.
  const QSize frame = QSize(341, 131).expandedTo(
      QSize{std::max(offset_x + offset.width() + 11, line.width() + 10), top + choices.height() + 1});
  // The maximum of 380 is raised before the geometry is set, as setGeometry would otherwise cut a
  // wider frame to it.
  group->setMaximumWidth(std::max(group->maximumWidth(), frame.width()));
  group->setGeometry(11, group_y, frame.width(), frame.height());
  const int buttons_x = 11 + frame.width() + 7;
  const QSize column = QSize(82, 171).expandedTo(buttons->minimumSizeHint());
  buttons->setGeometry(buttons_x, 11, column.width(), column.height());
  // The width follows the button column: a frame of 366 puts it at 384, and 384 + 82 + 9 makes the
  // dialog 475 wide. The height follows whichever reaches lower, the group or the buttons.
  setFixedSize(QSize(450, 200).expandedTo(
      QSize{buttons_x + column.width() + 9, std::max(group_y + frame.height(), 11 + column.height()) + 26}));
}

void Add_picture_in_cliche::on_cancel_pb_clicked() { reject(); }

void Add_picture_in_cliche::on_alignment_pixel_rb_toggled(bool checked) { picture_pixel_sb_->setEnabled(checked); }

// The casts lose nothing, since the spin boxes' ranges end at 99 and 585. One radio button is
// always checked, so the last branch means right alignment.
void Add_picture_in_cliche::on_add_pb_clicked() {
  *number_ = static_cast<std::uint8_t>(number_picture_sb_->value());
  if (alignment_pixel_rb_->isChecked()) {
    *alignment_ = static_cast<std::uint16_t>(picture_pixel_sb_->value());
  } else if (alignment_center_rb_->isChecked()) {
    *alignment_ = align_center;
  } else if (alignment_left_rb_->isChecked()) {
    *alignment_ = align_left;
  } else {
    *alignment_ = align_right;
  }
  // Accepting comes after both writes, so a caller that sees the dialog accepted finds the new
  // values in place.
  accept();
}
