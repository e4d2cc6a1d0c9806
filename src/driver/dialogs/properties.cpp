/*
 * Edits the driver's connection settings, tests them against the device and opens the register's
 * own settings. The constructor builds the widgets, fills the choice lists from the driver and
 * then loads the current settings into two copies: initial_settings_ stays as read for cancelling,
 * while edited_settings_ takes the fields' contents. Applying, testing and opening the register's
 * settings all go through give_edited_settings(), which stores the fields and passes them to the
 * device. settings_changed_ remembers that the device may hold edited settings which cancelling
 * has to undo.
 */
#include "dialogs/properties.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpacerItem>
#include <QSpinBox>
#include <QVBoxLayout>

#include "dialogs/about.h"
#include "dialogs/dialog_font.h"
#include "dialogs/kkt_settings.h"
#include "libkvit.h"

namespace dlg = ts::driver::dialogs;
namespace key = ts::driver::setting_key;

namespace {

// The equal widths within a group box make the fields beside the labels start at the same column.
QLabel* fixed_label(const char* name, const QString& text, int width, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setFixedWidth(width);
  return label;
}

// Returns the pointer with its own type, so a widget can be created, named and assigned in one
// expression.
template <typename W>
W* named(W* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

}  // namespace

// device_ reports busy through set_busy, which uses the group boxes, the buttons and the progress
// bar; the first device call therefore comes after all of them are created.
Properties::Properties(QWidget* parent, dlg::device_link_base* device, std::string version)
    : QDialog(parent), device_(device, [this](bool busy) { set_busy(busy); }), version_(std::move(version)) {
  setObjectName(QStringLiteral("Properties"));
  setWindowTitle(QStringLiteral("Свойства"));
  resize(600, 430);
  setMinimumSize(600, 430);
  // Equal to the minimum height, so the user can stretch the window in width but not in height.
  setMaximumHeight(430);
  // A Qt resource path, which resolves only when the bundle that holds it is registered.
  setWindowIcon(QIcon(QStringLiteral(":/image/icon.png")));
  dlg::apply_dialog_font(this);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);

  auto* grid = new QGridLayout(this);
  grid->setSpacing(5);
  grid->setContentsMargins(grid->contentsMargins().left(), 5, grid->contentsMargins().right(), 5);

  model_gb_ = named(new QGroupBox(QStringLiteral("Устройство"), this), "model_gb");
  model_gb_->setMaximumHeight(150);
  auto* model_lines = new QVBoxLayout(model_gb_);
  auto* model_line = new QHBoxLayout();
  model_line->addWidget(fixed_label("label", QStringLiteral("Модель:"), 160, model_gb_));
  model_cb_ = named(new QComboBox(model_gb_), "model_cb");
  model_line->addWidget(model_cb_);
  model_lines->addLayout(model_line);
  auto* password_line = new QHBoxLayout();
  QLabel* password_label = fixed_label("label_8", QStringLiteral("Пароль пользователя по умолчанию:"), 160, model_gb_);
  password_label->setWordWrap(true);
  password_line->addWidget(password_label);
  user_password_le_ = named(new QLineEdit(model_gb_), "user_password_le");
  // A register credential: shown only while it is being typed.
  user_password_le_->setEchoMode(QLineEdit::PasswordEchoOnEdit);
  password_line->addWidget(user_password_le_);
  model_lines->addLayout(password_line);
  grid->addWidget(model_gb_, 0, 0, 1, 5);

