/*
 * Builds the main window, hands the saved settings to the driver wrapper, switches pages, tracks
 * the register's state and opens the settings and About dialogs. Register commands follow one
 * pattern: parameters are set on kvit, async_func runs the command and waits, and answers are read
 * from kvit only after it returns 0. The connection box drives opening and closing, so code that
 * needs the connection changed sets the box. The FFD version read after opening is kept in
 * ffd_version_code_ and decides which widgets are enabled.
 */
#include "window/main_window.h"

#include <QCommonStyle>
#include <QDateTime>
#include <QFile>
#include <QRegExpValidator>
#include <QStatusBar>
#include <QTimer>

#include "dialogs/update_check.h"
#include "helpers/page_helpers.h"
#include "libkvit.h"
#include "settings/settings_files.h"
#include "ui_mainwindow.h"
#include "window/about.h"
#include "window/version_notice.h"

namespace ts::driver_test::ui {

using ts::driver::command_type;

// The order matters: setupUi creates the widgets that init_gui fills, and init_paths supplies
// settings_path_ before the file is opened. kvit is bound in the initialiser list, so a throw
// there ends construction before setupUi runs.
MainWindow::MainWindow(QWidget* parent, const std::wstring& library)
    : QMainWindow(parent), ui(std::make_unique<Ui_MainWindow>()), kvit(library) {
  ui->setupUi(this);
  init_gui();
  init_paths();
  QFile settings(settings_path_);
  if (settings.open(QIODevice::ReadOnly | QIODevice::Text)) {
    const QString text = QString::fromUtf8(settings.readAll());
    settings.close();
    kvit.setSettings(text.toStdWString());
  }
  // The zero timeout defers the update check until the event loop runs, so the constructor returns
  // without waiting for it.
  QTimer::singleShot(0, this, &MainWindow::check_version);
}

// Defined here because the header only forward-declares Ui_MainWindow, and unique_ptr needs the
// complete type to delete it.
MainWindow::~MainWindow() { ui.reset(); }

void MainWindow::init_gui() {
  const QCommonStyle style;
  const auto icon = [&style](QPushButton* button, QStyle::StandardPixmap pixmap) {
    button->setIcon(style.standardIcon(pixmap));
  };
  for (QPushButton* button : {ui->btnUpdateGetPath, ui->btnGetPathPrintPicture, ui->btnGetPathLoadPicture,
                              ui->btnJsonOpen, ui->btnScriptOpen})
    icon(button, QStyle::SP_DialogOpenButton);
  icon(ui->btnAddLineInTagsValue, QStyle::SP_DialogOkButton);
  icon(ui->btnDeleteLineInTagsValue, QStyle::SP_DialogCloseButton);
  for (QPushButton* button : {ui->btnDeleteListInTagsValue, ui->btnDeleteTLVList, ui->btnScriptClear})
    icon(button, QStyle::SP_DialogDiscardButton);
  icon(ui->btnCopyTLVList, QStyle::SP_ArrowUp);
  icon(ui->btnJsonSave, QStyle::SP_DialogSaveButton);
  icon(ui->btnJsonFormat, QStyle::SP_DialogResetButton);
  icon(ui->btnScriptExecute, QStyle::SP_MediaPlay);

  busy_bar.setMinimumSize(125, 20);
  busy_bar.setMaximumSize(125, 20);
  busy_bar.setRange(0, 0);
  busy_bar.setTextVisible(false);
  busy_bar.hide();
  // The status bar becomes the parent of busy_bar but never deletes it: as a member, the bar is
  // destroyed before the QMainWindow base deletes its children, and a destroyed child detaches
  // from its parent.
  ui->statusbar->addPermanentWidget(&busy_bar, 0);

  const QDateTime now = QDateTime::currentDateTime();
  for (QDateTimeEdit* edit : {ui->dtServiceCurrentTime, ui->dtServiceInitTime, ui->dtFNTime}) edit->setDateTime(now);

  ui->lblVersion->setText(QStringLiteral("Версия:\n%1").arg(QString::fromStdString(kvit.version())));

  // Accepts digits, a slash and digits, such as 1/2. The pattern of txtMarkFraction also demands
  // that neither number begins with 0, so it takes 1/2 and refuses 0/2.
  ui->txtReceiptItemFraction->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("^[0-9]+\\/[0-9]+$")), this));
  // Owned by the field, which the window owns.
  ui->txtMarkFraction->setValidator(
      new QRegExpValidator(QRegExp(QStringLiteral("^[1-9][0-9]*\\/[1-9][0-9]*$")), ui->txtMarkFraction));

  init_registration_page();

  ui->sbMarkItemQuantity->setEnabled(false);
  ui->cbMarkItemUnitName->setEnabled(false);
  ui->txtMarkFraction->setEnabled(false);
}

