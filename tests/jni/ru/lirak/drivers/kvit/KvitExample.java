package ru.lirak.drivers.kvit;

import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;
import java.util.concurrent.TimeUnit;

/**
 * A Java point-of-sale program on the driver's Java twin: it starts the bundled register
 * emulator on a free port of 127.0.0.1, opens it, opens the shift, sells one good with a JSON
 * task, reads the register's status through the parameter calls, and closes the register.
 *
 * <p>Argument: the emulator program. The driver library's path is the system property
 * kvit.library. Exits 0 when every step succeeded.
 */
public final class KvitExample {
  private static final int PARAM_JSON_DATA = 65645;
  private static final int PARAM_DATA_TYPE = 65587;
  private static final int PARAM_SERIAL_NUMBER = 65559;
  private static final int PARAM_SHIFT_STATE = 65592;
  private static final int DT_STATUS = 0;

  private static final KvitNative kvit = new KvitNative();

  private static boolean step(long handle, String what, int result) {
    System.out.println(what + ": " + kvit.errorCode(handle) + " " + kvit.errorDescription(handle));
    return result == 0;
  }

  private static boolean task(long handle, String json) {
    kvit.setParamString(handle, PARAM_JSON_DATA, json);
    boolean done = step(handle, "task " + json, kvit.processJson(handle));
    System.out.println("  answer " + kvit.getParamString(handle, PARAM_JSON_DATA));
    return done;
  }

  /** The emulator prints "listening 127.0.0.1:PORT" once it accepts connections. */
  private static int listeningPort(Process emulator) throws IOException {
    BufferedReader out =
        new BufferedReader(new InputStreamReader(emulator.getInputStream(), StandardCharsets.UTF_8));
    String line = out.readLine();
    String marker = "listening 127.0.0.1:";
    if (line == null || !line.contains(marker)) return 0;
    return Integer.parseInt(line.substring(line.indexOf(marker) + marker.length()).trim());
  }

  public static void main(String[] args) throws Exception {
    String usage = "usage: java -Dkvit.library=<libtessel_driver.so> -cp kvit_example.jar "
        + "ru.lirak.drivers.kvit.KvitExample <kkt_emulator>";
    if (args.length == 1 && args[0].equals("--help")) {
      System.out.println(usage);
      System.exit(0);
    }
    if (args.length != 1 || args[0].startsWith("--")) {
      System.err.println((args.length == 1 ? "unknown argument " + args[0] + "\n" : "") + usage);
      System.exit(2);
    }
    System.load(System.getProperty("kvit.library"));
    Process emulator = new ProcessBuilder(args[0], "--tcp", "0").redirectErrorStream(true).start();
    boolean ok = false;
    try {
      int port = listeningPort(emulator);
      if (port <= 0) throw new IOException("the register emulator " + args[0] + " did not start");
      System.out.println("driver version: " + kvit.version());
      long h = kvit.create();
      // Always the emulator on loopback: the driver's default register address is never dialled.
      ok = step(h, "settings", kvit.setSettings(h,
               "{\"Model\": 500, \"Port\": 2, \"IPAddress\": \"127.0.0.1\", \"IPPort\": " + port + "}"))
          && step(h, "open 127.0.0.1:" + port, kvit.open(h))
          && task(h, "{\"type\": \"openShift\", \"operator\": {\"name\": \"Иванова\"}}")
          && task(h, "{\"type\": \"sell\", \"items\": [{\"type\": \"position\", \"name\": \"Чай\", \"price\": 95.5, "
                  + "\"quantity\": 2, \"amount\": 191, \"tax\": {\"type\": \"vat20\"}}], "
                  + "\"payments\": [{\"type\": \"cash\", \"sum\": 200}]}");
      kvit.setParamInt(h, PARAM_DATA_TYPE, DT_STATUS);
      if (ok && step(h, "status", kvit.queryData(h))) {
        System.out.println("  serial number " + kvit.getParamString(h, PARAM_SERIAL_NUMBER) + ", shift state "
            + kvit.getParamInt(h, PARAM_SHIFT_STATE));
      } else {
        ok = false;
      }
      ok = step(h, "close", kvit.close(h)) && ok;
      kvit.destroy(h);
    } finally {
      emulator.destroy();
      emulator.waitFor(10, TimeUnit.SECONDS);
    }
    System.exit(ok ? 0 : 1);
  }
}
