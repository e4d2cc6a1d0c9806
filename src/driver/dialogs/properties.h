#pragma once

#include <QDialog>
#include <QString>
#include <map>
#include <string>

#include "dialogs/dialog_device.h"
#include "dictionary/device_settings.h"

class QComboBox;
class QGroupBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;

// "Свойства": how the driver reaches one register. The user edits the connection settings, tests
// them, opens the register's own settings and the About box, and applies or cancels.
class Properties : public QDialog {
  Q_OBJECT

 public:
  Properties(QWidget* parent, ts::driver::dialogs::device_link_base* device, std::string version);

 private Q_SLOTS:
  void slot_show_about();
  void slot_cancel();
  void slot_apply();
  void slot_test_connection();
  void slot_show_settings();
  void slot_change_channel(int index);

 private:
  void fill_choices(std::map<QString, QString>& map, QComboBox* box, const QString& key);
  void load_settings();
  void store_settings();
  void show_error();
  // Hands the device the edited settings; false (and the error shown) when it refuses them.
  bool give_edited_settings();
  void set_busy(bool busy);

  ts::driver::dialogs::dialog_device device_;
  std::string version_;
  ts::driver::device_settings initial_settings_{true};
  ts::driver::device_settings edited_settings_{true};
  bool settings_changed_ = false;
  std::map<QString, QString> model_choices_;
  std::map<QString, QString> port_choices_;
  std::map<QString, QString> com_file_choices_;
  std::map<QString, QString> baud_rate_choices_;
  std::map<QString, QString> ofd_channel_choices_;

  QGroupBox* model_gb_;
  QGroupBox* connection_settings_gb_;
  QGroupBox* connection_gb_;
  QComboBox* model_cb_;
  QLineEdit* user_password_le_;
  QComboBox* channel_cb_;
  QComboBox* com_port_cb_;
  QComboBox* com_baudrate_cb_;
  QLineEdit* ip_address_le_;
  QSpinBox* ip_port_sb_;
  QComboBox* ofd_channel_cb_;
  QLineEdit* connection_status_le_;
  QPushButton* test_connection_pb_;
  QPushButton* settings_pb_;
  QPushButton* about_pb_;
  QProgressBar* progress_bar_;
  QPushButton* cancel_pb_;
  QPushButton* apply_pb_;
};
