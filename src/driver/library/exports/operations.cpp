// Exported device operations: each runs one operation of the handle's device on the driver
// thread and returns its result.
#include "libkvit.h"
#include "library/exports/copy_text_out.h"
#include "library/exports/frame.h"

using ts::driver::device_base;
namespace ex = ts::driver::exports;

// An export that reaches the device operation of its own name.
#define TS_DEVICE_OPERATION(operation)                                                                       \
  LIBKVIT_API int libkvit_##operation(libkvit_handle handle) {                                               \
    return ex::device_call("libkvit_" #operation, handle, -1, [](device_base& d) { return d.operation(); }); \
  }

// An export this driver does not carry out: error 11, whether or not the device is open. The
// device operations of the same names that some of these have stay for the script engine.
#define TS_NOT_SUPPORTED(operation)                                                                              \
  LIBKVIT_API int libkvit_##operation(libkvit_handle handle) {                                                   \
    return ex::device_call("libkvit_" #operation, handle, -1, [](device_base& d) { return d.not_supported(); }); \
  }

extern "C" {

// Each name below is used three times by the macro: as the exported symbol, as the text handed to
// device_call and as the member called. TS_DEVICE_OPERATION(open_receipt) gives
// libkvit_open_receipt, "libkvit_open_receipt" and d.open_receipt(). An entry therefore needs a
// device_base member of exactly that name, callable without arguments, and renaming an entry
// changes the library's C interface. Because these exports take only the handle, an operation's
// inputs and outputs travel as parameters, through the set and get functions of parameters.cpp.
TS_DEVICE_OPERATION(open_receipt)
TS_DEVICE_OPERATION(registration)
TS_DEVICE_OPERATION(receipt_tax)
TS_DEVICE_OPERATION(payment)
TS_DEVICE_OPERATION(close_receipt)
TS_DEVICE_OPERATION(cancel_receipt)
TS_DEVICE_OPERATION(check_document_closed)
TS_DEVICE_OPERATION(cash_income)
TS_DEVICE_OPERATION(cash_outcome)
TS_DEVICE_OPERATION(open_shift)
TS_DEVICE_OPERATION(report)
TS_DEVICE_OPERATION(operator_login)
TS_DEVICE_OPERATION(print_text)
TS_DEVICE_OPERATION(print_cliche)
TS_DEVICE_OPERATION(print_barcode)
TS_DEVICE_OPERATION(print_picture)
TS_DEVICE_OPERATION(print_picture_by_number)
TS_DEVICE_OPERATION(print_pixel_buffer)
TS_DEVICE_OPERATION(line_feed)
TS_DEVICE_OPERATION(cut)
TS_DEVICE_OPERATION(open_drawer)
TS_DEVICE_OPERATION(beep)
TS_DEVICE_OPERATION(clear_pictures)
TS_DEVICE_OPERATION(upload_picture_memory)
TS_DEVICE_OPERATION(upload_pixel_buffer_memory)
TS_DEVICE_OPERATION(download_picture)
TS_DEVICE_OPERATION(download_pixel_buffer)
TS_DEVICE_OPERATION(query_data)
TS_DEVICE_OPERATION(fn_query_data)
TS_DEVICE_OPERATION(read_model_flags)
TS_DEVICE_OPERATION(fn_operation)
TS_DEVICE_OPERATION(fn_write_attributes)
TS_DEVICE_OPERATION(begin_read_records)
TS_DEVICE_OPERATION(read_next_record)
TS_DEVICE_OPERATION(end_read_records)
TS_DEVICE_OPERATION(update_fnm_keys)
TS_DEVICE_OPERATION(init_mgm)
TS_DEVICE_OPERATION(enable_ofd_channel)
TS_DEVICE_OPERATION(disable_ofd_channel)
TS_DEVICE_OPERATION(begin_marking_code_validation)
TS_DEVICE_OPERATION(get_marking_code_validation_status)
TS_DEVICE_OPERATION(accept_marking_code)
TS_DEVICE_OPERATION(decline_marking_code)
TS_DEVICE_OPERATION(cancel_marking_code_validation)
TS_DEVICE_OPERATION(clear_marking_code_validation_result)
TS_DEVICE_OPERATION(check_marking_code_validations_ready)
TS_DEVICE_OPERATION(parse_marking_code)
TS_DEVICE_OPERATION(ping_marking_server)
TS_DEVICE_OPERATION(get_marking_server_status)
TS_DEVICE_OPERATION(sale_of_labeled_products)
TS_DEVICE_OPERATION(write_sales_notice)
TS_DEVICE_OPERATION(read_device_setting)
TS_DEVICE_OPERATION(write_device_setting)
TS_DEVICE_OPERATION(commit_settings)
TS_DEVICE_OPERATION(init_device)
TS_DEVICE_OPERATION(write_date_time)
TS_DEVICE_OPERATION(run_command)
TS_DEVICE_OPERATION(device_reboot)
TS_DEVICE_OPERATION(copy_log_file)
TS_DEVICE_OPERATION(util_form_tlv)
TS_DEVICE_OPERATION(util_tag_info)
TS_DEVICE_OPERATION(util_mapping)
TS_DEVICE_OPERATION(util_form_nomenclature)
TS_DEVICE_OPERATION(exec_driver_script)
TS_DEVICE_OPERATION(upload_driver_script)
TS_DEVICE_OPERATION(exec_driver_script_by_id)
TS_DEVICE_OPERATION(process_json)
TS_DEVICE_OPERATION(validate_json)

LIBKVIT_API int libkvit_set_service_mode(libkvit_handle handle, bool on) {
  // Written out by hand because the macro only makes exports without arguments. The mode goes
  // straight to the member and not through a parameter.
  return ex::device_call("libkvit_set_service_mode", handle, -1,
                         [on](device_base& d) { return d.set_service_mode(on); });
}

// The list is returned through the caller's buffer, and the result is whatever copy_text_out
// answers.
LIBKVIT_API int libkvit_get_device_list(libkvit_handle handle, wchar_t* buffer, int size) {
  // The fallback is -1 here, while libkvit_error_description and libkvit_get_param_str, which also
  // end in copy_text_out, pass 0.
  return ex::device_call("libkvit_get_device_list", handle, -1,
                         [&](device_base& d) { return ex::copy_text_out(d.get_device_list(), buffer, size); });
}

// The path is a direct argument, not a parameter set beforehand, so it is checked here.
LIBKVIT_API int libkvit_download_file(libkvit_handle handle, const wchar_t* path) {
  // The null check sits inside the task because invalid_param is a member of the device: a bad
  // argument is reported on the handle's own device, which is known only there.
  return ex::device_call("libkvit_download_file", handle, -1, [&](device_base& d) {
    // Only the chosen branch is evaluated, so from_wide never sees a null path.
    return path == nullptr ? d.invalid_param() : d.download_file(ex::from_wide(path));
  });
}

// The type is passed on as it came: no range is checked at this level, so its meaning and limits
// belong to device_base::upload_file.
LIBKVIT_API int libkvit_upload_file(libkvit_handle handle, int type, const wchar_t* path) {
  // The reference captures are enough because the caller waits for the result: path and type
  // outlive the lambda.
  return ex::device_call("libkvit_upload_file", handle, -1, [&](device_base& d) {
    // A null path decides first: the type is then not looked at, and upload_file is not called.
    return path == nullptr ? d.invalid_param() : d.upload_file(type, ex::from_wide(path));
  });
}

// These names stay exported so that programs linking to them still load, and each call still goes
// through device_call with its handle. No member of the entry's own name is called, so an entry
// compiles whether or not device_base has one. Moving an entry to the list above needs such a
// member without arguments. A name may stand in one list only, as two entries would define the
// same function twice.
TS_NOT_SUPPORTED(begin_nonfiscal_document)
TS_NOT_SUPPORTED(end_nonfiscal_document)
TS_NOT_SUPPORTED(receipt_total)
TS_NOT_SUPPORTED(reset_summary)
TS_NOT_SUPPORTED(get_last_document_journal)
TS_NOT_SUPPORTED(continue_print)
TS_NOT_SUPPORTED(set_header_lines)
TS_NOT_SUPPORTED(set_footer_lines)
TS_NOT_SUPPORTED(upload_picture_cliche)
TS_NOT_SUPPORTED(upload_picture_from_file)
TS_NOT_SUPPORTED(upload_pixel_buffer)
TS_NOT_SUPPORTED(upload_pixel_buffer_cliche)
TS_NOT_SUPPORTED(read_device_setting_raw)
TS_NOT_SUPPORTED(write_device_setting_raw)
TS_NOT_SUPPORTED(device_poweroff)
TS_NOT_SUPPORTED(flash_firmware)
TS_NOT_SUPPORTED(bluetooth_remove_paired_devices)
TS_NOT_SUPPORTED(user_memory_operation)
TS_NOT_SUPPORTED(get_remote_server_info)
TS_NOT_SUPPORTED(change_label)
TS_NOT_SUPPORTED(util_calc_tax)
TS_NOT_SUPPORTED(util_container_versions)
TS_NOT_SUPPORTED(util_convert_tag_value)
TS_NOT_SUPPORTED(call_script)
TS_NOT_SUPPORTED(reflection_call)
TS_NOT_SUPPORTED(cache_universal_counters)
TS_NOT_SUPPORTED(clear_universal_counters_cache)
TS_NOT_SUPPORTED(query_universal_counters_state)
TS_NOT_SUPPORTED(read_universal_counter_quantity)
TS_NOT_SUPPORTED(read_universal_counter_sum)
TS_NOT_SUPPORTED(read_universal_counters_settings)
TS_NOT_SUPPORTED(reset_universal_counters)
TS_NOT_SUPPORTED(write_universal_counters_settings)
TS_NOT_SUPPORTED(external_device_power_on)
TS_NOT_SUPPORTED(external_device_power_off)
TS_NOT_SUPPORTED(external_device_read_data)
TS_NOT_SUPPORTED(external_device_write_data)

}  // extern "C"
