#pragma once

#include <QDialog>
#include <cstdint>

class QGroupBox;
class QSpinBox;
class QRadioButton;
class QPushButton;

// "Изображение из памяти": which stored picture a cliche line prints and how it is aligned. The
// caller's two values are written only when the user confirms.
class Add_picture_in_cliche : public QDialog {
  Q_OBJECT

 public:
  // Alignment codes; any other value is a left offset in pixels.
  static constexpr std::uint16_t align_left = 1000;
  static constexpr std::uint16_t align_center = 1001;
  static constexpr std::uint16_t align_right = 1002;

  Add_picture_in_cliche(QWidget* parent, std::uint8_t* number, std::uint16_t* alignment);

 private Q_SLOTS:
  void on_cancel_pb_clicked();
  void on_alignment_pixel_rb_toggled(bool checked);
  void on_add_pb_clicked();

 private:
  void place_by_needs(QWidget* number_line, QGroupBox* group, QWidget* radios, QWidget* buttons);

  std::uint8_t* number_;
  std::uint16_t* alignment_;
  QSpinBox* number_picture_sb_;
  QSpinBox* picture_pixel_sb_;
  QRadioButton* alignment_pixel_rb_;
  QRadioButton* alignment_left_rb_;
  QRadioButton* alignment_center_rb_;
  QRadioButton* alignment_right_rb_;
};
