#pragma once

// The four functions the platform looks up by name in an add-in library.

#include "native_api/interfaces.h"

enum AppCapabilities {
  eAppCapabilitiesInvalid = -1,
  eAppCapabilities1 = 1,
};

extern "C" {
// The class names the library offers, separated by '|'.
const WCHAR_T* GetClassNames();
// Creates the object of the class `name` into `*object`; non-zero on success.
long GetClassObject(const WCHAR_T* name, IComponentBase** object);
// Deletes `*object` and clears it; 0 on success.
long DestroyObject(IComponentBase** object);
AppCapabilities SetPlatformCapabilities(const AppCapabilities capabilities);
}

// The entry points' types, for a host that resolves them at run time.
using GetClassNamesFunction = decltype(&GetClassNames);
using GetClassObjectFunction = decltype(&GetClassObject);
using DestroyObjectFunction = decltype(&DestroyObject);
using SetPlatformCapabilitiesFunction = decltype(&SetPlatformCapabilities);
