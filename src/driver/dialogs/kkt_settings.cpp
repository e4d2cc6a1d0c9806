/*
 * Shows the register's settings as a tree and writes back those that were changed. The constructor
 * builds the groups without values; a zero timer then lists the register into loaded_values_, and
 * a group gets its editors when it is first expanded. Edits reach changed_values_ through
 * itemChanged, except while filling_ marks changes made by the code itself. Import replaces
 * changed_values_ from a JSON file, export writes the register's values overlaid with the pending
 * ones, and saving sends the pending ones to the register.
 */
#include "dialogs/kkt_settings.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonDocument>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSpacerItem>
#include <QTimer>
#include <QTreeWidget>
#include <cmath>
#include <limits>

#include "dialogs/dialog_font.h"
#include "dialogs/file_prompts.h"
#include "dialogs/settings_tree_layout.h"
#include "dialogs/tree_items.h"
#include "dictionary/device_setting_info.h"
#include "libkvit.h"

using ts::driver::device_setting_info;
using ts::driver::find_device_setting_info;
namespace dlg = ts::driver::dialogs;

namespace {

const QString json_filter = QStringLiteral("Файл JSON (*.json);;Все файлы (*.*)");

// Listings and imports pass over a number for which this is false, so a setting without a name or
// one that is not readable is neither loaded, exported nor taken from a file.
bool is_present(const device_setting_info& info) { return !info.name.isEmpty() && info.readable; }

// These two editors keep their value as text; the other editors keep a whole number. Import and
// export both choose the JSON type by this test, so an exported file can be read back.
bool is_text_editor(int editor) {
  return editor == device_setting_info::text_line_editor || editor == device_setting_info::raw_text_line_editor;
}

// An imported JSON value in the form the setting's editor keeps, or an invalid value when the
// file's type does not fit the setting or the number does not convert exactly.
QVariant imported_value(const device_setting_info& info, const QJsonValue& value) {
  if (is_text_editor(info.editor)) return value.isString() ? QVariant(value.toString()) : QVariant();
  if (!value.isDouble()) return {};
  const double number = value.toDouble();
  // 3.0 passes and becomes 3; 3.5 fails the floor test and 3000000000 the upper bound. The range
  // is checked before the cast, because converting an out-of-range double to int is undefined.
  if (number != std::floor(number) || number < std::numeric_limits<int>::min() ||
      number > std::numeric_limits<int>::max())
    return {};
  return static_cast<int>(number);
}

// A member name of "params" as a setting number: decimal digits alone, up to 65535 (a larger
// number cut to a setting number would name another setting), else -1.
int setting_number(const QString& name) {
  static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
  if (!digits.match(name).hasMatch()) return -1;
  bool converted = false;
  const uint number = name.toUInt(&converted);
  // toUInt reports overflow through converted, so 99999999999 gives -1 just as 65536 does. Leading
  // zeros are accepted: "007" is setting 7.
  return converted && number <= 65535 ? static_cast<int>(number) : -1;
}

}  // namespace

