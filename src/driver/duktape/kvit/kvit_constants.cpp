// The constants of the exported interface as properties of the driver object, from the list
// that the build draws from the public headers.
#include <QString>

#include "duktape/duk_text.h"
#include "duktape/kvit/kvit_parts.h"
#include "libkvit.h"

namespace ts::driver::kvit {

namespace {

struct number_constant {
  const char* name;
  double value;
};

struct text_constant {
  const char* name;
  const wchar_t* value;
};

#define TS_KVIT_NUMBER(name) {#name, static_cast<double>(name)},
#define TS_KVIT_TEXT(name)
const number_constant numbers[] = {
#include "kvit_constants.inc"
};
#undef TS_KVIT_NUMBER
#undef TS_KVIT_TEXT

#define TS_KVIT_NUMBER(name)
#define TS_KVIT_TEXT(name) {#name, name},
const text_constant texts[] = {
#include "kvit_constants.inc"
};
#undef TS_KVIT_NUMBER
#undef TS_KVIT_TEXT

}  // namespace

void define_constants(duk_context* ctx, duk_idx_t kvit) {
  kvit = duk_normalize_index(ctx, kvit);
  for (const number_constant& c : numbers) {
    duk_push_number(ctx, c.value);
    define_hidden(ctx, kvit, c.name);
  }
  for (const text_constant& c : texts) {
    duk::push_text(ctx, QString::fromWCharArray(c.value));
    define_hidden(ctx, kvit, c.name);
  }
  // The flag of setParam: a value that is empty sets nothing.
  duk_push_int(ctx, 1);
  define_hidden(ctx, kvit, "IGNORE_IF_EMPTY");
}

}  // namespace ts::driver::kvit
