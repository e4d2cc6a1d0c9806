package ru.lirak.drivers.kvit;

import java.nio.charset.StandardCharsets;
import java.util.Arrays;
import java.util.Calendar;
import java.util.Date;
import java.util.List;

/**
 * Drives the driver through its Java natives, as a Java program does.
 *
 * <p>Arguments: "recording" for the test driver, whose devices record what reaches them, or
 * "driver" for the production driver. The library's path is the system property kvit.library.
 * The machine's zone and the virtual machine's zone must agree (TZ and user.timezone).
 */
public final class KvitNativeTest {
  private static final int PARAM_TEXT = 65536;
  private static final int PARAM_BARCODE = 65576;
  private static final int PARAM_DATE_TIME = 65590;
  private static final int ERROR_NOT_SUPPORTED = 11;
  private static final int ERROR_DEVICE_NOT_FOUND = 107;
  private static final int ERROR_INVALID_PARAM = 13;
  private static final int ERROR_INVALID_MODE = 12;
  private static final int GUI_PARENT_QT = 1;

  private static int failures = 0;
  private static final KvitNative kvit = new KvitNative();

  private static void check(boolean ok, String what) {
    if (!ok) {
      System.out.println("FAILED: " + what);
      ++failures;
    }
  }

  private static void checkEquals(Object expected, Object actual, String what) {
    check(expected.equals(actual), what + ": expected <" + expected + "> but was <" + actual + ">");
  }

  private static Date localDate(int year, int month, int day, int hour, int minute, int second, int millis) {
    Calendar c = Calendar.getInstance();
    c.clear();
    c.set(year, month - 1, day, hour, minute, second);
    c.set(Calendar.MILLISECOND, millis);
    return c.getTime();
  }

  private static String fields(Date date) {
    Calendar c = Calendar.getInstance();
    c.setTime(date);
    return String.format("%04d-%02d-%02d %02d:%02d:%02d", c.get(Calendar.YEAR), c.get(Calendar.MONTH) + 1,
        c.get(Calendar.DAY_OF_MONTH), c.get(Calendar.HOUR_OF_DAY), c.get(Calendar.MINUTE), c.get(Calendar.SECOND));
  }

  private static long count(List<String> calls, String operation) {
    return calls.stream().filter(c -> c.startsWith(operation + "(")).count();
  }

  private static String repeat(char c, int n) {
    char[] text = new char[n];
    Arrays.fill(text, c);
    return new String(text);
  }