  connection_settings_gb_ =
      named(new QGroupBox(QStringLiteral("Параметры подключения к ККТ"), this), "connection_settings_gb");
  auto* settings_lines = new QVBoxLayout(connection_settings_gb_);
  QWidget* cs = connection_settings_gb_;
  auto* channel_line = new QHBoxLayout();
  channel_line->addWidget(fixed_label("label_2", QStringLiteral("Канал связи:"), 110, cs));
  channel_cb_ = named(new QComboBox(cs), "channel_cb");
  channel_line->addWidget(channel_cb_);
  settings_lines->addLayout(channel_line);
  auto* com_line = new QHBoxLayout();
  com_line->addWidget(fixed_label("label_3", QStringLiteral("COM-порт:"), 110, cs));
  com_port_cb_ = named(new QComboBox(cs), "com_port_cb");
  // Editable, so a port that is not in the driver's list can be typed. That is why the port is
  // loaded and stored as text, while the other boxes store the key of the chosen item.
  com_port_cb_->setEditable(true);
  com_line->addWidget(com_port_cb_, 3);
  com_baudrate_cb_ = named(new QComboBox(cs), "com_baudrate_cb");
  com_line->addWidget(com_baudrate_cb_, 2);
  settings_lines->addLayout(com_line);
  auto* ip_line = new QHBoxLayout();
  ip_line->addWidget(fixed_label("label_4", QStringLiteral("IP-адрес:"), 110, cs));
  // This address and the port below are only starting contents: load_settings() replaces both
  // before the constructor ends.
  ip_address_le_ = named(new QLineEdit(QStringLiteral("192.168.0.0"), cs), "ip_address_le");
  ip_line->addWidget(ip_address_le_);
  auto* colon = new QLabel(QStringLiteral(":"), cs);
  colon->setObjectName(QStringLiteral("label_6"));
  ip_line->addWidget(colon);
  ip_port_sb_ = named(new QSpinBox(cs), "ip_port_sb");
  ip_port_sb_->setRange(0, 999999);
  ip_port_sb_->setValue(5005);
  ip_line->addWidget(ip_port_sb_);
  settings_lines->addLayout(ip_line);
  auto* ofd_line = new QHBoxLayout();
  ofd_line->addWidget(fixed_label("label_5", QStringLiteral("Канал до ОФД:"), 110, cs));
  ofd_channel_cb_ = named(new QComboBox(cs), "ofd_channel_cb");
  ofd_line->addWidget(ofd_channel_cb_);
  settings_lines->addLayout(ofd_line);
  grid->addWidget(connection_settings_gb_, 1, 0, 1, 5);

  connection_gb_ = named(new QGroupBox(QStringLiteral("Связь"), this), "connection_gb");
  auto* connection_lines = new QVBoxLayout(connection_gb_);
  auto* status_line = new QHBoxLayout();
  status_line->addWidget(fixed_label("label_7", QStringLiteral("Результат:"), 110, connection_gb_), 1);
  connection_status_le_ = named(new QLineEdit(connection_gb_), "connection_status_le");
  connection_status_le_->setReadOnly(true);
  connection_status_le_->setClearButtonEnabled(false);
  status_line->addWidget(connection_status_le_, 3);
  connection_lines->addLayout(status_line);
  auto* test_line = new QHBoxLayout();
  test_line->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  test_connection_pb_ = named(new QPushButton(QStringLiteral("Проверка связи"), connection_gb_), "test_connection_pb");
  test_line->addWidget(test_connection_pb_);
  settings_pb_ = named(new QPushButton(QStringLiteral("Параметры ККТ"), connection_gb_), "settings_pb");
  test_line->addWidget(settings_pb_);
  connection_lines->addLayout(test_line);
  grid->addWidget(connection_gb_, 2, 0, 1, 5);

  about_pb_ = named(new QPushButton(QStringLiteral("О драйвере..."), this), "about_pb");
  grid->addWidget(about_pb_, 3, 0);
  progress_bar_ = named(new QProgressBar(this), "progress_bar");
  progress_bar_->setRange(0, 0);
  progress_bar_->setValue(0);
  progress_bar_->setTextVisible(false);
  grid->addWidget(progress_bar_, 3, 1);
  grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 3, 2);
  cancel_pb_ = named(new QPushButton(QStringLiteral("Отмена"), this), "cancel_pb");
  grid->addWidget(cancel_pb_, 3, 3);
  apply_pb_ = named(new QPushButton(QStringLiteral("Ок"), this), "apply_pb");
  grid->addWidget(apply_pb_, 3, 4);

  QWidget* order[] = {
      model_cb_,           channel_cb_,  ip_address_le_, ip_port_sb_, ofd_channel_cb_, connection_status_le_,
      test_connection_pb_, settings_pb_, about_pb_,      cancel_pb_,  apply_pb_};
  setTabOrder(model_cb_, channel_cb_);
  setTabOrder(channel_cb_, com_port_cb_);
  setTabOrder(com_port_cb_, com_baudrate_cb_);
  setTabOrder(com_baudrate_cb_, ip_address_le_);
  // The four calls above put the COM fields between the channel and the address, so the loop
  // starts at index 2, the address. It links eight pairs, from address and port up to cancel and
  // apply.
  for (std::size_t i = 2; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);

  // Stops letters and a ninth digit from being typed. Text set by the program, as load_settings()
  // does, does not pass through the validator.
  user_password_le_->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[0-9]{8}")), this));

  connect(about_pb_, &QPushButton::clicked, this, &Properties::slot_show_about);
  connect(cancel_pb_, &QPushButton::clicked, this, &Properties::slot_cancel);
  connect(apply_pb_, &QPushButton::clicked, this, &Properties::slot_apply);
  connect(test_connection_pb_, &QPushButton::clicked, this, &Properties::slot_test_connection);
  connect(settings_pb_, &QPushButton::clicked, this, &Properties::slot_show_settings);
  // Connected before the lists are filled: adding the first channel changes the index from -1 to 0
  // and so sets which fields are enabled. If the loaded channel is that same first one,
  // load_settings() changes no index and emits nothing, so a later connection would miss it.
  connect(channel_cb_, qOverload<int>(&QComboBox::currentIndexChanged), this, &Properties::slot_change_channel);

  // The lists have to be filled before load_settings(), which finds the descriptions to select in
  // these maps.
  fill_choices(model_choices_, model_cb_, key::model);
  fill_choices(port_choices_, channel_cb_, key::port);
  fill_choices(com_file_choices_, com_port_cb_, key::com_file);
  fill_choices(baud_rate_choices_, com_baudrate_cb_, key::baud_rate);
  fill_choices(ofd_channel_choices_, ofd_channel_cb_, key::ofd_channel);
  load_settings();
  // Sized with the progress bar in view: a busy dialog shows it beside the buttons.
  dlg::fit_to_contents(this);
  progress_bar_->hide();
}

