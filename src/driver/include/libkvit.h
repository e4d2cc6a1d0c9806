/*
 * Declares a C interface for driving a register, with the numbers its calls use. A caller creates
 * a handle, sets parameters by id, runs an operation, reads the result and outputs through the
 * same handle, and finally destroys it. Inputs, outputs and the error belong to the handle between
 * calls. Calls are serialised singly, not in groups, so threads sharing a handle need their own
 * lock around a whole sequence. The constants are macros compiled into callers, so changing a
 * number breaks programs already built.
 */
#ifndef LIBKVIT_H
#define LIBKVIT_H

/*
 * The exported interface of the core driver tessel_driver.
 *
 * A handle stands for one register; every operation takes it first. Operations return 0 on
 * success and -1 on failure; libkvit_error_code and libkvit_error_description then tell why.
 * Parameters set before an operation are its input, parameters read after it its output.
 *
 * Texts are NUL-terminated wide strings (wchar_t). A function that hands out a text copies it
 * into the caller's buffer of `size` wide characters and returns the number of wide characters
 * it needs, terminator included: 0 for an empty text (nothing is written), the text's length
 * plus one otherwise. The text is written only when it fits; a null buffer or a size of 0 or
 * below asks for the size alone. A byte getter returns the value's length and copies the value
 * when it is not longer than the buffer (followed by one zero byte when shorter).
 *
 * Calls may come from any thread; they are carried out one at a time on the driver's own thread.
 */

#include <stdbool.h>
#include <stddef.h>
#include <wchar.h>

#include "libkvit_settings.h"

/* A library that chooses its exports otherwise (a module-definition file) defines it first. */
#ifndef LIBKVIT_API
#if defined(_WIN32)
#define LIBKVIT_API __declspec(dllexport)
#else
/* Matters when the library is built with hidden visibility as the default: without the attribute
   the functions would then stay out of the dynamic symbol table, and a loader that looks them up
   by name would not find them. */
#define LIBKVIT_API __attribute__((visibility("default")))
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A device handle: an opaque number the driver hands out (never an address); a destroyed one
   is never handed out again. */
typedef void* libkvit_handle;

/* Handles, lifecycle, errors, log and the properties dialog ------------------------------ */

/* Creates a device and writes its handle into *handle (0 or -1). The device takes the
   identifier "1", or, while another handle holds "1", the first number from the count of
   devices plus one that no handle holds; the register is asked for its device of that
   identifier. */
LIBKVIT_API int libkvit_create(libkvit_handle* handle);
/* Starts the driver but creates no device: always -1, *handle is left as it is. */
LIBKVIT_API int libkvit_create_with_id(libkvit_handle* handle, const wchar_t* id);
/* Deletes the device whose handle *handle holds (the handle itself is accepted too); the
   variable keeps its value. The last destroy ends the driver's thread. */
LIBKVIT_API void libkvit_destroy(libkvit_handle* handle);
/* Keeps the context (nothing in the driver reads it) and answers 1: a driver is bound. The loader's
   function of this name answers 1 when it bound a core driver and 0 when it found none. */
LIBKVIT_API int libkvit_init_library(void* context);
/* "1.2.40"; the text stays valid as long as the library is loaded. */
LIBKVIT_API const char* libkvit_get_version_string(void);
/* 1 opened, 0 not opened, -1 for a value that is not a handle. */
LIBKVIT_API int libkvit_is_opened(libkvit_handle handle);
/* The result is that of the attempt, 0 for success and -1 for failure, while libkvit_is_opened
   answers 1 for an opened device. The two read opposite ways: a bare truth test on this result is
   true when opening failed. */
LIBKVIT_API int libkvit_open(libkvit_handle handle);
/* Closing is not the end of the handle: the device behind it is deleted by libkvit_destroy, so a
   program that is finished with a register still has to call that. */
LIBKVIT_API int libkvit_close(libkvit_handle handle);
/* An operation's -1 carries no reason; the reason is one of the LIBKVIT_ERROR_ numbers and is read
   here, with the handle that failed. The operation and this call are two separate calls, so
   another thread working on the same handle can come between them. */
LIBKVIT_API int libkvit_error_code(libkvit_handle handle);
/* Meant to be called twice when the length is unknown: first with a null buffer for the size, then
   with a buffer of that size. A text of 12 characters answers 13; a buffer of 12 gets nothing
   written, not a shortened text. The size counts wide characters, not bytes, and a wchar_t is 2
   bytes on Windows and usually 4 elsewhere. */
LIBKVIT_API int libkvit_error_description(libkvit_handle handle, wchar_t* buffer, int size);
LIBKVIT_API void libkvit_reset_error(libkvit_handle handle);
/* level: LIBKVIT_LOG_ERROR .. LIBKVIT_LOG_DEBUG; 0, or -1 for any other level. */
LIBKVIT_API int libkvit_log_write(const wchar_t* tag, int level, const wchar_t* message);
/* Takes the same four levels as libkvit_log_write, but the handle comes first, which moves the
   other arguments one place along. */
LIBKVIT_API int libkvit_log_write_ex(libkvit_handle handle, const wchar_t* tag, int level, const wchar_t* message);
/* parent_type: LIBKVIT_GUI_PARENT_NATIVE or LIBKVIT_GUI_PARENT_QT (parent is then a QWidget*). */
LIBKVIT_API int libkvit_show_properties(libkvit_handle handle, int parent_type, void* parent);

/* Parameters ----------------------------------------------------------------------------- */

/* Ids above 0xFFFF are the LIBKVIT_PARAM_ constants, the others fiscal tag numbers. A boolean
   is any int, non-zero being true. A date-time is given and read as UTC fields: year 1 to 9999,
   month 1 to 12, hour 0 to 23, second 0 to 59; fields that form no valid date or time are refused
   (LIBKVIT_ERROR_INVALID_PARAM), and a value beyond that calendar reads as all fields 0.
   A null text is an empty text; a negative byte count is refused. */
LIBKVIT_API void libkvit_set_param_int(libkvit_handle handle, int id, int value);
/* A double holds whole numbers exactly up to 2 to the power 53, but a decimal fraction such as 0.1
   only approximately. Compare a value that has been through a double with a tolerance, not for
   equality. */
LIBKVIT_API void libkvit_set_param_double(libkvit_handle handle, int id, double value);
/* The flag is passed as an int, not as the one-byte bool that libkvit_set_service_mode takes. A
   binding written in another language has to declare the two differently. */
LIBKVIT_API void libkvit_set_param_bool(libkvit_handle handle, int id, int value);
/* The way to hand over long digit strings. A 14-digit GTIN goes far beyond 2147483647, the largest
   32-bit int, and form_nomenclature_value reads the GTIN as text and checks it character by
   character. Such a number therefore belongs here and not in the int setter. */
LIBKVIT_API void libkvit_set_param_str(libkvit_handle handle, int id, const wchar_t* value);
/* The fields are checked together as well as singly: 30 February has a day and a month that are
   each possible but forms no date, and is refused. Since the function returns nothing, a refusal
   does not show at the call itself. Local time has to be turned into UTC by the caller. */
LIBKVIT_API void libkvit_set_param_datetime(libkvit_handle handle, int id, int year, int month, int day, int hour,
                                            int minute, int second);
/* The length comes from size and not from a terminator, so the value may contain zero bytes and
   control bytes such as the 0x1D group separator of a GS1 code. Size counts bytes here, unlike the
   wide characters of the text functions. */
LIBKVIT_API void libkvit_set_param_bytearray(libkvit_handle handle, int id, const unsigned char* value, int size);

LIBKVIT_API void libkvit_set_non_printable_param_int(libkvit_handle handle, int id, int value);
LIBKVIT_API void libkvit_set_non_printable_param_double(libkvit_handle handle, int id, double value);
LIBKVIT_API void libkvit_set_non_printable_param_bool(libkvit_handle handle, int id, int value);
LIBKVIT_API void libkvit_set_non_printable_param_str(libkvit_handle handle, int id, const wchar_t* value);
LIBKVIT_API void libkvit_set_non_printable_param_datetime(libkvit_handle handle, int id, int year, int month, int day,
                                                          int hour, int minute, int second);
LIBKVIT_API void libkvit_set_non_printable_param_bytearray(libkvit_handle handle, int id, const unsigned char* value,
                                                           int size);

/* User parameters go nowhere. */
LIBKVIT_API void libkvit_set_user_param_int(libkvit_handle handle, int id, int value);
LIBKVIT_API void libkvit_set_user_param_double(libkvit_handle handle, int id, double value);
LIBKVIT_API void libkvit_set_user_param_bool(libkvit_handle handle, int id, int value);
LIBKVIT_API void libkvit_set_user_param_str(libkvit_handle handle, int id, const wchar_t* value);
LIBKVIT_API void libkvit_set_user_param_datetime(libkvit_handle handle, int id, int year, int month, int day, int hour,
                                                 int minute, int second);
LIBKVIT_API void libkvit_set_user_param_bytearray(libkvit_handle handle, int id, const unsigned char* value, int size);

/* For a value that is not a handle: -1, -1.0, 1, 0, nothing written, 0. */
LIBKVIT_API int libkvit_get_param_int(libkvit_handle handle, int id);
/* The -1.0 given for a value that is not a handle is also an ordinary number, so the answer alone
   does not separate a wrong handle from a stored -1. */
LIBKVIT_API double libkvit_get_param_double(libkvit_handle handle, int id);
/* Note the direction for a value that is not a handle: the answer is 1, which reads as true. Code
   that treats true as permission or presence should make sure of its handle first. */
LIBKVIT_API int libkvit_get_param_bool(libkvit_handle handle, int id);
/* An answer of 0 can mean an empty text or a value that is not a handle. In both cases the buffer
   is untouched, so it should be made an empty string beforehand if it is going to be used whatever
   the answer is. */
LIBKVIT_API int libkvit_get_param_str(libkvit_handle handle, int id, wchar_t* buffer, int size);
/* Nothing is written for a value that is not a handle, so the seven variables need starting
   values. A value beyond the calendar gives zeros instead; as valid years begin at 1 and months at
   1, a year of 0 is enough to recognise that case. */
LIBKVIT_API void libkvit_get_param_datetime(libkvit_handle handle, int id, int* year, int* month, int* day, int* hour,
                                            int* minute, int* second);
/* A value of 5 bytes answers 5 for any buffer. With a size of 4 nothing is copied, with 5 the
   bytes are copied alone, and with 6 a zero byte follows them. The caller must compare the answer
   with its size before using the buffer. The answer is unsigned, so comparing it with a negative
   int turns the int into a very large number. */
LIBKVIT_API unsigned int libkvit_get_param_bytearray(libkvit_handle handle, int id, unsigned char* buffer, int size);
LIBKVIT_API int libkvit_reset_params(libkvit_handle handle);

/* Driver settings (keys in libkvit_settings.h) ------------------------------------------- */

LIBKVIT_API int libkvit_get_settings(libkvit_handle handle, wchar_t* buffer, int size);
LIBKVIT_API int libkvit_set_settings(libkvit_handle handle, const wchar_t* settings);
/* Follows the text rule of the other text functions, so a value of 4 characters needs a buffer of
   5. An empty value answers 0 and leaves the buffer as it was. */
LIBKVIT_API int libkvit_get_single_setting(libkvit_handle handle, const wchar_t* key, wchar_t* buffer, int size);
/* Takes effect through libkvit_apply_single_settings. */
LIBKVIT_API void libkvit_set_single_setting(libkvit_handle handle, const wchar_t* key, const wchar_t* value);
/* Second half of a two-step change: values given to libkvit_set_single_setting wait until this
   call. The setter returns nothing, so this result is where the caller learns whether the change
   went through. Several keys can be set before one call here. */
LIBKVIT_API int libkvit_apply_single_settings(libkvit_handle handle);
LIBKVIT_API int libkvit_init_settings(libkvit_handle handle);
LIBKVIT_API int libkvit_reset_settings(libkvit_handle handle);

/* Device operations ---------------------------------------------------------------------- */

/* Receipts and cash documents */
LIBKVIT_API int libkvit_open_receipt(libkvit_handle handle);
/* Like the other operations that take the handle alone, it has its input in parameters set
   beforehand. A forgotten one cannot be caught by the compiler; it shows at run time as -1 and an
   error code. */
LIBKVIT_API int libkvit_registration(libkvit_handle handle);
LIBKVIT_API int libkvit_receipt_tax(libkvit_handle handle);
LIBKVIT_API int libkvit_payment(libkvit_handle handle);
LIBKVIT_API int libkvit_close_receipt(libkvit_handle handle);
LIBKVIT_API int libkvit_cancel_receipt(libkvit_handle handle);
LIBKVIT_API int libkvit_check_document_closed(libkvit_handle handle);
LIBKVIT_API int libkvit_cash_income(libkvit_handle handle);
LIBKVIT_API int libkvit_cash_outcome(libkvit_handle handle);

/* Shifts and reports */
LIBKVIT_API int libkvit_open_shift(libkvit_handle handle);
/* Which report is meant is given by LIBKVIT_PARAM_REPORT_TYPE. Its values share the LIBKVIT_RT_
   prefix with receipt types and record kinds, so the constant must be picked from the right group. */
LIBKVIT_API int libkvit_report(libkvit_handle handle);
LIBKVIT_API int libkvit_operator_login(libkvit_handle handle);

/* Printing */
LIBKVIT_API int libkvit_print_text(libkvit_handle handle);
LIBKVIT_API int libkvit_print_cliche(libkvit_handle handle);
LIBKVIT_API int libkvit_print_barcode(libkvit_handle handle);
LIBKVIT_API int libkvit_print_picture(libkvit_handle handle);
LIBKVIT_API int libkvit_print_picture_by_number(libkvit_handle handle);
LIBKVIT_API int libkvit_print_pixel_buffer(libkvit_handle handle);
LIBKVIT_API int libkvit_line_feed(libkvit_handle handle);
LIBKVIT_API int libkvit_cut(libkvit_handle handle);
LIBKVIT_API int libkvit_open_drawer(libkvit_handle handle);
LIBKVIT_API int libkvit_beep(libkvit_handle handle);

/* Pictures in the register's memory */
LIBKVIT_API int libkvit_clear_pictures(libkvit_handle handle);
LIBKVIT_API int libkvit_upload_picture_memory(libkvit_handle handle);
LIBKVIT_API int libkvit_upload_pixel_buffer_memory(libkvit_handle handle);
LIBKVIT_API int libkvit_download_picture(libkvit_handle handle);
LIBKVIT_API int libkvit_download_pixel_buffer(libkvit_handle handle);