  private static void recording() {
    checkEquals("1.2.40", kvit.version(), "version before the first handle");
    final long h = kvit.create();
    check(h != 0, "a handle");

    // The handle that came back reaches the very device; only its low 32 bits count.
    RecordingDevice.reset();
    RecordingDevice.scriptInt(242);
    checkEquals(242, kvit.errorCode(h | 0x7fff_0000_0000_0000L), "the high 32 bits are ignored");
    RecordingDevice.reset();
    RecordingDevice.scriptInt(241);
    checkEquals(241, kvit.errorCode(h), "errorCode reaches the device");
    RecordingDevice.scriptText("Соединение с ККТ потеряно");
    checkEquals("Соединение с ККТ потеряно", kvit.errorDescription(h), "errorDescription");
    kvit.resetError(h);
    checkEquals(List.of("error_code()", "error_description()", "reset_error()"), RecordingDevice.calls(),
        "the device's calls");

    // Texts: 31 wide characters and a terminator fit the first buffer, 32 do not.
    RecordingDevice.reset();
    RecordingDevice.scriptText(repeat('x', 31));
    checkEquals(repeat('x', 31), kvit.getParamString(h, PARAM_TEXT), "a text of 31");
    checkEquals(1L, count(RecordingDevice.calls(), "get_param_str"), "one call for 31 characters");
    RecordingDevice.reset();
    RecordingDevice.scriptText(repeat('y', 32));
    checkEquals(repeat('y', 32), kvit.getParamString(h, PARAM_TEXT), "a text of 32");
    checkEquals(2L, count(RecordingDevice.calls(), "get_param_str"), "two calls for 32 characters");
    RecordingDevice.scriptText("a\uD834\uDD1Eб");
    checkEquals("a\uD834\uDD1Eб", kvit.getParamString(h, PARAM_TEXT), "a character outside the basic plane comes out");
    RecordingDevice.scriptText(repeat('z', 40) + "\uD834\uDD1E");
    checkEquals(repeat('z', 40) + "\uD834\uDD1E", kvit.getSettings(h), "getSettings reads long texts whole");
    checkEquals(repeat('z', 40) + "\uD834\uDD1E", kvit.getSingleSetting(h, "Port"), "getSingleSetting too");

    // Byte values.
    RecordingDevice.reset();
    RecordingDevice.scriptBytes(new byte[] {1, 2, 3});
    check(Arrays.equals(new byte[] {1, 2, 3}, kvit.getParamByteArray(h, PARAM_BARCODE)), "3 bytes");
    byte[] forty = new byte[40];
    for (int i = 0; i < forty.length; ++i) forty[i] = (byte) (200 + i);
    RecordingDevice.scriptBytes(forty);
    check(Arrays.equals(forty, kvit.getParamByteArray(h, PARAM_BARCODE)), "40 bytes");
    RecordingDevice.scriptBytes(new byte[0]);
    checkEquals(0, kvit.getParamByteArray(h, PARAM_BARCODE).length, "no bytes");
    checkEquals(4L, count(RecordingDevice.calls(), "get_param_bytearray"), "one call, two calls, one call");

    // Setters.
    RecordingDevice.reset();
    kvit.setParamBool(h, 1008, true);
    kvit.setNonPrintableParamBool(h, 1008, true);
    kvit.setParamInt(h, 1, 0x1_0000_0005L);
    kvit.setNonPrintableParamInt(h, 1, -1L);
    kvit.setParamIntI(h, 2, -7);
    kvit.setParamDouble(h, 3, 0.5);
    kvit.setParamString(h, PARAM_TEXT, "a\uD834\uDD1E");
    kvit.setParamString(h, PARAM_TEXT, null);
    kvit.setParamByteArray(h, PARAM_BARCODE, new byte[] {(byte) 0xff, 0});
    kvit.setNonPrintableParamByteArray(h, PARAM_BARCODE, null);
    kvit.setUserParamBool(h, 9, true);
    checkEquals(List.of("set_param_bool(1008,true)", "set_param_bool(1008,true)", "set_param_int(1,5)",
            "set_param_int(1,-1)", "set_param_int(2,-7)", "set_param_double(3,0.5)",
            "set_param_str(65536,a\uD834\uDD1E)", "set_param_str(65536,)", "set_param_bytearray(65576,ff00)",
            "set_param_bytearray(65576,)"),
        RecordingDevice.calls(), "the setters' calls");

    // An unpaired surrogate is no text anyone meant, but it must not break anything.
    RecordingDevice.reset();
    kvit.setParamString(h, PARAM_TEXT, "x\uD800y");
    checkEquals(1, RecordingDevice.calls().size(), "an unpaired surrogate still sets the parameter");

    // Date-times: the local wall-clock fields, whole seconds, before 1970 too.
    RecordingDevice.reset();
    kvit.setParamDateTime(h, PARAM_DATE_TIME, localDate(2024, 3, 1, 10, 0, 0, 999));
    kvit.setNonPrintableParamDateTime(h, PARAM_DATE_TIME, localDate(1969, 12, 31, 23, 59, 59, 500));
    kvit.setParamDateTime(h, PARAM_DATE_TIME, localDate(1950, 6, 15, 12, 0, 0, 0));
    kvit.setParamDateTime(h, PARAM_DATE_TIME, null);
    checkEquals(List.of("set_param_datetime(65590,1709287200)", "set_param_datetime(65590,-1)",
            "set_param_datetime(65590,-616852800)", "invalid_param()"),
        RecordingDevice.calls(), "the date-times set");
    RecordingDevice.scriptSeconds(1709251198L);
    checkEquals("2024-02-29 23:59:58", fields(kvit.getParamDateTime(h, PARAM_DATE_TIME)), "a date-time read");
    RecordingDevice.scriptSeconds(-1L);
    checkEquals("1969-12-31 23:59:59", fields(kvit.getParamDateTime(h, PARAM_DATE_TIME)), "before 1970");

    // The rest of the frame.
    checkEquals(0, kvit.logWrite(0x1234, "java", 2, "record"), "logWrite needs no handle");
    checkEquals(-1L, kvit.createWithID(0x5555_0000_1111L, "id"), "createWithID");
    checkEquals(0, kvit.showProperties(h, 2, 0x7fff_0000_0000L), "showProperties with no dialog");
    kvit.initLibrary(null);
    kvit.initLibrary(new Object());
    RecordingDevice.reset();
    RecordingDevice.scriptInt(7);
    checkEquals(7, kvit.openReceipt(h), "a plain forwarder");
    checkEquals(-1, kvit.flashFirmware(h), "an operation not carried out");
    checkEquals(List.of("open_receipt()", "not_supported()"), RecordingDevice.calls(), "plain forwarders' calls");

    kvit.destroy(h);
    invalidHandle(h);
    checkEquals("1.2.40", kvit.version(), "version after the last handle");
  }