// Asks the driver for the choices of one setting and puts them both in the box, with the key as
// item data, and in the map from key to description. The answer is a JSON array of objects with
// "key" and "description"; text that does not parse gives an empty array and leaves the box empty.
void Properties::fill_choices(std::map<QString, QString>& map, QComboBox* box, const QString& settings_key) {
  device_.set_param_str(LIBKVIT_PARAM_MAPPING_KEY, settings_key);
  device_.util_mapping();
  const QString text = device_.get_param_str(LIBKVIT_PARAM_MAPPING_VALUE);
  const QJsonArray choices = QJsonDocument::fromJson(text.toUtf8()).array();
  for (const QJsonValue& choice : choices) {
    // Going through QVariant accepts a key given as a number or as text: 2 and "2" both become
    // "2", the form the settings are compared in.
    const QString choice_key = choice.toObject().value(QStringLiteral("key")).toVariant().toString();
    const QString description = choice.toObject().value(QStringLiteral("description")).toVariant().toString();
    map.emplace(choice_key, description);
    box->addItem(QIcon(), description, choice_key);
  }
}

void Properties::load_settings() {
  const QString text = device_.get_settings();
  initial_settings_.set_settings(text);
  // The edited copy starts from the full text, so settings this dialog has no field for go back to
  // the device unchanged.
  edited_settings_.set_settings(text);
  const auto value = [this](const QString& k) { return initial_settings_.get_single_setting(k); };
  // The boxes are selected by description, looked up from the stored key. An unknown key gives an
  // empty description, which matches no item of a box that is not editable, so the current
  // selection stays.
  channel_cb_->setCurrentText(port_choices_[value(key::port)]);
  model_cb_->setCurrentText(model_choices_[value(key::model)]);
  com_port_cb_->setCurrentText(value(key::com_file));
  com_baudrate_cb_->setCurrentText(baud_rate_choices_[value(key::baud_rate)]);
  ofd_channel_cb_->setCurrentText(ofd_channel_choices_[value(key::ofd_channel)]);
  ip_address_le_->setText(value(key::ip_address));
  ip_port_sb_->setValue(value(key::ip_port).toInt());
  user_password_le_->setText(value(key::user_password));
}

// Copies the fields into edited_settings_. Only the chosen channel's own fields are stored: port
// "0" takes the COM port and baud rate, "2" the address and IP port. With another channel, or for
// the fields of the one not chosen, the earlier values remain.
void Properties::store_settings() {
  edited_settings_.set_single_setting(key::model, model_cb_->currentData().toString());
  edited_settings_.set_single_setting(key::user_password, user_password_le_->text());
  const QString port = channel_cb_->currentData().toString();
  edited_settings_.set_single_setting(key::port, port);
  if (port == QLatin1String("0")) {
    edited_settings_.set_single_setting(key::com_file, com_port_cb_->currentText());
    edited_settings_.set_single_setting(key::baud_rate, com_baudrate_cb_->currentData().toString());
  } else if (port == QLatin1String("2")) {
    edited_settings_.set_single_setting(key::ip_address, ip_address_le_->text());
    edited_settings_.set_single_setting(key::ip_port, QString::number(ip_port_sb_->value()));
  }
  edited_settings_.set_single_setting(key::ofd_channel, ofd_channel_cb_->currentData().toString());
}

// Shows the driver's last error as "[code] description". It has to run before any further device
// call, which could replace that error.
void Properties::show_error() {
  const int code = device_.error_code();
  const QString text = device_.error_description();
  connection_status_le_->setText(QStringLiteral("[%1] %2").arg(code).arg(text));
  ts::driver::dialogs::fit_text_field(connection_status_le_);
}