void MainWindow::init_paths() {
  const settings_paths paths = make_settings_paths();
  settings_path_ = paths.settings_json;
  version_path_ = paths.version_properties;
  qt_conf_path_ = paths.qt_conf;
}

// Pages ------------------------------------------------------------------------------------

void MainWindow::show_page(QWidget* page) { ui->stackedWidget->setCurrentWidget(page); }

void MainWindow::on_btnEcrInfoPage_clicked() { show_page(ui->pageEcrInfo); }
void MainWindow::on_btnEcrRegistration_clicked() {
  // Each visit through this button puts the FFD box back at its second item, dropping an earlier
  // choice. If that changes the index, the box's change handler runs before the page is shown.
  ui->cbFFDVersion->setCurrentIndex(1);
  show_page(ui->pageEcrRegistration);
}
void MainWindow::on_btnEcrReceipt_clicked() { show_page(ui->pageEcrReceipt); }
void MainWindow::on_btnReportPage_clicked() { show_page(ui->pageReport); }
void MainWindow::on_btnIncomePage_clicked() { show_page(ui->pageIncome); }
void MainWindow::on_btnPrintPage_clicked() { show_page(ui->pagePrint); }
void MainWindow::on_btnMarkPage_clicked() { show_page(ui->pageMark); }
void MainWindow::on_btnProgrammingPage_clicked() { show_page(ui->pageProgramming); }
void MainWindow::on_btnFNPage_clicked() { show_page(ui->pageFN); }
void MainWindow::on_btnLowLvlPage_clicked() { show_page(ui->pageLowLvl); }
void MainWindow::on_btnServicePage_clicked() { show_page(ui->pageService); }
void MainWindow::on_btnUpdatePage_clicked() { show_page(ui->pageUpdate); }
void MainWindow::on_btnOtherPage_clicked() { show_page(ui->pageOther); }
void MainWindow::on_btnReadDataPage_clicked() { show_page(ui->pageReadData); }
void MainWindow::on_btnJsonPage_clicked() { show_page(ui->pageJson); }
void MainWindow::on_btnScriptsPage_clicked() { show_page(ui->pageScripts); }
void MainWindow::on_btnFnFnsPage_clicked() {
  show_page(ui->pageFnFns);
  for (QLineEdit* field : {ui->txtFnFnsFile, ui->txtFnFnsSoft, ui->txtFnFnsFnNumber, ui->txtFnFnsRnEcr,
                           ui->txtFnFnsFfdVer, ui->txtFnFnsShiftCount, ui->txtFnFnsFdCount, ui->txtFnFnsCrc})
    field->setReadOnly(true);
}
void MainWindow::on_btnFnCrptPage_clicked() { show_page(ui->pageFnCrpt); }
void MainWindow::on_btnLogPage_clicked() { show_page(ui->pageLog); }

// Connection and register state ------------------------------------------------------------

void MainWindow::on_chkOpened_stateChanged(int state) {
  // The box is unchecked by code as well as by the user: a failed open clears it, which enters
  // this handler again. This value then tells whether there is anything to close.
  const bool was_open = kvit.isOpened();
  if (state == Qt::Unchecked) {
    ui->lblShiftState->clear();
    ui->lblReceiptState->clear();
    ui->lblVersionFFD->clear();
    // The quiet run keeps the status bar's text, such as the error that led to the uncheck. A
    // failed close is still reported.
    if (was_open) async_func(command_type::CLOSE_DEVICE, false);
    return;
  }
  if (state != Qt::Checked) return;
  if (async_func(command_type::OPEN_DEVICE) != 0) {
    ui->chkOpened->setChecked(false);
    return;
  }
  ui->statusbar->setStyleSheet(QStringLiteral("color: red"));
  ui->statusbar->showMessage(QStringLiteral("Открыто!"), 1500);

  // This parameter chooses what QUERY_DATA answers, so it is set anew before each query. A failed
  // query ends the handler, and the remaining states are not read.
  kvit.setParam(LIBKVIT_PARAM_DATA_TYPE, LIBKVIT_DT_SHIFT_STATE);
  if (async_func(command_type::QUERY_DATA) != 0) return;
  static const char* const shift_texts[] = {"Смена закрыта", "Смена открыта", "Смена истекла"};
  // With an unsigned byte the upper check is enough: -1 turns into 255, past the three texts, and
  // the label stays unchanged.
  const auto shift = static_cast<std::uint8_t>(kvit.getParamInt(LIBKVIT_PARAM_SHIFT_STATE));
  if (shift < std::size(shift_texts)) ui->lblShiftState->setText(QString::fromUtf8(shift_texts[shift]));

  kvit.setParam(LIBKVIT_PARAM_DATA_TYPE, LIBKVIT_DT_RECEIPT_STATE);
  if (async_func(command_type::QUERY_DATA) != 0) return;
  update_receipt_state(static_cast<std::uint8_t>(kvit.getParamInt(LIBKVIT_PARAM_RECEIPT_TYPE)));

  update_ffd_version();
}

