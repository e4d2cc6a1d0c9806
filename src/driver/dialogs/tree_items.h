#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QString>
#include <cstdint>

class QTreeWidgetItem;

namespace ts::driver::dialogs {

// A picture code found in a cliche line: ¶number,alignment¶, where it starts and how long it is.
struct picture_code {
  bool found = false;
  std::uint8_t number = 0;
  std::uint16_t alignment = 0;
  int position = 0;
  int length = 0;
};

picture_code find_picture_code(const QString& line);
QString make_picture_code(std::uint8_t number, std::uint16_t alignment);

}  // namespace ts::driver::dialogs

// List editor of a register setting: the chosen item's value goes into the tree item.
class ComboBoxItem : public QComboBox {
  Q_OBJECT

 public:
  explicit ComboBoxItem(QTreeWidgetItem* item) : item_(item) {}

 public Q_SLOTS:
  void changeItem(int index);

 private:
  QTreeWidgetItem* item_;
};

// Number editor of a register setting.
class SpinBoxItem : public QSpinBox {
  Q_OBJECT

 public:
  explicit SpinBoxItem(QTreeWidgetItem* item) : item_(item) {}

 public Q_SLOTS:
  void changeItem(const QString& value);

 private:
  QTreeWidgetItem* item_;
};

// Text editor of a register setting; a cliche line's editor also offers the picture code and the
// doubling mark from its context menu.
class LineEditItem : public QLineEdit {
  Q_OBJECT

 public:
  LineEditItem(QTreeWidgetItem* item, bool with_menu);

 public Q_SLOTS:
  void changeItem(const QString& value);
  void slot_custom_context_menu(const QPoint& pos);
  void slot_add_picture();
  void slot_add_doubling();

 private:
  void store_text();

  QTreeWidgetItem* item_;
  bool with_menu_;
};