// device_ gets set_busy as its busy callback, and set_busy uses the tree, the buttons and the
// progress bar. No device call may therefore be made before those widgets exist.
Kkt_settings::Kkt_settings(QWidget* parent, dlg::device_link_base* device)
    : QDialog(parent), device_(device, [this](bool busy) { set_busy(busy); }) {
  setObjectName(QStringLiteral("Kkt_settings"));
  setWindowTitle(QStringLiteral("Параметры ККТ"));
  resize(660, 430);
  setMinimumSize(660, 430);
  dlg::apply_dialog_font(this);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);

  auto* grid = new QGridLayout(this);
  grid->setObjectName(QStringLiteral("gridLayout"));
  grid->setContentsMargins(3, 3, 3, 3);
  settings_tw_ = new QTreeWidget(this);
  settings_tw_->setObjectName(QStringLiteral("settings_tw"));
  settings_tw_->setColumnCount(2);
  settings_tw_->setHeaderLabels({QStringLiteral("Параметр"), QStringLiteral("Значение")});
  settings_tw_->header()->setDefaultSectionSize(300);
  grid->addWidget(settings_tw_, 0, 0);
  auto* line = new QHBoxLayout();
  line->setObjectName(QStringLiteral("horizontalLayout"));
  const auto button = [&](const char* name, const QString& text) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QString::fromLatin1(name));
    return b;
  };
  import_pb_ = button("import_pb", QStringLiteral("Импорт"));
  export_pb_ = button("export_pb", QStringLiteral("Экспорт"));
  progress_bar_ = new QProgressBar(this);
  progress_bar_->setObjectName(QStringLiteral("progress_bar"));
  // An empty range makes Qt draw a moving busy indicator, not a percentage.
  progress_bar_->setRange(0, 0);
  progress_bar_->setValue(0);
  save_pb_ = button("save_pb", QStringLiteral("Сохранить и выйти"));
  exit_pb_ = button("exit_pb", QStringLiteral("Выйти без сохранения"));
  line->addWidget(import_pb_);
  line->addWidget(export_pb_);
  line->addWidget(progress_bar_, 1);
  line->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  line->addWidget(save_pb_);
  line->addWidget(exit_pb_);
  grid->addLayout(line, 1, 0);

  connect(import_pb_, &QPushButton::clicked, this, &Kkt_settings::slot_get_import_path);
  connect(export_pb_, &QPushButton::clicked, this, &Kkt_settings::slot_get_export_path);
  connect(save_pb_, &QPushButton::clicked, this, &Kkt_settings::slot_save_settings);
  connect(exit_pb_, &QPushButton::clicked, this, &Kkt_settings::slot_exit);
  connect(this, &QDialog::finished, this, &Kkt_settings::on_Kkt_settings_finished);
  connect(settings_tw_, &QTreeWidget::itemChanged, this, &Kkt_settings::on_settings_tw_itemChanged);
  connect(settings_tw_, &QTreeWidget::itemExpanded, this, &Kkt_settings::on_settings_tw_itemExpanded);

  settings_tw_->setColumnWidth(0, 300);
  build_groups();
  changed_values_.clear();
  // Sized with the progress bar in view: a busy dialog shows it beside the buttons.
  dlg::fit_to_contents(this);
  progress_bar_->hide();
  // A zero timer fires once control is back in the event loop, so the constructor returns before
  // the register is read.
  QTimer::singleShot(0, this, &Kkt_settings::slot_window_loaded);
}

// Steps the listing by one record and returns the driver's code, 0 while there is a record to
// read. The listing id is set before each step, so the step does not depend on parameters set in
// between.
int Kkt_settings::read_next_setting(const QString& records_id) {
  device_.set_param_str(LIBKVIT_PARAM_RECORDS_ID, records_id);
  return device_.read_next_record();
}

// Reads the value parameter left by the last listed record, so it has to be called before the next
// step of the listing. The editor picks the type: trimmed text, text with its spaces kept, 1 or 0
// for a check box, and an integer for numbers and lists.
QVariant Kkt_settings::read_listed_value(const device_setting_info& info) {
  switch (info.editor) {
    case device_setting_info::text_line_editor:
      return device_.get_param_str(LIBKVIT_PARAM_SETTING_VALUE).trimmed();
    case device_setting_info::raw_text_line_editor:
      return device_.get_param_str(LIBKVIT_PARAM_SETTING_VALUE);
    case device_setting_info::check_box_editor:
      return device_.get_param_bool(LIBKVIT_PARAM_SETTING_VALUE) ? 1u : 0u;
    default:
      return device_.get_param_int(LIBKVIT_PARAM_SETTING_VALUE);
  }
}

// The record type has to be set before the listing begins, and the id can be read only after it
// has begun. On failure records_id keeps what the caller passed in.
bool Kkt_settings::start_listing(QString& records_id) {
  device_.set_param_int(LIBKVIT_PARAM_RECORDS_TYPE, LIBKVIT_RT_SETTINGS);
  if (device_.begin_read_records() != 0) return false;
  records_id = device_.get_param_str(LIBKVIT_PARAM_RECORDS_ID);
  return true;
}

// Fills loaded_values_ from the register, without touching the tree: on_settings_tw_itemExpanded
// looks the values up later. The loop ends at the first non-zero code, and what was read up to
// then is kept. A setting that was not listed has no entry, so its editor starts from empty text
// or 0.
void Kkt_settings::slot_window_loaded() {
  QString records_id;
  if (!start_listing(records_id)) return;
  while (read_next_setting(records_id) == 0) {
    const int number = device_.get_param_int(LIBKVIT_PARAM_SETTING_ID);
    const device_setting_info info = find_device_setting_info(static_cast<std::uint16_t>(number));
    if (!is_present(info)) continue;
    loaded_values_[number] = read_listed_value(info);
  }
  device_.set_param_str(LIBKVIT_PARAM_RECORDS_ID, records_id);
  device_.end_read_records();
}

