#pragma once

// The value types that cross between the 1C:Enterprise platform and an add-in: the platform's
// 2-byte text unit and its variant record. Shared by the add-in and the test host that stands
// in for the platform.

#include <cstdint>
#include <ctime>

// One UTF-16 unit of the platform's texts, on every platform.
using WCHAR_T = char16_t;

// Type codes of a variant.
enum TYPEVAR : std::uint16_t {
  VTYPE_EMPTY = 0,
  VTYPE_NULL = 1,
  VTYPE_I4 = 3,
  VTYPE_R4 = 4,
  VTYPE_R8 = 5,
  VTYPE_DATE = 6,
  VTYPE_TM = 7,
  VTYPE_PSTR = 8,
  VTYPE_BOOL = 11,
  VTYPE_PWSTR = 22,
  VTYPE_BLOB = 23,
};

// A platform value: the type code and the member it selects. A text is `pwstrVal` with its
// length in UTF-16 units (the terminating zero not counted); a blob is `pstrVal` with its length
// in bytes. Their buffers come from the platform's memory manager.
struct _tVariant {
  union {
    std::int32_t lVal;
    double dblVal;
    bool bVal;
    struct tm tmVal;
    struct {
      WCHAR_T* pwstrVal;
      std::uint32_t wstrLen;
    };
    struct {
      char* pstrVal;
      std::uint32_t strLen;
    };
  };
  std::uint16_t vt;
};
using tVariant = _tVariant;
