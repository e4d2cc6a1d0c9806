#pragma once

// The interface wrapper: one driver handle over one run-time binder, a method per exported
// function, with standard strings, vectors and `tm` in place of caller buffers and fields.

#include <ctime>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "binder/kvit_lib.h"

namespace Protocol::Kvit {

class Kvit {
 public:
  // Binds `libraryPath` (empty: see KvitLib) and creates a driver handle; std::runtime_error
  // when the library cannot be bound or gives no handle.
  explicit Kvit(const std::wstring& libraryPath);
  // Destroys the handle; the library stays loaded.
  virtual ~Kvit();
  Kvit(const Kvit&) = delete;
  Kvit& operator=(const Kvit&) = delete;

  // Handle, errors, settings and parameters. The methods over functions that a binder may lack
  // throw std::logic_error ("method libkvit_...() not found") and call nothing.
  virtual libkvit_handle getHandle();
  virtual std::string version();
  virtual int logWrite(const std::wstring& tag, int level, const std::wstring& message);
  virtual int logWriteRaw(const std::wstring& tag, int level, const std::wstring& message);
  virtual bool isOpened();
  virtual int showProperties(int parentType, void* parent);
  virtual int errorCode();
  virtual std::wstring errorDescription();
  virtual void resetError();
  virtual int setSettings(const std::wstring& settings);
  virtual std::wstring getSettings();
  virtual void setSingleSetting(const std::wstring& key, const std::wstring& value);
  virtual std::wstring getSingleSetting(const std::wstring& key);

  virtual void setParam(int id, int value);
  virtual void setParam(int id, unsigned int value);
  virtual void setParam(int id, bool value);
  virtual void setParam(int id, double value);
  virtual void setParam(int id, const std::wstring& value);
  virtual void setParam(int id, const wchar_t* value);
  virtual void setParam(int id, const std::vector<unsigned char>& value);
#if !defined(_WIN32)
  virtual void setParam(int id, const std::initializer_list<unsigned char>& value);
#endif
  virtual void setParam(int id, unsigned char* data, int size);
  virtual void setParam(int id, const tm& value);

  virtual void setNonPrintableParam(int id, int value);
  virtual void setNonPrintableParam(int id, unsigned int value);
  virtual void setNonPrintableParam(int id, bool value);
  virtual void setNonPrintableParam(int id, double value);
  virtual void setNonPrintableParam(int id, const std::wstring& value);
  virtual void setNonPrintableParam(int id, const unsigned char* data, int size);
  virtual void setNonPrintableParam(int id, const tm& value);

  virtual void setUserParam(int id, int value);
  virtual void setUserParam(int id, unsigned int value);
  virtual void setUserParam(int id, bool value);
  virtual void setUserParam(int id, double value);
  virtual void setUserParam(int id, const std::wstring& value);
  virtual void setUserParam(int id, unsigned char* data, int size);
  virtual void setUserParam(int id, const tm& value);

  virtual int getParamInt(int id);
  virtual bool getParamBool(int id);
  virtual double getParamDouble(int id);
  virtual std::wstring getParamString(int id);
  virtual std::vector<unsigned char> getParamByteArray(int id);
  virtual unsigned int getParamByteArray(int id, unsigned char* buffer, int size);
  virtual tm getParamDateTime(int id);

  // Operations: each may be missing from the bound library (std::logic_error as above).
  virtual int setServiceMode(bool enable);
  virtual std::wstring getDeviceList();
  virtual int downloadFile(const wchar_t* path);
  virtual int uploadFile(int type, const wchar_t* path);
  // One method per function of the handle alone, returning the function's result.
#define KVIT_OPERATION(name, method) virtual int method();
  LIBKVIT_FOR_EACH_OPERATION(KVIT_OPERATION)
#undef KVIT_OPERATION

 private:
  libkvit_handle handle_ = nullptr;
  std::unique_ptr<KvitLib> lib_;
};

}  // namespace Protocol::Kvit
