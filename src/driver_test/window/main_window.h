#pragma once

// The test program's one window: page buttons, the page stack, the right panel with the
// connection switch and the register's state, and the status bar. Every register command runs
// through `async_func`, off the GUI thread.

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QMainWindow>
#include <QProgressBar>
#include <QString>
#include <QTreeWidgetItem>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/command_type.h"
#include "records/requisite_records.h"
#include "wrapper/kvit.h"

namespace ts::driver_test::ui {

class Ui_MainWindow;

// The loader library that the program binds, found beside the program.
inline const wchar_t* const loader_library = L"libkvit10.so";

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  // Binds the driver through `library`; std::exception when it cannot be bound or gives no handle.
  explicit MainWindow(QWidget* parent = nullptr, const std::wstring& library = loader_library);
  ~MainWindow() override;

  // The runner: one command on Qt's global pool while a local event loop keeps the window
  // painting; its outcome in the status bar. 0 success, anything else a failure.
  int async_func(ts::driver::command_type command, bool show_status = true);
  int async_func(ts::driver::command_type command, int file_type, const wchar_t* path);

  void show_busy(bool show_status);
  void hide_busy();
  void show_success_status();
  void show_error_status();
  void show_error_text(const QString& text);

  int read_next_record_async(const std::wstring& id);
  int read_next_record_sync(const std::wstring& id);

  void update_receipt_state(std::uint8_t receipt_type);
  // Reads the FFD version of the register; `show_status` false keeps the status bar's text on
  // success.
  void update_ffd_version(bool show_status = true);

  QString settings_path() const { return settings_path_; }
  QString version_path() const { return version_path_; }
  QString qt_conf_path() const { return qt_conf_path_; }
  std::uint8_t ffd_version_code() const { return ffd_version_code_; }
  Protocol::Kvit::Kvit& wrapper() { return kvit; }
  // How long "Статус проверки" waits for a marking-code check; tests shorten it.
  void set_mark_poll_limit(std::chrono::milliseconds limit) { mark_poll_limit_ = limit; }

 public Q_SLOTS:
  void disabled_in_version();

 public:
  // The registration page: the default tax-system list rebuilt from the checked boxes (start-up
  // connects the boxes to it, so it is no slot named after a widget); the requisites sent,
  // false with nothing set when no tax system is checked; the OFD and marking-server settings,
  // false at the first refused write.
  void on_changeRegistrationTaxSystem();
  bool set_registration_params();
  bool write_exchange_settings();

 private Q_SLOTS:
  // The notice of a newer published version, once after the window shows; a failed download
  // leaves the copy of the last check to compare with.
  void check_version();
  // Downloads the published version file; its version of the test program, empty without one.
  QString get_last_version();
  void on_btnAbout_clicked();
  void on_btnEcrInfoPage_clicked();
  void on_btnEcrRegistration_clicked();
  void on_btnEcrReceipt_clicked();
  void on_btnReportPage_clicked();
  void on_btnIncomePage_clicked();
  void on_btnPrintPage_clicked();
  void on_btnMarkPage_clicked();
  void on_btnProgrammingPage_clicked();
  void on_btnFNPage_clicked();
  void on_btnLowLvlPage_clicked();
  void on_btnServicePage_clicked();
  void on_btnUpdatePage_clicked();
  void on_btnOtherPage_clicked();
  void on_btnReadDataPage_clicked();
  void on_btnJsonPage_clicked();
  void on_btnScriptsPage_clicked();
  void on_btnFnFnsPage_clicked();
  void on_btnFnCrptPage_clicked();
  void on_btnLogPage_clicked();

  // The information page.
  void on_btnQuery_clicked();
  // The registration page.
  void on_btnCalcRegNum_clicked();
  void on_btnReasonReregistration_clicked();
  void on_chbAutomaticMode_stateChanged(int state);
  void on_cbFFDVersion_currentIndexChanged(int index);
  void on_btnFNReadRegistrationData_clicked();
  void on_btnRegistrationFN_clicked();
  void on_btnReregestrationFN_clicked();
  void on_btnChangeFN_clicked();
  void on_btnCloseFN_clicked();

  void on_chkOpened_stateChanged(int state);
  void on_btnShowSettings_clicked();
  void on_btnCashierRegister_clicked();