/* Queries */
LIBKVIT_API int libkvit_query_data(libkvit_handle handle);
/* Has its own selector, LIBKVIT_PARAM_FN_DATA_TYPE with LIBKVIT_FNDT_ values, while
   libkvit_query_data uses LIBKVIT_PARAM_DATA_TYPE with LIBKVIT_DT_ values. The numbers overlap: 5
   is the last document here and the registrations sum there, so a mix-up asks a valid but
   different question. */
LIBKVIT_API int libkvit_fn_query_data(libkvit_handle handle);
LIBKVIT_API int libkvit_read_model_flags(libkvit_handle handle);

/* FN and OFD */
LIBKVIT_API int libkvit_fn_operation(libkvit_handle handle);
LIBKVIT_API int libkvit_fn_write_attributes(libkvit_handle handle);
/* The records to read are chosen by LIBKVIT_PARAM_RECORDS_TYPE. As with other operations the
   choice has to be set before the call. */
LIBKVIT_API int libkvit_begin_read_records(libkvit_handle handle);
/* Its record arrives in output parameters and not through an argument, so a caller has to take
   what it needs from them before it asks for the next one. */
LIBKVIT_API int libkvit_read_next_record(libkvit_handle handle);
LIBKVIT_API int libkvit_end_read_records(libkvit_handle handle);
LIBKVIT_API int libkvit_update_fnm_keys(libkvit_handle handle);
LIBKVIT_API int libkvit_init_mgm(libkvit_handle handle);
LIBKVIT_API int libkvit_enable_ofd_channel(libkvit_handle handle);
LIBKVIT_API int libkvit_disable_ofd_channel(libkvit_handle handle);

/* Marking codes */
LIBKVIT_API int libkvit_begin_marking_code_validation(libkvit_handle handle);
LIBKVIT_API int libkvit_get_marking_code_validation_status(libkvit_handle handle);
LIBKVIT_API int libkvit_accept_marking_code(libkvit_handle handle);
LIBKVIT_API int libkvit_decline_marking_code(libkvit_handle handle);
LIBKVIT_API int libkvit_cancel_marking_code_validation(libkvit_handle handle);
LIBKVIT_API int libkvit_clear_marking_code_validation_result(libkvit_handle handle);
LIBKVIT_API int libkvit_check_marking_code_validations_ready(libkvit_handle handle);
LIBKVIT_API int libkvit_parse_marking_code(libkvit_handle handle);
LIBKVIT_API int libkvit_ping_marking_server(libkvit_handle handle);
LIBKVIT_API int libkvit_get_marking_server_status(libkvit_handle handle);
LIBKVIT_API int libkvit_sale_of_labeled_products(libkvit_handle handle);
LIBKVIT_API int libkvit_write_sales_notice(libkvit_handle handle);

/* Register settings and service */
LIBKVIT_API int libkvit_read_device_setting(libkvit_handle handle);
LIBKVIT_API int libkvit_write_device_setting(libkvit_handle handle);
LIBKVIT_API int libkvit_commit_settings(libkvit_handle handle);
LIBKVIT_API int libkvit_init_device(libkvit_handle handle);
LIBKVIT_API int libkvit_write_date_time(libkvit_handle handle);
LIBKVIT_API int libkvit_run_command(libkvit_handle handle);
LIBKVIT_API int libkvit_device_reboot(libkvit_handle handle);
LIBKVIT_API int libkvit_copy_log_file(libkvit_handle handle);
/* Needs an opened device and a mode other than the current one. */
LIBKVIT_API int libkvit_set_service_mode(libkvit_handle handle, bool on);
/* The register's device list, empty unless the device is opened and in service mode; the
   result follows the text rule above (-1 for a value that is not a handle). */
LIBKVIT_API int libkvit_get_device_list(libkvit_handle handle, wchar_t* buffer, int size);

/* Utilities */
LIBKVIT_API int libkvit_util_form_tlv(libkvit_handle handle);
LIBKVIT_API int libkvit_util_tag_info(libkvit_handle handle);
LIBKVIT_API int libkvit_util_mapping(libkvit_handle handle);
LIBKVIT_API int libkvit_util_form_nomenclature(libkvit_handle handle);

/* Files, driver scripts and JSON tasks (the task in LIBKVIT_PARAM_JSON_DATA) */
LIBKVIT_API int libkvit_upload_file(libkvit_handle handle, int type, const wchar_t* path);
LIBKVIT_API int libkvit_download_file(libkvit_handle handle, const wchar_t* path);
LIBKVIT_API int libkvit_exec_driver_script(libkvit_handle handle);
LIBKVIT_API int libkvit_upload_driver_script(libkvit_handle handle);
LIBKVIT_API int libkvit_exec_driver_script_by_id(libkvit_handle handle);
LIBKVIT_API int libkvit_process_json(libkvit_handle handle);
LIBKVIT_API int libkvit_validate_json(libkvit_handle handle);

/* Not carried out by this driver: each answers -1 with LIBKVIT_ERROR_NOT_SUPPORTED */
LIBKVIT_API int libkvit_begin_nonfiscal_document(libkvit_handle handle);
/* The functions of this group are still part of the exported interface. A program linked against
   one of them would fail to load if the export were removed, whereas now it loads and gets an
   error it can handle. */
LIBKVIT_API int libkvit_end_nonfiscal_document(libkvit_handle handle);
LIBKVIT_API int libkvit_receipt_total(libkvit_handle handle);
LIBKVIT_API int libkvit_reset_summary(libkvit_handle handle);
LIBKVIT_API int libkvit_get_last_document_journal(libkvit_handle handle);
LIBKVIT_API int libkvit_continue_print(libkvit_handle handle);
LIBKVIT_API int libkvit_set_header_lines(libkvit_handle handle);
LIBKVIT_API int libkvit_set_footer_lines(libkvit_handle handle);
LIBKVIT_API int libkvit_upload_picture_cliche(libkvit_handle handle);
LIBKVIT_API int libkvit_upload_picture_from_file(libkvit_handle handle);
LIBKVIT_API int libkvit_upload_pixel_buffer(libkvit_handle handle);
LIBKVIT_API int libkvit_upload_pixel_buffer_cliche(libkvit_handle handle);
LIBKVIT_API int libkvit_read_device_setting_raw(libkvit_handle handle);
LIBKVIT_API int libkvit_write_device_setting_raw(libkvit_handle handle);
LIBKVIT_API int libkvit_device_poweroff(libkvit_handle handle);
LIBKVIT_API int libkvit_flash_firmware(libkvit_handle handle);
LIBKVIT_API int libkvit_bluetooth_remove_paired_devices(libkvit_handle handle);
LIBKVIT_API int libkvit_user_memory_operation(libkvit_handle handle);
LIBKVIT_API int libkvit_get_remote_server_info(libkvit_handle handle);
LIBKVIT_API int libkvit_change_label(libkvit_handle handle);
LIBKVIT_API int libkvit_util_calc_tax(libkvit_handle handle);
LIBKVIT_API int libkvit_util_container_versions(libkvit_handle handle);
LIBKVIT_API int libkvit_util_convert_tag_value(libkvit_handle handle);
LIBKVIT_API int libkvit_call_script(libkvit_handle handle);
LIBKVIT_API int libkvit_reflection_call(libkvit_handle handle);
LIBKVIT_API int libkvit_cache_universal_counters(libkvit_handle handle);
LIBKVIT_API int libkvit_clear_universal_counters_cache(libkvit_handle handle);
LIBKVIT_API int libkvit_query_universal_counters_state(libkvit_handle handle);
LIBKVIT_API int libkvit_read_universal_counter_quantity(libkvit_handle handle);
LIBKVIT_API int libkvit_read_universal_counter_sum(libkvit_handle handle);
LIBKVIT_API int libkvit_read_universal_counters_settings(libkvit_handle handle);
LIBKVIT_API int libkvit_reset_universal_counters(libkvit_handle handle);
LIBKVIT_API int libkvit_write_universal_counters_settings(libkvit_handle handle);
LIBKVIT_API int libkvit_external_device_power_on(libkvit_handle handle);
LIBKVIT_API int libkvit_external_device_power_off(libkvit_handle handle);
LIBKVIT_API int libkvit_external_device_read_data(libkvit_handle handle);
LIBKVIT_API int libkvit_external_device_write_data(libkvit_handle handle);

#ifdef __cplusplus
}
#endif

/* Constants ------------------------------------------------------------------------------ */

/* The success result. */
#define LIBKVIT_OK 0

/* Driver error codes; BASE_MARKING, MARKING_END, BASE_WEB, WEB_END, BASE_RPC, RPC_END, USERS_SCRIPTS_BASE and
 * USERS_SCRIPTS_END mark the bounds of the code ranges. */
#define LIBKVIT_ERROR_CONNECTION_DISABLED 1
/* Codes begin at 1, which leaves 0 for success. An operation returns -1 and not one of these
   numbers, so comparing its result with a code never matches; the comparison belongs on the answer
   of libkvit_error_code. */
#define LIBKVIT_ERROR_NO_CONNECTION 2
#define LIBKVIT_ERROR_PORT_BUSY 3
#define LIBKVIT_ERROR_PORT_NOT_AVAILABLE 4
#define LIBKVIT_ERROR_INCORRECT_DATA 5
#define LIBKVIT_ERROR_INTERNAL 6
#define LIBKVIT_ERROR_UNSUPPORTED_CAST 7
/* form_nomenclature_value uses the error of this name when the kind or the serial is not set, or
   when a GTIN is not set for a kind other than 0. parse_marking_code_value uses it when the code
   or its type is not set. */
#define LIBKVIT_ERROR_NO_REQUIRED_PARAM 8
#define LIBKVIT_ERROR_INVALID_SETTINGS 9
#define LIBKVIT_ERROR_NOT_CONFIGURED 10
/* Besides the operations that are not carried out, the error of this name marks a choice out of
   range: a nomenclature type above 3 or a marking code type above 2. */
#define LIBKVIT_ERROR_NOT_SUPPORTED 11
#define LIBKVIT_ERROR_INVALID_MODE 12
/* Covers values that were set but cannot be used. For a GTIN in form_nomenclature_value that means
   an empty text, more than 14 characters, or a character other than 0 to 9; a leading blank or a
   sign is enough. */
#define LIBKVIT_ERROR_INVALID_PARAM 13
#define LIBKVIT_ERROR_NOT_LOADED 14
#define LIBKVIT_ERROR_UNKNOWN 15
#define LIBKVIT_ERROR_INVALID_SUM 16
#define LIBKVIT_ERROR_INVALID_QUANTITY 17
#define LIBKVIT_ERROR_CASH_COUNTER_OVERFLOW 18
#define LIBKVIT_ERROR_LAST_OPERATION_STORNO_DENIED 19
#define LIBKVIT_ERROR_STORNO_BY_CODE_DENIED 20
#define LIBKVIT_ERROR_LAST_OPERATION_NOT_REPEATABLE 21
#define LIBKVIT_ERROR_DISCOUNT_NOT_REPEATABLE 22
#define LIBKVIT_ERROR_DISCOUNT_DENIED 23
#define LIBKVIT_ERROR_INVALID_COMMODITY_CODE 24
#define LIBKVIT_ERROR_INVALID_COMMODITY_BARCODE 25
#define LIBKVIT_ERROR_INVALID_COMMAND_FORMAT 26
#define LIBKVIT_ERROR_INVALID_COMMAND_LENGTH 27
#define LIBKVIT_ERROR_BLOCKED_IN_DATE_INPUT_MODE 28
#define LIBKVIT_ERROR_NEED_DATE_ACCEPT 29
#define LIBKVIT_ERROR_NO_MORE_DATA 30
#define LIBKVIT_ERROR_NO_ACCEPT_OR_CANCEL 31
#define LIBKVIT_ERROR_BLOCKED_BY_REPORT_INTERRUPTION 32
#define LIBKVIT_ERROR_DISABLE_CASH_CONTROL_DENIED 33
#define LIBKVIT_ERROR_MODE_BLOCKED 34
#define LIBKVIT_ERROR_CHECK_DATE_TIME 35
#define LIBKVIT_ERROR_DATE_TIME_LESS_THAN_FS 36
#define LIBKVIT_ERROR_CLOSE_ARCHIVE_DENIED 37
#define LIBKVIT_ERROR_COMMODITY_NOT_FOUND 38
#define LIBKVIT_ERROR_WEIGHT_BARCODE_WITH_INVALID_QUANTITY 39
#define LIBKVIT_ERROR_RECEIPT_BUFFER_OVERFLOW 40
#define LIBKVIT_ERROR_QUANTITY_TOO_FEW 41
#define LIBKVIT_ERROR_STORNO_TOO_MUCH 42
#define LIBKVIT_ERROR_BLOCKED_COMMODITY_NOT_FOUND 43
#define LIBKVIT_ERROR_NO_PAPER 44
#define LIBKVIT_ERROR_COVER_OPENED 45
#define LIBKVIT_ERROR_PRINTER_FAULT 46
#define LIBKVIT_ERROR_MECHANICAL_FAULT 47
#define LIBKVIT_ERROR_INVALID_RECEIPT_TYPE 48
#define LIBKVIT_ERROR_INVALID_UNIT_TYPE 49
#define LIBKVIT_ERROR_NO_MEMORY 50
#define LIBKVIT_ERROR_PICTURE_NOT_FOUND 51
#define LIBKVIT_ERROR_NONCACH_PAYMENTS_TOO_MUCH 52
#define LIBKVIT_ERROR_RETURN_DENIED 53
#define LIBKVIT_ERROR_PAYMENTS_OVERFLOW 54
#define LIBKVIT_ERROR_BUSY 55
#define LIBKVIT_ERROR_GSM 56
#define LIBKVIT_ERROR_INVALID_DISCOUNT 57
#define LIBKVIT_ERROR_OPERATION_AFTER_DISCOUNT_DENIED 58
#define LIBKVIT_ERROR_INVALID_DEPARTMENT 59
#define LIBKVIT_ERROR_INVALID_PAYMENT_TYPE 60
#define LIBKVIT_ERROR_MULTIPLICATION_OVERFLOW 61
#define LIBKVIT_ERROR_DENIED_BY_SETTINGS 62
#define LIBKVIT_ERROR_TOTAL_OVERFLOW 63
#define LIBKVIT_ERROR_DENIED_IN_ANNULATION_RECEIPT 64
#define LIBKVIT_ERROR_JOURNAL_OVERFLOW 65
#define LIBKVIT_ERROR_NOT_FULLY_PAID 66
#define LIBKVIT_ERROR_DENIED_IN_RETURN_RECEIPT 67
#define LIBKVIT_ERROR_SHIFT_EXPIRED 68
#define LIBKVIT_ERROR_DENIED_IN_SELL_RECEIPT 69
#define LIBKVIT_ERROR_FISCAL_MEMORY_OVERFLOW 70
#define LIBKVIT_ERROR_INVALID_PASSWORD 71
#define LIBKVIT_ERROR_JOURNAL_BUSY 72
#define LIBKVIT_ERROR_DENIED_IN_CLOSED_SHIFT 73
#define LIBKVIT_ERROR_INVALID_TABLE_NUMBER 74
#define LIBKVIT_ERROR_INVALID_ROW_NUMBER 75
#define LIBKVIT_ERROR_INVALID_FIELD_NUMBER 76
#define LIBKVIT_ERROR_INVALID_DATE_TIME 77
#define LIBKVIT_ERROR_INVALID_STORNO_SUM 78
#define LIBKVIT_ERROR_CHANGE_CALCULATION 79
#define LIBKVIT_ERROR_NO_CASH 80
#define LIBKVIT_ERROR_DENIED_IN_CLOSED_RECEIPT 81
#define LIBKVIT_ERROR_DENIED_IN_OPENED_RECEIPT 82
#define LIBKVIT_ERROR_DENIED_IN_OPENED_SHIFT 83
#define LIBKVIT_ERROR_SERIAL_NUMBER_ALREADY_ENTERED 84
#define LIBKVIT_ERROR_TOO_MUCH_REREGISTRATIONS 85
#define LIBKVIT_ERROR_INVALID_SHIFT_NUMBER 86
#define LIBKVIT_ERROR_INVALID_SERIAL_NUMBER 87
#define LIBKVIT_ERROR_INVALID_RNM_VATIN 88
#define LIBKVIT_ERROR_FISCAL_PRINTER_NOT_ACTIVATED 89
#define LIBKVIT_ERROR_SERIAL_NUMBER_NOT_ENTERED 90
#define LIBKVIT_ERROR_NO_MORE_REPORTS 91
#define LIBKVIT_ERROR_MODE_NOT_ACTIVATED 92
#define LIBKVIT_ERROR_RECORD_NOT_FOUND_IN_JOURNAL 93
/* The numbering jumps here from 93 to 95 and then to 97. A table of texts indexed by code must
   allow for such holes, and a code cannot be found by counting lines. */