  // A value that is no handle (here: after the last destroy, with no driver run).
  private static void invalidHandle(long h) {
    checkEquals(-1, kvit.getParamInt(h, 1), "getParamInt");
    checkEquals(1, kvit.getParamBool(h, 1), "getParamBool");
    checkEquals(-1.0, kvit.getParamDouble(h, 1), "getParamDouble");
    checkEquals("", kvit.getParamString(h, 1), "getParamString");
    checkEquals(0, kvit.getParamByteArray(h, 1).length, "getParamByteArray");
    checkEquals("", kvit.errorDescription(h), "errorDescription");
    checkEquals("", kvit.getSettings(h), "getSettings");
    checkEquals("", kvit.getSingleSetting(h, null), "getSingleSetting");
    checkEquals(-1, kvit.errorCode(h), "errorCode");
    check(kvit.getParamDateTime(h, 1) != null, "getParamDateTime");
  }

  private static void driver() {
    final long h = kvit.create();
    check(h != 0, "a handle");
    kvit.setParamInt(h, PARAM_TEXT, 5);
    checkEquals(0, kvit.getParamInt(h, PARAM_TEXT), "nothing produced the parameter");
    kvit.setParamDateTime(h, PARAM_DATE_TIME, null);
    checkEquals(ERROR_INVALID_PARAM, kvit.errorCode(h), "no date is refused");
    checkEquals(-1, kvit.beep(h), "the register cannot be reached yet");
    checkEquals(ERROR_DEVICE_NOT_FOUND, kvit.errorCode(h), "error 107");
    checkEquals("Нет устройства, обрабатывающего данную команду", kvit.errorDescription(h), "its description");
    // A Java process has no Qt application: the dialog over a Qt parent is refused with its reason.
    checkEquals(-1, kvit.showProperties(h, GUI_PARENT_QT, 0L), "showProperties over a Qt parent");
    checkEquals(ERROR_INVALID_MODE, kvit.errorCode(h), "error 12 in place of the earlier 107");
    checkEquals("Нет приложения Qt: диалогу с родителем Qt нужен QApplication вызывающего потока",
        kvit.errorDescription(h), "the reason");
    checkEquals("115200", kvit.getSingleSetting(h, "BaudRate"), "a default setting");
    check(kvit.getSettings(h).contains("\"IPAddress\""), "the settings");
    checkEquals(-1, kvit.setSettings(h, "{}"), "settings that do not validate");
    kvit.destroy(h);
    checkEquals(-1, kvit.errorCode(h), "the handle is gone");
  }

  public static void main(String[] args) {
    System.load(System.getProperty("kvit.library"));
    String mode = args.length > 0 ? args[0] : "recording";
    if (mode.equals("recording")) recording();
    else driver();
    System.out.println(failures == 0 ? "OK" : failures + " failures");
    System.exit(failures == 0 ? 0 : 1);
  }
}
