// The receipt page: a shift, a receipt of a chosen type with its requisites, its positions,
// payments and tax, its closing or cancelling. The requisite records go out with the operation
// that uses them and are cleared once it succeeds; a failed operation keeps them for a retry.

#include <QRegExp>

#include "dialogs/agent_supplier_dialogs.h"
#include "dialogs/buyers_dialog.h"
#include "dialogs/code_dialogs.h"
#include "dialogs/mark_data_dialog.h"
#include "dialogs/reason_dialogs.h"
#include "helpers/page_helpers.h"
#include "libkvit.h"
#include "pages/page_dialogs.h"
#include "ui_mainwindow.h"
#include "window/main_window.h"

namespace ts::driver_test::ui {

using ts::driver::command_type;

namespace {

// A unit text that carries a measure code: one to three digits, a blank and a hyphen.
bool has_unit_code(const QString& text) {
  // The match must begin at position 0: "12 - x" has a code, while "x" or "1234 - x" has none.
  // This check comes before combo_item_code, so that a unit typed as plain text is not taken for a
  // code. The expression is static, so it is compiled once.
  static const QRegExp coded(QStringLiteral("^[0-9]{1,3}\\ \\-"));
  return coded.indexIn(text) == 0;
}

}  // namespace

// Lifts the lock that on_btnMarkData_clicked puts on the quantity and the unit for a checked mark.
// It runs after a receipt is opened and after a position is registered, when no mark is selected
// for the next position. The quantity itself keeps its value.
void MainWindow::unlock_position_unit() {
  ui->sbReceiptItemQuantity->setEnabled(true);
  ui->cbReceiptItemUnitName->setEnabled(true);
  ui->cbReceiptItemUnitName->setCurrentIndex(0);
  ui->txtReceiptItemFraction->clear();
}

void MainWindow::on_btnShiftOpen_clicked() {
  kvit.setParam(LIBKVIT_PARAM_REPORT_ELECTRONICALLY, ui->chbReceiptRegnNotPrint->isChecked());
  // The label changes only when the command succeeds, so a failed opening leaves the shown state
  // as it was.
  if (async_func(command_type::OPEN_SHIFT) == 0) ui->lblShiftState->setText(QStringLiteral("Смена открыта"));
}

void MainWindow::on_btnOpenReceipt_clicked() {
  // Each compound tag takes the parameters set since the last command, so all of them are
  // formed first; a tag that cannot be formed stops the opening before anything else is set.
  const auto formed = [this](int result) {
    // A non-zero result shows the driver's status and stops the handler. The calls are joined with
    // ||, so after the first failure no further tag is formed and the status shown belongs to that
    // tag.
    if (result == 0) return true;
    show_error_status();
    return false;
  };
  if (!formed(correction_reason.build_tlv(kvit))) return;
  if (ffd_version_code_ == 4) {
    if (!formed(buyers_data.build_tlv(kvit)) || !formed(operations_requisit.build_tlv(kvit)) ||
        !formed(industry_props.build_tlv(kvit)))
      return;
  }
  correction_reason.apply_to_receipt(kvit);
  // The format version decides what goes with the receipt: version 3 takes the agent and supplier
  // data, version 4 the operation and industry requisites formed above. With another version none
  // of these is applied.
  if (ffd_version_code_ == 3) {
    agent_data.apply_to_receipt(kvit);
    supplier_data.apply_to_receipt(kvit);
  } else if (ffd_version_code_ == 4) {
    operations_requisit.apply_to_receipt(kvit);
    industry_props.apply_to_receipt(kvit);
  }
  const int receipt_type = code_of(ui->cbReceiptRegType);
  kvit.setParam(LIBKVIT_PARAM_RECEIPT_TYPE, receipt_type);
  const int tax_system = code_of(ui->cbReceiptRegTaxSystem);
  // A code of 0 is not sent, so the receipt then goes without tag 1055.
  if (tax_system != 0) kvit.setParam(1055, tax_system);
  kvit.setParam(LIBKVIT_PARAM_RECEIPT_ELECTRONICALLY, ui->chbReceiptRegnNotPrint->isChecked());
  if (!ui->txtRecipientAddress->text().isEmpty()) kvit.setParam(1008, ui->txtRecipientAddress->text().toStdWString());
  // Version 3 passes the buyer's name and INN only, which need no compound tag; version 4 applies
  // the record whose tag was formed at the start.
  if (ffd_version_code_ == 3) {
    buyers_data.apply_name_inn(kvit);
  } else if (ffd_version_code_ == 4) {
    buyers_data.apply_to_receipt(kvit);
  }
  if (async_func(command_type::OPEN_RECEIPT) != 0) return;

  // The driver may have opened a shift together with the receipt, so the shift label has to follow
  // here too.
  if (kvit.getParamBool(LIBKVIT_PARAM_SHIFT_AUTO_OPENED)) ui->lblShiftState->setText(QStringLiteral("Смена открыта"));
  // A non-zero type marks a receipt as open; cancelling and closing pass 0.
  update_receipt_state(static_cast<std::uint8_t>(receipt_type));
  // The records are cleared whichever version was used. Agent, supplier and industry data also
  // serve positions, so without this the receipt's entries would be sent with its first position.
  correction_reason.clear();
  agent_data.clear();
  supplier_data.clear();
  buyers_data.clear();
  operations_requisit.clear();
  industry_props.clear();
  unlock_position_unit();
}

void MainWindow::on_btnReceiptItemRegistration_clicked() {
  const auto formed = [this](int result) {
    if (result == 0) return true;
    show_error_status();
    return false;
  };
  // All compound tags are formed before the position's own parameters are set, for the same reason
  // as when opening a receipt. The agent and supplier tags are formed whatever the version, the
  // industry tag only for version 4.
  if (!formed(agent_data.build_tlv(kvit)) || !formed(supplier_data.build_tlv(kvit))) return;
  if (ffd_version_code_ == 4 && !formed(industry_props.build_tlv(kvit))) return;

  QString mark_error;
  const int marked = mark_data.apply_to_position(kvit, &mark_error);
  if (marked != 0) {
    // The mark record may give a message of its own; when it gives none, the failure is the
    // driver's and its status is shown.
    if (mark_error.isEmpty()) {
      show_error_status();
    } else {
      show_error_text(mark_error);
    }
    return;
  }
  agent_data.apply_to_position(kvit);
  supplier_data.apply_to_position(kvit);
  if (ffd_version_code_ == 4) {
    nomenclature_codes.apply_to_position(kvit);
    industry_props.apply_to_position(kvit);
  }
  kvit.setParam(LIBKVIT_PARAM_TAX_MODE, code_of(ui->cbReceiptItemTaxMode));
  // These two flags are sent only when ticked, so an unticked box sets nothing rather than false.
  if (ui->chbReceiptItemNotCalcTaxSum->isChecked()) kvit.setParam(LIBKVIT_PARAM_USE_ONLY_TAX_TYPE, true);
  if (ui->chbReceiptItemCommodityPiece->isChecked()) kvit.setParam(LIBKVIT_PARAM_COMMODITY_PIECE, true);
  kvit.setParam(LIBKVIT_PARAM_PRICE, ui->sbReceiptItemPrice->value());
  kvit.setParam(LIBKVIT_PARAM_QUANTITY, ui->sbReceiptItemQuantity->value());
  // A cost of 0 counts as not filled in: the position then goes with price and quantity alone. The
  // discount and excise sums below follow this rule, whereas the tax sum is sent even when it is
  // 0.
  if (ui->sbReceiptItemCost->value() != 0.0) kvit.setParam(LIBKVIT_PARAM_POSITION_SUM, ui->sbReceiptItemCost->value());
  kvit.setParam(LIBKVIT_PARAM_TAX_TYPE, code_of(ui->cbReceiptItemTaxSystem));
  kvit.setParam(LIBKVIT_PARAM_TAX_SUM, ui->sbReceiptItemTaxSum->value());
  kvit.setParam(LIBKVIT_PARAM_DEPARTMENT, QString::number(ui->sbNumberDepartment->value()).toStdWString());
  kvit.setParam(1212, code_of(ui->cbReceiptItemType));
  kvit.setParam(1214, code_of(ui->cbReceiptItemPaymentType));
  if (ui->sbReceiptItemInfoDiscount->value() != 0.0)
    kvit.setParam(LIBKVIT_PARAM_INFO_DISCOUNT_SUM, ui->sbReceiptItemInfoDiscount->value());
  kvit.setParam(LIBKVIT_PARAM_COMMODITY_NAME, ui->txtReceiptItemName->text().toStdWString());

  const QString unit = ui->cbReceiptItemUnitName->currentText();
  // Version 3 sends the unit as free text under tag 1197. Version 4 sends a numeric code, and a
  // text without one sends no unit at all.
  if (ffd_version_code_ == 3) {
    if (!unit.isEmpty()) kvit.setParam(1197, unit.toStdWString());
  } else if (ffd_version_code_ == 4 && has_unit_code(unit)) {
    const int unit_code = combo_item_code(unit);
    kvit.setParam(LIBKVIT_PARAM_MEASUREMENT_UNIT, unit_code);
    // The fractional quantity goes only with unit code 0, so a text such as "1/2" left in the
    // field is not sent with another unit.
    if (unit_code == 0 && !ui->txtReceiptItemFraction->text().isEmpty())
      kvit.setParam(LIBKVIT_PARAM_MARKING_FRACTIONAL_QUANTITY, ui->txtReceiptItemFraction->text().toStdWString());
  }
  if (ui->sbReceiptItemExciseSum->value() != 0.0) kvit.setParam(1229, ui->sbReceiptItemExciseSum->value());
  const std::pair<int, const QLineEdit*> texts[] = {{1231, ui->txtReceiptItemCustomsDeclarationNumber},
                                                    {1230, ui->txtReceiptItemCountryOfOriginCode},
                                                    {1191, ui->txtAdItemProperty}};
  for (const auto& [tag, field] : texts)
    if (!field->text().isEmpty()) kvit.setParam(tag, field->text().toStdWString());
  if (async_func(command_type::REGISTRATION) != 0) return;

  mark_data.clear();
  agent_data.clear();
  supplier_data.clear();
  nomenclature_codes.clear();
  industry_props.clear();
  // selected_mark counts from 1, with 0 for none, so 3 means the element at index 2. The upper
  // bound guards against a number beyond the end of the history.
  if (selected_mark > 0 && selected_mark <= static_cast<int>(mark_history.size()))
    mark_history[static_cast<std::size_t>(selected_mark - 1)].set_used(true);
  selected_mark = 0;
  unlock_position_unit();
}

void MainWindow::on_btnReceiptRegistrationPayment_clicked() {
  kvit.setParam(LIBKVIT_PARAM_PAYMENT_TYPE, code_of(ui->cbReceiptPaymentType));
  kvit.setParam(LIBKVIT_PARAM_PAYMENT_SUM, ui->sbReceiptPaymentSum->value());
  if (async_func(command_type::PAYMENT) != 0) return;
  // The remainder and the change are results of this payment, so they are read only after it
  // succeeds; a failed payment leaves the earlier figures shown.
  ui->txtReceiptRemainder->setText(QString::number(kvit.getParamDouble(LIBKVIT_PARAM_REMAINDER), 'f', 2));
  ui->txtReceiptChange->setText(QString::number(kvit.getParamDouble(LIBKVIT_PARAM_CHANGE), 'f', 2));
}

void MainWindow::on_btnReceiptRegistrationTax_clicked() {
  kvit.setParam(LIBKVIT_PARAM_TAX_TYPE, code_of(ui->cbReceiptTaxType));
  kvit.setParam(LIBKVIT_PARAM_TAX_SUM, ui->sbReceiptTaxSum->value());
  async_func(command_type::RECEIPT_TAX);
}

void MainWindow::on_btnReceiptCancel_clicked() {
  if (async_func(command_type::CANCEL_RECEIPT) != 0) return;
  update_receipt_state(0);
  // The positions are gone with the cancelled receipt, so their marks count as unused again. The
  // history itself stays, and a mark already checked can be selected for the next receipt.
  for (MarkValidation& check : mark_history) check.set_used(false);
  selected_mark = 0;
}

void MainWindow::on_btnCloseReceipt_clicked() {
  // Closing takes the payment type from the same combo box as a separate payment does.
  kvit.setParam(LIBKVIT_PARAM_PAYMENT_TYPE, code_of(ui->cbReceiptPaymentType));
  if (async_func(command_type::CLOSE_RECEIPT) != 0) return;
  update_receipt_state(0);
  // Unlike cancelling, closing drops the whole history. The selected number is reset along with
  // it, since it would point to an entry that no longer exists.
  mark_history.clear();
  selected_mark = 0;
}

// The requisite dialogs ------------------------------------------------------------------

void MainWindow::on_btnRecipientData_clicked() {
  // The dialog works on the window's own record through a pointer, as the other requisite dialogs
  // do. Nothing is sent here: the record waits for the operation that uses it.
  BuyersDataDialog dialog(this, &buyers_data, &ffd_version_code_);
  dialog.exec();
}

void MainWindow::on_btnReasonForCorrection_clicked() {
  ReasonsForCorrectionDialog dialog(this, &correction_reason);
  dialog.exec();
}

void MainWindow::on_btnReceiptAgentData_clicked() {
  AgentDataDialog dialog(this, &agent_data);
  dialog.exec();
}
// Receipt and position share one agent record. Data entered before the receipt is opened is
// cleared by the opening and has to be entered again for a position.
void MainWindow::on_btnPositionAgentData_clicked() { on_btnReceiptAgentData_clicked(); }

void MainWindow::on_btnReceiptSupplierData_clicked() {
  SupplierDataDialog dialog(this, &supplier_data);
  dialog.exec();
}
void MainWindow::on_btnPositionSupplierData_clicked() { on_btnReceiptSupplierData_clicked(); }

void MainWindow::on_btnReceiptIndustry_clicked() {
  IndustryPropsDialog dialog(this, &industry_props);
  dialog.exec();
}
// The industry record is likewise shared by receipt and position.
void MainWindow::on_btnIndustry_clicked() { on_btnReceiptIndustry_clicked(); }

void MainWindow::on_btnOperationsRequisit_clicked() {
  OperationsRequisitDialog dialog(this, &operations_requisit);
  dialog.exec();
}

void MainWindow::on_btnNomenclatureCode_clicked() {
  NomenclatureCodeDialog dialog(this, &nomenclature_codes);
  dialog.exec();
}

void MainWindow::on_btnMarkData_clicked() {
  {
    // The dialog gets the history and the selected number by pointer and can change both, so they
    // are examined only after it has closed. The block ends its life before the page's fields are
    // touched.
    MarkDataDialog dialog(this, &mark_data, &ffd_version_code_, &mark_history, &selected_mark);
    dialog.exec();
  }
  // An earlier selection may have locked these fields, so they are released first; the returns
  // below then leave them editable.
  ui->sbReceiptItemQuantity->setEnabled(true);
  ui->cbReceiptItemUnitName->setEnabled(true);
  ui->txtReceiptItemFraction->clear();
  if (selected_mark <= 0 || selected_mark > static_cast<int>(mark_history.size())) return;
  const MarkValidation& check = mark_history[static_cast<std::size_t>(selected_mark - 1)];
  // Only statuses 2 and 4 carry the checked quantity and unit over to the position.
  if (check.status() != 2 && check.status() != 4) return;
  ui->sbReceiptItemQuantity->setValue(check.quantity());
  // The lock keeps the position equal to what was checked. It lasts until the position is
  // registered, a receipt is opened or the mark dialog is used again.
  ui->sbReceiptItemQuantity->setEnabled(false);
  // The unit from the check is used as a position in the list, so the order of the combo box's
  // items must agree with it.
  ui->cbReceiptItemUnitName->setCurrentIndex(check.measurement_unit());
  ui->cbReceiptItemUnitName->setEnabled(false);
  ui->txtReceiptItemFraction->setText(check.fractional_quantity());
}

}  // namespace ts::driver_test::ui
