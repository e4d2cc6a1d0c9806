#pragma once

// The value types that cross between the 1C:Enterprise platform and an add-in, laid out as the
// platform's Native API publishes them: its text unit, its variant record and the calling
// convention of its interfaces. Shared by the add-in and the test host that stands in for the
// platform; a stand-in written apart from this header checks the layout (tests/addin).

#include <cstddef>
#include <cstdint>
#include <ctime>

// The calling convention of every operation of the platform's interfaces.
#if defined(_WIN32)
#define ADDIN_API __stdcall
#else
#define ADDIN_API
#endif

// One UTF-16 unit of the platform's texts: wchar_t on Windows, a 2-byte unsigned unit elsewhere.
// On Windows the platform's date (days since 1899-12-30, as a double) and interface identifier
// are the system's own.
#if defined(_WIN32)
#include <windows.h>
using WCHAR_T = wchar_t;
#else
using WCHAR_T = char16_t;
using DATE = double;
struct IID {
  std::uint32_t Data1;
  std::uint16_t Data2;
  std::uint16_t Data3;
  std::uint8_t Data4[8];
};
#endif
static_assert(sizeof(WCHAR_T) == 2, "the platform's text unit is 2 bytes");

// The type code of a variant, and the codes, counting up from 0 (the enumeration is named apart
// from the system's VARENUM of windows.h).
using TYPEVAR = unsigned short;
enum VARIANT_TYPE_CODES {
  VTYPE_EMPTY = 0,
  VTYPE_NULL,
  VTYPE_I2,
  VTYPE_I4,
  VTYPE_R4,
  VTYPE_R8,
  VTYPE_DATE,
  VTYPE_TM,
  VTYPE_PSTR,
  VTYPE_INTERFACE,
  VTYPE_ERROR,
  VTYPE_BOOL,
  VTYPE_VARIANT,
  VTYPE_I1,
  VTYPE_UI1,
  VTYPE_UI2,
  VTYPE_UI4,
  VTYPE_I8,
  VTYPE_UI8,
  VTYPE_INT,
  VTYPE_UINT,
  VTYPE_HRESULT,
  VTYPE_PWSTR,
  VTYPE_BLOB,
  VTYPE_CLSID,
};

// A platform value: the member its type code selects, the length of a one-dimensional array in
// `pvarVal`, and the type code. A text is `pwstrVal` with its length in UTF-16 units (the
// terminating zero not counted); a blob is `pstrVal` with its length in bytes. Their buffers come
// from the platform's memory manager.
struct _tVariant {
  union {
    std::int8_t i8Val;
    std::int16_t shortVal;
    std::int32_t lVal;
    int intVal;
    unsigned int uintVal;
    std::int64_t llVal;
    std::uint8_t ui8Val;
    std::uint16_t ushortVal;
    std::uint32_t ulVal;
    std::uint64_t ullVal;
    std::int32_t errCode;
    long hRes;
    float fltVal;
    double dblVal;
    bool bVal;
    char chVal;
    wchar_t wchVal;
    DATE date;
    IID IDVal;
    struct _tVariant* pvarVal;
    struct tm tmVal;
    struct {
      void* pInterfaceVal;
      IID InterfaceID;
    };
    struct {
      char* pstrVal;
      std::uint32_t strLen;
    };
    struct {
      WCHAR_T* pwstrVal;
      std::uint32_t wstrLen;
    };
  };
  std::uint32_t cbElements;
  TYPEVAR vt;
};
using tVariant = _tVariant;

#if defined(__x86_64__) && defined(__linux__)
// The platform reads these offsets: the record must not move by a byte.
static_assert(sizeof(tm) == 56, "struct tm is the union's widest member");
static_assert(offsetof(_tVariant, lVal) == 0 && offsetof(_tVariant, tmVal) == 0, "the union comes first");
static_assert(offsetof(_tVariant, pwstrVal) == 0 && offsetof(_tVariant, wstrLen) == 8, "a text and its length");
static_assert(offsetof(_tVariant, pstrVal) == 0 && offsetof(_tVariant, strLen) == 8, "a blob and its length");
static_assert(offsetof(_tVariant, pInterfaceVal) == 0 && offsetof(_tVariant, InterfaceID) == 8, "an interface");
static_assert(offsetof(_tVariant, cbElements) == 56, "cbElements follows the 56-byte union");
static_assert(offsetof(_tVariant, vt) == 60, "the type code follows cbElements");
static_assert(sizeof(_tVariant) == 64, "the record is 64 bytes");
#elif defined(_WIN32)
// The Windows platform is built by Microsoft's compiler: a 36-byte tm, a union of 40 bytes (the
// tm rounded up to the 8-byte alignment of its doubles and 64-bit integers), 32- and 64-bit alike.
static_assert(sizeof(tm) == 36, "struct tm is nine ints");
static_assert(sizeof(IID) == 16 && sizeof(DATE) == 8, "the system's IID and DATE");
static_assert(offsetof(_tVariant, lVal) == 0 && offsetof(_tVariant, tmVal) == 0, "the union comes first");
static_assert(offsetof(_tVariant, pwstrVal) == 0 && offsetof(_tVariant, wstrLen) == sizeof(void*),
              "a text and its length");
static_assert(offsetof(_tVariant, pstrVal) == 0 && offsetof(_tVariant, strLen) == sizeof(void*),
              "a blob and its length");
static_assert(offsetof(_tVariant, cbElements) == 40, "cbElements follows the 40-byte union");
static_assert(offsetof(_tVariant, vt) == 44, "the type code follows cbElements");
static_assert(sizeof(_tVariant) == 48, "the record is 48 bytes");
#endif
static_assert(VTYPE_PWSTR == 22 && VTYPE_BLOB == 23 && VTYPE_CLSID == 24, "the type codes count up from 0");
