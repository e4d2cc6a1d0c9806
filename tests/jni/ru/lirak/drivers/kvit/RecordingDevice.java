package ru.lirak.drivers.kvit;

import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;

/** The recording devices of the test driver: what reached them, and what they answer. */
final class RecordingDevice {
  private RecordingDevice() {}

  static native void reset();
  static native void scriptInt(int value);
  static native void scriptSeconds(long seconds);
  static native void scriptTextUtf8(byte[] utf8);
  static native void scriptBytes(byte[] bytes);
  static native int callCount();
  static native byte[] callUtf8(int index);

  static void scriptText(String text) {
    scriptTextUtf8(text.getBytes(StandardCharsets.UTF_8));
  }

  static List<String> calls() {
    List<String> out = new ArrayList<>();
    for (int i = 0, n = callCount(); i < n; ++i) out.add(new String(callUtf8(i), StandardCharsets.UTF_8));
    return out;
  }
}
