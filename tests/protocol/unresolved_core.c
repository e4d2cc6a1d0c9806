/* A library whose one function needs a symbol that nothing defines: it loads lazily, and only
   lazily. */
extern const char* absent_function(void);

const char* libkvit_get_version_string(void) { return absent_function(); }
