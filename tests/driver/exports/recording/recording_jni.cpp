// The Java test's view of the recording devices: class ru.lirak.drivers.kvit.RecordingDevice.
#include <jni.h>

#include <string>
#include <vector>

#include "recording/recording_api.h"

#define TS_RECORDING_NATIVE(method) Java_ru_lirak_drivers_kvit_RecordingDevice_##method

extern "C" {

JNIEXPORT void JNICALL TS_RECORDING_NATIVE(reset)(JNIEnv*, jclass) { recording_reset(); }

JNIEXPORT void JNICALL TS_RECORDING_NATIVE(scriptInt)(JNIEnv*, jclass, jint value) { recording_script_int(value); }

JNIEXPORT void JNICALL TS_RECORDING_NATIVE(scriptSeconds)(JNIEnv*, jclass, jlong seconds) {
  recording_script_seconds(seconds);
}

// Takes the text as UTF-8 bytes, so that the test decides the exact units.
JNIEXPORT void JNICALL TS_RECORDING_NATIVE(scriptTextUtf8)(JNIEnv* env, jclass, jbyteArray utf8) {
  std::vector<char> text(static_cast<std::size_t>(env->GetArrayLength(utf8)) + 1, '\0');
  env->GetByteArrayRegion(utf8, 0, static_cast<jsize>(text.size() - 1), reinterpret_cast<jbyte*>(text.data()));
  recording_script_text(text.data());
}

JNIEXPORT void JNICALL TS_RECORDING_NATIVE(scriptBytes)(JNIEnv* env, jclass, jbyteArray bytes) {
  std::vector<unsigned char> data(static_cast<std::size_t>(env->GetArrayLength(bytes)));
  if (!data.empty())
    env->GetByteArrayRegion(bytes, 0, static_cast<jsize>(data.size()), reinterpret_cast<jbyte*>(data.data()));
  recording_script_bytes(data.data(), static_cast<int>(data.size()));
}

JNIEXPORT jint JNICALL TS_RECORDING_NATIVE(callCount)(JNIEnv*, jclass) { return recording_call_count(); }

// The call's line as UTF-8 bytes; an empty array outside the range.
JNIEXPORT jbyteArray JNICALL TS_RECORDING_NATIVE(callUtf8)(JNIEnv* env, jclass, jint index) {
  const char* line = recording_call(index);
  const jsize n = line == nullptr ? 0 : static_cast<jsize>(std::char_traits<char>::length(line));
  jbyteArray array = env->NewByteArray(n);
  if (array != nullptr && n > 0) env->SetByteArrayRegion(array, 0, n, reinterpret_cast<const jbyte*>(line));
  return array;
}

}  // extern "C"
