#pragma once

#include <QDialog>
#include <QJsonObject>
#include <QVariant>
#include <map>

#include "dialogs/dialog_device.h"

class QTreeWidget;
class QTreeWidgetItem;
class QPushButton;
class QProgressBar;

namespace ts::driver {
struct device_setting_info;
}

// "Параметры ККТ": the settings the register itself keeps, as a tree of groups. Values are read
// from the register when the window opens; only what the user changes (or imports) is written.
class Kkt_settings : public QDialog {
  Q_OBJECT

 public:
  Kkt_settings(QWidget* parent, ts::driver::dialogs::device_link_base* device);

  // Settings whose last write failed: they stay pending, their names shown in red.
  const std::map<int, QVariant>& pending_values() const { return changed_values_; }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override;

 private Q_SLOTS:
  void slot_get_import_path();
  void slot_get_export_path();
  void slot_save_settings();
  void slot_exit();
  void slot_window_loaded();
  void on_Kkt_settings_finished(int result);
  void on_settings_tw_itemChanged(QTreeWidgetItem* item, int column);
  void on_settings_tw_itemExpanded(QTreeWidgetItem* item);

 private:
  int read_next_setting(const QString& records_id);
  // The register's value of the setting just listed, by its editor.
  QVariant read_listed_value(const ts::driver::device_setting_info& info);
  // Starts a listing of the settings; the listing id, or an empty text when it did not start.
  bool start_listing(QString& records_id);

  void build_groups();
  void add_group(int number, const QString& name, const std::vector<int>& settings);
  void add_setting_item(QTreeWidgetItem* group, int number);
  void create_list_editor(QTreeWidgetItem* item, int number, const QVariant& value);
  void create_number_editor(QTreeWidgetItem* item, const QVariant& value);
  void create_text_editor(QTreeWidgetItem* item, int number, const QString& text, bool with_menu);
  QTreeWidgetItem* setting_item(int number) const;
  void set_busy(bool busy);

  ts::driver::dialogs::dialog_device device_;
  bool filling_ = false;
  std::map<int, QVariant> changed_values_;
  std::map<int, QVariant> loaded_values_;
  QTreeWidget* settings_tw_;
  QPushButton* import_pb_;
  QPushButton* export_pb_;
  QPushButton* save_pb_;
  QPushButton* exit_pb_;
  QProgressBar* progress_bar_;
};