#define LIBKVIT_ERROR_NEED_FULL_RESET 95
#define LIBKVIT_ERROR_DISCOUNT_CANCELLATION_DENIED 97
#define LIBKVIT_ERROR_CLOSE_RECEIPT_DENIED 98
#define LIBKVIT_ERROR_INVALID_ROUTE_NUMBER 99
#define LIBKVIT_ERROR_INVALID_START_ZONE_NUMBER 100
#define LIBKVIT_ERROR_INVALID_END_ZONE_NUMBER 101
#define LIBKVIT_ERROR_INVALID_RATE_TYPE 102
#define LIBKVIT_ERROR_INVALID_RATE 103
#define LIBKVIT_ERROR_FISCAL_MODULE_EXCHANGE 104
#define LIBKVIT_ERROR_NEED_TECHNICAL_SUPPORT 105
#define LIBKVIT_ERROR_SHIFT_NUMBERS_DID_NOT_MATCH 106
#define LIBKVIT_ERROR_DEVICE_NOT_FOUND 107
#define LIBKVIT_ERROR_EXTERNAL_DEVICE_CONNECTION 108
#define LIBKVIT_ERROR_DISPENSER_INVALID_STATE 109
#define LIBKVIT_ERROR_INVALID_POSITIONS_COUNT 110
#define LIBKVIT_ERROR_DISPENSER_INVALID_NUMBER 111
#define LIBKVIT_ERROR_INVALID_DIVIDER 112
#define LIBKVIT_ERROR_FN_ACTIVATION_DENIED 113
#define LIBKVIT_ERROR_PRINTER_OVERHEAT 114
#define LIBKVIT_ERROR_FN_EXCHANGE 115
#define LIBKVIT_ERROR_FN_INVALID_FORMAT 116
#define LIBKVIT_ERROR_FN_INVALID_STATE 117
#define LIBKVIT_ERROR_FN_FAULT 118
#define LIBKVIT_ERROR_FN_CRYPTO_FAULT 119
#define LIBKVIT_ERROR_FN_EXPIRED 120
#define LIBKVIT_ERROR_FN_OVERFLOW 121
#define LIBKVIT_ERROR_FN_INVALID_DATE_TIME 122
#define LIBKVIT_ERROR_FN_NO_MORE_DATA 123
#define LIBKVIT_ERROR_FN_TOTAL_OVERFLOW 124
#define LIBKVIT_ERROR_BUFFER_OVERFLOW 125
#define LIBKVIT_ERROR_PRINT_SECOND_COPY_DENIED 126
#define LIBKVIT_ERROR_NEED_RESET_JOURNAL 127
#define LIBKVIT_ERROR_TAX_SUM_TOO_MUCH 128
#define LIBKVIT_ERROR_TAX_ON_LAST_OPERATION_DENIED 129
#define LIBKVIT_ERROR_INVALID_FN_NUMBER 130
#define LIBKVIT_ERROR_TAX_CANCEL_DENIED 131
#define LIBKVIT_ERROR_LOW_BATTERY 132
#define LIBKVIT_ERROR_FN_INVALID_COMMAND 133
#define LIBKVIT_ERROR_FN_COMMAND_OVERFLOW 134
#define LIBKVIT_ERROR_FN_NO_TRANSPORT_CONNECTION 135
#define LIBKVIT_ERROR_FN_CRYPTO_HAS_EXPIRED 136
#define LIBKVIT_ERROR_FN_RESOURCE_HAS_EXPIRED 137
#define LIBKVIT_ERROR_INVALID_MESSAGE_FROM_OFD 138
#define LIBKVIT_ERROR_FN_HAS_NOT_SEND_DOCUMENTS 139
#define LIBKVIT_ERROR_FN_TIMEOUT 140
#define LIBKVIT_ERROR_FN_SHIFT_EXPIRED 141
#define LIBKVIT_ERROR_FN_INVALID_TIME_DIFFERENCE 142
#define LIBKVIT_ERROR_INVALID_TAXATION_TYPE 143
#define LIBKVIT_ERROR_INVALID_TAX_TYPE 144
#define LIBKVIT_ERROR_INVALID_COMMODITY_PAYMENT_TYPE 145
#define LIBKVIT_ERROR_INVALID_COMMODITY_CODE_TYPE 146
#define LIBKVIT_ERROR_EXCISABLE_COMMODITY_DENIED 147
#define LIBKVIT_ERROR_FISCAL_PROPERTY_WRITE 148
#define LIBKVIT_ERROR_INVALID_COUNTER_TYPE 149
#define LIBKVIT_ERROR_CUTTER_FAULT 150
#define LIBKVIT_ERROR_REPORT_INTERRUPTED 151
#define LIBKVIT_ERROR_INVALID_LEFT_MARGIN 152
#define LIBKVIT_ERROR_INVALID_ALIGNMENT 153
#define LIBKVIT_ERROR_INVALID_TAX_MODE 154
#define LIBKVIT_ERROR_FILE_NOT_FOUND 155
#define LIBKVIT_ERROR_PICTURE_TOO_BIG 156
#define LIBKVIT_ERROR_INVALID_BARCODE_PARAMS 157
#define LIBKVIT_ERROR_FISCAL_PROPERTY_DENIED 158
#define LIBKVIT_ERROR_FN_INTERFACE 159
#define LIBKVIT_ERROR_DATA_DUPLICATE 160
#define LIBKVIT_ERROR_NO_REQUIRED_FISCAL_PROPERTY 161
#define LIBKVIT_ERROR_FN_READ_DOCUMENT 162
#define LIBKVIT_ERROR_FLOAT_OVERFLOW 163
#define LIBKVIT_ERROR_INVALID_SETTING_VALUE 164
#define LIBKVIT_ERROR_HARD_FAULT 165
#define LIBKVIT_ERROR_FN_NOT_FOUND 166
#define LIBKVIT_ERROR_INVALID_AGENT_FISCAL_PROPERTY 167
#define LIBKVIT_ERROR_INVALID_FISCAL_PROPERTY_VALUE_1002_1056 168
#define LIBKVIT_ERROR_INVALID_FISCAL_PROPERTY_VALUE_1002_1017 169
#define LIBKVIT_ERROR_SCRIPT 170
#define LIBKVIT_ERROR_INVALID_USER_MEMORY_INDEX 171
#define LIBKVIT_ERROR_NO_ACTIVE_OPERATOR 172
#define LIBKVIT_ERROR_REGISTRATION_REPORT_INTERRUPTED 173
#define LIBKVIT_ERROR_CLOSE_FN_REPORT_INTERRUPTED 174
#define LIBKVIT_ERROR_OPEN_SHIFT_REPORT_INTERRUPTED 175
#define LIBKVIT_ERROR_OFD_EXCHANGE_REPORT_INTERRUPTED 176
#define LIBKVIT_ERROR_CLOSE_RECEIPT_INTERRUPTED 177
#define LIBKVIT_ERROR_FN_QUERY_INTERRUPTED 178
#define LIBKVIT_ERROR_RTC_FAULT 179
#define LIBKVIT_ERROR_MEMORY_FAULT 180
#define LIBKVIT_ERROR_CHIP_FAULT 181
#define LIBKVIT_ERROR_TEMPLATES_CORRUPTED 182
#define LIBKVIT_ERROR_INVALID_MAC_ADDRESS 183
#define LIBKVIT_ERROR_INVALID_SCRIPT_NUMBER 184
#define LIBKVIT_ERROR_SCRIPTS_FAULT 185
#define LIBKVIT_ERROR_INVALID_SCRIPTS_VERSION 186
#define LIBKVIT_ERROR_INVALID_CLICHE_FORMAT 187
#define LIBKVIT_ERROR_WAIT_FOR_REBOOT 188
#define LIBKVIT_ERROR_INVALID_FFD_VERSION 190
#define LIBKVIT_ERROR_CHANGE_SETTING_DENIED 191
#define LIBKVIT_ERROR_INVALID_NOMENCLATURE_TYPE 192
#define LIBKVIT_ERROR_INVALID_GTIN 193
#define LIBKVIT_ERROR_NEGATIVE_MATH_RESULT 194
#define LIBKVIT_ERROR_FISCAL_PROPERTIES_COMBINATION 195
#define LIBKVIT_ERROR_OPERATOR_LOGIN 196
#define LIBKVIT_ERROR_INVALID_INTERNET_CHANNEL 197
#define LIBKVIT_ERROR_DATETIME_NOT_SYNCRONIZED 198
#define LIBKVIT_ERROR_JOURNAL 199
#define LIBKVIT_ERROR_DENIED_IN_OPENED_DOC 200
#define LIBKVIT_ERROR_DENIED_IN_CLOSED_DOC 201
#define LIBKVIT_ERROR_NEED_CANCEL_DOCUMENT 203
#define LIBKVIT_ERROR_REGISTERS_NOT_INITIALIZED 204
#define LIBKVIT_ERROR_TOTAL_REQUIRED 205
#define LIBKVIT_ERROR_SETTINGS_FAULT 206
#define LIBKVIT_ERROR_COUNTERS_FAULT 207
#define LIBKVIT_ERROR_USER_MEMORY_FAULT 208
#define LIBKVIT_ERROR_SERVICE_COUNTERS_FAULT 209
#define LIBKVIT_ERROR_ATTRIBUTES_FAULT 210
#define LIBKVIT_ERROR_ALREADY_IN_UPDATE_MODE 211
#define LIBKVIT_ERROR_INVALID_FIRMWARE 212
#define LIBKVIT_ERROR_INVALID_CHANNEL 213
#define LIBKVIT_ERROR_INTERFACE_DOWN 214
#define LIBKVIT_ERROR_INVALID_FISCAL_PROPERTY_VALUE_1212_1030 215
#define LIBKVIT_ERROR_INVALID_FISCAL_PROPERTY_VALUE_1214 216
#define LIBKVIT_ERROR_INVALID_FISCAL_PROPERTY_VALUE_1212 217
#define LIBKVIT_ERROR_SYNC_TIME 218
#define LIBKVIT_ERROR_VAT18_VAT20_IN_RECEIPT 219
#define LIBKVIT_ERROR_PICTURE_NOT_CLOSED 220
#define LIBKVIT_ERROR_INTERFACE_BUSY 221
#define LIBKVIT_ERROR_INVALID_PICTURE_NUMBER 222
#define LIBKVIT_ERROR_INVALID_CONTAINER 223
#define LIBKVIT_ERROR_ARCHIVE_CLOSED 224
#define LIBKVIT_ERROR_NEED_REGISTRATION 225
#define LIBKVIT_ERROR_DENIED_DURING_UPDATE 226
#define LIBKVIT_ERROR_INVALID_TOTAL 227
/* parse_marking_code_value uses the error of this name when a code is too short for the type given
   with it. A 30-byte code fails as type 1, which needs 31 bytes, yet passes as type 2, which needs
   14, so a wrong type can be the cause as much as a damaged code. */
#define LIBKVIT_ERROR_MARKING_CODE_CONFLICT 228
#define LIBKVIT_ERROR_INVALID_RECORDS_ID 229
#define LIBKVIT_ERROR_INVALID_SIGNATURE 230
#define LIBKVIT_ERROR_INVALID_EXCISE_SUM 231
#define LIBKVIT_ERROR_NO_DOCUMENTS_FOUND_IN_JOURNAL 232
#define LIBKVIT_ERROR_INVALID_SCRIPT_TYPE 233
#define LIBKVIT_ERROR_INVALID_SCRIPT_NAME 234
/* The number in the name is the fiscal tag of the product code, the same 1162 under which
   parse_marking_code_value stores its output. */
