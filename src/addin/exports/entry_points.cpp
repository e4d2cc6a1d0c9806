// The functions the platform looks up in the library.
#include "native_api/entry_points.h"

#include <cstddef>
#include <cstdint>

#include "object/lirak_tessel_dox.h"

#if defined(_WIN32)
#define TS_ADDIN_EXPORT __declspec(dllexport)
#else
#define TS_ADDIN_EXPORT __attribute__((visibility("default")))
#endif

namespace {

#if defined(_WIN32)
const WCHAR_T class_names[] = L"LirakTesselDOX";
#else
const WCHAR_T class_names[] = u"LirakTesselDOX";
#endif

// The length takes in the terminating zero, so 15 units are compared for the 14 letters. A shorter
// name differs at its own zero, which ends the loop before anything past it is read; a longer one
// differs at index 14.
bool is_class_name(const WCHAR_T* name) {
  const std::size_t length = sizeof class_names / sizeof class_names[0];
  for (std::size_t i = 0; i < length; ++i)
    if (name[i] != class_names[i]) return false;
  return true;
}

}  // namespace

extern "C" {

TS_ADDIN_EXPORT const WCHAR_T* GetClassNames() { return class_names; }

TS_ADDIN_EXPORT long GetClassObject(const WCHAR_T* name, IComponentBase** object) {
  // An occupied slot is refused, so an object already there is not overwritten; the caller clears
  // the pointer first.
  if (object == nullptr || *object != nullptr || name == nullptr) return 0;
  if (!is_class_name(name)) return 0;
  *object = new LirakTesselDOX();
  // The platform reads only whether the answer is zero; a 64-bit address may not fit a long.
  const auto address = reinterpret_cast<std::uintptr_t>(*object);
  const long answer = static_cast<long>(address);
  // Where long has 32 bits, an address such as 0x100000000 narrows to 0, which would read as
  // failure; 1 stands in for it.
  return answer != 0 ? answer : 1;
}

TS_ADDIN_EXPORT long DestroyObject(IComponentBase** object) {
  if (object == nullptr || *object == nullptr) return -1;
  delete static_cast<Component*>(*object);
  *object = nullptr;
  return 0;
}

TS_ADDIN_EXPORT AppCapabilities SetPlatformCapabilities(const AppCapabilities) { return eAppCapabilities1; }
}
