// The loader's entry point on Windows: it starts no thread and keeps nothing per thread, so the
// system need not call it for every thread the host starts and ends.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID /*reserved*/) {
  if (reason == DLL_PROCESS_ATTACH) ::DisableThreadLibraryCalls(module);
  return TRUE;
}