  // The read-data page with its FN archive document (pages/read_data_page.cpp).
  void on_cbTypeReadData_currentIndexChanged(const QString& text);
  void on_btnReadData_clicked();
  void on_twReadDataDocTags_itemClicked(QTreeWidgetItem* item, int column);
  void on_twReadDataDocTags_itemChanged(QTreeWidgetItem* item, int column);
  void on_btnSaveDataFD_clicked();
  void on_btnPrintDocArchive_clicked();
  void on_btnSaveDocArchive_clicked();
  // The FN archive for the tax service (pages/fns_archive_page.cpp).
  void on_btnFnFnsDownload_clicked();
  void on_twFnFnsDocList_cellClicked(int row, int column);
  void on_btnFnFnsSaveFile_clicked();
  void on_btnFnFnsOpenFile_clicked();
  // The FN archive for the marking operator (pages/crpt_archive_page.cpp).
  void on_btnFnCrptDownload_clicked();
  void on_sbFnCrptDocNumStart_valueChanged(int value);
  void on_cbFnCrptDocType_currentIndexChanged(int index);
  void on_btnFnCrptSaveFile_clicked();
  void on_btnSalesOfLabeledProducts_clicked();
  // Receipt page (pages/receipt_page.cpp).
  void on_btnShiftOpen_clicked();
  void on_btnOpenReceipt_clicked();
  void on_btnReceiptItemRegistration_clicked();
  void on_btnReceiptRegistrationPayment_clicked();
  void on_btnReceiptRegistrationTax_clicked();
  void on_btnReceiptCancel_clicked();
  void on_btnCloseReceipt_clicked();
  void on_btnRecipientData_clicked();
  void on_btnReasonForCorrection_clicked();
  void on_btnReceiptAgentData_clicked();
  void on_btnPositionAgentData_clicked();
  void on_btnReceiptSupplierData_clicked();
  void on_btnPositionSupplierData_clicked();
  void on_btnReceiptIndustry_clicked();
  void on_btnIndustry_clicked();
  void on_btnOperationsRequisit_clicked();
  void on_btnNomenclatureCode_clicked();
  void on_btnMarkData_clicked();

  // Report, cash and other pages (pages/report_pages.cpp).
  void on_btnMakeReport_clicked();
  void on_btnMakeIncome_clicked();
  void on_btnMakeOutcome_clicked();
  void on_btnBeep_clicked();
  void on_btnBeepEx_clicked();
  void on_btnCut_clicked();
  void on_btnFeed_clicked();
  void on_btnOpenDrawer_clicked();
  void on_btnOpenDrawerEx_clicked();

  // Print page (pages/print_page.cpp).
  void on_btnPrintText_clicked();
  void on_btnPrintCliche_clicked();
  void on_btnPrintBarcode_clicked();
  void on_cbPrintBarcodeType_currentIndexChanged(const QString& text);
  void on_btnGetPathPrintPicture_clicked();
  void on_btnPrintImageByNumber_clicked();
  void on_btnPrintImageFromFile_clicked();

  // Marking page (pages/marking_page.cpp).
  void on_btnMarkStartCheck_clicked();
  void on_btnMarkStopCheck_clicked();
  void on_btnMarkStatusCheck_clicked();
  void on_btnMarkStatusCheckResult_clicked();
  void on_btnMarkApplyDisposal_clicked();
  void on_btnMarkCancelDisposal_clicked();
  void on_btnMarkClearBuffer_clicked();
  void on_btnMarkGetTimeCheck_clicked();
  void on_btnMarkStateCheckFN_clicked();
  void on_btnMarkStateCheckKKT_clicked();
  void on_btnStartCheckingServerISM_clicked();
  void on_btnResultISMCheck_clicked();
  void on_cbMarkStatusCode_currentIndexChanged(const QString& text);
  void on_cbMarkItemUnitName_currentIndexChanged(const QString& text);
  void on_cbMarkViewCode_currentIndexChanged(int index);
  void on_txtMarkCode_textChanged();
  // Programming page.
  void on_btnProgrammingReadSetting_clicked();
  void on_btnProgrammingWriteSetting_clicked();
  void on_btnProgrammingReadField_clicked();
  void on_btnProgrammingWriteField_clicked();
  void on_btnProgrammingTableInit_clicked();
  void on_btnGetPathLoadPicture_clicked();
  void on_btnProgrammingLoadImage_clicked();
  void on_btnProgrammingClearImage_clicked();
  void on_btnUploadPicture_clicked();
  // FN page: queries, the tag list and the OKP service.
  void on_btnFNGetTimeFromKKT_clicked();
  void on_btnFNGetTimeFromPC_clicked();
  void on_btnFNRunRequest_clicked();
  void on_btnAddLineInTagsValue_clicked();
  void on_btnDeleteLineInTagsValue_clicked();
  void on_btnDeleteListInTagsValue_clicked();
  void on_btnFormCompoundProps_clicked();
  void on_btnWriteCompoundProps_clicked();
  void on_btnCopyTLVList_clicked();
  void on_btnDeleteTLVList_clicked();
  void on_pbReadSettingsOKP_clicked();
  void on_pbWriteSettingsOKP_clicked();
  void on_pbReadFNOKP_clicked();
  void on_pbUpdateKeysFNMOKP_clicked();
  // Low-level page.
  void on_btnLowLvlRunCmd_clicked();
  void on_btnLowLvlClearHistory_clicked();
  // Service page.
  void on_btnServiceReadDateFromKKT_clicked();
  void on_btnServiceReadDateFromPC_clicked();
  void on_btnServiceSetupTime_clicked();
  void on_btnReadKKTNumberFN_clicked();
  void on_btnServiceInitDevice_clicked();
  void on_btnServiceInitFN_clicked();
  void on_btnServiceFullReset_clicked();
  void on_btnServiceReboot_clicked();
  void on_btnServiceEoTOff_clicked();
  void on_btnServiceEoTOn_clicked();
  // Update page.
  void on_btnUpdateGetPath_clicked();
  void on_btnUpdateLoad_clicked();
  void on_btnExport_clicked();
  void on_btnImport_clicked();
  // JSON and scripts pages.
  void on_btnJsonCheck_clicked();
  void on_btnJsonExecute_clicked();
  void on_btnJsonFormat_clicked();
  void on_btnJsonOpen_clicked();
  void on_btnJsonSave_clicked();
  void on_txtJsonTask_cursorPositionChanged();
  void on_btnScriptExecute_clicked();
  void on_btnScriptOpen_clicked();
  void on_btnScriptClear_clicked();
  // Logs page.
  void on_pbWriteLog_clicked();
  void on_pbSaveLogDriver_clicked();
  void on_pbSaveLogKKT_clicked();