#define LIBKVIT_ERROR_INVALID_POSITIONS_COUNT_WITH_1162 235
#define LIBKVIT_ERROR_INVALID_UC_COUNTER 236
#define LIBKVIT_ERROR_INVALID_UC_TAG 237
#define LIBKVIT_ERROR_INVALID_UC_IDX 238
#define LIBKVIT_ERROR_INVALID_UC_SIZE 239
#define LIBKVIT_ERROR_INVALID_UC_CONFIG 240
#define LIBKVIT_ERROR_CONNECTION_LOST 241
#define LIBKVIT_ERROR_UNIVERSAL_COUNTERS_FAULT 242
#define LIBKVIT_ERROR_INVALID_TAX_SUM 243
#define LIBKVIT_ERROR_INVALID_MARKING_CODE_TYPE 244
/* Another jump, from 244 to 249; after it the numbers run on to 265 and then leap to the marking
   range at 400. */
#define LIBKVIT_ERROR_DOCUMENT_CANCELED 249
#define LIBKVIT_ERROR_INVALID_SCRIPT_PARAMS 250
#define LIBKVIT_ERROR_CLICHE_TOO_LONG 251
#define LIBKVIT_ERROR_COMMODITIES_TABLE_FAULT 252
#define LIBKVIT_ERROR_COMMODITIES_TABLE 253
#define LIBKVIT_ERROR_COMMODITIES_TABLE_INVALID_TAG 254
#define LIBKVIT_ERROR_COMMODITIES_TABLE_INVALID_TAG_SIZE 255
#define LIBKVIT_ERROR_COMMODITIES_TABLE_NO_TAG_DATA 256
#define LIBKVIT_ERROR_COMMODITIES_TABLE_NO_FREE_MEMORY 257
#define LIBKVIT_ERROR_INVALID_CACHE 258
#define LIBKVIT_ERROR_SCHEDULER_NOT_READY 259
#define LIBKVIT_ERROR_SCHEDULER_INVALID_TASK 260
#define LIBKVIT_ERROR_MINIPOS_NO_POSITION_PAYMENT 261
#define LIBKVIT_ERROR_MINIPOS_COMMAND_TIME_OUT 262
#define LIBKVIT_ERROR_MINIPOS_MODE_FR_DISABLED 263
#define LIBKVIT_ERROR_ENTRY_NOT_FOUND_IN_OTP 264
#define LIBKVIT_ERROR_EXCISABLE_COMMODITY_WITHOUT_EXCISE 265
/* Opens a range that runs to 499, of which 401 to 421 are named. Testing the bounds classes a code
   without listing it: 405 lies between 400 and 499, so it is a marking error, while 265 is not.
   New marking codes have to stay below the upper bound. */
#define LIBKVIT_ERROR_BASE_MARKING 400
#define LIBKVIT_ERROR_MARKING_CODE_VALIDATION_IN_PROGRESS 401
#define LIBKVIT_ERROR_NO_CONNECTION_WITH_SERVER 402
#define LIBKVIT_ERROR_MARKING_CODE_VALIDATION_CANCELED 403
#define LIBKVIT_ERROR_INVALID_MARKING_CODE_STATUS 404
#define LIBKVIT_ERROR_INVALID_GS1 405
#define LIBKVIT_ERROR_MARKING_WORK_DENIED 406
#define LIBKVIT_ERROR_MARKING_WORK_TEMPORARY_BLOCKED 407
#define LIBKVIT_ERROR_MARKS_OVERFLOW 408
#define LIBKVIT_ERROR_INVALID_MARKING_CODE 409
#define LIBKVIT_ERROR_INVALID_STATE 410
#define LIBKVIT_ERROR_OFD_EXCHANGE 411
#define LIBKVIT_ERROR_INVALID_MEASUREMENT_UNIT 412
#define LIBKVIT_ERROR_OPERATION_DENIED_IN_CURRENT_FFD 413
#define LIBKVIT_ERROR_MARKING_OPERATION_DENIED 414
#define LIBKVIT_ERROR_NO_DATA_TO_SEND 415
#define LIBKVIT_ERROR_NO_MARKED_POSITION 416
#define LIBKVIT_ERROR_HAS_NOT_SEND_NOTICES 417
#define LIBKVIT_ERROR_UPDATE_KEYS_REQUIRED 418
#define LIBKVIT_ERROR_UPDATE_KEYS_SERVICE 419
#define LIBKVIT_ERROR_MARK_NOT_CHECKED 420
#define LIBKVIT_ERROR_MARK_CHECK_TIMEOUT_EXPIRED 421
#define LIBKVIT_ERROR_MARKING_END 499
/* Starts right after the marking range ends at 499, so a code cannot fall into both. The next
   range begins at 600 in the same way. */
#define LIBKVIT_ERROR_BASE_WEB 500
#define LIBKVIT_ERROR_RECEIPT_PARSE_ERROR 501
#define LIBKVIT_ERROR_INTERRUPTED_BY_PREVIOUS_ERRORS 502
#define LIBKVIT_ERROR_DRIVER_SCRIPT_ERROR 503
#define LIBKVIT_ERROR_VALIDATE_FUNC_NOT_FOUND 504
#define LIBKVIT_ERROR_WEB_FAIL 505
#define LIBKVIT_ERROR_WEB_END 599
#define LIBKVIT_ERROR_BASE_RPC 600
/* This name and the two after it are spelt RCP, while the bounds are spelt RPC. Callers' sources
   use the names as they stand, so changing the spelling would stop them from compiling. */
#define LIBKVIT_ERROR_RCP_SERVER_BUSY 601
#define LIBKVIT_ERROR_RCP_SERVER_VERSION 602
#define LIBKVIT_ERROR_RCP_SERVER_EXCHANGE 603
#define LIBKVIT_ERROR_RPC_END 699
#define LIBKVIT_ERROR_USERS_SCRIPTS_BASE 1000
/* The range from 1000 to 1999 leaves room for a thousand codes, well clear of the driver's own,
   which end at 699. */
#define LIBKVIT_ERROR_USERS_SCRIPTS_END 1999

/* Driver parameter ids (above 0xFFFF; ids up to 0xFFFF are fiscal tag numbers); FIRST and TEXT are both 65536 and LAST
 * is 65903. */
#define LIBKVIT_PARAM_FIRST 65536
/* 65536 is 0x10000, one above the highest number that can be a tag, which is what keeps the two
   kinds of id apart. Because this value equals LIBKVIT_PARAM_FIRST, the two cannot both be case
   labels of one switch. */
#define LIBKVIT_PARAM_TEXT 65536
#define LIBKVIT_PARAM_TEXT_WRAP 65537
#define LIBKVIT_PARAM_ALIGNMENT 65538
#define LIBKVIT_PARAM_FONT 65539
#define LIBKVIT_PARAM_FONT_DOUBLE_WIDTH 65540
#define LIBKVIT_PARAM_FONT_DOUBLE_HEIGHT 65541
#define LIBKVIT_PARAM_LINESPACING 65542
#define LIBKVIT_PARAM_BRIGHTNESS 65543
#define LIBKVIT_PARAM_MODEL 65544
#define LIBKVIT_PARAM_RECEIPT_TYPE 65545
#define LIBKVIT_PARAM_REPORT_TYPE 65546
#define LIBKVIT_PARAM_MODE 65547
#define LIBKVIT_PARAM_EXTERNAL_DEVICE_TYPE 65548
#define LIBKVIT_PARAM_EXTERNAL_DEVICE_DATA 65549
#define LIBKVIT_PARAM_FREQUENCY 65550
#define LIBKVIT_PARAM_DURATION 65551
#define LIBKVIT_PARAM_CUT_TYPE 65552
#define LIBKVIT_PARAM_DRAWER_ON_TIMEOUT 65553
#define LIBKVIT_PARAM_DRAWER_OFF_TIMEOUT 65554
#define LIBKVIT_PARAM_DRAWER_ON_QUANTITY 65555
#define LIBKVIT_PARAM_TIMEOUT_ENQ 65556
#define LIBKVIT_PARAM_COMMAND_BUFFER 65557
#define LIBKVIT_PARAM_ANSWER_BUFFER 65558
/* form_nomenclature_value reads this input as text and pads it with blanks on the right to 13
   characters. A longer text is kept whole, so it makes the resulting value longer instead of being
   cut. */
#define LIBKVIT_PARAM_SERIAL_NUMBER 65559
#define LIBKVIT_PARAM_MANUFACTURER_CODE 65560
#define LIBKVIT_PARAM_NO_NEED_ANSWER 65561
#define LIBKVIT_PARAM_INFO_DISCOUNT_SUM 65562
#define LIBKVIT_PARAM_USE_ONLY_TAX_TYPE 65563
#define LIBKVIT_PARAM_PAYMENT_TYPE 65564
#define LIBKVIT_PARAM_PAYMENT_SUM 65565
#define LIBKVIT_PARAM_REMAINDER 65566
#define LIBKVIT_PARAM_CHANGE 65567
#define LIBKVIT_PARAM_DEPARTMENT 65568
#define LIBKVIT_PARAM_TAX_TYPE 65569
#define LIBKVIT_PARAM_TAX_SUM 65570
#define LIBKVIT_PARAM_TAX_MODE 65571
#define LIBKVIT_PARAM_RECEIPT_ELECTRONICALLY 65572
#define LIBKVIT_PARAM_USER_PASSWORD 65573
#define LIBKVIT_PARAM_SCALE 65574
#define LIBKVIT_PARAM_LEFT_MARGIN 65575
#define LIBKVIT_PARAM_BARCODE 65576
#define LIBKVIT_PARAM_BARCODE_TYPE 65577
#define LIBKVIT_PARAM_BARCODE_PRINT_TEXT 65578
#define LIBKVIT_PARAM_BARCODE_VERSION 65579
#define LIBKVIT_PARAM_BARCODE_CORRECTION 65580
#define LIBKVIT_PARAM_BARCODE_COLUMNS 65581
#define LIBKVIT_PARAM_BARCODE_INVERT 65582
#define LIBKVIT_PARAM_HEIGHT 65583
#define LIBKVIT_PARAM_WIDTH 65584
#define LIBKVIT_PARAM_FILENAME 65585
#define LIBKVIT_PARAM_PICTURE_NUMBER 65586
#define LIBKVIT_PARAM_DATA_TYPE 65587
#define LIBKVIT_PARAM_OPERATOR_ID 65588
#define LIBKVIT_PARAM_LOGICAL_NUMBER 65589
#define LIBKVIT_PARAM_DATE_TIME 65590
#define LIBKVIT_PARAM_FISCAL 65591
#define LIBKVIT_PARAM_SHIFT_STATE 65592
#define LIBKVIT_PARAM_CASHDRAWER_OPENED 65593
#define LIBKVIT_PARAM_RECEIPT_PAPER_PRESENT 65594
#define LIBKVIT_PARAM_COVER_OPENED 65595
#define LIBKVIT_PARAM_SUBMODE 65596
#define LIBKVIT_PARAM_RECEIPT_NUMBER 65597
#define LIBKVIT_PARAM_DOCUMENT_NUMBER 65598
#define LIBKVIT_PARAM_SHIFT_NUMBER 65599
#define LIBKVIT_PARAM_RECEIPT_SUM 65600
#define LIBKVIT_PARAM_RECEIPT_LINE_LENGTH 65601
#define LIBKVIT_PARAM_RECEIPT_LINE_LENGTH_PIX 65602
#define LIBKVIT_PARAM_MODEL_NAME 65603
#define LIBKVIT_PARAM_UNIT_VERSION 65604
#define LIBKVIT_PARAM_PRINTER_CONNECTION_LOST 65605
#define LIBKVIT_PARAM_PRINTER_ERROR 65606
#define LIBKVIT_PARAM_CUT_ERROR 65607
#define LIBKVIT_PARAM_PRINTER_OVERHEAT 65608
#define LIBKVIT_PARAM_UNIT_TYPE 65609
/* The ids jump from 65609 to 65613 here, and there are more such holes further down. Going through
   the range by number therefore meets values that have no name. */
#define LIBKVIT_PARAM_SUM 65613
#define LIBKVIT_PARAM_COUNT 65614
#define LIBKVIT_PARAM_COUNTER_TYPE 65615
#define LIBKVIT_PARAM_STEP_COUNTER_TYPE 65616
#define LIBKVIT_PARAM_ERROR_TAG_NUMBER 65617
/* Works together with the row and the field after it: secret_cell_named can judge a cell when all
   three are set and reports it as unknown when one is absent. In a register address the table and
   the field take one byte each and the row takes two. */
#define LIBKVIT_PARAM_TABLE 65618
#define LIBKVIT_PARAM_ROW 65619
#define LIBKVIT_PARAM_FIELD 65620
#define LIBKVIT_PARAM_FIELD_VALUE 65621
#define LIBKVIT_PARAM_FN_DATA_TYPE 65622
#define LIBKVIT_PARAM_TAG_NUMBER 65623
/* form_nomenclature_value puts its result here as bytes: two kind letters, six bytes of GTIN and
   the serial. A serial of up to 13 characters gives 21 bytes in all, so a buffer of 21 holds it. */
#define LIBKVIT_PARAM_TAG_VALUE 65624
#define LIBKVIT_PARAM_DOCUMENTS_COUNT 65625
#define LIBKVIT_PARAM_FISCAL_SIGN 65626
#define LIBKVIT_PARAM_DEVICE_FFD_VERSION 65627
#define LIBKVIT_PARAM_FN_FFD_VERSION 65628
#define LIBKVIT_PARAM_FFD_VERSION 65629
#define LIBKVIT_PARAM_CHECK_SUM 65630
#define LIBKVIT_PARAM_COMMODITY_NAME 65631
#define LIBKVIT_PARAM_PRICE 65632
#define LIBKVIT_PARAM_QUANTITY 65633
#define LIBKVIT_PARAM_POSITION_SUM 65634
#define LIBKVIT_PARAM_FN_TYPE 65635
#define LIBKVIT_PARAM_FN_VERSION 65636
#define LIBKVIT_PARAM_REGISTRATIONS_REMAIN 65637
#define LIBKVIT_PARAM_REGISTRATIONS_COUNT 65638
#define LIBKVIT_PARAM_NO_ERROR_IF_NOT_SUPPORTED 65639
#define LIBKVIT_PARAM_OFD_EXCHANGE_STATUS 65640
#define LIBKVIT_PARAM_FN_ERROR_DATA 65641
#define LIBKVIT_PARAM_FN_ERROR_CODE 65642
#define LIBKVIT_PARAM_ENVD_MODE 65643
#define LIBKVIT_PARAM_DOCUMENT_CLOSED 65644
#define LIBKVIT_PARAM_JSON_DATA 65645
#define LIBKVIT_PARAM_COMMAND_SUBSYSTEM 65646
#define LIBKVIT_PARAM_FN_OPERATION_TYPE 65647
#define LIBKVIT_PARAM_FN_STATE 65648
#define LIBKVIT_PARAM_ENVD_MODE_ENABLED 65649
#define LIBKVIT_PARAM_SETTING_ID 65650
/* decode_setting_value stores this output as an integer, a text or a flag, depending on the
   setting's descriptor. It can also succeed without storing anything, for a value type or text
   format that carries no value, so a success does not prove that there is something to read. */
