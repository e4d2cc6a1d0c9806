// One function per device operation: each ignores its arguments, calls the operation of the
// heap's device and returns its result (0, or -1 with the reason in the device's error).
#include "device/device_base.h"
#include "duktape/kvit/kvit_parts.h"
#include "duktape/kvit/native.h"

namespace ts::driver::kvit {

namespace {

// Pairs the name a script calls with the member function that runs. An entry carries no identifier
// of its own: its position in the table below serves as one, stored as the magic number of the
// registered function.
struct operation_entry {
  const char* name;
  // A pointer to member, so it needs an object to be called on. If the member is virtual, the call
  // still reaches the override of the device's actual class.
  int (device_base::*operation)();
};

// The first row gets magic 0, so runCommand is 0, beep 1, openDrawer 2 and cut 3. Rows may be
// added or moved freely, because registration and lookup both count from this same array and no
// number is written down elsewhere. Each member must take no arguments and return int. Names
// should stay distinct, since they become properties of one object, while several names may share
// a member, as the last four do.
const operation_entry operations[] = {
    {"runCommand", &device_base::run_command},
    {"beep", &device_base::beep},
    {"openDrawer", &device_base::open_drawer},
    {"cut", &device_base::cut},
    {"deviceReboot", &device_base::device_reboot},
    {"openShift", &device_base::open_shift},
    {"initDevice", &device_base::init_device},
    {"queryData", &device_base::query_data},
    {"cashIncome", &device_base::cash_income},
    {"cashOutcome", &device_base::cash_outcome},
    {"openReceipt", &device_base::open_receipt},
    {"cancelReceipt", &device_base::cancel_receipt},
    {"closeReceipt", &device_base::close_receipt},
    {"checkDocumentClosed", &device_base::check_document_closed},
    {"receiptTotal", &device_base::receipt_total},
    {"receiptTax", &device_base::receipt_tax},
    {"registration", &device_base::registration},
    {"payment", &device_base::payment},
    {"report", &device_base::report},
    {"printText", &device_base::print_text},
    {"printCliche", &device_base::print_cliche},
    {"printBarcode", &device_base::print_barcode},
    {"printPicture", &device_base::print_picture},
    {"printPictureByNumber", &device_base::print_picture_by_number},
    {"clearPictures", &device_base::clear_pictures},
    {"writeDeviceSettingRaw", &device_base::write_device_setting_raw},
    {"readDeviceSettingRaw", &device_base::read_device_setting_raw},
    {"commitSettings", &device_base::commit_settings},
    {"initSettings", &device_base::init_settings},
    {"resetSettings", &device_base::reset_settings},
    {"writeDateTime", &device_base::write_date_time},
    {"fnOperation", &device_base::fn_operation},
    {"fnQueryData", &device_base::fn_query_data},
    {"fnWriteAttributes", &device_base::fn_write_attributes},
    {"operatorLogin", &device_base::operator_login},
    {"readDeviceSetting", &device_base::read_device_setting},
    {"writeDeviceSetting", &device_base::write_device_setting},
    {"beginReadRecords", &device_base::begin_read_records},
    {"readNextRecord", &device_base::read_next_record},
    {"endReadRecords", &device_base::end_read_records},
    {"initMgm", &device_base::init_mgm},
    {"utilFormTlv", &device_base::util_form_tlv},
    {"utilFormNomenclature", &device_base::util_form_nomenclature},
    {"utilMapping", &device_base::util_mapping},
    {"readModelFlags", &device_base::read_model_flags},
    {"lineFeed", &device_base::line_feed},
    {"downloadPicture", &device_base::download_picture},
    {"utilTagInfo", &device_base::util_tag_info},
    {"downloadPixelBuffer", &device_base::download_pixel_buffer},
    {"printPixelBuffer", &device_base::print_pixel_buffer},
    {"parseMarkingCode", &device_base::parse_marking_code},
    {"uploadPictureMemory", &device_base::upload_picture_memory},
    {"uploadPixelBufferMemory", &device_base::upload_pixel_buffer_memory},
    {"disableOfdChannel", &device_base::disable_ofd_channel},
    {"enableOfdChannel", &device_base::enable_ofd_channel},
    {"beginMarkingCodeValidation", &device_base::begin_marking_code_validation},
    {"cancelMarkingCodeValidation", &device_base::cancel_marking_code_validation},
    {"getMarkingCodeValidationStatus", &device_base::get_marking_code_validation_status},
    {"acceptMarkingCode", &device_base::accept_marking_code},
    {"declineMarkingCode", &device_base::decline_marking_code},
    {"updateFnmKeys", &device_base::update_fnm_keys},
    {"writeSalesNotice", &device_base::write_sales_notice},
    {"checkMarkingCodeValidationsReady", &device_base::check_marking_code_validations_ready},
    {"clearMarkingCodeValidationResult", &device_base::clear_marking_code_validation_result},
    {"pingMarkingServer", &device_base::ping_marking_server},
    {"getMarkingServerStatus", &device_base::get_marking_server_status},
    // Not carried out by this driver: error 11 and -1.
    {"beginNonfiscalDocument", &device_base::not_supported},
    {"endNonfiscalDocument", &device_base::not_supported},
    {"continuePrint", &device_base::not_supported},
    {"callScript", &device_base::not_supported},
};

// The one native behind every row. An operation that fails is an ordinary return of -1 to the
// script, which has to look at the value; only a C++ exception out of the operation becomes a
// script Error, through `guarded`.
duk_ret_t call_operation(duk_context* ctx) {
  // Taken before `guarded` because it may raise, and at this point no C++ object exists whose
  // destructor the jump would skip.
  device_base& device = device_of(ctx);
  // The magic is used as an index without a range check, so this native must be registered only by
  // the loop in define_operations, which hands out numbers below the table's length.
  const operation_entry& entry = operations[duk_get_current_magic(ctx)];
  return guarded(ctx, [&] {
    // The operation finishes before its result is pushed, and the 1 returned after it tells the
    // engine that the value on top is the function's result.
    duk_push_int(ctx, (device.*entry.operation)());
    return 1;
  });
}

}  // namespace

void define_operations(duk_context* ctx, duk_idx_t kvit) {
  int magic = 0;
  // The postfix increment passes the row's own index and then moves on, which keeps the magic
  // equal to the position that call_operation reads. With any_arguments the engine neither pads
  // nor cuts the call, which is harmless as the arguments are never read.
  for (const operation_entry& entry : operations)
    define_function(ctx, kvit, function_entry{entry.name, &call_operation, any_arguments}, magic++);
}

}  // namespace ts::driver::kvit