void Kkt_settings::build_groups() {
  // Setting texts and data on tree items emits itemChanged; the flag keeps those signals from
  // being recorded as user edits.
  filling_ = true;
  for (const dlg::settings_group& group : dlg::settings_groups()) add_group(group.number, group.name, group.settings);
  filling_ = false;
}

void Kkt_settings::add_group(int number, const QString& name, const std::vector<int>& settings) {
  auto* group = new QTreeWidgetItem(settings_tw_);
  const QString text = QStringLiteral("%1 %2").arg(number).arg(name);
  group->setText(0, text);
  group->setToolTip(0, text);
  group->setData(0, Qt::UserRole, number);
  // On a group, column 1's user data tells whether its editors have been created; on a setting,
  // the same role carries the edited value. Column 0's user data is the group or setting number.
  group->setData(1, Qt::UserRole, 0);
  for (int setting : settings) add_setting_item(group, setting);
}

void Kkt_settings::add_setting_item(QTreeWidgetItem* group, int number) {
  const device_setting_info info = find_device_setting_info(static_cast<std::uint16_t>(number));
  auto* item = new QTreeWidgetItem(group);
  item->setText(0, info.name);
  item->setToolTip(0, QStringLiteral("Параметр #%1 (%2)").arg(number).arg(info.name));
  item->setData(0, Qt::UserRole, number);
  item->setData(1, Qt::UserRole, 0);
}

// Searches the children alone, because groups keep their own numbers in the same role: group 1
// must not be taken for setting 1. Returns null when the tree does not show the setting.
QTreeWidgetItem* Kkt_settings::setting_item(int number) const {
  for (int g = 0; g < settings_tw_->topLevelItemCount(); ++g) {
    QTreeWidgetItem* group = settings_tw_->topLevelItem(g);
    for (int c = 0; c < group->childCount(); ++c)
      if (group->child(c)->data(0, Qt::UserRole).toInt() == number) return group->child(c);
  }
  return nullptr;
}

void Kkt_settings::on_settings_tw_itemExpanded(QTreeWidgetItem* group) {
  // Editors are made once per group. Collapsing and expanding again keeps them, and with them what
  // the user typed.
  if (group->data(1, Qt::UserRole).toBool()) return;
  filling_ = true;
  group->setData(1, Qt::UserRole, true);
  for (int c = 0; c < group->childCount(); ++c) {
    QTreeWidgetItem* item = group->child(c);
    const int number = item->data(0, Qt::UserRole).toInt();
    const device_setting_info info = find_device_setting_info(static_cast<std::uint16_t>(number));
    QVariant value;
    // A pending change wins over the register's value, so imported values and refused writes show
    // up in editors created afterwards.
    if (const auto it = changed_values_.find(number); it != changed_values_.end()) {
      value = it->second;
    } else if (const auto loaded = loaded_values_.find(number); loaded != loaded_values_.end()) {
      value = loaded->second;
    }
    switch (info.editor) {
      case device_setting_info::text_line_editor:
        create_text_editor(item, number, value.toString().trimmed(), false);
        break;
      case device_setting_info::raw_text_line_editor:
        create_text_editor(item, number, value.toString(), true);
        break;
      case device_setting_info::check_box_editor:
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // An item without a check state draws no box, so the state is set even for 0. The test for
        // non-zero accepts both forms of "on": 1 from the register and 2, Qt::Checked, from an
        // earlier edit.
        item->setCheckState(1, Qt::Unchecked);
        if (value.toInt() != 0) item->setCheckState(1, Qt::Checked);
        break;
      case device_setting_info::number_editor:
        create_number_editor(item, value);
        break;
      default:
        create_list_editor(item, number, value);
        break;
    }
  }
  filling_ = false;
}