 private:
  void init_gui();
  void init_paths();
  void apply_ffd_enabling(std::uint8_t code);
  void init_registration_page();
  std::array<std::pair<QCheckBox*, int>, 5> tax_system_boxes() const;
  bool write_setting(int id, int value);
  bool write_setting(int id, const QString& value);
  bool read_setting(int id);
  void run_registration(int operation, bool with_reasons);
  void show_page(QWidget* page);
  int dispatch_command(ts::driver::command_type command);
  int dispatch_file_command(ts::driver::command_type command, int file_type, const wchar_t* path);
  // Runs a dispatcher on the pool and waits in a local event loop; a wrapper exception becomes
  // -1 with its text shown.
  template <typename Dispatch>
  int run_on_pool(Dispatch dispatch, bool show_status, bool clear_on_success);
  // The receipt page's position widgets back to their free state: quantity and unit open, the
  // first unit, no fraction.
  void unlock_position_unit();
  // One marking-code status poll; -1 failed, 0 not ready, 1 ready with the result shown.
  int poll_mark_validation();
  // The tag list of the FN page: a new row, and every row as tag parameters (false with the
  // refusal shown when a value cannot be read).
  void add_tag_row();
  // The value editor of the row whose kind selector sent the change. add_tag_row connects each
  // selector to it; no form object carries the name, so it is no slot the form wires by name.
  void on_cbTypeTagValue_currentIndexChanged(int index);
  bool set_tag_row_params();
  // The rows sent with `command`, the table emptied on success; `nothing_to_send` in red for an
  // empty table.
  bool send_tag_rows(ts::driver::command_type command, const QString& nothing_to_send);
  // The register's clock into `into`; unchanged when the query fails.
  void read_register_clock(QDateTimeEdit* into);
  // A log saved by a command into a path chosen in the log save dialog, then confirmed.
  void save_log(const QString& proposed, const std::function<int(const QString&)>& run, const QString& confirmation);

  // The read-data page and the two FN archives.
  int read_records(int records_type, const std::function<void()>& header, const std::function<void()>& record);
  void read_fn_archive_document();
  void clear_fn_fns_state(bool full = true);
  void clear_fields();
  bool append_registration_tag(std::uint16_t tag, std::vector<std::uint8_t>& list, std::uint8_t n);
  void fn_crpt_change_current_doc(int number, int view);
  void clear_fn_crpt_store();

 public:
  // The requisite records that the dialogs fill and the receipt and registration pages send.
  CorrectionReason correction_reason;
  AgentData agent_data;
  SupplierData supplier_data;
  RegNumData reg_num_data;
  MarkData mark_data;
  BuyersData buyers_data;
  IndustryProps industry_props;
  OperationsRequisit operations_requisit;
  ReregistrationReasons reregistration_reasons;
  NomenclatureCodes nomenclature_codes;

 private:
  std::uint8_t ffd_version_code_ = 0;
  std::chrono::milliseconds mark_poll_limit_{60000};
  // The OFD exchange channel read from the register that the registration page's box has no
  // item for: the box then shows none, and the page writes this value back as it was read.
  int unlisted_exchange_channel_ = 0;

 public:
  std::vector<MarkValidation> mark_history;
  MarkValidation current_mark;
  // 1-based index into mark_history of the check chosen for the next position; 0 none.
  int selected_mark = 0;

 private:
  std::unique_ptr<Ui_MainWindow> ui;
  QProgressBar busy_bar;
  QString settings_path_;
  QString version_path_;
  QString qt_conf_path_;
  Protocol::Kvit::Kvit kvit;
};

}  // namespace ts::driver_test::ui