#define LIBKVIT_PARAM_SETTING_VALUE 65651
#define LIBKVIT_PARAM_MAPPING_KEY 65652
#define LIBKVIT_PARAM_MAPPING_VALUE 65653
#define LIBKVIT_PARAM_COMMODITY_PIECE 65654
#define LIBKVIT_PARAM_POWER_SOURCE_TYPE 65655
#define LIBKVIT_PARAM_BATTERY_CHARGE 65656
#define LIBKVIT_PARAM_VOLTAGE 65657
#define LIBKVIT_PARAM_USE_BATTERY 65658
#define LIBKVIT_PARAM_BATTERY_CHARGING 65659
#define LIBKVIT_PARAM_CAN_PRINT_WHILE_ON_BATTERY 65660
#define LIBKVIT_PARAM_MAC_ADDRESS 65661
#define LIBKVIT_PARAM_FN_FISCAL 65662
#define LIBKVIT_PARAM_NETWORK_ERROR 65663
#define LIBKVIT_PARAM_OFD_ERROR 65664
#define LIBKVIT_PARAM_FN_ERROR 65665
#define LIBKVIT_PARAM_COMMAND_CODE 65666
#define LIBKVIT_PARAM_PRINTER_TEMPERATURE 65667
#define LIBKVIT_PARAM_RECORDS_TYPE 65668
#define LIBKVIT_PARAM_OFD_FISCAL_SIGN 65669
#define LIBKVIT_PARAM_HAS_OFD_TICKET 65670
#define LIBKVIT_PARAM_RTC_FAULT 65672
#define LIBKVIT_PARAM_SETTINGS_FAULT 65673
#define LIBKVIT_PARAM_COUNTERS_FAULT 65674
#define LIBKVIT_PARAM_USER_MEMORY_FAULT 65675
#define LIBKVIT_PARAM_SERVICE_COUNTERS_FAULT 65676
#define LIBKVIT_PARAM_ATTRIBUTES_FAULT 65677
#define LIBKVIT_PARAM_FN_FAULT 65678
#define LIBKVIT_PARAM_INVALID_FN 65679
#define LIBKVIT_PARAM_HARD_FAULT 65680
#define LIBKVIT_PARAM_MEMORY_MANAGER_FAULT 65681
#define LIBKVIT_PARAM_SCRIPTS_FAULT 65682
#define LIBKVIT_PARAM_FULL_RESET 65683
#define LIBKVIT_PARAM_WAIT_FOR_REBOOT 65684
#define LIBKVIT_PARAM_SCALE_PERCENT 65685
#define LIBKVIT_PARAM_FN_NEED_REPLACEMENT 65686
#define LIBKVIT_PARAM_FN_RESOURCE_EXHAUSTED 65687
#define LIBKVIT_PARAM_FN_MEMORY_OVERFLOW 65688
#define LIBKVIT_PARAM_FN_OFD_TIMEOUT 65689
#define LIBKVIT_PARAM_FN_CRITICAL_ERROR 65690
#define LIBKVIT_PARAM_OFD_MESSAGE_READ 65691
#define LIBKVIT_PARAM_DEVICE_MIN_FFD_VERSION 65692
#define LIBKVIT_PARAM_DEVICE_MAX_FFD_VERSION 65693
#define LIBKVIT_PARAM_DEVICE_UPTIME 65694
#define LIBKVIT_PARAM_NOMENCLATURE_TYPE 65695
/* Needed for nomenclature types 1 to 3 and ignored for type 0, where the six GTIN bytes are zero.
   Leading zeros do not change the outcome, since the digits are turned into a number. */
#define LIBKVIT_PARAM_GTIN 65696
#define LIBKVIT_PARAM_FN_DOCUMENT_TYPE 65697
#define LIBKVIT_PARAM_NETWORK_ERROR_TEXT 65698
#define LIBKVIT_PARAM_FN_ERROR_TEXT 65699
#define LIBKVIT_PARAM_OFD_ERROR_TEXT 65700
#define LIBKVIT_PARAM_USER_SCRIPT_ID 65701
#define LIBKVIT_PARAM_USER_SCRIPT_PARAMETER 65702
#define LIBKVIT_PARAM_USER_MEMORY_OPERATION 65703
#define LIBKVIT_PARAM_USER_MEMORY_DATA 65704
#define LIBKVIT_PARAM_USER_MEMORY_STRING 65705
#define LIBKVIT_PARAM_USER_MEMORY_ADDRESS 65706
#define LIBKVIT_PARAM_FN_PRESENT 65707
#define LIBKVIT_PARAM_DOCUMENT_PRINTED 65709
#define LIBKVIT_PARAM_DISCOUNT_SUM 65710
#define LIBKVIT_PARAM_SURCHARGE_SUM 65711
#define LIBKVIT_PARAM_LK_USER_CODE 65712
#define LIBKVIT_PARAM_DEFER 65714
#define LIBKVIT_PARAM_CAP_54FZ 65715
#define LIBKVIT_PARAM_CAP_MANUAL_CLICHE_CONTROL 65716
#define LIBKVIT_PARAM_CAP_PAYMENTS_COUNT 65717
#define LIBKVIT_PARAM_FIRMWARE_CHUNK_SIZE 65718
#define LIBKVIT_PARAM_FIRMWARE_CHUNK_DATA 65719
#define LIBKVIT_PARAM_FN_FLAGS 65720
#define LIBKVIT_PARAM_PRINT_FOOTER 65721
#define LIBKVIT_PARAM_ETHERNET_CONFIG_TIMEOUT 65727
#define LIBKVIT_PARAM_ETHERNET_DHCP 65728
#define LIBKVIT_PARAM_ETHERNET_IP 65729
#define LIBKVIT_PARAM_ETHERNET_MASK 65730
#define LIBKVIT_PARAM_ETHERNET_GATEWAY 65731
#define LIBKVIT_PARAM_ETHERNET_PORT 65732
#define LIBKVIT_PARAM_ETHERNET_DNS_IP 65733
#define LIBKVIT_PARAM_ETHERNET_DNS_STATIC 65734
#define LIBKVIT_PARAM_STORE_IN_JOURNAL 65735
#define LIBKVIT_PARAM_NEW_PLATFORM 65736
#define LIBKVIT_PARAM_UNIT_RELEASE_VERSION 65737
#define LIBKVIT_PARAM_USE_VAT18 65738
#define LIBKVIT_PARAM_TAG_NAME 65739
#define LIBKVIT_PARAM_TAG_TYPE 65740
#define LIBKVIT_PARAM_TAG_IS_COMPLEX 65741
#define LIBKVIT_PARAM_TAG_IS_REPEATABLE 65742
#define LIBKVIT_PARAM_SHIFT_AUTO_OPENED 65743
#define LIBKVIT_PARAM_CONTAINER_FIRMWARE_VERSION 65744
#define LIBKVIT_PARAM_CONTAINER_CONFIGURATION_VERSION 65745
#define LIBKVIT_PARAM_CONTAINER_BOOTLOADER_VERSION 65746
#define LIBKVIT_PARAM_CONTAINER_SCRIPTS_VERSION 65747
#define LIBKVIT_PARAM_PAPER_NEAR_END 65748
#define LIBKVIT_PARAM_REPORT_ELECTRONICALLY 65749
#define LIBKVIT_PARAM_UIN 65752
#define LIBKVIT_PARAM_VERSION 65753
#define LIBKVIT_PARAM_CAP_DISABLE_PRINT_REPORTS 65755
#define LIBKVIT_PARAM_REGISTRATION_NUMBER 65756
#define LIBKVIT_PARAM_PIXEL_BUFFER 65757
#define LIBKVIT_PARAM_REPEAT_NUMBER 65758
#define LIBKVIT_PARAM_FIELD_TYPE 65759
/* parse_marking_code_value reads this as a byte array and picks bytes by position, so the code has
   to arrive exactly as scanned. One extra byte in front would shift the 23 bytes taken from an
   EGAIS 2.0 code. */
#define LIBKVIT_PARAM_MARKING_CODE 65760
#define LIBKVIT_PARAM_CONTAINER_DIRECT_BOOT_VERSION 65761
#define LIBKVIT_PARAM_SCRIPT_NAME 65762
#define LIBKVIT_PARAM_SCRIPT_HASH 65763
#define LIBKVIT_PARAM_RECORDS_ID 65764
/* The five results have consecutive ids, so result n is 65764 + n: result 3 is 65767. Keep them
   together, as code that computes the id relies on it. */
#define LIBKVIT_PARAM_USER_SCRIPT_RESULT_1 65765
#define LIBKVIT_PARAM_USER_SCRIPT_RESULT_2 65766
#define LIBKVIT_PARAM_USER_SCRIPT_RESULT_3 65767
#define LIBKVIT_PARAM_USER_SCRIPT_RESULT_4 65768
#define LIBKVIT_PARAM_USER_SCRIPT_RESULT_5 65769
#define LIBKVIT_PARAM_IS_USER_SCRIPT 65770
#define LIBKVIT_PARAM_DOCUMENT_NUMBER_END 65771
#define LIBKVIT_PARAM_SHIFT_NUMBER_END 65772
#define LIBKVIT_PARAM_SCRIPT_CODE 65773
#define LIBKVIT_PARAM_SCRIPT_RESULT 65774
#define LIBKVIT_PARAM_SCRIPT_TYPE 65775
/* The six Wi-Fi ids follow the order of the first six Ethernet ids, each 49 higher: the port is
   65732 there and 65781 here. The Ethernet group goes on with two DNS ids that have no partner
   here. */
#define LIBKVIT_PARAM_WIFI_CONFIG_TIMEOUT 65776
#define LIBKVIT_PARAM_WIFI_DHCP 65777
#define LIBKVIT_PARAM_WIFI_IP 65778
#define LIBKVIT_PARAM_WIFI_MASK 65779
#define LIBKVIT_PARAM_WIFI_GATEWAY 65780
#define LIBKVIT_PARAM_WIFI_PORT 65781
#define LIBKVIT_PARAM_UC_VERSION 65782
#define LIBKVIT_PARAM_UC_AVAILABLE_MEMORY 65783
#define LIBKVIT_PARAM_UC_USED_MEMORY_BY_SUMS 65784
#define LIBKVIT_PARAM_UC_USED_MEMORY_BY_QUANTITIES 65785
/* Each of the four layers takes four ids in the order layer, flags, mask, layer value. The first
   id of layer n is 65786 + 4 * (n - 1), which gives 65794 for layer 3, and its mask is two further
   on at 65796. */
#define LIBKVIT_PARAM_UC_LAYER_1 65786
#define LIBKVIT_PARAM_UC_FLAGS_1 65787
#define LIBKVIT_PARAM_UC_MASK_1 65788
#define LIBKVIT_PARAM_UC_LAYER_VALUE_1 65789
#define LIBKVIT_PARAM_UC_LAYER_2 65790
#define LIBKVIT_PARAM_UC_FLAGS_2 65791
#define LIBKVIT_PARAM_UC_MASK_2 65792
#define LIBKVIT_PARAM_UC_LAYER_VALUE_2 65793
#define LIBKVIT_PARAM_UC_LAYER_3 65794
#define LIBKVIT_PARAM_UC_FLAGS_3 65795
#define LIBKVIT_PARAM_UC_MASK_3 65796
#define LIBKVIT_PARAM_UC_LAYER_VALUE_3 65797
#define LIBKVIT_PARAM_UC_LAYER_4 65798
#define LIBKVIT_PARAM_UC_FLAGS_4 65799
#define LIBKVIT_PARAM_UC_MASK_4 65800
#define LIBKVIT_PARAM_UC_LAYER_VALUE_4 65801
#define LIBKVIT_PARAM_RECEIPTS_COUNT 65802
/* The five payment sums stand in the order of payment types 0 to 4, so the id for one of those is
   65803 plus the type: credit is 3 and gives 65806. Types 5 to 9 have no id here, and adding them
   would run into the tax sums at 65808. */
#define LIBKVIT_PARAM_PAYMENTS_SUM_CASH 65803
#define LIBKVIT_PARAM_PAYMENTS_SUM_ELECTRONICALLY 65804
#define LIBKVIT_PARAM_PAYMENTS_SUM_PREPAID 65805
#define LIBKVIT_PARAM_PAYMENTS_SUM_CREDIT 65806
#define LIBKVIT_PARAM_PAYMENTS_SUM_OTHER 65807
/* Unlike the payment sums, these do not follow the order of the LIBKVIT_TAX_ values. VAT20 comes
   first here but is tax type 7, so the id has to be looked up and cannot be computed from the
   type. */
#define LIBKVIT_PARAM_TAXES_SUM_VAT20 65808
#define LIBKVIT_PARAM_TAXES_SUM_VAT120 65809
#define LIBKVIT_PARAM_TAXES_SUM_VAT10 65810
#define LIBKVIT_PARAM_TAXES_SUM_VAT110 65811
#define LIBKVIT_PARAM_TAXES_SUM_VAT0 65812
#define LIBKVIT_PARAM_TAXES_SUM_NO 65813
#define LIBKVIT_PARAM_CORRECTIONS_COUNT 65814
#define LIBKVIT_PARAM_CORRECTIONS_SUM 65815
#define LIBKVIT_PARAM_FN_COUNTERS_TYPE 65816
#define LIBKVIT_PARAM_FN_DAYS_REMAIN 65817
#define LIBKVIT_PARAM_FREE_MEMORY 65818
#define LIBKVIT_PARAM_FN_MAX_FFD_VERSION 65819
#define LIBKVIT_PARAM_RECEIPTS_SUM 65820
#define LIBKVIT_PARAM_UNIVERSAL_COUNTERS_FAULT 65822
/* Chooses how make_product_code cuts up the code: 1 takes 23 bytes from the middle, 2 takes the
   first 14, and 0 leaves the recognition to form_nomenclature_code. */