// Fills the combo box with the setting's choices and selects the one equal to the value. A value
// that matches none selects the first choice, but because filling_ is set here, that does not
// become a pending change and the register keeps its own value.
void Kkt_settings::create_list_editor(QTreeWidgetItem* item, int number, const QVariant& value) {
  auto* editor = new ComboBoxItem(item);
  // Connected before filling, so adding the first item already emits the signal; filling_ holds
  // back whatever change of the item follows from it.
  connect(editor, qOverload<int>(&QComboBox::currentIndexChanged), editor, &ComboBoxItem::changeItem);
  int current = 0;
  const std::vector<dlg::list_choice>& choices = dlg::list_choices(number);
  for (std::size_t i = 0; i < choices.size(); ++i) {
    editor->addItem(QIcon(), choices[i].text, choices[i].value);
    if (choices[i].value == value.toInt()) current = static_cast<int>(i);
  }
  editor->setCurrentIndex(current);
  // The dialog's eventFilter swallows wheel events for this editor, so scrolling the tree with the
  // pointer over it does not change the setting.
  editor->installEventFilter(this);
  settings_tw_->setItemWidget(item, 1, editor);
}

void Kkt_settings::create_number_editor(QTreeWidgetItem* item, const QVariant& value) {
  auto* editor = new SpinBoxItem(item);
  connect(editor, &QSpinBox::textChanged, editor, &SpinBoxItem::changeItem);
  // The maximum has to be raised before the value is set: QSpinBox starts with 99 and would clamp
  // a value of 500 to it.
  editor->setMaximum(65535);
  editor->setValue(value.toInt());
  editor->installEventFilter(this);
  settings_tw_->setItemWidget(item, 1, editor);
}

void Kkt_settings::create_text_editor(QTreeWidgetItem* item, int number, const QString& text, bool with_menu) {
  auto* editor = new LineEditItem(item, with_menu);
  // textEdited is emitted for typing but not for setText, so the initial text below does not count
  // as an edit.
  connect(editor, &QLineEdit::textEdited, editor, &LineEditItem::changeItem);
  // A password or the binding code is shown only while it is being typed.
  if (find_device_setting_info(static_cast<std::uint16_t>(number)).secret)
    editor->setEchoMode(QLineEdit::PasswordEchoOnEdit);
  editor->setText(with_menu ? text : text.trimmed());
  settings_tw_->setItemWidget(item, 1, editor);
}

// Records the item's new value as pending, overwriting an earlier one for the same number. A check
// box stores its Qt::CheckState, so "on" is 2; the other editors' value is taken from column 1's
// user data. Putting the old value back by hand still leaves an entry, and it will be written.
void Kkt_settings::on_settings_tw_itemChanged(QTreeWidgetItem* item, int) {
  if (filling_) return;
  const int number = item->data(0, Qt::UserRole).toInt();
  const device_setting_info info = find_device_setting_info(static_cast<std::uint16_t>(number));
  changed_values_[number] = info.editor == device_setting_info::check_box_editor
                                ? QVariant(static_cast<int>(item->checkState(1)))
                                : item->data(1, Qt::UserRole);
}

bool Kkt_settings::eventFilter(QObject* object, QEvent* event) {
  if (event->type() == QEvent::Wheel) return true;
  return QDialog::eventFilter(object, event);
}

// Blocks the tree and the buttons during a device operation, since the local event loop goes on
// delivering input: an edit or a second click could otherwise change changed_values_ while a save
// is walking through it.
void Kkt_settings::set_busy(bool busy) {
  for (QWidget* w : std::initializer_list<QWidget*>{settings_tw_, import_pb_, export_pb_, save_pb_, exit_pb_})
    w->setEnabled(!busy);
  progress_bar_->setVisible(busy);
}

void Kkt_settings::slot_save_settings() {
  // A write the register refuses keeps its entry pending and its name red; the window stays open
  // so that the user sees which settings did not take.
  std::map<int, QVariant> failed;
  // Writes go in ascending setting number, the order of the map. With nothing pending the loop
  // does nothing and the window simply closes.
  for (const auto& [number, value] : changed_values_) {
    const device_setting_info info = find_device_setting_info(static_cast<std::uint16_t>(number));
    device_.set_param_int(LIBKVIT_PARAM_SETTING_ID, number);
    // The type written follows value_type, while reading and editing follow the editor. For a
    // boolean, a check state of 2 or an imported 1 both become true.
    switch (info.value_type) {
      case device_setting_info::string_value:
        device_.set_param_str(LIBKVIT_PARAM_SETTING_VALUE, value.toString());
        break;
      case device_setting_info::boolean_value:
        device_.set_param_bool(LIBKVIT_PARAM_SETTING_VALUE, value.toInt());
        break;
      default:
        device_.set_param_int(LIBKVIT_PARAM_SETTING_VALUE, value.toInt());
        break;
    }
    const bool written = device_.write_device_setting() == 0;
    // What the register took is its value now: an editor made later, with the window kept open
    // for the refused ones, shows it, not the value read when the window opened.
    if (written)
      loaded_values_[number] = value;
    else
      failed[number] = value;
    if (QTreeWidgetItem* item = setting_item(number)) {
      // setForeground emits itemChanged too; without the flag its handler would write into the map
      // this loop is iterating. An empty brush brings back the normal colour of a name that was
      // red after an earlier attempt.
      filling_ = true;
      item->setForeground(0, written ? QBrush() : QBrush(Qt::red));
      filling_ = false;
    }
  }
  changed_values_ = failed;
  if (failed.empty()) close();
}

