// The functions the platform looks up in the library.
#include "native_api/entry_points.h"

#include "object/lirak_tessel_dox.h"

#if defined(_WIN32)
#define TS_ADDIN_EXPORT __declspec(dllexport)
#else
#define TS_ADDIN_EXPORT __attribute__((visibility("default")))
#endif

namespace {

const WCHAR_T class_names[] = u"LirakTesselDOX";

}  // namespace

extern "C" {

TS_ADDIN_EXPORT const WCHAR_T* GetClassNames() { return class_names; }

TS_ADDIN_EXPORT long GetClassObject(const WCHAR_T* name, IComponentBase** object) {
  if (object == nullptr || *object != nullptr || name == nullptr) return 0;
  if (std::u16string(name) != class_names) return 0;
  *object = new LirakTesselDOX();
  return reinterpret_cast<long>(*object);
}

TS_ADDIN_EXPORT long DestroyObject(IComponentBase** object) {
  if (object == nullptr || *object == nullptr) return -1;
  delete *object;
  *object = nullptr;
  return 0;
}

TS_ADDIN_EXPORT AppCapabilities SetPlatformCapabilities(const AppCapabilities) { return eAppCapabilities1; }
}
