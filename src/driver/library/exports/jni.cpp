// The natives of the Java class ru.lirak.drivers.kvit.KvitNative. Each converts its Java
// arguments, calls one exported function on the calling thread and converts the result back.
// No C++ exception may cross into the virtual machine: every native catches all of them and
// then answers like the exported function for a value that is not a handle.
#include <jni.h>

#include <QString>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "libkvit.h"

namespace {

// A handle crosses to Java in the low 32 bits of a long: going in the high bits are ignored,
// coming out the 32 bits are sign-extended. Handles are small numbers, never addresses, so
// they fit.
libkvit_handle handle_of(jlong value) {
  // The uint32_t step has to come before the widening to uintptr_t: 0x100000005 becomes 5, and -1
  // becomes 0xFFFFFFFF instead of a pointer with all 64 bits set.
  return reinterpret_cast<libkvit_handle>(static_cast<std::uintptr_t>(static_cast<std::uint32_t>(value)));
}

// The inverse of handle_of for values that fit 32 bits. Handle 0x80000001 reaches Java as
// -2147483647, and handle_of cuts that back to 0x80000001, so the sign seen in Java does no harm
// to the round trip.
jlong long_of(libkvit_handle handle) {
  return static_cast<jlong>(
      static_cast<std::int32_t>(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(handle))));
}

// Java text to driver text through its UTF-16 units, so that characters outside the basic
// plane arrive whole. A null string is the empty text.
std::wstring wide_of(JNIEnv* env, jstring text) {
  // JNI string functions may not be called with a null reference, so this test comes before them.
  if (text == nullptr) return {};
  // The length counts UTF-16 units, not characters, and has to be passed along because
  // GetStringChars does not promise a terminating NUL.
  const jsize length = env->GetStringLength(text);
  const jchar* chars = env->GetStringChars(text, nullptr);
  // Null means the virtual machine could not provide the characters and has left an exception
  // pending. There is nothing to release then, and the text reads as empty.
  if (chars == nullptr) return {};
  const QString copy = QString::fromUtf16(reinterpret_cast<const char16_t*>(chars), length);
  // The QString holds its own copy, so the characters can be released before the conversion to
  // wide text. Where wchar_t has 32 bits, that conversion joins a surrogate pair into one element.
  env->ReleaseStringChars(text, chars);
  return copy.toStdWString();
}

// The text must end with a NUL, since its length is found by searching for one. Going through
// QString splits characters outside the basic plane into surrogate pairs, as Java expects, and
// size() counts those units. The result is a local reference, or null with an exception pending
// when the string cannot be made.
jstring java_of(JNIEnv* env, const wchar_t* text) {
  const QString copy = QString::fromWCharArray(text);
  return env->NewString(reinterpret_cast<const jchar*>(copy.utf16()), copy.size());
}

// Reads a text from an exported text getter: a first call with room for 32 wide characters,
// another one with exactly the room the first asked for when that was more.
template <typename Getter>
jstring read_text(JNIEnv* env, Getter&& get) {
  // Starting from zeros matters: a getter that writes nothing, as copy_text_out does for an empty
  // text, leaves a valid empty string behind.
  std::vector<wchar_t> buffer(32, L'\0');
  // The getter is expected to answer like copy_text_out, with the size including the terminator. A
  // text of 31 characters needs 32 and is complete after this call; one of 32 needs 33, so nothing
  // is written yet and the second call below fetches it. An answer of 0 or below skips that call
  // and gives an empty string.
  const int needed = get(buffer.data(), static_cast<int>(buffer.size()));
  if (needed > static_cast<int>(buffer.size())) {
    // Filled with zeros again, so that if the second call writes nothing, Java receives the empty
    // string and not leftover memory.
    buffer.assign(static_cast<std::size_t>(needed), L'\0');
    get(buffer.data(), static_cast<int>(buffer.size()));
  }
  buffer.push_back(L'\0');  // the text ends at its first NUL in any case
  return java_of(env, buffer.data());
}

