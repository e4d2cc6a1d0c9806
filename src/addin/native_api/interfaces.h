#pragma once

// The object interfaces of the platform's add-in protocol: what an add-in object implements
// (IComponentBase) and what the platform hands it (the connection and the memory manager).
// Each interface starts with its virtual destructor; the order of the operations is the
// protocol's, since both sides call through the same tables.

#include "native_api/types.h"

class IInitDoneBase {
 public:
  virtual ~IInitDoneBase() {}
  // `connection` is the platform's IAddInDefBase, `memory` its IMemoryManager.
  virtual bool Init(void* connection) = 0;
  virtual bool setMemManager(void* memory) = 0;
  virtual long GetInfo() = 0;
  virtual void Done() = 0;
};

class ILanguageExtenderBase {
 public:
  virtual ~ILanguageExtenderBase() {}
  virtual bool RegisterExtensionAs(WCHAR_T** extensionName) = 0;
  virtual long GetNProps() = 0;
  virtual long FindProp(const WCHAR_T* name) = 0;
  virtual const WCHAR_T* GetPropName(long index, long alias) = 0;
  virtual bool GetPropVal(long index, tVariant* value) = 0;
  virtual bool SetPropVal(long index, tVariant* value) = 0;
  virtual bool IsPropReadable(long index) = 0;
  virtual bool IsPropWritable(long index) = 0;
  virtual long GetNMethods() = 0;
  virtual long FindMethod(const WCHAR_T* name) = 0;
  virtual const WCHAR_T* GetMethodName(long index, long alias) = 0;
  virtual long GetNParams(long index) = 0;
  virtual bool GetParamDefValue(long index, long param, tVariant* value) = 0;
  virtual bool HasRetVal(long index) = 0;
  virtual bool CallAsProc(long index, tVariant* params, long count) = 0;
  virtual bool CallAsFunc(long index, tVariant* result, tVariant* params, long count) = 0;
};

class LocaleBase {
 public:
  virtual ~LocaleBase() {}
  virtual void SetLocale(const WCHAR_T* locale) = 0;
};

class IComponentBase : public IInitDoneBase, public ILanguageExtenderBase, public LocaleBase {
 public:
  virtual ~IComponentBase() {}
};

// The platform's allocator: every text and blob an add-in hands to the platform comes from it.
class IMemoryManager {
 public:
  virtual ~IMemoryManager() {}
  virtual bool AllocMemory(void** memory, unsigned long bytes) = 0;
  virtual void FreeMemory(void** memory) = 0;
};

// The platform's side of the connection, as far as an add-in uses it.
class IAddInDefBase {
 public:
  virtual ~IAddInDefBase() {}
  // Reports an error to the platform; `scode` non-zero raises it in the calling 1C code.
  virtual bool AddError(unsigned short code, const WCHAR_T* source, const WCHAR_T* description, long scode) = 0;
  virtual bool ExternalEvent(WCHAR_T* source, WCHAR_T* message, WCHAR_T* data) = 0;
  virtual bool SetEventBufferDepth(long depth) = 0;
  virtual long GetEventBufferDepth() = 0;
};

// The error code of a failure message.
constexpr unsigned short ADDIN_E_FAIL = 1006;