void Kkt_settings::slot_exit() { close(); }

void Kkt_settings::on_Kkt_settings_finished(int) {}

void Kkt_settings::slot_get_export_path() {
  const QString path = dlg::current_file_prompts().save_file(
      QStringLiteral("Экспорт настроек в файл"), QDir::homePath() + QStringLiteral("/Lirak3F.json"), json_filter);
  if (path.isEmpty()) return;
  // The old file is replaced only by a complete export: a listing that fails leaves it as it was.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return;
  // The export holds the register's passwords.
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  QString records_id;
  // Returning before commit() drops QSaveFile's temporary file and leaves the target untouched;
  // the later early return relies on the same.
  if (!start_listing(records_id)) return;
  QJsonObject params;
  while (read_next_setting(records_id) == 0) {
    const int number = device_.get_param_int(LIBKVIT_PARAM_SETTING_ID);
    const device_setting_info info = find_device_setting_info(static_cast<std::uint16_t>(number));
    if (!is_present(info)) continue;
    QVariant value;
    // Pending edits are exported in place of the register's values, so the file matches what the
    // window shows even before saving.
    if (const auto it = changed_values_.find(number); it != changed_values_.end()) {
      value = it->second;
    } else {
      device_.set_param_int(LIBKVIT_PARAM_SETTING_ID, number);
      value = read_listed_value(info);
    }
    const QString key = QString::number(number);
    if (is_text_editor(info.editor)) {
      params[key] = value.toString();
    } else if (info.editor == device_setting_info::check_box_editor) {
      // Brings both "on" forms to 1: a pending check state of 2 and a value of 1 read from the
      // register are written alike.
      params[key] = value.toInt() != 0 ? 1 : 0;
    } else {
      params[key] = value.toInt();
    }
  }
  // The listing ends with "no more data"; any other error cut it short.
  const bool complete = device_.error_code() == LIBKVIT_ERROR_NO_MORE_DATA;
  // error_code() was read first because ending the listing is a device call of its own and may
  // replace the last error.
  device_.set_param_str(LIBKVIT_PARAM_RECORDS_ID, records_id);
  if (device_.end_read_records() != 0 || !complete) return;
  QJsonObject root;
  root[QStringLiteral("params")] = params;
  file.write(QJsonDocument(root).toJson(QJsonDocument::Indented));
  // Repeats the owner-only permissions on the final name once commit() has put the file in place.
  if (file.commit()) QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Turns a JSON file into pending changes; nothing goes to the register until the user saves. A
// cancelled prompt or a file that does not open keeps the current edits. Once the file has been
// read they are dropped, even if it turns out not to be valid JSON, which yields an empty object
// and so no changes.
void Kkt_settings::slot_get_import_path() {
  const QString path =
      dlg::current_file_prompts().open_file(QStringLiteral("Импорт настроек из файла"), QDir::homePath(), json_filter);
  if (path.isEmpty()) return;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return;
  const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
  file.close();
  changed_values_.clear();
  const QJsonValue params = root.value(QStringLiteral("params"));
  if (params.isObject()) {
    const QJsonObject members = params.toObject();
    for (auto it = members.begin(); it != members.end(); ++it) {
      // Only settings this register has, under their plain numbers, with values of their type.
      const int number = setting_number(it.key());
      if (number < 0) continue;
      const device_setting_info info = find_device_setting_info(static_cast<std::uint16_t>(number));
      if (!is_present(info)) continue;
      const QVariant value = imported_value(info, it.value());
      // An unfit value is passed over by itself; the rest of the file is still taken.
      if (value.isValid()) changed_values_[number] = value;
    }
  }
  // The existing editors show the old values, so the tree is made anew: the groups start without
  // editors and pick up the imported values when they are expanded.
  settings_tw_->clear();
  build_groups();
}