// Reads a byte array parameter with the same two-step sizing as read_text, but without a
// terminator: the returned length alone says how many bytes are valid. The result is a local
// reference for Java.
jbyteArray read_bytes(JNIEnv* env, libkvit_handle handle, jint id) {
  std::vector<unsigned char> buffer(32, 0);
  unsigned int length = libkvit_get_param_bytearray(handle, id, buffer.data(), static_cast<int>(buffer.size()));
  // The size is handed back to the function as an int, so a length above INT32_MAX cannot be
  // requested. An answer such as 4294967295, which is -1 read as unsigned, causes no allocation
  // and ends as an empty array below.
  if (length > buffer.size() && length <= static_cast<unsigned int>(INT32_MAX)) {
    buffer.assign(length, 0);
    // The length is taken again because the second answer decides how much is copied. With 100
    // both times, 100 bytes go to Java; if the second answer were 120, it would exceed the
    // 100-byte buffer and the array would be empty.
    length = libkvit_get_param_bytearray(handle, id, buffer.data(), static_cast<int>(buffer.size()));
  }
  // Never more than the buffer holds.
  const jsize n = length <= buffer.size() ? static_cast<jsize>(length) : 0;
  // A length of 0 still creates an array, so Java can tell empty data from null. Null here means
  // the allocation failed and an exception is pending, which is why the copy below tests for it.
  jbyteArray array = env->NewByteArray(n);
  if (array != nullptr && n > 0) env->SetByteArrayRegion(array, 0, n, reinterpret_cast<const jbyte*>(buffer.data()));
  return array;
}

// Calendar fields in everyday numbering: the full year and months from 1 to 12. Both tm and the
// java.util.Date constructor count years from 1900 and months from 0, so fields_of and date_of do
// the shifting and the exported functions see only this form. All zeros stands for no date.
struct local_fields {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// The local wall-clock fields of a java.util.Date, from its milliseconds since the epoch as a
// signed count, rounded down to whole seconds (before 1970 too). A null date, or one that the
// calendar cannot split, gives all fields 0, which the driver refuses as no date.
local_fields fields_of(JNIEnv* env, jobject date) {
  local_fields f;
  if (date == nullptr) return f;
  jclass date_class = env->FindClass("java/util/Date");
  if (date_class == nullptr) return f;
  jmethodID get_time = env->GetMethodID(date_class, "getTime", "()J");
  // The method ID does not depend on this local reference. Deleting it before the null test covers
  // both outcomes, and JNI allows the deletion while an exception is pending.
  env->DeleteLocalRef(date_class);
  if (get_time == nullptr) return f;
  const jlong millis = env->CallLongMethod(date, get_time);
  // A subclass of Date may override getTime and throw. The returned number means nothing then, so
  // the fields stay 0 and the exception is left for the caller to notice.
  if (env->ExceptionCheck()) return f;
  // C++ division rounds toward zero, which before 1970 would land one second late. For -1500 ms
  // the quotient is -1 and the remainder -500, so the step down gives -2; for -2000 ms the
  // remainder is 0 and -2 stays.
  jlong seconds = millis / 1000;
  if (millis % 1000 < 0) --seconds;
  const std::time_t moment = static_cast<std::time_t>(seconds);
  std::tm local{};
  // localtime_r fills this call's own tm, so Java threads converting dates at the same time do not
  // overwrite one another as they could with localtime's shared buffer. The fields follow the time
  // zone of the process.
  if (localtime_r(&moment, &local) == nullptr) return f;
  // tm counts years from 1900 and months from 0: a tm_year of 124 with a tm_mon of 0 becomes
  // January 2024, stored as 2024 and 1.
  f.year = local.tm_year + 1900;
  f.month = local.tm_mon + 1;
  f.day = local.tm_mday;
  f.hour = local.tm_hour;
  f.minute = local.tm_min;
  f.second = local.tm_sec;
  return f;
}

// Builds a java.util.Date from local fields, undoing the shifts of fields_of; milliseconds are not
// carried, so they come out as 0. Returns null with a Java exception pending when the class, the
// constructor or the object cannot be obtained.
jobject date_of(JNIEnv* env, const local_fields& f) {
  jclass date_class = env->FindClass("java/util/Date");
  if (date_class == nullptr) return nullptr;
  // The signature names the constructor with six ints: year, month, day, hour, minute, second. The
  // year is passed less 1900 and the month from 0, so 1970-01-01 goes in as 70, 0, 1.
  jmethodID constructor = env->GetMethodID(date_class, "<init>", "(IIIIII)V");
  jobject date = nullptr;
  if (constructor != nullptr)
    date = env->NewObject(date_class, constructor, f.year - 1900, f.month - 1, f.day, f.hour, f.minute, f.second);
  env->DeleteLocalRef(date_class);
  return date;
}

// Shared by the setParam and setNonPrintableParam date natives. A null date is still sent, as six
// zeros, and it is left to the driver to refuse it.
void set_datetime(JNIEnv* env, jlong handle, jint id, jobject date) {
  const local_fields f = fields_of(env, date);
  // With an exception pending the parameter is left as it was; Java sees the exception once the
  // native returns. Without this test a failed getTime would look the same as a null date.
  if (env->ExceptionCheck()) return;
  libkvit_set_param_datetime(handle_of(handle), id, f.year, f.month, f.day, f.hour, f.minute, f.second);
}

// Copies the Java array into a vector and hands it over with its length. A null array and an empty
// one both arrive as length 0. The vector may throw when memory runs out, so callers wrap this
// function in a try block.
void set_bytes(JNIEnv* env, jlong handle, jint id, jbyteArray value) {
  std::vector<jbyte> bytes;
  if (value != nullptr) {
    bytes.resize(static_cast<std::size_t>(env->GetArrayLength(value)));
    // The region call copies into memory owned here, so no array elements stay pinned and none
    // need releasing.
    if (!bytes.empty()) env->GetByteArrayRegion(value, 0, static_cast<jsize>(bytes.size()), bytes.data());
  }
  // Java bytes are signed, but the cast keeps their bits: -1 arrives as 255.
  libkvit_set_param_bytearray(handle_of(handle), id, reinterpret_cast<const unsigned char*>(bytes.data()),
                              static_cast<int>(bytes.size()));
}

// The value of a Java long, cut to its low 32 bits.
int low_bits(jlong value) { return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value))); }

}  // namespace