#define LIBKVIT_PARAM_MARKING_CODE_TYPE 65826
#define LIBKVIT_PARAM_SETTING_NAME 65827
#define LIBKVIT_PARAM_SETTING_TYPE 65828
#define LIBKVIT_PARAM_FONT_WIDTH 65829
#define LIBKVIT_PARAM_REMOTE_CALL 65830
#define LIBKVIT_PARAM_SCRIPT_PARAMS 65831
#define LIBKVIT_PARAM_IGNORE_EMPTY 65832
#define LIBKVIT_PARAM_METHOD_DATA 65833
#define LIBKVIT_PARAM_METHOD_RESULT 65834
#define LIBKVIT_PARAM_RPC_SERVER_OS 65835
#define LIBKVIT_PARAM_RPC_SERVER_VERSION 65836
#define LIBKVIT_PARAM_RPC_DRIVER_VERSION 65837
#define LIBKVIT_PARAM_BOUND 65839
#define LIBKVIT_PARAM_COMMODITIES_TABLE_FAULT 65840
#define LIBKVIT_PARAM_HAS_ADDITIONAL_DATA 65841
#define LIBKVIT_PARAM_FISCAL_SIGN_ARCHIVE 65842
#define LIBKVIT_PARAM_COMMAND_GROUP 65843
#define LIBKVIT_PARAM_ERROR_CODE 65844
#define LIBKVIT_PARAM_MARKING_WAIT_FOR_VALIDATION_RESULT 65845
#define LIBKVIT_PARAM_MARKING_CODE_STATUS 65846
#define LIBKVIT_PARAM_MARKING_CODE_VALIDATION_RESULT 65847
#define LIBKVIT_PARAM_MARKING_CODE_OFFLINE_VALIDATION_ERROR 65848
#define LIBKVIT_PARAM_MARKING_CODE_ONLINE_VALIDATION_ERROR 65849
#define LIBKVIT_PARAM_MARKING_CODE_VALIDATION_READY 65850
#define LIBKVIT_PARAM_MEASUREMENT_UNIT 65851
#define LIBKVIT_PARAM_MARKING_PROCESSING_MODE 65852
#define LIBKVIT_PARAM_MARKING_FRACTIONAL_QUANTITY 65853
#define LIBKVIT_PARAM_PRODUCT_CODE 65854
#define LIBKVIT_PARAM_TRADE_MARKED_PRODUCTS 65855
#define LIBKVIT_PARAM_INSURANCE_ACTIVITY 65856
#define LIBKVIT_PARAM_PAWN_SHOP_ACTIVITY 65857
#define LIBKVIT_PARAM_TLV_LIST 65858
#define LIBKVIT_PARAM_CHECK_MARKING_SERVER_READY 65859
#define LIBKVIT_PARAM_MARKING_SERVER_RESPONSE_TIME 65860
#define LIBKVIT_PARAM_MARKING_SERVER_ERROR_CODE 65861
#define LIBKVIT_PARAM_MARKING_SERVER_ERROR_DESCRIPTION 65862
#define LIBKVIT_PARAM_ISM_ERROR 65863
#define LIBKVIT_PARAM_ISM_ERROR_TEXT 65864
#define LIBKVIT_PARAM_MARKING_MODE_CHECKING_STATUS 65865
#define LIBKVIT_PARAM_MARK_CHECKING_COUNT 65866
#define LIBKVIT_PARAM_MARK_SOLD_COUNT 65867
#define LIBKVIT_PARAM_NOTICE_IS_BEGIN 65868
#define LIBKVIT_PARAM_NOTICE_FREE_MEMORY 65869
#define LIBKVIT_PARAM_NOTICE_COUNT 65870
#define LIBKVIT_PARAM_MARKING_NOT_SEND_TO_SERVER 65871
#define LIBKVIT_PARAM_DOCUMENT_TYPE 65872
#define LIBKVIT_PARAM_PRINT_REPORT 65873
#define LIBKVIT_PARAM_FN_EXECUTION 65874
#define LIBKVIT_PARAM_MCU_SN 65875
#define LIBKVIT_PARAM_MCU_PART_ID 65876
#define LIBKVIT_PARAM_MCU_PART_NAME 65877
#define LIBKVIT_PARAM_IS_REQUEST_SENT 65878
#define LIBKVIT_PARAM_FN_CHECK_MARK_TIME 65879
#define LIBKVIT_PARAM_SENDING_MARK_TIME 65880
#define LIBKVIT_PARAM_MARKING_SERVER_EXCHANGE_TIME 65881
#define LIBKVIT_PARAM_FULL_SENDING_MARK_TIME 65882
#define LIBKVIT_PARAM_MARK_CHECKING_STATUS_IN_CASH 65883
#define LIBKVIT_PARAM_MARK_CHECKING_TYPE_IN_CASH 65884
#define LIBKVIT_PARAM_MARK_CHECKING_STAGE_IN_CASH 65885
#define LIBKVIT_PARAM_MARKING_CODE_ONLINE_VALIDATION_RESULT 65886
#define LIBKVIT_PARAM_MARKING_CODE_ONLINE_VALIDATION_ERROR_DESCRIPTION 65887
#define LIBKVIT_PARAM_FN_CONTAINS_KEYS_UPDATER_SERVER_URI 65888
/* Not the number after the id above it: 65889 to 65902 are defined in a second block near the end
   of the header. An id added to the main run has to avoid those too. */
#define LIBKVIT_PARAM_LAST 65903
/* This id and the five after it lie above LIBKVIT_PARAM_LAST, so a check that accepts ids from
   FIRST to LAST would turn them away. They do satisfy the broader rule that driver ids are above
   0xFFFF. */
#define LIBKVIT_PARAM_VENDING_MACHINE_ACTIVITY 70000
#define LIBKVIT_PARAM_CATERING_ACTIVITY 70001
#define LIBKVIT_PARAM_WHOLESALE_ACTIVITY 70002
#define LIBKVIT_PARAM_CONNECT_DATE_TIME 999998
#define LIBKVIT_PARAM_OKP_ADDRESS 999999

/* Register models, values of LIBKVIT_PARAM_MODEL and of the Model setting. */
#define LIBKVIT_MODEL_UNKNOWN 0
#define LIBKVIT_MODEL_LIRAK_AUTO 500
#define LIBKVIT_MODEL_LIRAK_3F 93

/* Connection settings: port kinds, baud rates (each BR_n is n), data bits, parity, stop bits. */
#define LIBKVIT_PORT_COM 0
#define LIBKVIT_PORT_USB 1
#define LIBKVIT_PORT_TCPIP 2
#define LIBKVIT_PORT_BLUETOOTH 3
#define LIBKVIT_PORT_BR_1200 1200
#define LIBKVIT_PORT_BR_2400 2400
#define LIBKVIT_PORT_BR_4800 4800
#define LIBKVIT_PORT_BR_9600 9600
#define LIBKVIT_PORT_BR_19200 19200
#define LIBKVIT_PORT_BR_38400 38400
#define LIBKVIT_PORT_BR_57600 57600
#define LIBKVIT_PORT_BR_115200 115200
#define LIBKVIT_PORT_BR_230400 230400
#define LIBKVIT_PORT_BR_460800 460800
#define LIBKVIT_PORT_BR_921600 921600
/* The data bits are given as themselves, 7 or 8, whereas parity and stop bits are index numbers. */
#define LIBKVIT_PORT_BITS_7 7
#define LIBKVIT_PORT_BITS_8 8
#define LIBKVIT_PORT_PARITY_NO 0
/* Parity and stop bits are numbered as in the Windows serial API, where odd is 1, even is 2 and
   one stop bit is 0. Qt's QSerialPort numbers them otherwise, with odd as 3, so a value meant for
   it has to be translated and not cast. */
#define LIBKVIT_PORT_PARITY_ODD 1
#define LIBKVIT_PORT_PARITY_EVEN 2
#define LIBKVIT_PORT_PARITY_MARK 3
#define LIBKVIT_PORT_PARITY_SPACE 4
#define LIBKVIT_PORT_SB_1 0
/* The value is an index and not a count: one stop bit is 0 and one and a half is 1. Writing a
   plain 1 for one stop bit would pick the wrong setting. */
#define LIBKVIT_PORT_SB_1_5 1
#define LIBKVIT_PORT_SB_2 2

/* Barcode types (LIBKVIT_PARAM_BARCODE_TYPE). */
#define LIBKVIT_BT_EAN_8 0
#define LIBKVIT_BT_EAN_13 1
#define LIBKVIT_BT_UPC_A 2
#define LIBKVIT_BT_UPC_E 3
#define LIBKVIT_BT_CODE_39 4
#define LIBKVIT_BT_CODE_93 5
#define LIBKVIT_BT_CODE_128 6
#define LIBKVIT_BT_CODABAR 7
#define LIBKVIT_BT_ITF 8
#define LIBKVIT_BT_ITF_14 9
#define LIBKVIT_BT_GS1_128 10
#define LIBKVIT_BT_QR 11
#define LIBKVIT_BT_PDF417 12
#define LIBKVIT_BT_AZTEC 13
#define LIBKVIT_BT_CODE_39_EXTENDED 14

/* Barcode error-correction levels (LIBKVIT_PARAM_BARCODE_CORRECTION). */
#define LIBKVIT_BC_DEFAULT 0
/* The number is one more than the level in the name, because 0 is taken by the default. Level 8 is
   therefore 9, and passing a bare level selects the one below it. */
#define LIBKVIT_BC_0 1
#define LIBKVIT_BC_1 2
#define LIBKVIT_BC_2 3
#define LIBKVIT_BC_3 4
#define LIBKVIT_BC_4 5
#define LIBKVIT_BC_5 6
#define LIBKVIT_BC_6 7
#define LIBKVIT_BC_7 8
#define LIBKVIT_BC_8 9

/* Tax modes (LIBKVIT_PARAM_TAX_MODE). */
#define LIBKVIT_TM_POSITION 0
#define LIBKVIT_TM_UNIT 1

/* Step counter types (LIBKVIT_PARAM_STEP_COUNTER_TYPE). */
#define LIBKVIT_SCT_OVERALL 0
#define LIBKVIT_SCT_FORWARD 1

/* Counter types (LIBKVIT_PARAM_COUNTER_TYPE). */
#define LIBKVIT_CT_ROLLUP 0
/* The LIBKVIT_CT_ prefix also serves the cut types, with the same numbers 0 and 1. As both are
   plain macros, the compiler does not notice a cut type given as a counter type. */
#define LIBKVIT_CT_RESETTABLE 1

/* Shift states (LIBKVIT_PARAM_SHIFT_STATE). */
#define LIBKVIT_SS_CLOSED 0
#define LIBKVIT_SS_OPENED 1
/* There are three states, so a plain non-zero test takes an expired shift for an opened one.
   Compare with the exact value where the difference matters. */
#define LIBKVIT_SS_EXPIRED 2

/* Cut types (LIBKVIT_PARAM_CUT_TYPE). */
#define LIBKVIT_CT_FULL 0
#define LIBKVIT_CT_PART 1

/* Text alignment (LIBKVIT_PARAM_ALIGNMENT). */
#define LIBKVIT_ALIGNMENT_LEFT 0
#define LIBKVIT_ALIGNMENT_CENTER 1
#define LIBKVIT_ALIGNMENT_RIGHT 2

/* Text wrapping (LIBKVIT_PARAM_TEXT_WRAP). */
#define LIBKVIT_TW_NONE 0
#define LIBKVIT_TW_WORDS 1
#define LIBKVIT_TW_CHARS 2

/* FN types (LIBKVIT_PARAM_FN_TYPE). */
#define LIBKVIT_FNT_DEBUG 0
#define LIBKVIT_FNT_RELEASE 1
#define LIBKVIT_FNT_UNKNOWN 2

/* FN states, bit masks (LIBKVIT_PARAM_FN_STATE). */
#define LIBKVIT_FNS_INITIAL 0
#define LIBKVIT_FNS_CONFIGURED 1
#define LIBKVIT_FNS_FISCAL_MODE 3
/* Each state keeps the bits of the one before and adds one: 1, then 1 + 2 = 3, then 3 + 4 = 7,
   then 7 + 8 = 15. A masked test with 3 thus also holds for 7 and 15; to find the exact state,
   compare the whole value. */
#define LIBKVIT_FNS_POSTFISCAL_MODE 7
#define LIBKVIT_FNS_ACCESS_ARCHIVE 15

/* Receipt types (LIBKVIT_PARAM_RECEIPT_TYPE). */
#define LIBKVIT_RT_CLOSED 0
#define LIBKVIT_RT_SELL 1
#define LIBKVIT_RT_SELL_RETURN 2
#define LIBKVIT_RT_SELL_CORRECTION 7
#define LIBKVIT_RT_SELL_RETURN_CORRECTION 8
/* Buying starts at 4, with 3 and 6 left out, and the corrections follow at 7 to 10. The document
   types number the same receipts differently, with buying as 3, so one set must be translated into
   the other. */
#define LIBKVIT_RT_BUY 4
#define LIBKVIT_RT_BUY_RETURN 5
#define LIBKVIT_RT_BUY_CORRECTION 9
#define LIBKVIT_RT_BUY_RETURN_CORRECTION 10

/* Report types (LIBKVIT_PARAM_REPORT_TYPE). */
#define LIBKVIT_RT_CLOSE_SHIFT 0
/* Shares the value 1 with LIBKVIT_RT_SELL and LIBKVIT_RT_FN_DOCUMENT_TLVS. What a 1 means depends
   on the parameter it is stored in. */
#define LIBKVIT_RT_X 1
#define LIBKVIT_RT_LAST_DOCUMENT 2
#define LIBKVIT_RT_OFD_EXCHANGE_STATUS 3
#define LIBKVIT_RT_KKT_DEMO 4
#define LIBKVIT_RT_KKT_INFO 5
#define LIBKVIT_RT_OFD_TEST 6
#define LIBKVIT_RT_FN_DOC_BY_NUMBER 7
#define LIBKVIT_RT_QUANTITY 8
#define LIBKVIT_RT_DEPARTMENTS 9
#define LIBKVIT_RT_OPERATORS 10
#define LIBKVIT_RT_HOURS 11
#define LIBKVIT_RT_FN_REGISTRATIONS 12
#define LIBKVIT_RT_FN_SHIFT_TOTAL_COUNTERS 13
#define LIBKVIT_RT_FN_TOTAL_COUNTERS 14
#define LIBKVIT_RT_FN_NOT_SENT_DOCUMENTS_COUNTERS 15
#define LIBKVIT_RT_COMMODITIES_BY_TAXATION_TYPES 16
#define LIBKVIT_RT_COMMODITIES_BY_DEPARTMENTS 17
#define LIBKVIT_RT_COMMODITIES_BY_SUMS 18
#define LIBKVIT_RT_START_SERVICE 19
#define LIBKVIT_RT_DISCOUNTS 20
#define LIBKVIT_RT_JOURNAL_DOCUMENT_BY_NUMBERS 21
#define LIBKVIT_RT_JOURNAL_DOCUMENT_BY_SHIFTS 22
#define LIBKVIT_RT_CLOSE_SHIFT_REPORTS 23
#define LIBKVIT_RT_FN_ARCHIVE_DOC_BY_NUMBER 30

