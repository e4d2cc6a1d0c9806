// The driver object Kvit as scripts see it: parameter values on their way to the device's
// setters, results, errors, the log, the operations and the constants.
#include "engine_fixture.h"

namespace {

using ts::driver::script_result;
using ts::test::engine_fixture;

// Runs short driver scripts and checks both sides of the object Kvit: the JSON that comes back and
// the calls recorded at the device. json_of() wraps an expression in Kvit.ok(), so its value
// arrives as the result text, and an exception shows as code 503 with its message as the
// description. recording_reset() clears the recorded calls together with the scripted answers, so
// a test resets first, then sets the answers, then runs the script.
class kvit_test : public engine_fixture {};

TEST_F(kvit_test, set_param_picks_the_setter_by_the_script_type_of_the_value) {
  struct row {
    const char* call;
    const char* set;     // the setter call the device saw; empty: none
    const char* thrown;  // empty: nothing thrown
  };
  // Both texts are compared as the beginning of the description and are shared by several rows.
  const char* const count = "TypeError: setParam не может принимать менее 2-х или более 3-х аргументов!";
  const char* const unsupported = "TypeError: Неподдерживаемый тип параметра!";
  // Whole numbers from 0 to 4294967295 go to the integer setter as 32 bits, so the largest arrives
  // as -1. Only the number 1 as third argument skips empty or unusable values: true does not, and
  // setNonPrintableParam sets the empty string even so. Dates become whole seconds cut towards
  // zero: 678 ms are dropped and -1500 ms gives -1, not -2. A parameter number out of range is
  // clamped, NaN becomes 0, and text is refused.
  const row rows[] = {
      {"Kvit.setParam(65536, 5)", "set_param_int(65536,5)", ""},
      {"Kvit.setParam(65536, 4294967295)", "set_param_int(65536,-1)", ""},
      {"Kvit.setParam(65536, -0)", "set_param_int(65536,0)", ""},
      {"Kvit.setParam(65536, 5.5)", "set_param_double(65536,5.5)", ""},
      // Whole numbers outside the unsigned 32-bit range keep their value.
      {"Kvit.setParam(65536, -1)", "set_param_double(65536,-1)", ""},
      {"Kvit.setParam(65536, -100)", "set_param_double(65536,-100)", ""},
      {"Kvit.setParam(65536, 1e10)", "set_param_double(65536,10000000000)", ""},
      {"Kvit.setParam(65536, Infinity)", "set_param_double(65536,inf)", ""},
      {"Kvit.setParam(65536, NaN)", "set_param_double(65536,nan)", ""},
      {"Kvit.setParam(65536, true)", "set_param_bool(65536,true)", ""},
      {"Kvit.setParam(1008, '')", "set_param_str(1008,)", ""},
      {"Kvit.setParam(1008, '', Kvit.IGNORE_IF_EMPTY)", "", ""},
      {"Kvit.setParam(1008, '', true)", "set_param_str(1008,)", ""},
      {"Kvit.setParam(1008, 'текст', 1)", "set_param_str(1008,текст)", ""},
      {"Kvit.setNonPrintableParam(1008, '', 1)", "set_param_str(1008,)", ""},
      {"Kvit.setParam(65536, undefined, 1)", "", ""},
      {"Kvit.setParam(65536, undefined)", "", unsupported},
      {"Kvit.setParam(65536, null)", "", unsupported},
      {"Kvit.setParam(65536, {})", "", unsupported},
      {"Kvit.setParam(65536, {}, 1)", "", ""},
      {"Kvit.setParam(65536, Uint8Array.allocPlain(2))", "", unsupported},
      {"Kvit.setParam(65536, new Uint8Array([1, 2, 255]))", "set_param_bytearray(65536,0102ff)", ""},
      {"Kvit.setParam(65536, new Uint8Array([1, 2, 3, 4]).subarray(1, 3))", "set_param_bytearray(65536,0203)", ""},
      {"Kvit.setParam(65536, new Uint8Array(0))", "set_param_bytearray(65536,)", ""},
      {"Kvit.setParam(65536, new Uint8Array(0), 1)", "", ""},
      {"Kvit.setParam(1012, new Date(Date.UTC(2024, 0, 2, 3, 4, 5, 678)))", "set_param_datetime(1012,1704164645)", ""},
      {"Kvit.setParam(1012, new Date(-1500))", "set_param_datetime(1012,-1)", ""},
      {"Kvit.setParam(1012, new Date(NaN))", "", "TypeError: error: Invalid Date"},
      {"Kvit.setParam(1012, new Date(NaN), 1)", "", ""},
      {"var d = new Date(0); d.getTime = function () { throw new Error('x'); }; Kvit.setParam(1012, d)", "",
       "TypeError: error: Error: x"},
      {"Kvit.setParam(1e20, 1)", "set_param_int(2147483647,1)", ""},
      {"Kvit.setParam(NaN, 1)", "set_param_int(0,1)", ""},
      {"Kvit.setParam(65536)", "", count},
      {"Kvit.setParam()", "", count},
      {"Kvit.setParam(65536, 1, 0, 0)", "", count},
      {"Kvit.setParam('1', 1)", "", "TypeError: number required"},
  };
  for (const row& c : rows) {
    // Without this, the calls of earlier rows would still be in the list compared below.
    recording_reset();
    const script_result r = run(std::string(c.call) + "; return Kvit.ok();");
    if (*c.thrown == '\0') {
      EXPECT_EQ(r.error, 0) << c.call << ": " << r.errorDescription;
    } else {
      EXPECT_EQ(r.error, 503) << c.call;
      // rfind() from position 0 finds the text only at the very start, so this is a prefix test
      // that allows further wording behind it.
      EXPECT_EQ(r.errorDescription.rfind(c.thrown, 0), 0u) << c.call << ": " << r.errorDescription;
    }
    // An empty set field stands for an empty list, so rows that throw or skip also prove that no
    // setter was reached.
    const std::vector<std::string> expected = *c.set ? std::vector<std::string>{c.set} : std::vector<std::string>{};
    EXPECT_EQ(calls(), expected) << c.call;
  }
}

TEST_F(kvit_test, getters_turn_the_device_values_into_script_values) {
  // One answer of each type, set up front; each getter picks up the one of its own type.
  recording_script_int(-5);
  recording_script_double(2.5);
  recording_script_bool(1);
  recording_script_text("текст");
  const unsigned char bytes[] = {1, 2, 255};
  recording_script_bytes(bytes, 3);
  recording_script_seconds(86400);
  EXPECT_EQ(json_of("[Kvit.getParamInt(1), Kvit.getParamDouble(2), Kvit.getParamBool(3), Kvit.getParamString(4)]"),
            R"([-5,2.5,true,"текст"])");
  // The device counts seconds and a script's Date counts milliseconds: 86400 seconds are exactly
  // one day after the epoch.
  EXPECT_EQ(json_of("Kvit.getParamDateTime(5).toISOString()"), "\"1970-01-02T00:00:00.000Z\"");
  EXPECT_EQ(json_of("(function (b) { return [b instanceof Uint8Array, b.length, b[0], b[2]]; })"
                    "(Kvit.getParamByteArray(6))"),
            "[true,3,1,255]");
  // The parameter numbers 1 to 6 serve only to tell the calls apart and show that each getter
  // passes on its own argument.
  EXPECT_EQ(calls(), (std::vector<std::string>{"get_param_int(1)", "get_param_double(2)", "get_param_bool(3)",
                                               "get_param_str(4)", "get_param_datetime(5)", "get_param_bytearray(6)"}));
  // After a reset the device answers with zero seconds and no bytes. The getters must still give a
  // valid Date and an empty Uint8Array, not undefined or null.
  recording_reset();
  EXPECT_EQ(json_of("Kvit.getParamDateTime(5).toISOString()"), "\"1970-01-01T00:00:00.000Z\"");
  EXPECT_EQ(json_of("(function (b) { return [b instanceof Uint8Array, b.length]; })(Kvit.getParamByteArray(6))"),
            "[true,0]");
  // A time before the epoch has to keep its sign on the way to the script.
  recording_script_seconds(-1);
  EXPECT_EQ(json_of("Kvit.getParamDateTime(5).toISOString()"), "\"1969-12-31T23:59:59.000Z\"");
  // The parameter number is not converted from text: '1' is an error, as it is for setParam.
  EXPECT_EQ(run("Kvit.getParamInt('1');").error, 503);
}

// Register bytes to text through the driver's own table: one character per byte, a view's own
// bytes only, the device untouched; a value that is no buffer is a script error.
TEST_F(kvit_test, device_text_decodes_register_bytes_in_the_registers_character_set) {
  // Sixteen bytes give sixteen characters. The byte 0x24 comes out as № and not as the dollar sign
  // it is in ASCII; the dollar sign comes from 0xFC.
  EXPECT_EQ(json_of("Kvit.decodeDeviceText(new Uint8Array([0x8F, 0xE0, 0xA8, 0xA2, 0xA5, 0xE2, 0x20, 0x24, 0xFC, "
                    "0xF2, 0xF0, 0xF1, 0xB0, 0xFF, 0x7F, 0x41]))"),
            R"("Привет №$€Ёё░■ A")");
  // The view covers the second and third bytes, 0x24 and 0x42. Reading from the start of the
  // underlying buffer would give A first.
  EXPECT_EQ(json_of("Kvit.decodeDeviceText(new Uint8Array([0x41, 0x24, 0x42, 0x43]).subarray(1, 3))"), R"("№B")");
  EXPECT_EQ(json_of("Kvit.decodeDeviceText(new Uint8Array(0))"), R"("")");
  // Covers the three decodings above, none of which may ask the device anything.
  EXPECT_TRUE(calls().empty());
  const auto r = run("Kvit.decodeDeviceText('abc');");
  EXPECT_EQ(r.error, 503);
  EXPECT_EQ(r.errorDescription.rfind("TypeError", 0), 0u) << r.errorDescription;
}

TEST_F(kvit_test, every_operation_function_reaches_its_device_operation) {
  // Script name on the left, recorded name on the right. Four functions exist for scripts but lead
  // to not_supported, which the loop treats as a separate case.
  const std::pair<const char*, const char*> operations[] = {
      {"runCommand", "run_command"},
      {"beep", "beep"},
      {"openDrawer", "open_drawer"},
      {"cut", "cut"},
      {"deviceReboot", "device_reboot"},
      {"openShift", "open_shift"},
      {"initDevice", "init_device"},
      {"queryData", "query_data"},
      {"cashIncome", "cash_income"},
      {"cashOutcome", "cash_outcome"},
      {"openReceipt", "open_receipt"},
      {"cancelReceipt", "cancel_receipt"},
      {"closeReceipt", "close_receipt"},
      {"checkDocumentClosed", "check_document_closed"},
      {"receiptTotal", "receipt_total"},
      {"receiptTax", "receipt_tax"},
      {"registration", "registration"},
      {"payment", "payment"},
      {"report", "report"},
      {"printText", "print_text"},
      {"printCliche", "print_cliche"},
      {"printBarcode", "print_barcode"},
      {"printPicture", "print_picture"},
      {"printPictureByNumber", "print_picture_by_number"},
      {"clearPictures", "clear_pictures"},
      {"writeDeviceSettingRaw", "write_device_setting_raw"},
      {"readDeviceSettingRaw", "read_device_setting_raw"},
      {"commitSettings", "commit_settings"},
      {"initSettings", "init_settings"},
      {"resetSettings", "reset_settings"},
      {"writeDateTime", "write_date_time"},
      {"fnOperation", "fn_operation"},
      {"fnQueryData", "fn_query_data"},
      {"fnWriteAttributes", "fn_write_attributes"},
      {"operatorLogin", "operator_login"},
      {"readDeviceSetting", "read_device_setting"},
      {"writeDeviceSetting", "write_device_setting"},
      {"beginReadRecords", "begin_read_records"},
      {"readNextRecord", "read_next_record"},
      {"endReadRecords", "end_read_records"},
      {"initMgm", "init_mgm"},
      {"utilFormTlv", "util_form_tlv"},
      {"utilFormNomenclature", "util_form_nomenclature"},
      {"utilMapping", "util_mapping"},
      {"readModelFlags", "read_model_flags"},
      {"lineFeed", "line_feed"},
      {"downloadPicture", "download_picture"},
      {"utilTagInfo", "util_tag_info"},
      {"downloadPixelBuffer", "download_pixel_buffer"},
      {"printPixelBuffer", "print_pixel_buffer"},
      {"parseMarkingCode", "parse_marking_code"},
      {"uploadPictureMemory", "upload_picture_memory"},
      {"uploadPixelBufferMemory", "upload_pixel_buffer_memory"},
      {"disableOfdChannel", "disable_ofd_channel"},
      {"enableOfdChannel", "enable_ofd_channel"},
      {"beginMarkingCodeValidation", "begin_marking_code_validation"},
      {"cancelMarkingCodeValidation", "cancel_marking_code_validation"},
      {"getMarkingCodeValidationStatus", "get_marking_code_validation_status"},
      {"acceptMarkingCode", "accept_marking_code"},
      {"declineMarkingCode", "decline_marking_code"},
      {"updateFnmKeys", "update_fnm_keys"},
      {"writeSalesNotice", "write_sales_notice"},
      {"checkMarkingCodeValidationsReady", "check_marking_code_validations_ready"},
      {"clearMarkingCodeValidationResult", "clear_marking_code_validation_result"},
      {"pingMarkingServer", "ping_marking_server"},
      {"getMarkingServerStatus", "get_marking_server_status"},
      {"beginNonfiscalDocument", "not_supported"},
      {"endNonfiscalDocument", "not_supported"},
      {"continuePrint", "not_supported"},
      {"callScript", "not_supported"},
  };
  for (const auto& [function, operation] : operations) {
    recording_reset();
    // Must follow the reset, which would drop it. An ordinary operation hands this 7 back to the
    // script, while a refused one returns -1 whatever was set.
    recording_script_int(7);
    const bool refused = std::string(operation) == "not_supported";
    // Arguments are ignored.
    EXPECT_EQ(json_of(std::string("Kvit.") + function + "(1, 'x')"), refused ? "-1" : "7") << function;
    // The list must hold this one call, so a function that reached the wrong operation, or a
    // second one as well, fails here under its own name.
    EXPECT_EQ(calls(), std::vector<std::string>{std::string(operation) + "()"}) << function;
  }
  recording_reset();
  // These four are accepted and do nothing at the device. The types are compared because JSON
  // writes an undefined array element as null, which would hide the difference.
  EXPECT_EQ(json_of("[Kvit.setUserParam(1, 2), Kvit.enableAutoCliche(), Kvit.disableAutoCliche(), "
                    "Kvit.resetParams()].map(function (v) { return typeof v; })"),
            R"(["undefined","undefined","undefined","undefined"])");
  EXPECT_TRUE(calls().empty());
}

TEST_F(kvit_test, results_and_raised_errors_carry_the_device_error) {
  // The code is required and must be a number; a description, when given, must be a string.
  EXPECT_EQ(run("return Kvit.result();").errorDescription.rfind("TypeError: number required", 0), 0u);
  EXPECT_EQ(run("return Kvit.result(5, 7);").errorDescription.rfind("TypeError: string required", 0), 0u);
  // Without a description the text for the code is filled in, for 0 here and for 11 below.
  const script_result zero = run("return Kvit.result(0);");
  EXPECT_EQ(zero.error, 0);
  EXPECT_EQ(zero.errorDescription, "Ошибок нет");
  EXPECT_EQ(run("return Kvit.result(11);").errorDescription, "Не поддерживается в данной версии(драйвера или ККТ)");
  // The arguments are code, description, result and events, in that order. The code 5.7 is cut to
  // 5.
  const script_result full = run("return Kvit.result(5.7, 'x', {a: 1}, [2]);");
  EXPECT_EQ(full.error, 5);
  EXPECT_EQ(full.errorDescription, "x");
  EXPECT_EQ(full.result, R"({"a":1})");
  EXPECT_EQ(full.events, "[2]");
  // Kvit.ok() takes the result first and the events second; left out, the events are "{}".
  const script_result ok = run("return Kvit.ok('r', 'e');");
  EXPECT_EQ(ok.result, "\"r\"");
  EXPECT_EQ(ok.events, "\"e\"");
  EXPECT_EQ(run("return Kvit.ok();").events, "{}");

  // With the device's error at 0, raise() returns quietly. The same call throws once the error is
  // 44.
  recording_script_int(0);
  EXPECT_EQ(json_of("typeof Kvit.raise()"), "\"undefined\"");
  // The scripted integer serves as the return value of beep() and as the device's error code
  // alike, so the script takes its error branch and Kvit.error() answers 44 with the scripted
  // text. Its argument becomes the result.
  recording_script_int(44);
  recording_script_text("нет бумаги 50%s");
  const script_result failed = run("if (Kvit.beep() !== 0) return Kvit.error({ at: 'beep' }); return Kvit.ok();");
  EXPECT_EQ(failed.error, 44);
  EXPECT_EQ(failed.errorDescription, "нет бумаги 50%s");
  EXPECT_EQ(failed.result, R"({"at":"beep"})");
  EXPECT_EQ(run("Kvit.raise();").errorDescription, "TypeError: нет бумаги 50%s") << "the description is literal";
  EXPECT_EQ(json_of("[Kvit.errorCode(), Kvit.errorDescription()]"), R"([44,"нет бумаги 50%s"])");
  // Drops the calls made so far, so that reset_error() stands alone in the list.
  recording_reset();
  run("Kvit.resetError();");
  EXPECT_EQ(calls(), std::vector<std::string>{"reset_error()"});
  recording_script_int(11);
  // The refused operation returns -1 as its own value; the reason, 11, has to be read from
  // errorCode().
  EXPECT_EQ(json_of("[Kvit.continuePrint(), Kvit.errorCode()]"), "[-1,11]");
}

TEST_F(kvit_test, is_error_reads_the_error_of_its_own_result) {
  // isError is worked out on reading: false at first, true for 3, and false for 0.5, which is cut
  // to 0. It does not show among the object's keys, and delete answers false because the property
  // cannot be removed.
  EXPECT_EQ(json_of("(function () { var r = new Result(); var a = r.isError; r.error = 3; var b = r.isError; "
                    "r.error = 0.5; return [a, b, r.isError, Object.keys(r), delete r.isError]; })()"),
            R"([false,true,false,["error","errorDescription","result","events"],false])");
  // An error that is text makes the property throw instead of being converted to a number.
  EXPECT_EQ(run("var r = new Result(); r.error = '3'; return r.isError;").errorDescription.rfind("TypeError", 0), 0u);
  // Clamped to 32 bits, not taken modulo 2^32: an error that wide is still an error.
  EXPECT_EQ(json_of("(function () { var r = new Result(); var out = [];"
                    " [4294967296, -4294967296, 2147483648, NaN].forEach(function (e) {"
                    " r.error = e; out.push(r.isError); }); return out; })()"),
            "[true,true,true,false]");
  // Called without new, it throws rather than returning an object.
  EXPECT_EQ(run("return Result();").error, 503) << "a constructor only";
}

TEST_F(kvit_test, log_write_writes_what_the_exported_log_call_writes) {
  struct row {
    int level;
    int log_level;  // -1 debug
    const char* line;
  };
  // Script levels run opposite to the log's: 0 arrives as 2 and 3 as -1. The debug line alone has
  // no [library] in front.
  const row rows[] = {
      {0, 2, "[library] [tag]: текст"},
      {1, 1, "[library] [tag]: текст"},
      {2, 0, "[library] [tag]: текст"},
      {3, -1, "[tag]: текст"},
  };
  for (const row& c : rows) {
    log_.clear();
    EXPECT_EQ(json_of("Kvit.logWrite('tag', " + std::to_string(c.level) + ", 'текст')"), "0");
    EXPECT_TRUE(log_.has(0, "[library] libkvit_log_write()")) << log_.all();
    EXPECT_TRUE(log_.has(c.log_level, c.line)) << c.level << "\n" << log_.all();
  }
  log_.clear();
  // A level outside 0 to 3 returns -1. The single line left in the log is the note of the call
  // itself, so the message was not written.
  EXPECT_EQ(json_of("Kvit.logWrite('tag', 7, 'x')"), "-1");
  EXPECT_EQ(log_.lines().size(), 1u) << log_.all();
  // The level 2.9 is cut to 2, which the log shows as 0, and a message left out counts as empty.
  // Passing undefined explicitly is refused, as the last check shows.
  EXPECT_EQ(json_of("Kvit.logWrite('tag', 2.9)"), "0");
  EXPECT_TRUE(log_.has(0, "[library] [tag]: ")) << log_.all();
  EXPECT_EQ(run("Kvit.logWrite(1, 2, 'x');").error, 503);
  EXPECT_EQ(run("Kvit.logWrite('t', '2', 'x');").error, 503);
  EXPECT_EQ(run("Kvit.logWrite('t', 2, undefined);").error, 503);
}

TEST_F(kvit_test, settings_and_version_come_from_the_device_and_the_driver) {
  // One scripted text answers both settings getters, which is why it appears twice in the result.
  recording_script_text(R"({"Model":500})");
  EXPECT_EQ(json_of("[Kvit.version(), Kvit.getSettings(), Kvit.getSingleSetting(Kvit.LIBKVIT_SETTING_SCRIPTS_PATH)]"),
            R"(["1.2.40","{\"Model\":500}","{\"Model\":500}"])");
  // version() leaves no call behind: its value does not come from the device.
  EXPECT_EQ(calls(), (std::vector<std::string>{"get_settings()", "get_single_setting(ScriptsPath)"}));
  EXPECT_EQ(run("Kvit.getSingleSetting(5);").errorDescription.rfind("TypeError: string required", 0), 0u);
}

TEST_F(kvit_test, constants_are_hidden_properties_with_the_values_of_the_public_header) {
  // Neither a for-in loop nor Object.keys() may list anything, so a script that walks over Kvit
  // meets none of its constants or functions.
  EXPECT_EQ(json_of("(function () { var n = 0; for (var k in Kvit) ++n; return [n, Object.keys(Kvit).length]; })()"),
            "[0,0]");
  EXPECT_EQ(json_of("[Kvit.LIBKVIT_OK, Kvit.LIBKVIT_PARAM_FIRST, Kvit.LIBKVIT_PARAM_TEXT, Kvit.LIBKVIT_PARAM_LAST, "
                    "Kvit.LIBKVIT_PARAM_DOCUMENT_ELECTRONICALLY, Kvit.LIBKVIT_OFD_CHANNEL_PROTO, "
                    "Kvit.LIBKVIT_OFD_CHANNEL_AUTO, Kvit.LIBKVIT_UC_OTHERS, Kvit.LIBKVIT_MCT12_AUTO, "
                    "Kvit.LIBKVIT_ERROR_RECEIPT_PARSE_ERROR, Kvit.LIBKVIT_ERROR_DRIVER_SCRIPT_ERROR, "
                    "Kvit.LIBKVIT_MODEL_LIRAK_3F, Kvit.LIBKVIT_RT_FN_ARCHIVE_DOC_BY_NUMBER, Kvit.LIBKVIT_LOG_DEBUG, "
                    "Kvit.LIBKVIT_SETTING_SCRIPTS_PATH, Kvit.LIBKVIT_SETTING_AUTO_MEASUREMENT_UNIT, "
                    "Kvit.IGNORE_IF_EMPTY]"),
            R"([0,65536,65536,65903,65902,2,2,-1,256,501,503,93,30,3,"ScriptsPath","AutoMeasurementUnit",1])");
  // The interface's names for scripts: 294 error codes, 354 parameters, 27 settings keys.
  for (const auto& [prefix, count] :
       {std::pair{"LIBKVIT_ERROR_", "294"}, std::pair{"LIBKVIT_PARAM_", "354"}, std::pair{"LIBKVIT_SETTING_", "27"}}) {
    // getOwnPropertyNames() also returns properties that are not enumerable, so it can count what
    // the loop above could not see. The count is compared as text because json_of() returns JSON.
    EXPECT_EQ(json_of(std::string("Object.getOwnPropertyNames(Kvit).filter(function (k) { return k.indexOf('") +
                      prefix + "') === 0; }).length"),
              count)
        << prefix;
  }
  EXPECT_EQ(json_of("typeof Kvit.LIBKVIT_PARAM_BOUND"), R"("undefined")");
  // Writable and configurable, for this device's heap only.
  EXPECT_EQ(json_of("(Kvit.LIBKVIT_OK = 7, Kvit.LIBKVIT_OK)"), "7");
  EXPECT_EQ(json_of("(delete Kvit.IGNORE_IF_EMPTY, typeof Kvit.IGNORE_IF_EMPTY)"), "\"undefined\"");
  // The constant was set to 7 in this heap just before; an engine of its own, built over another
  // device, still reads 0.
  EXPECT_EQ(run_elsewhere("return Kvit.ok(Kvit.LIBKVIT_OK);").result, "0");
}

}  // namespace