// Builds the symbol under which the virtual machine looks up a native: TS_KVIT_NATIVE(beep) gives
// Java_ru_lirak_drivers_kvit_KvitNative_beep. Package, class and method name are all part of it,
// so renaming any of them in Java requires the same change here. The lookup also needs the
// unmangled names that extern "C" provides.
#define TS_KVIT_NATIVE(method) Java_ru_lirak_drivers_kvit_KvitNative_##method

// A native that takes the handle alone and returns the exported function's int.
#define TS_KVIT_PLAIN(method, function) \
  JNIEXPORT jint JNICALL TS_KVIT_NATIVE(method)(JNIEnv*, jobject, jlong handle) { return function(handle_of(handle)); }

extern "C" {

// Each entry ties a Java method name to the exported function it calls, and the int goes back to
// Java unchanged. An entry fits here only if the function takes the handle and nothing else;
// natives with further arguments or another result type are written out after the list. A mistyped
// Java name still compiles and shows up only when Java calls the method.
TS_KVIT_PLAIN(acceptMarkingCode, libkvit_accept_marking_code)
TS_KVIT_PLAIN(applySingleSettings, libkvit_apply_single_settings)
TS_KVIT_PLAIN(beep, libkvit_beep)
TS_KVIT_PLAIN(beginMarkingCodeValidation, libkvit_begin_marking_code_validation)
TS_KVIT_PLAIN(beginNonfiscalDocument, libkvit_begin_nonfiscal_document)
TS_KVIT_PLAIN(beginReadRecords, libkvit_begin_read_records)
TS_KVIT_PLAIN(bluetoothRemovePairedDevices, libkvit_bluetooth_remove_paired_devices)
TS_KVIT_PLAIN(cacheUniversalCounters, libkvit_cache_universal_counters)
TS_KVIT_PLAIN(callScript, libkvit_call_script)
TS_KVIT_PLAIN(cancelMarkingCodeValidation, libkvit_cancel_marking_code_validation)
TS_KVIT_PLAIN(cancelReceipt, libkvit_cancel_receipt)
TS_KVIT_PLAIN(cashIncome, libkvit_cash_income)
TS_KVIT_PLAIN(cashOutcome, libkvit_cash_outcome)
TS_KVIT_PLAIN(changeLabel, libkvit_change_label)
TS_KVIT_PLAIN(checkDocumentClosed, libkvit_check_document_closed)
TS_KVIT_PLAIN(checkMarkingCodeValidationsReady, libkvit_check_marking_code_validations_ready)
TS_KVIT_PLAIN(clearMarkingCodeValidationResult, libkvit_clear_marking_code_validation_result)
TS_KVIT_PLAIN(clearPictures, libkvit_clear_pictures)
TS_KVIT_PLAIN(clearUniversalCountersCache, libkvit_clear_universal_counters_cache)
TS_KVIT_PLAIN(close, libkvit_close)
TS_KVIT_PLAIN(closeReceipt, libkvit_close_receipt)
TS_KVIT_PLAIN(commitSettings, libkvit_commit_settings)
TS_KVIT_PLAIN(continuePrint, libkvit_continue_print)
TS_KVIT_PLAIN(cut, libkvit_cut)
TS_KVIT_PLAIN(declineMarkingCode, libkvit_decline_marking_code)
TS_KVIT_PLAIN(devicePoweroff, libkvit_device_poweroff)
TS_KVIT_PLAIN(deviceReboot, libkvit_device_reboot)
TS_KVIT_PLAIN(disableOfdChannel, libkvit_disable_ofd_channel)
TS_KVIT_PLAIN(downloadPicture, libkvit_download_picture)
TS_KVIT_PLAIN(downloadPixelBuffer, libkvit_download_pixel_buffer)
TS_KVIT_PLAIN(enableOfdChannel, libkvit_enable_ofd_channel)
TS_KVIT_PLAIN(endNonfiscalDocument, libkvit_end_nonfiscal_document)
TS_KVIT_PLAIN(endReadRecords, libkvit_end_read_records)
TS_KVIT_PLAIN(errorCode, libkvit_error_code)
TS_KVIT_PLAIN(execDriverScript, libkvit_exec_driver_script)
TS_KVIT_PLAIN(execDriverScriptById, libkvit_exec_driver_script_by_id)
TS_KVIT_PLAIN(externalDevicePowerOff, libkvit_external_device_power_off)
TS_KVIT_PLAIN(externalDevicePowerOn, libkvit_external_device_power_on)
TS_KVIT_PLAIN(externalDeviceReadData, libkvit_external_device_read_data)
TS_KVIT_PLAIN(externalDeviceWriteData, libkvit_external_device_write_data)
TS_KVIT_PLAIN(flashFirmware, libkvit_flash_firmware)
TS_KVIT_PLAIN(fnOperation, libkvit_fn_operation)
TS_KVIT_PLAIN(fnQueryData, libkvit_fn_query_data)
TS_KVIT_PLAIN(fnWriteAttributes, libkvit_fn_write_attributes)
TS_KVIT_PLAIN(getLastDocumentJournal, libkvit_get_last_document_journal)
TS_KVIT_PLAIN(getMarkingCodeValidationStatus, libkvit_get_marking_code_validation_status)
TS_KVIT_PLAIN(getMarkingServerStatus, libkvit_get_marking_server_status)
TS_KVIT_PLAIN(getRemoteServerInfo, libkvit_get_remote_server_info)
TS_KVIT_PLAIN(initDevice, libkvit_init_device)
TS_KVIT_PLAIN(initMgm, libkvit_init_mgm)
TS_KVIT_PLAIN(initSettings, libkvit_init_settings)
TS_KVIT_PLAIN(isOpened, libkvit_is_opened)
TS_KVIT_PLAIN(lineFeed, libkvit_line_feed)
TS_KVIT_PLAIN(open, libkvit_open)
TS_KVIT_PLAIN(openDrawer, libkvit_open_drawer)
TS_KVIT_PLAIN(openReceipt, libkvit_open_receipt)
TS_KVIT_PLAIN(openShift, libkvit_open_shift)
TS_KVIT_PLAIN(operatorLogin, libkvit_operator_login)
TS_KVIT_PLAIN(parseMarkingCode, libkvit_parse_marking_code)
TS_KVIT_PLAIN(payment, libkvit_payment)
TS_KVIT_PLAIN(pingMarkingServer, libkvit_ping_marking_server)
TS_KVIT_PLAIN(printBarcode, libkvit_print_barcode)
TS_KVIT_PLAIN(printCliche, libkvit_print_cliche)
TS_KVIT_PLAIN(printPicture, libkvit_print_picture)
TS_KVIT_PLAIN(printPictureByNumber, libkvit_print_picture_by_number)
TS_KVIT_PLAIN(printPixelBuffer, libkvit_print_pixel_buffer)
TS_KVIT_PLAIN(printText, libkvit_print_text)
TS_KVIT_PLAIN(processJson, libkvit_process_json)
TS_KVIT_PLAIN(queryData, libkvit_query_data)
TS_KVIT_PLAIN(queryUniversalCountersState, libkvit_query_universal_counters_state)
TS_KVIT_PLAIN(readDeviceSetting, libkvit_read_device_setting)
TS_KVIT_PLAIN(readDeviceSettingRaw, libkvit_read_device_setting_raw)
TS_KVIT_PLAIN(readModelFlags, libkvit_read_model_flags)
TS_KVIT_PLAIN(readNextRecord, libkvit_read_next_record)
TS_KVIT_PLAIN(readUniversalCounterQuantity, libkvit_read_universal_counter_quantity)
TS_KVIT_PLAIN(readUniversalCounterSum, libkvit_read_universal_counter_sum)
TS_KVIT_PLAIN(readUniversalCountersSettings, libkvit_read_universal_counters_settings)
TS_KVIT_PLAIN(receiptTax, libkvit_receipt_tax)
TS_KVIT_PLAIN(receiptTotal, libkvit_receipt_total)
TS_KVIT_PLAIN(reflectionCall, libkvit_reflection_call)
TS_KVIT_PLAIN(registration, libkvit_registration)
TS_KVIT_PLAIN(report, libkvit_report)
TS_KVIT_PLAIN(resetParams, libkvit_reset_params)
TS_KVIT_PLAIN(resetSettings, libkvit_reset_settings)
TS_KVIT_PLAIN(resetSummary, libkvit_reset_summary)
TS_KVIT_PLAIN(resetUniversalCounters, libkvit_reset_universal_counters)
TS_KVIT_PLAIN(runCommand, libkvit_run_command)
TS_KVIT_PLAIN(setFooterLines, libkvit_set_footer_lines)
TS_KVIT_PLAIN(setHeaderLines, libkvit_set_header_lines)
TS_KVIT_PLAIN(updateFnmKeys, libkvit_update_fnm_keys)
TS_KVIT_PLAIN(uploadDriverScript, libkvit_upload_driver_script)
TS_KVIT_PLAIN(uploadPictureCliche, libkvit_upload_picture_cliche)
TS_KVIT_PLAIN(uploadPictureFromFile, libkvit_upload_picture_from_file)
TS_KVIT_PLAIN(uploadPictureMemory, libkvit_upload_picture_memory)
TS_KVIT_PLAIN(uploadPixelBuffer, libkvit_upload_pixel_buffer)
TS_KVIT_PLAIN(uploadPixelBufferCliche, libkvit_upload_pixel_buffer_cliche)
TS_KVIT_PLAIN(uploadPixelBufferMemory, libkvit_upload_pixel_buffer_memory)
TS_KVIT_PLAIN(userMemoryOperation, libkvit_user_memory_operation)
TS_KVIT_PLAIN(utilCalcTax, libkvit_util_calc_tax)
TS_KVIT_PLAIN(utilContainerVersions, libkvit_util_container_versions)
TS_KVIT_PLAIN(utilConvertTagValue, libkvit_util_convert_tag_value)
TS_KVIT_PLAIN(utilFormNomenclature, libkvit_util_form_nomenclature)
TS_KVIT_PLAIN(utilFormTlv, libkvit_util_form_tlv)
TS_KVIT_PLAIN(utilMapping, libkvit_util_mapping)
TS_KVIT_PLAIN(utilTagInfo, libkvit_util_tag_info)
TS_KVIT_PLAIN(validateJson, libkvit_validate_json)
TS_KVIT_PLAIN(writeDateTime, libkvit_write_date_time)
TS_KVIT_PLAIN(writeDeviceSetting, libkvit_write_device_setting)
TS_KVIT_PLAIN(writeDeviceSettingRaw, libkvit_write_device_setting_raw)
TS_KVIT_PLAIN(writeSalesNotice, libkvit_write_sales_notice)
TS_KVIT_PLAIN(writeUniversalCountersSettings, libkvit_write_universal_counters_settings)

JNIEXPORT void JNICALL TS_KVIT_NATIVE(destroy)(JNIEnv*, jobject, jlong handle) {
  // The exported function takes the address of a handle variable, so it gets a local one. Whatever
  // it writes there is not passed back: the Java side keeps its old number and must stop using it
  // by itself.
  libkvit_handle variable = handle_of(handle);
  libkvit_destroy(&variable);
}

JNIEXPORT void JNICALL TS_KVIT_NATIVE(resetError)(JNIEnv*, jobject, jlong handle) {
  libkvit_reset_error(handle_of(handle));
}

// 0 when no device could be created.
JNIEXPORT jlong JNICALL TS_KVIT_NATIVE(create)(JNIEnv*, jobject) {
  libkvit_handle handle = nullptr;
  // Returning 0 matches the handle conversion: handle_of turns it into a null handle, so a failed
  // create cannot be mistaken for a device in later calls.
  if (libkvit_create(&handle) != 0) return 0;
  return long_of(handle);
}

// The Java value is never taken for an address: the function receives a variable of its own.
JNIEXPORT jlong JNICALL TS_KVIT_NATIVE(createWithID)(JNIEnv* env, jobject, jlong, jstring id) {
  try {
    const std::wstring text = wide_of(env, id);
    libkvit_handle handle = nullptr;
    return static_cast<jlong>(libkvit_create_with_id(&handle, text.c_str()));
  } catch (...) {
    return -1;
  }
}

// The global reference lives as long as the process: the driver keeps the context.
JNIEXPORT void JNICALL TS_KVIT_NATIVE(initLibrary)(JNIEnv* env, jobject, jobject context) {
  // The context argument is a local reference, valid only on this thread and until the native
  // returns. The global reference makes it usable later and from other threads; a null context is
  // passed on as null.
  libkvit_init_library(context == nullptr ? nullptr : env->NewGlobalRef(context));
}

// The version is narrow text, so it goes through NewStringUTF, which expects a NUL-terminated
// string in modified UTF-8, and not through java_of.
JNIEXPORT jstring JNICALL TS_KVIT_NATIVE(version)(JNIEnv* env, jobject) {
  return env->NewStringUTF(libkvit_get_version_string());
}

// The handle is not the log's business: libkvit_log_write takes none.
JNIEXPORT jint JNICALL TS_KVIT_NATIVE(logWrite)(JNIEnv* env, jobject, jlong, jstring tag, jint level, jstring message) {
  // Converting the texts allocates memory and may throw, hence the try block. Both strings are
  // locals that outlive the call, so the pointers from c_str() stay valid throughout it. A null
  // tag or message is logged as empty text.
  try {
    const std::wstring tag_text = wide_of(env, tag);
    const std::wstring message_text = wide_of(env, message);
    return libkvit_log_write(tag_text.c_str(), level, message_text.c_str());
  } catch (...) {
    return -1;
  }
}

// The lambda may run twice, once to learn the size and once to fetch a longer text. A null result
// means that the conversion failed, while an empty description arrives as an empty string.
JNIEXPORT jstring JNICALL TS_KVIT_NATIVE(errorDescription)(JNIEnv* env, jobject, jlong handle) {
  try {
    return read_text(
        env, [&](wchar_t* buffer, int size) { return libkvit_error_description(handle_of(handle), buffer, size); });
  } catch (...) {
    return nullptr;
  }
}

// Works like errorDescription, though a settings object easily outgrows the first 32 elements: a
// text of 400 characters answers 401 to the first call and is written by the second.
JNIEXPORT jstring JNICALL TS_KVIT_NATIVE(getSettings)(JNIEnv* env, jobject, jlong handle) {
  try {
    return read_text(env,
                     [&](wchar_t* buffer, int size) { return libkvit_get_settings(handle_of(handle), buffer, size); });
  } catch (...) {
    return nullptr;
  }
}

JNIEXPORT jstring JNICALL TS_KVIT_NATIVE(getSingleSetting)(JNIEnv* env, jobject, jlong handle, jstring key) {
  try {
    return read_text(env, [&](wchar_t* buffer, int size) {
      // The key is converted inside the lambda, so once for each call that read_text makes; it has
      // to live only as long as the call it is passed to.
      const std::wstring key_text = wide_of(env, key);
      return libkvit_get_single_setting(handle_of(handle), key_text.c_str(), buffer, size);
    });
  } catch (...) {
    return nullptr;
  }
}

// Answers -1 when the text cannot be converted, in which case the exported function has not been
// called; otherwise its own result is returned.
JNIEXPORT jint JNICALL TS_KVIT_NATIVE(setSettings)(JNIEnv* env, jobject, jlong handle, jstring settings) {
  try {
    const std::wstring text = wide_of(env, settings);
    return libkvit_set_settings(handle_of(handle), text.c_str());
  } catch (...) {
    return -1;
  }
}

// The Java method returns nothing, so a C++ exception during conversion is dropped here and the
// exported function is then not reached. Both texts are converted before the call, so a key is
// never sent without its value.
JNIEXPORT void JNICALL TS_KVIT_NATIVE(setSingleSetting)(JNIEnv* env, jobject, jlong handle, jstring key,
                                                        jstring value) {
  try {
    const std::wstring key_text = wide_of(env, key);
    const std::wstring value_text = wide_of(env, value);
    libkvit_set_single_setting(handle_of(handle), key_text.c_str(), value_text.c_str());
  } catch (...) {
  }
}

// The parent keeps its full width: on 64-bit a widget's address does not fit 32 bits.
JNIEXPORT jint JNICALL TS_KVIT_NATIVE(showProperties)(JNIEnv*, jobject, jlong handle, jint parent_type, jlong parent) {
  // intptr_t is as wide as a pointer, so a 64-bit build keeps every bit, while a 32-bit build cuts
  // the long to its low half. handle_of would be wrong for this argument because it always drops
  // the upper half.
  return libkvit_show_properties(handle_of(handle), parent_type,
                                 reinterpret_cast<void*>(static_cast<std::intptr_t>(parent)));
}

// Java has no unsigned int, so a result with the bits 0xFFFFFFFF is seen there as -1.
JNIEXPORT jint JNICALL TS_KVIT_NATIVE(getParamInt)(JNIEnv*, jobject, jlong handle, jint id) {
  return libkvit_get_param_int(handle_of(handle), id);
}

JNIEXPORT jdouble JNICALL TS_KVIT_NATIVE(getParamDouble)(JNIEnv*, jobject, jlong handle, jint id) {
  return libkvit_get_param_double(handle_of(handle), id);
}

// The result is a jint and not a jboolean, so the Java method must be declared to return int. The
// symbol name does not include the return type, so a mismatch would not be noticed when the method
// is looked up.
JNIEXPORT jint JNICALL TS_KVIT_NATIVE(getParamBool)(JNIEnv*, jobject, jlong handle, jint id) {
  return libkvit_get_param_bool(handle_of(handle), id);
}

JNIEXPORT jstring JNICALL TS_KVIT_NATIVE(getParamString)(JNIEnv* env, jobject, jlong handle, jint id) {
  try {
    return read_text(
        env, [&](wchar_t* buffer, int size) { return libkvit_get_param_str(handle_of(handle), id, buffer, size); });
  } catch (...) {
    return nullptr;
  }
}

// A null result means failure, either a C++ exception here or an array that could not be created;
// a parameter without bytes gives an array of length 0.
JNIEXPORT jbyteArray JNICALL TS_KVIT_NATIVE(getParamByteArray)(JNIEnv* env, jobject, jlong handle, jint id) {
  try {
    return read_bytes(env, handle_of(handle), id);
  } catch (...) {
    return nullptr;
  }
}

// Without a device the fields stay at 1970-01-01 00:00:00, the value of a parameter that no
// operation produced.
JNIEXPORT jobject JNICALL TS_KVIT_NATIVE(getParamDateTime)(JNIEnv* env, jobject, jlong handle, jint id) {
  local_fields f;
  f.year = 1970;
  f.month = 1;
  f.day = 1;
  // The function writes straight into the fields, so those it leaves alone keep the values set
  // above. date_of reads them as local time: the untouched default in a zone three hours ahead of
  // UTC has a getTime() of -10800000, not 0.
  libkvit_get_param_datetime(handle_of(handle), id, &f.year, &f.month, &f.day, &f.hour, &f.minute, &f.second);
  return date_of(env, f);
}

// The long lets Java pass unsigned 32-bit values: 4294967295 arrives with all 32 bits set. Higher
// bits are lost, so 4294967296 arrives as 0.
JNIEXPORT void JNICALL TS_KVIT_NATIVE(setParamInt)(JNIEnv*, jobject, jlong handle, jint id, jlong value) {
  libkvit_set_param_int(handle_of(handle), id, low_bits(value));
}

// Takes the value as a Java int, with no cutting. The name differs from setParamInt, so the short
// symbol names, which carry no parameter types, do not clash.
JNIEXPORT void JNICALL TS_KVIT_NATIVE(setParamIntI)(JNIEnv*, jobject, jlong handle, jint id, jint value) {
  libkvit_set_param_int(handle_of(handle), id, value);
}

JNIEXPORT void JNICALL TS_KVIT_NATIVE(setParamDouble)(JNIEnv*, jobject, jlong handle, jint id, jdouble value) {
  libkvit_set_param_double(handle_of(handle), id, value);
}

JNIEXPORT void JNICALL TS_KVIT_NATIVE(setParamBool)(JNIEnv*, jobject, jlong handle, jint id, jboolean value) {
  // Whatever nonzero value the jboolean holds, the exported function receives exactly 1.
  libkvit_set_param_bool(handle_of(handle), id, value ? 1 : 0);
}

// A null string is set as the empty text. If the conversion throws, the parameter keeps its
// earlier value and Java is not told.
JNIEXPORT void JNICALL TS_KVIT_NATIVE(setParamString)(JNIEnv* env, jobject, jlong handle, jint id, jstring value) {
  try {
    const std::wstring text = wide_of(env, value);
    libkvit_set_param_str(handle_of(handle), id, text.c_str());
  } catch (...) {
  }
}

JNIEXPORT void JNICALL TS_KVIT_NATIVE(setParamByteArray)(JNIEnv* env, jobject, jlong handle, jint id,
                                                         jbyteArray value) {
  try {
    set_bytes(env, handle, id, value);
  } catch (...) {
  }
}

// Needs no try block, because set_datetime works with plain numbers and JNI calls; a Java
// exception raised on the way stays pending and appears when the native returns.
JNIEXPORT void JNICALL TS_KVIT_NATIVE(setParamDateTime)(JNIEnv* env, jobject, jlong handle, jint id, jobject value) {
  set_datetime(env, handle, id, value);
}

// The non-printable setters reach the printable functions, exactly as the setParam natives.
JNIEXPORT void JNICALL TS_KVIT_NATIVE(setNonPrintableParamInt)(JNIEnv*, jobject, jlong handle, jint id, jlong value) {
  libkvit_set_param_int(handle_of(handle), id, low_bits(value));
}

JNIEXPORT void JNICALL TS_KVIT_NATIVE(setNonPrintableParamIntI)(JNIEnv*, jobject, jlong handle, jint id, jint value) {
  libkvit_set_param_int(handle_of(handle), id, value);
}

// Makes the same exported call as setParamDouble, so nothing passed on records which of the two
// names was used.
JNIEXPORT void JNICALL TS_KVIT_NATIVE(setNonPrintableParamDouble)(JNIEnv*, jobject, jlong handle, jint id,
                                                                  jdouble value) {
  libkvit_set_param_double(handle_of(handle), id, value);
}

JNIEXPORT void JNICALL TS_KVIT_NATIVE(setNonPrintableParamBool)(JNIEnv*, jobject, jlong handle, jint id,
                                                                jboolean value) {
  libkvit_set_param_bool(handle_of(handle), id, value ? 1 : 0);
}

JNIEXPORT void JNICALL TS_KVIT_NATIVE(setNonPrintableParamString)(JNIEnv* env, jobject, jlong handle, jint id,
                                                                  jstring value) {
  try {
    const std::wstring text = wide_of(env, value);
    libkvit_set_param_str(handle_of(handle), id, text.c_str());
  } catch (...) {
  }
}

// Shares set_bytes with setParamByteArray, so null and empty arrays again both arrive as length 0,
// and a C++ exception leaves the parameter unset.
JNIEXPORT void JNICALL TS_KVIT_NATIVE(setNonPrintableParamByteArray)(JNIEnv* env, jobject, jlong handle, jint id,
                                                                     jbyteArray value) {
  try {
    set_bytes(env, handle, id, value);
  } catch (...) {
  }
}

JNIEXPORT void JNICALL TS_KVIT_NATIVE(setNonPrintableParamDateTime)(JNIEnv* env, jobject, jlong handle, jint id,
                                                                    jobject value) {
  set_datetime(env, handle, id, value);
}

// Unlike the setNonPrintableParam natives, this one has an exported function of its own, so it
// must not be merged with setParamBool.
JNIEXPORT void JNICALL TS_KVIT_NATIVE(setUserParamBool)(JNIEnv*, jobject, jlong handle, jint id, jboolean value) {
  libkvit_set_user_param_bool(handle_of(handle), id, value ? 1 : 0);
}

}  // extern "C"