// The receipt type is the index into the texts: 4 gives "Чек расхода". Types 3 and 6 are gaps;
// these, like values above 10, leave the label unchanged.
void MainWindow::update_receipt_state(std::uint8_t receipt_type) {
  static const char* const texts[] = {"Чек закрыт",
                                      "Чек прихода",
                                      "Чек возврата\n прихода",
                                      nullptr,
                                      "Чек расхода",
                                      "Чек возврата\n расхода",
                                      nullptr,
                                      "Чек коррекции\n прихода",
                                      "Чек коррекции\n возврата прихода",
                                      "Чек коррекции\n расхода",
                                      "Чек коррекции\n возврата расхода"};
  if (receipt_type < std::size(texts) && texts[receipt_type] != nullptr)
    ui->lblReceiptState->setText(QString::fromUtf8(texts[receipt_type]));
}

// A failed query returns before ffd_version_code_ is touched, so the stored code and the enabled
// widgets stay as the last successful read left them.
void MainWindow::update_ffd_version(bool show_status) {
  kvit.setParam(LIBKVIT_PARAM_FN_DATA_TYPE, LIBKVIT_FNDT_FFD_VERSIONS);
  if (async_func(command_type::FN_QUERY_DATA, show_status) != 0) return;
  const FfdVersion version = FfdVersion::from_driver_version(kvit.getParamInt(LIBKVIT_PARAM_FFD_VERSION));
  ffd_version_code_ = version.code();
  ui->lblVersionFFD->setText(QStringLiteral("Версия ФФД: ") + version.name());
  apply_ffd_enabling(ffd_version_code_);
}

void MainWindow::disabled_in_version() { apply_ffd_enabling(ffd_version_code_); }

// Codes other than 3 and 4, the initial 0 included, change nothing. Code 4 disables the receipt's
// agent and supplier buttons and enables the second group, marking page button included; code 3
// does the reverse.
void MainWindow::apply_ffd_enabling(std::uint8_t code) {
  if (code != 3 && code != 4) return;
  const bool ffd_1_2 = code == 4;
  for (QWidget* widget :
       {static_cast<QWidget*>(ui->btnReceiptAgentData), static_cast<QWidget*>(ui->btnReceiptSupplierData)})
    widget->setEnabled(!ffd_1_2);
  for (QWidget* widget : {static_cast<QWidget*>(ui->btnMarkPage), static_cast<QWidget*>(ui->btnReceiptIndustry),
                          static_cast<QWidget*>(ui->btnOperationsRequisit), static_cast<QWidget*>(ui->label_32),
                          static_cast<QWidget*>(ui->btnIndustry), static_cast<QWidget*>(ui->btnNomenclatureCode),
                          ui->tab_5, static_cast<QWidget*>(ui->btnSalesOfLabeledProducts)})
    widget->setEnabled(ffd_1_2);
}

void MainWindow::on_btnCashierRegister_clicked() {
  kvit.setParam(1021, ui->txtCashierName->text().toStdWString());
  kvit.setParam(1203, ui->txtCashierInn->text().toStdWString());
  async_func(command_type::OPERATOR_LOGIN);
}

void MainWindow::on_btnShowSettings_clicked() {
  // Clearing the box runs its handler at once, so the device is closed before the properties
  // dialog appears. The settings are saved before the box is set again, which reopens the device.
  // If that open fails, the handler clears the box.
  const bool was_checked = ui->chkOpened->isChecked();
  if (was_checked) ui->chkOpened->setChecked(false);
  kvit.showProperties(LIBKVIT_GUI_PARENT_QT, this);
  save_settings_json(settings_path_, QString::fromStdWString(kvit.getSettings()));
  if (was_checked) ui->chkOpened->setChecked(true);
}

// Version notice and About ---------------------------------------------------------------

void MainWindow::check_version() {
  namespace dlg = ts::driver::dialogs;
  const dlg::update_check_result r = dlg::check_for_update(this, QString());
  // A check that failed leaves the copy of the last one in place, and that copy is read.
  const QString latest =
      r.result == dlg::update_check_result::outcome::failed ? published_version(version_path_) : r.latest;
  const QString current = QString::fromStdString(kvit.version());
  if (!version_notice_due(current, latest, suppressed_version(qt_conf_path_))) return;
  show_version_notice(this, latest, qt_conf_path_, QUrl(dlg::release_notes_url()));
}

QString MainWindow::get_last_version() {
  (void)ts::driver::dialogs::check_for_update(this, QString::fromStdString(kvit.version()));
  // The version comes from the file, not from the check's result, so after a failed download the
  // earlier copy still answers.
  return published_version(version_path_);
}

void MainWindow::on_btnAbout_clicked() {
  About about(this, ui->lblVersion->text(), &kvit);
  about.exec();
}

}  // namespace ts::driver_test::ui