/* Payment types (LIBKVIT_PARAM_PAYMENT_TYPE). */
#define LIBKVIT_PT_CASH 0
/* Cash, just before, is 0, so zero is a real choice in this group and not a sign that no type was
   given. */
#define LIBKVIT_PT_ELECTRONICALLY 1
#define LIBKVIT_PT_PREPAID 2
#define LIBKVIT_PT_CREDIT 3
#define LIBKVIT_PT_OTHER 4
/* From here the name counts from one and the value from zero: the name ending in 6 is 5 and the
   one ending in 10 is 9. */
#define LIBKVIT_PT_6 5
#define LIBKVIT_PT_7 6
#define LIBKVIT_PT_8 7
#define LIBKVIT_PT_9 8
#define LIBKVIT_PT_10 9

/* Tax types (LIBKVIT_PARAM_TAX_TYPE). */
#define LIBKVIT_TAX_DEPARTMENT 0
#define LIBKVIT_TAX_VAT18 1
#define LIBKVIT_TAX_VAT10 2
#define LIBKVIT_TAX_VAT118 3
#define LIBKVIT_TAX_VAT110 4
#define LIBKVIT_TAX_VAT0 5
#define LIBKVIT_TAX_NO 6
/* The values do not follow the rates: VAT18 is 1 while VAT20 is 7, behind the value for no tax.
   Sorting or comparing by number says nothing about the size of a rate. */
#define LIBKVIT_TAX_VAT20 7
#define LIBKVIT_TAX_VAT120 8
#define LIBKVIT_TAX_INVALID 9

/* External device types (LIBKVIT_PARAM_EXTERNAL_DEVICE_TYPE). */
#define LIBKVIT_EXTERNAL_DEVICE_DISPLAY 0
#define LIBKVIT_EXTERNAL_DEVICE_PINPAD 1
#define LIBKVIT_EXTERNAL_DEVICE_MODEM 2
#define LIBKVIT_EXTERNAL_DEVICE_BARCODE_SCANNER 3

/* Register data types of query_data (LIBKVIT_PARAM_DATA_TYPE). */
#define LIBKVIT_DT_STATUS 0
#define LIBKVIT_DT_CASH_SUM 1
#define LIBKVIT_DT_UNIT_VERSION 2
#define LIBKVIT_DT_PICTURE_INFO 3
/* The run leaves out 4 and, further on, 48, and its last two entries stand as 99 and then 98. Do
   not take the last line for the highest value when choosing a new one. */
#define LIBKVIT_DT_REGISTRATIONS_SUM 5
#define LIBKVIT_DT_REGISTRATIONS_COUNT 6
#define LIBKVIT_DT_PAYMENT_SUM 7
#define LIBKVIT_DT_CASHIN_SUM 8
#define LIBKVIT_DT_CASHIN_COUNT 9
#define LIBKVIT_DT_CASHOUT_SUM 10
#define LIBKVIT_DT_CASHOUT_COUNT 11
#define LIBKVIT_DT_REVENUE 12
#define LIBKVIT_DT_DATE_TIME 13
#define LIBKVIT_DT_SHIFT_STATE 14
#define LIBKVIT_DT_RECEIPT_STATE 15
#define LIBKVIT_DT_SERIAL_NUMBER 16
#define LIBKVIT_DT_MODEL_INFO 17
#define LIBKVIT_DT_RECEIPT_LINE_LENGTH 18
#define LIBKVIT_DT_CUTTER_RESOURCE 19
#define LIBKVIT_DT_STEP_RESOURCE 20
#define LIBKVIT_DT_TERMAL_RESOURCE 21
#define LIBKVIT_DT_ENVD_MODE 22
#define LIBKVIT_DT_SHIFT_TAX_SUM 23
#define LIBKVIT_DT_RECEIPT_TAX_SUM 24
#define LIBKVIT_DT_NON_NULLABLE_SUM 25
#define LIBKVIT_DT_RECEIPT_COUNT 26
#define LIBKVIT_DT_CANCELLATION_COUNT_ALL 27
#define LIBKVIT_DT_CANCELLATION_SUM 28
#define LIBKVIT_DT_CANCELLATION_SUM_ALL 29
#define LIBKVIT_DT_POWER_SOURCE_STATE 30
#define LIBKVIT_DT_CANCELLATION_COUNT 31
#define LIBKVIT_DT_NON_NULLABLE_SUM_BY_PAYMENTS 32
#define LIBKVIT_DT_PRINTER_TEMPERATURE 33
#define LIBKVIT_DT_FATAL_STATUS 34
#define LIBKVIT_DT_MAC_ADDRESS 35
#define LIBKVIT_DT_DEVICE_UPTIME 36
#define LIBKVIT_DT_RECEIPT_BYTE_COUNT 37
#define LIBKVIT_DT_DISCOUNT_AND_SURCHARGE_SUM 38
#define LIBKVIT_DT_LK_USER_CODE 39
#define LIBKVIT_DT_LAST_SENT_OFD_DOCUMENT_DATE_TIME 40
#define LIBKVIT_DT_SHORT_STATUS 41
#define LIBKVIT_DT_PICTURES_ARRAY_INFO 42
#define LIBKVIT_DT_ETHERNET_INFO 43
#define LIBKVIT_DT_SCRIPTS_INFO 44
#define LIBKVIT_DT_SHIFT_TOTALS 45
#define LIBKVIT_DT_WIFI_INFO 46
#define LIBKVIT_DT_FONT_INFO 47
#define LIBKVIT_DT_LAST_SENT_ISM_NOTICE_DATE_TIME 49
#define LIBKVIT_DT_MCU_INFO 50
#define LIBKVIT_DT_SOFTWARE_CRC 99
#define LIBKVIT_DT_LK_EXCHANGE_STATUS 98

/* FN data types of fn_query_data (LIBKVIT_PARAM_FN_DATA_TYPE). */
#define LIBKVIT_FNDT_TAG_VALUE 0
/* This group starts again from 0 and is separate from the LIBKVIT_DT_ numbers. It belongs to
   libkvit_fn_query_data. */
#define LIBKVIT_FNDT_OFD_EXCHANGE_STATUS 1
#define LIBKVIT_FNDT_FN_INFO 2
#define LIBKVIT_FNDT_LAST_REGISTRATION 3
#define LIBKVIT_FNDT_LAST_RECEIPT 4
#define LIBKVIT_FNDT_LAST_DOCUMENT 5
#define LIBKVIT_FNDT_SHIFT 6
#define LIBKVIT_FNDT_FFD_VERSIONS 7
#define LIBKVIT_FNDT_VALIDITY 8
#define LIBKVIT_FNDT_REG_INFO 9
#define LIBKVIT_FNDT_DOCUMENTS_COUNT_IN_SHIFT 10
#define LIBKVIT_FNDT_ERRORS 11
#define LIBKVIT_FNDT_TICKET_BY_DOC_NUMBER 12
#define LIBKVIT_FNDT_DOCUMENT_BY_NUMBER 13
#define LIBKVIT_FNDT_REGISTRATION_TLV 14
#define LIBKVIT_FNDT_ERROR_DETAIL 15
#define LIBKVIT_FNDT_VALIDITY_DAYS 16
#define LIBKVIT_FNDT_FREE_MEMORY 17
#define LIBKVIT_FNDT_TOTALS 18
#define LIBKVIT_FNDT_ISM_ERRORS 19
#define LIBKVIT_FNDT_ISM_EXCHANGE_STATUS 20
#define LIBKVIT_FNDT_MARKING_MODE_STATUS 21
#define LIBKVIT_FNDT_CHECK_MARK_TIME 22
#define LIBKVIT_FNDT_OKP_ADDRESS 99

/* Fiscal data format versions. */
#define LIBKVIT_FFD_UNKNOWN 0
#define LIBKVIT_FFD_1_0 100
/* The version is written as three digits, so 1.0.5 becomes 105 and 1.2 becomes 120. That keeps the
   numbers in the order of the versions and lets them be compared with less-than, as long as 0 for
   an unknown version is dealt with first. */
#define LIBKVIT_FFD_1_0_5 105
#define LIBKVIT_FFD_1_1 110
#define LIBKVIT_FFD_1_2 120

/* Taxation types, bit masks (fiscal tag 1055). */
#define LIBKVIT_TT_DEFAULT 0
/* Each type has a bit of its own, so several can be joined: OSN with PATENT is 1 + 32 = 33. The
   default is 0 and has no bit; it has to be tested by comparing the whole value, since a masked
   test with 0 is never true. */
#define LIBKVIT_TT_OSN 1
#define LIBKVIT_TT_USN_INCOME 2
#define LIBKVIT_TT_USN_INCOME_OUTCOME 4
#define LIBKVIT_TT_ENVD 8
#define LIBKVIT_TT_ESN 16
#define LIBKVIT_TT_PATENT 32

/* Unit types (LIBKVIT_PARAM_UNIT_TYPE). */
#define LIBKVIT_UT_FIRMWARE 0
#define LIBKVIT_UT_CONFIGURATION 1
#define LIBKVIT_UT_TEMPLATES 2
#define LIBKVIT_UT_CONTROL_UNIT 3
#define LIBKVIT_UT_BOOT 4

/* FN operations (LIBKVIT_PARAM_FN_OPERATION_TYPE). */
#define LIBKVIT_FNOP_REGISTRATION 0
#define LIBKVIT_FNOP_CHANGE_FN 1
#define LIBKVIT_FNOP_CHANGE_PARAMETERS 2
#define LIBKVIT_FNOP_CLOSE_ARCHIVE 3

/* Agent types, bit masks (tag 1057). */
#define LIBKVIT_AT_NONE 0
/* Joined in the same way as the taxation types: a paying agent who is also an attorney is 4 + 16 =
   20, and all seven bits together make 127. */
#define LIBKVIT_AT_BANK_PAYING_AGENT 1
#define LIBKVIT_AT_BANK_PAYING_SUBAGENT 2
#define LIBKVIT_AT_PAYING_AGENT 4
#define LIBKVIT_AT_PAYING_SUBAGENT 8
#define LIBKVIT_AT_ATTORNEY 16
#define LIBKVIT_AT_COMMISSION_AGENT 32
#define LIBKVIT_AT_ANOTHER 64

/* OFD channels, values of the OfdChannel setting (PROTO and AUTO are both 2). */
#define LIBKVIT_OFD_CHANNEL_NONE 0
#define LIBKVIT_OFD_CHANNEL_USB 1
#define LIBKVIT_OFD_CHANNEL_PROTO 2
/* As this equals the value above, a switch that lists both names does not compile, and a stored 2
   cannot be turned back into the name that was used. */
#define LIBKVIT_OFD_CHANNEL_AUTO 2

/* Power source types (LIBKVIT_PARAM_POWER_SOURCE_TYPE). */
#define LIBKVIT_PST_POWER_SUPPLY 0
#define LIBKVIT_PST_RTC_BATTERY 1
#define LIBKVIT_PST_BATTERY 2

/* Record kinds of begin_read_records (LIBKVIT_PARAM_RECORDS_TYPE). */
#define LIBKVIT_RT_LAST_DOCUMENT_LINES 0
/* The kinds run from 0 to 11 without a 4. They are values for LIBKVIT_PARAM_RECORDS_TYPE, although
   the prefix is that of the receipt and report types. */
#define LIBKVIT_RT_FN_DOCUMENT_TLVS 1
#define LIBKVIT_RT_EXEC_USER_SCRIPT 2
#define LIBKVIT_RT_FIRMWARE 3
#define LIBKVIT_RT_FN_REGISTRATION_TLVS 5
#define LIBKVIT_RT_PARSE_COMPLEX_ATTR 6
#define LIBKVIT_RT_FN_SUM_COUNTERS 7
#define LIBKVIT_RT_FN_QUANTITY_COUNTERS 8
#define LIBKVIT_RT_FN_UNSENT_DOCS_COUNTERS 9
#define LIBKVIT_RT_SETTINGS 10
#define LIBKVIT_RT_RUN_COMMAND 11

/* Nomenclature types (LIBKVIT_PARAM_NOMENCLATURE_TYPE). */
#define LIBKVIT_NT_FURS 0
/* form_nomenclature_value gives types 1, 2 and 3 the same two letters, DM, so the finished value
   no longer tells medicines, tobacco and shoes apart. Type 0 alone gets RF and goes without a
   GTIN. */
#define LIBKVIT_NT_MEDICINES 1
#define LIBKVIT_NT_TOBACCO 2
#define LIBKVIT_NT_SHOES 3

/* FN document types. */
#define LIBKVIT_FN_DOC_REGISTRATION 1
#define LIBKVIT_FN_DOC_OPEN_SHIFT 2
#define LIBKVIT_FN_DOC_RECEIPT 3
#define LIBKVIT_FN_DOC_BSO 4
#define LIBKVIT_FN_DOC_CLOSE_SHIFT 5
#define LIBKVIT_FN_DOC_CLOSE_FN 6
#define LIBKVIT_FN_DOC_OPERATOR_CONFIRMATION 7
/* The numbers go from 7 to 11 and then on in tens to 21, 31 and 41, so a list indexed by document
   type would be mostly empty. */
#define LIBKVIT_FN_DOC_REREGISTRATION 11
#define LIBKVIT_FN_DOC_EXCHANGE_STATUS 21
#define LIBKVIT_FN_DOC_CORRECTION 31
#define LIBKVIT_FN_DOC_BSO_CORRECTION 41

/* Log levels of libkvit_log_write. */
#define LIBKVIT_LOG_ERROR 0
/* A lower number is a more serious message. A filter that lets through levels up to
   LIBKVIT_LOG_INFO keeps 0, 1 and 2 and drops debug messages, so the comparison has to be "less
   than or equal". */
