#ifndef FAKE_CORE_H
#define FAKE_CORE_H

/*
 * The fake core driver: a library that exports the 155 functions of libkvit.h with the core's
 * text and byte getter protocols, a parameter store and scripted answers, and logs every call
 * with its arguments. Tests bind it where the core driver would be bound.
 *
 * Control, in the test's process: the functions below. For a host that runs in a process of its
 * own, two environment variables, read at the first call:
 *   TESSEL_FAKE_CORE_SCRIPT  a file of script lines, run as fake_core_script runs each
 *   TESSEL_FAKE_CORE_LOG     a file to which every call is appended as a line, flushed at once
 *
 * Script lines (UTF-8; a line starting with # is a comment; texts in double quotes, with \" \\ \n):
 *   on <function> <field>...   adds a step to the function's answers. Calls take the steps in
 *                              order; the last step answers every call after it.
 * Fields of a step:
 *   result <value>             the function's result (an integer, a number, or a text for
 *                              libkvit_get_version_string), in place of the default answer
 *   error <code> "<text>"      the error code and description the call leaves
 *   text "<text>"              the text a text getter hands out (libkvit_get_device_list, or in
 *                              place of the stored one)
 *   out <id> int|bool|double <value>, out <id> text "<text>", out <id> bytes <hex>,
 *   out <id> datetime <year> <month> <day> <hour> <minute> <second>
 *                              an output parameter the call leaves in the parameter store
 *
 * A scripted result other than 0 makes libkvit_create write no handle and leaves a register that
 * libkvit_open failed to open closed.
 *
 * Default answers: libkvit_create gives the handles 0x1001, 0x1002, ... and 0; a handle that was
 * not created (or was destroyed) answers as the core answers a value that is not a handle;
 * setters keep their value in the parameter store, getters read it; libkvit_set_settings and
 * libkvit_set_single_setting keep their texts for the getters; libkvit_open and libkvit_close
 * switch what libkvit_is_opened answers; every other integer function answers 0.
 *
 * Call log lines: the function's name and its arguments: handles and pointers in hexadecimal,
 * "&" and the value for a handle variable, texts quoted in UTF-8, a caller buffer as "buf", an
 * output field as "out", bytes as "bytes:" and their hexadecimal, null as "null". For example
 * libkvit_set_param_str(0x1001, 65536, "Чек").
 */

#ifdef __cplusplus
extern "C" {
#endif

/* Forgets the steps, the parameter store, the settings, the error, the handles and the calls. */
void fake_core_reset(void);
/* Runs one script line: 0, or -1 when the line cannot be read (it then changes nothing). */
int fake_core_script(const char* line);
int fake_core_call_count(void);
/* The log line of call `index`, valid until the next reset; null past the end. */
const char* fake_core_call(int index);

#ifdef __cplusplus
}
#endif

#endif
