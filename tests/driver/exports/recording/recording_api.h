#ifndef TS_RECORDING_API_H
#define TS_RECORDING_API_H

/*
 * The test driver's own functions beside the libkvit_ interface. Its devices record every
 * operation the exports reach, one line each ("set_param_int(65536,5)"), and answer from a
 * script that these functions fill.
 */

#if defined(__cplusplus)
extern "C" {
#endif

#define TS_RECORDING_API __attribute__((visibility("default")))

/* Forgets the recorded calls and resets the script: int results 0, texts and bytes empty. */
TS_RECORDING_API void recording_reset(void);
/* The result of every operation that answers an int (error_code included). */
TS_RECORDING_API void recording_script_int(int value);
TS_RECORDING_API void recording_script_double(double value);
TS_RECORDING_API void recording_script_bool(int value);
/* The text (UTF-8) of every operation that answers a text, error_description included. */
TS_RECORDING_API void recording_script_text(const char* utf8);
TS_RECORDING_API void recording_script_bytes(const unsigned char* bytes, int size);
TS_RECORDING_API void recording_script_seconds(long long seconds);

TS_RECORDING_API int recording_call_count(void);
/* The call's line, valid until the next recording_reset; null outside the range. */
TS_RECORDING_API const char* recording_call(int index);

#if defined(__cplusplus)
}
#endif

#endif
