// fontconfig keeps its configuration for the life of the process: not a leak of the dialogs.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