// Stores the fields and hands the whole settings text to the device. False means the device
// refused it and the reason is already on display, so callers just stop.
bool Properties::give_edited_settings() {
  store_settings();
  if (device_.set_settings(edited_settings_.get_settings()) == 0) return true;
  show_error();
  return false;
}

void Properties::slot_apply() {
  // Settings the device refuses are shown, and the dialog stays open to correct them.
  if (!give_edited_settings()) return;
  // The device is meant to keep these settings now, so a later cancel must not put the first ones
  // back.
  settings_changed_ = false;
  close();
}

// Only "Отмена" gives the device its first settings back: closing the window by its title bar
// or with Escape leaves the device the settings it has at that moment.
void Properties::slot_cancel() {
  // Set by the connection test and by opening the register's settings, since both give the device
  // the edited fields before they are confirmed. If neither was used, there is nothing to restore.
  if (settings_changed_) {
    device_.set_settings(initial_settings_.get_settings());
    settings_changed_ = false;
  }
  close();
}

// Gives the edited settings to the device, opens it, asks for its status and shows either the
// device's identity or the first error. Each step runs only if the one before it succeeded.
void Properties::slot_test_connection() {
  // Set before the settings are handed over, so cancelling restores the first ones even after a
  // failed test.
  settings_changed_ = true;
  if (give_edited_settings()) {
    if (device_.open() != 0) {
      show_error();
    } else {
      // query_data() takes the kind of data from this parameter and leaves its answer in the
      // parameters read below, so the order is fixed.
      device_.set_param_int(LIBKVIT_PARAM_DATA_TYPE, LIBKVIT_DT_STATUS);
      if (device_.query_data() != 0) {
        show_error();
      } else {
        const bool fiscal = device_.get_param_bool(LIBKVIT_PARAM_FISCAL);
        const QString serial = device_.get_param_str(LIBKVIT_PARAM_SERIAL_NUMBER);
        const QString model = device_.get_param_str(LIBKVIT_PARAM_MODEL_NAME);
        const QString firmware = device_.get_param_str(LIBKVIT_PARAM_UNIT_VERSION);
        // The four texts are substituted in one arg() call, so a "%2" inside a model name would
        // stay as it is and not be filled in by a later substitution.
        connection_status_le_->setText(
            QStringLiteral("%1, №%2, версия: %3, %4")
                .arg(model, serial, firmware, fiscal ? QStringLiteral("ФИСК") : QStringLiteral("НЕ ФИСК")));
        ts::driver::dialogs::fit_text_field(connection_status_le_);
      }
    }
  }
  // Runs on success and failure alike, so a test leaves no connection open; errors have been shown
  // by then.
  device_.close();
}

void Properties::slot_show_settings() {
  settings_changed_ = true;
  if (give_edited_settings()) {
    if (device_.open() == 0) {
      // Works over the same link, so the device has to stay open as long as this window exists.
      // exec() blocks until it is closed, and the window is destroyed at the end of this block,
      // before device_.close().
      Kkt_settings settings(this, device_.link());
      settings.exec();
    } else {
      show_error();
    }
  }
  device_.close();
}

void Properties::slot_show_about() {
  auto* about = new About(this, version_);
  // Deletes the window when it is closed; otherwise each opening would leave one more child alive
  // until this dialog is destroyed.
  about->setAttribute(Qt::WA_DeleteOnClose);
  about->exec();
}

// Enables the fields the chosen channel uses: the COM pair for "0", the address and port for "2",
// neither pair for other keys. An index of -1, an empty selection, has no data and disables both
// pairs.
void Properties::slot_change_channel(int index) {
  const QString port = channel_cb_->itemData(index).toString();
  const bool com = port == QLatin1String("0");
  const bool tcp = port == QLatin1String("2");
  com_port_cb_->setEnabled(com);
  com_baudrate_cb_->setEnabled(com);
  ip_address_le_->setEnabled(tcp);
  ip_port_sb_->setEnabled(tcp);
}

// Disabling a group box disables its children, but Qt keeps a child that was disabled on its own
// disabled when the box is enabled again, so the choice made by slot_change_channel() survives a
// busy period.
void Properties::set_busy(bool busy) {
  for (QWidget* w : std::initializer_list<QWidget*>{model_gb_, connection_settings_gb_, connection_gb_, about_pb_,
                                                    cancel_pb_, apply_pb_})
    w->setEnabled(!busy);
  progress_bar_->setVisible(busy);
}
