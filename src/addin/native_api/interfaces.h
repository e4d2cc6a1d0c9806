#pragma once

// The object interfaces of the platform's add-in protocol, in the platform's published order:
// what an add-in object implements (IComponentBase) and what the platform hands it (the
// connection and the memory manager). Each interface starts with its virtual destructor; both
// sides call through the same tables, so neither the order nor the calling convention
// (ADDIN_API) may change.

#include "native_api/types.h"

// The Windows platform is built by Microsoft's compiler, which gives a virtual destructor one
// slot of the table (its deleting destructor); g++ gives it two, for Windows as elsewhere. Built
// by g++ for Windows, each interface therefore declares that one slot as a function of the same
// shape (a flags word in, the object out, the member functions' default convention), and a
// protected destructor that is not virtual: nothing deletes through an interface, and the
// add-in never calls that slot of the platform's objects.
#if defined(_WIN32) && defined(__GNUC__)
#define ADDIN_DESTRUCTOR_SLOT(Interface)                     \
 public:                                                     \
  virtual void* deleting_destructor(unsigned int flags) = 0; \
                                                             \
 protected:                                                  \
  ~Interface() = default;                                    \
                                                             \
 public:
#define ADDIN_DESTRUCTOR_IS_A_SLOT 1
#else
#define ADDIN_DESTRUCTOR_SLOT(Interface) \
 public:                                 \
  virtual ~Interface() {}
#endif

class IInitDoneBase {
  ADDIN_DESTRUCTOR_SLOT(IInitDoneBase)
  // `connection` is the platform's IAddInDefBase, `memory` its IMemoryManager.
  virtual bool ADDIN_API Init(void* connection) = 0;
  virtual bool ADDIN_API setMemManager(void* memory) = 0;
  virtual long ADDIN_API GetInfo() = 0;
  virtual void ADDIN_API Done() = 0;
};

class ILanguageExtenderBase {
  ADDIN_DESTRUCTOR_SLOT(ILanguageExtenderBase)
  virtual bool ADDIN_API RegisterExtensionAs(WCHAR_T** extensionName) = 0;
  virtual long ADDIN_API GetNProps() = 0;
  virtual long ADDIN_API FindProp(const WCHAR_T* name) = 0;
  virtual const WCHAR_T* ADDIN_API GetPropName(long index, long alias) = 0;
  virtual bool ADDIN_API GetPropVal(long index, tVariant* value) = 0;
  virtual bool ADDIN_API SetPropVal(long index, tVariant* value) = 0;
  virtual bool ADDIN_API IsPropReadable(long index) = 0;
  virtual bool ADDIN_API IsPropWritable(long index) = 0;
  virtual long ADDIN_API GetNMethods() = 0;
  virtual long ADDIN_API FindMethod(const WCHAR_T* name) = 0;
  virtual const WCHAR_T* ADDIN_API GetMethodName(long index, long alias) = 0;
  virtual long ADDIN_API GetNParams(long index) = 0;
  virtual bool ADDIN_API GetParamDefValue(long index, long param, tVariant* value) = 0;
  virtual bool ADDIN_API HasRetVal(long index) = 0;
  virtual bool ADDIN_API CallAsProc(long index, tVariant* params, long count) = 0;
  virtual bool ADDIN_API CallAsFunc(long index, tVariant* result, tVariant* params, long count) = 0;
};

class LocaleBase {
  ADDIN_DESTRUCTOR_SLOT(LocaleBase)
  virtual void ADDIN_API SetLocale(const WCHAR_T* locale) = 0;
};

class IComponentBase : public IInitDoneBase, public ILanguageExtenderBase, public LocaleBase {
  ADDIN_DESTRUCTOR_SLOT(IComponentBase)
};

// The platform's allocator: every text and blob an add-in hands to the platform comes from it.
class IMemoryManager {
  ADDIN_DESTRUCTOR_SLOT(IMemoryManager)
  virtual bool ADDIN_API AllocMemory(void** memory, unsigned long bytes) = 0;
  virtual void ADDIN_API FreeMemory(void** memory) = 0;
};

// The platform's side of the connection.
class IAddInDefBase {
  ADDIN_DESTRUCTOR_SLOT(IAddInDefBase)
  // Reports an error to the platform; `scode` non-zero raises it in the calling 1C code.
  virtual bool ADDIN_API AddError(unsigned short code, const WCHAR_T* source, const WCHAR_T* description,
                                  long scode) = 0;
  // The platform's stored properties of the add-in (its profile); unused by this add-in.
  virtual bool ADDIN_API Read(WCHAR_T* propName, tVariant* value, long* errCode, WCHAR_T** errDescriptor) = 0;
  virtual bool ADDIN_API Write(WCHAR_T* propName, tVariant* value) = 0;
  virtual bool ADDIN_API RegisterProfileAs(WCHAR_T* profileName) = 0;
  virtual bool ADDIN_API SetEventBufferDepth(long depth) = 0;
  virtual long ADDIN_API GetEventBufferDepth() = 0;
  virtual bool ADDIN_API ExternalEvent(WCHAR_T* source, WCHAR_T* message, WCHAR_T* data) = 0;
  virtual void ADDIN_API CleanEventBuffer() = 0;
  virtual bool ADDIN_API SetStatusLine(WCHAR_T* statusLine) = 0;
  virtual void ADDIN_API ResetStatusLine() = 0;
};

// The error code of a failure message, and of a warning the host shows without failing the call.
constexpr unsigned short ADDIN_E_FAIL = 1006;
constexpr unsigned short ADDIN_E_ATTENTION = 1002;
