/* A stand-in of one Qt library, for the lookup that loads the four beside the core driver.
   Loading it appends its own path (UTF-8, one line) to the file TS_QT_STANDIN_LOG names, if any,
   so a test sees which ones loaded, from where and in which order. */
#include <stdio.h>
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
  (void)reserved;
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  wchar_t log[MAX_PATH + 1] = {0};
  if (GetEnvironmentVariableW(L"TS_QT_STANDIN_LOG", log, MAX_PATH) == 0) return TRUE;
  /* The whole name, a folder's path longer than MAX_PATH included. */
  static wchar_t path[4096];
  GetModuleFileNameW(module, path, 4095);
  static char line[4 * 4096 + 2];
  const int length = WideCharToMultiByte(CP_UTF8, 0, path, -1, line, sizeof line - 2, NULL, NULL);
  if (length <= 0) return TRUE;
  line[length - 1] = '\n';
  FILE* out = _wfopen(log, L"ab");
  if (out != NULL) {
    fwrite(line, 1, (size_t)length, out);
    fclose(out);
  }
  return TRUE;
}

/* Something to export, so the library is one a tool lists like any other. */
__declspec(dllexport) const char* ts_qt_standin(void) { return TS_QT_STANDIN_NAME; }