#define LIBKVIT_LOG_WARN 1
#define LIBKVIT_LOG_INFO 2
#define LIBKVIT_LOG_DEBUG 3

/* User memory operations (LIBKVIT_PARAM_USER_MEMORY_OPERATION). */
#define LIBKVIT_UMO_GET_SIZE 0
#define LIBKVIT_UMO_READ_DATA 1
#define LIBKVIT_UMO_WRITE_DATA 2
#define LIBKVIT_UMO_READ_STRING 3
#define LIBKVIT_UMO_WRITE_STRING 4
#define LIBKVIT_UMO_COMMIT 5

/* Parent kinds of libkvit_show_properties. */
#define LIBKVIT_GUI_PARENT_NATIVE 0
/* The parent is passed as void*, so this value alone tells how the pointer is to be read. It must
   agree with what is really passed, because a mismatch is not seen by the compiler. */
#define LIBKVIT_GUI_PARENT_QT 1

/* Deferred printing (LIBKVIT_PARAM_DEFER). */
#define LIBKVIT_DEFER_NONE 0
#define LIBKVIT_DEFER_PRE 1
#define LIBKVIT_DEFER_POST 2
#define LIBKVIT_DEFER_OVERLAY 3

/* Fiscal tag value types (LIBKVIT_PARAM_TAG_TYPE). */
#define LIBKVIT_TAG_TYPE_STLV 0
#define LIBKVIT_TAG_TYPE_STRING 1
#define LIBKVIT_TAG_TYPE_ARRAY 2
#define LIBKVIT_TAG_TYPE_FVLN 3
#define LIBKVIT_TAG_TYPE_BITS 4
#define LIBKVIT_TAG_TYPE_BYTE 5
#define LIBKVIT_TAG_TYPE_VLN 6
#define LIBKVIT_TAG_TYPE_UINT_16 7
#define LIBKVIT_TAG_TYPE_UINT_32 8
#define LIBKVIT_TAG_TYPE_UNIX_TIME 9
#define LIBKVIT_TAG_TYPE_BOOL 10

/* Field types. */
#define LIBKVIT_FT_BYTE_ARRAY 0
#define LIBKVIT_FT_BIN 1
#define LIBKVIT_FT_BCD 2
#define LIBKVIT_FT_STRING 3
#define LIBKVIT_FT_STRING_NULL_TERM 4

/* Script types (LIBKVIT_PARAM_SCRIPT_TYPE). */
#define LIBKVIT_SCRIPT_EXECUTABLE 0
#define LIBKVIT_SCRIPT_JSON 1
#define LIBKVIT_SCRIPT_SETTINGS 2
#define LIBKVIT_SCRIPT_LIBRARY 3

/* Universal counter levels. */
#define LIBKVIT_UCL_UNUSED 0
#define LIBKVIT_UCL_RECEIPT_TYPE 1
#define LIBKVIT_UCL_TAXATION_TYPE 2
#define LIBKVIT_UCL_TAX_TYPE 3
#define LIBKVIT_UCL_PRODUCT_TYPE 4
#define LIBKVIT_UCL_PAYMENT_METHOD 5
/* The user levels are three above the number in their name: 3 is stored as 6 and 6 as 9. */
#define LIBKVIT_UCL_USER_3 6
#define LIBKVIT_UCL_USER_4 7
#define LIBKVIT_UCL_USER_5 8
#define LIBKVIT_UCL_USER_6 9

/* Universal counter flags, bit masks. */
#define LIBKVIT_UCF_CALC_SUMS 1
/* The flags are joined by bits: sums and quantities together are 1 + 2 = 3, and with both kinds of
   "others" the value is 15. */
#define LIBKVIT_UCF_CALC_QUANTITIES 2
#define LIBKVIT_UCF_CALC_SUMS_OTHERS 4
#define LIBKVIT_UCF_CALC_QUANTITIES_OTHERS 8

/* FN counter types (LIBKVIT_PARAM_FN_COUNTERS_TYPE). */
#define LIBKVIT_FNCT_SHIFT 0
#define LIBKVIT_FNCT_NON_NULLABLE 1

/* Marking code types. */
#define LIBKVIT_MCT_OTHER 0
/* make_product_code takes bytes 8 to 30 of such a code, puts C5 14 before them and needs at least
   31 bytes. */
#define LIBKVIT_MCT_EGAIS_20 1
/* The highest type parse_marking_code_value accepts. Here the value is C5 1E and the first 14
   bytes of the code. */
#define LIBKVIT_MCT_EGAIS_30 2

/* Marking code types of format 1.2 (AUTO is 256). */
#define LIBKVIT_MCT12_AUTO 256
#define LIBKVIT_MCT12_UNKNOWN 0
/* Values of this group and of the one above must not be mixed: 1 is a short code here and EGAIS
   2.0 there. The automatic choice, 256, needs more than one byte; cut down to eight bits it
   becomes 0, which is the unknown type. */
#define LIBKVIT_MCT12_SHORT 1
#define LIBKVIT_MCT12_88_CHECK 2
#define LIBKVIT_MCT12_44_NO_CHECK 3
#define LIBKVIT_MCT12_44_CHECK 4
#define LIBKVIT_MCT12_4_NO_CHECK 5

/* Estimated statuses of marked goods. */
#define LIBKVIT_MES_PIECE_SOLD 1
#define LIBKVIT_MES_DRY_FOR_SALE 2
#define LIBKVIT_MES_PIECE_RETURN 3
#define LIBKVIT_MES_DRY_RETURN 4
/* 255 is the highest value a single byte can hold, far away from the real statuses 1 to 4. Zero
   has no name in this group. */
#define LIBKVIT_MES_UNCHANGED 255

/* Item measurement units of format 1.2 (tag 2108). */
#define LIBKVIT_IU_PIECE 0
/* The tens group the units by what they measure: 10 for mass, 20 for length, 30 for area, 40 for
   volume, 50 for energy, 70 for time and 80 for data. Within a group they run from smaller to
   larger except for time, where a day is 70 and a second 73. There are no units in the sixties. */
#define LIBKVIT_IU_GRAM 10
#define LIBKVIT_IU_KILOGRAM 11
#define LIBKVIT_IU_TON 12
#define LIBKVIT_IU_CENTIMETER 20
#define LIBKVIT_IU_DECIMETER 21
#define LIBKVIT_IU_METER 22
#define LIBKVIT_IU_SQUARE_CENTIMETER 30
#define LIBKVIT_IU_SQUARE_DECIMETER 31
#define LIBKVIT_IU_SQUARE_METER 32
#define LIBKVIT_IU_MILLILITER 40
#define LIBKVIT_IU_LITER 41
#define LIBKVIT_IU_CUBIC_METER 42
#define LIBKVIT_IU_KILOWATT_HOUR 50
#define LIBKVIT_IU_GKAL 51
#define LIBKVIT_IU_DAY 70
#define LIBKVIT_IU_HOUR 71
#define LIBKVIT_IU_MINUTE 72
#define LIBKVIT_IU_SECOND 73
#define LIBKVIT_IU_KILOBYTE 80
#define LIBKVIT_IU_MEGABYTE 81
#define LIBKVIT_IU_GIGABYTE 82
#define LIBKVIT_IU_TERABYTE 83
#define LIBKVIT_IU_OTHER 255

/* Statuses of marked goods reported by the marking server. */
#define LIBKVIT_OIS_ESTIMATED_STATUS_CORRECT 1
/* The group starts at 1, so correct is 1 and incorrect is 2. Both are non-zero, and a truth test
   cannot tell them apart. */
#define LIBKVIT_OIS_ESTIMATED_STATUS_INCORRECT 2
#define LIBKVIT_OIS_SALE_STOPPED 3

/* Online marking check results. */
#define LIBKVIT_ORR_CORRECT 0
/* Success is 0 in this group, the reverse of what a truth test suggests, and differs from the
   server status, where correct is 1. Name the constant in comparisons. */
#define LIBKVIT_ORR_INCORRECT 1
#define LIBKVIT_ORR_UNRECOGNIZED 2

/* Marking check error reasons. */
#define LIBKVIT_CER_CHECKED 0
/* From here on a value names a reason for a failed check, while 0 means that the check was made. */
#define LIBKVIT_CER_TYPE_INCORRECT 1
#define LIBKVIT_CER_NO_KEYS 2
#define LIBKVIT_CER_NO_GS1 3
#define LIBKVIT_CER_OTHER 4

/* Setting value types (LIBKVIT_PARAM_SETTING_TYPE). */
#define LIBKVIT_ST_NUMBER 0
#define LIBKVIT_ST_STRING 1
/* The three types match the three kinds of output of decode_setting_value, so they tell which
   getter suits LIBKVIT_PARAM_SETTING_VALUE: int, str or bool. */
#define LIBKVIT_ST_BOOL 2

/* Firmware kinds. */
#define LIBKVIT_FWT_FIRMWARE 0
/* Firmware is 0 and scripts are 2, with nothing named 1, so the value is not a yes-or-no flag. */
#define LIBKVIT_FWT_SCRIPTS 2

/* Stages of the marking check exchange. */
#define LIBKVIT_MCS_BLOCK 0
/* The marking check statuses further down use the same LIBKVIT_MCS_ prefix and begin again at 0. A
   1 is "no mark for check" as a stage but "executed" as a status. */
#define LIBKVIT_MCS_NO_MARK_FOR_CHECK 1
#define LIBKVIT_MCS_MARK_RECEIVE_B1 2
#define LIBKVIT_MCS_MARK_STATE_QUERY_B5 3
#define LIBKVIT_MCS_MARK_STATE_ANSWER_B6 4

/* Notice memory fill levels. */
#define LIBKVIT_NFM_LESS_50_PERCENT 0
/* The levels are steps, not percentages: memory that is 85 percent full is level 2. For a warning
   from 80 percent upwards, test for 2 or more. */
#define LIBKVIT_NFM_FROM_50_TO_80_PERCENT 1
#define LIBKVIT_NFM_FROM_80_TO_90_PERCENT 2
#define LIBKVIT_NFM_MORE_90_PERCENT 3

/* Document types. */
#define LIBKVIT_DT_CLOSED 0
/* Shares the prefix and the value 1 with LIBKVIT_DT_CASH_SUM, a data type of libkvit_query_data.
   The compiler accepts either one in the place of the other. */
#define LIBKVIT_DT_RECEIPT_SELL 1
#define LIBKVIT_DT_RECEIPT_SELL_RETURN 2
/* A buying receipt is 3 as a document type but 4 as a receipt type, so copying the number from one
   parameter to the other would turn buying into its return: 4 is a buying return here. */
#define LIBKVIT_DT_RECEIPT_BUY 3
#define LIBKVIT_DT_RECEIPT_BUY_RETURN 4
#define LIBKVIT_DT_OPEN_SHIFT 5
#define LIBKVIT_DT_CLOSE_SHIFT 6
#define LIBKVIT_DT_REGISTRATION 7
#define LIBKVIT_DT_CLOSE_ARCHIVE 8
#define LIBKVIT_DT_OFD_EXCHANGE_STATUS 11
#define LIBKVIT_DT_RECEIPT_SELL_CORRECTION 12
#define LIBKVIT_DT_RECEIPT_SELL_RETURN_CORRECTION 13
#define LIBKVIT_DT_RECEIPT_BUY_CORRECTION 14
#define LIBKVIT_DT_RECEIPT_BUY_RETURN_CORRECTION 15
#define LIBKVIT_DT_DOCUMENT_SERVICE 20
#define LIBKVIT_DT_DOCUMENT_COPY 21

/* Marking check statuses. */
#define LIBKVIT_MCS_NOT_EXECUTED 0
#define LIBKVIT_MCS_EXECUTED 1
#define LIBKVIT_MCS_IS_OVER 2
#define LIBKVIT_MCS_RESULT_IS_RECIEVED 3

/* Marking check types. */
#define LIBKVIT_MCT_AUTONOMOUS 0
/* Also carries the prefix of the marking code types, where 1 is EGAIS 2.0. The group describes how
   a check is done, not what kind of code is checked. */
#define LIBKVIT_MCT_WAIT_FOR_RESULT 1
#define LIBKVIT_MCT_RESULT_NOT_WAIT 2
#define LIBKVIT_MCT_QUERY_NOT_SEND 3

/* Marking check stages. */
#define LIBKVIT_MCST_WAITING_FOR_TASK 0
#define LIBKVIT_MCST_OPENING_CONNECTION 1
#define LIBKVIT_MCST_SENDING 2
#define LIBKVIT_MCST_WAITING_FOR_RESULT 3
#define LIBKVIT_MCST_GETTING_RESULT 4
#define LIBKVIT_MCST_DECODE_RESULT 5
#define LIBKVIT_MCST_TASK_IS_OVER 6
/* Follows the stage that says the task is over, so a test for 6 or more would count a task still
   waiting for a repeat as finished. Compare with 6 itself. */
#define LIBKVIT_MCST_WAITING_FOR_REPEAT 7

/* Universal counter value for all other keys. */
#define LIBKVIT_UC_OTHERS (-1)

/* Driver parameter ids, second block. */
#define LIBKVIT_PARAM_MARKING_CODE_CLEAR 65889
/* The block continues directly after 65888 and ends at 65902, just below LIBKVIT_PARAM_LAST. There
   is no free number left between them, so a further id cannot be added here without going past
   LAST. */
#define LIBKVIT_PARAM_MODULE_ADDRESS 65890
#define LIBKVIT_PARAM_SEGMENT_ADDRESS 65891
#define LIBKVIT_PARAM_LAST_SUCCESSFUL_OKP 65892
#define LIBKVIT_PARAM_FN_SERIAL_NUMBER 65893
#define LIBKVIT_PARAM_ECR_REGISTRATION_NUMBER 65894
#define LIBKVIT_PARAM_OFD_VATIN 65895
#define LIBKVIT_PARAM_FNS_URL 65896
#define LIBKVIT_PARAM_MACHINE_NUMBER 65897
#define LIBKVIT_PARAM_MARKING_PRODUCT_ID 65898
#define LIBKVIT_PARAM_TIMEOUT 65899
#define LIBKVIT_PARAM_PRINT_UPDATE_FNM_KEYS_REPORT 65900
#define LIBKVIT_PARAM_FN_KEYS_UPDATER_SERVER_URI 65901
#define LIBKVIT_PARAM_DOCUMENT_ELECTRONICALLY 65902

#endif /* LIBKVIT_H */
