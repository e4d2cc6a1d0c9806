#pragma once

// The base of an add-in object: the platform's object interfaces implemented once over a table
// of methods (and properties) that the derived class registers in its constructor. It converts
// the platform's variants to and from variant_value, runs the handlers and reports every
// failure to the platform as error 1006.

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "component/variant_value.h"
#include "native_api/interfaces.h"

class Component : public IComponentBase {
 public:
  struct MethodMeta {
    std::wstring englishName;
    std::wstring russianName;
    long paramCount = 0;
    bool hasReturnValue = true;
    std::map<long, variant_value> defaults;
    std::function<variant_value(std::vector<variant_value>&)> handler;
  };
  struct PropertyMeta {
    std::wstring englishName;
    std::wstring russianName;
    std::function<std::shared_ptr<variant_value>()> getter;
    std::function<void(variant_value&&)> setter;
  };

  static constexpr const char* UNKNOWN_EXCP = "Unknown unhandled exception";

#if defined(ADDIN_DESTRUCTOR_IS_A_SLOT)
  virtual ~Component() = default;
  // The slot where Microsoft's compiler puts the deleting destructor, filled as that compiler
  // fills it: the object's destructor, then its memory when bit 0 of the flags is set.
  void* deleting_destructor(unsigned int flags) override;
#else
  ~Component() override = default;
#endif

  // IInitDoneBase
  bool ADDIN_API Init(void* connection) override;
  bool ADDIN_API setMemManager(void* memory) override;
  long ADDIN_API GetInfo() override;
  void ADDIN_API Done() override;

  // ILanguageExtenderBase. An index outside the lists gives no name, a count of 0, false for a
  // flag and, for calls and property access, error 1006 and false.
  bool ADDIN_API RegisterExtensionAs(WCHAR_T** extensionName) override;
  long ADDIN_API GetNProps() override;
  long ADDIN_API FindProp(const WCHAR_T* name) override;
  const WCHAR_T* ADDIN_API GetPropName(long index, long alias) override;
  bool ADDIN_API GetPropVal(long index, tVariant* value) override;
  bool ADDIN_API SetPropVal(long index, tVariant* value) override;
  bool ADDIN_API IsPropReadable(long index) override;
  bool ADDIN_API IsPropWritable(long index) override;
  long ADDIN_API GetNMethods() override;
  long ADDIN_API FindMethod(const WCHAR_T* name) override;
  const WCHAR_T* ADDIN_API GetMethodName(long index, long alias) override;
  long ADDIN_API GetNParams(long index) override;
  bool ADDIN_API GetParamDefValue(long index, long param, tVariant* value) override;
  bool ADDIN_API HasRetVal(long index) override;
  bool ADDIN_API CallAsProc(long index, tVariant* params, long count) override;
  bool ADDIN_API CallAsFunc(long index, tVariant* result, tVariant* params, long count) override;

  // LocaleBase
  void ADDIN_API SetLocale(const WCHAR_T* locale) override;

  // The add-in object's class name, UTF-8.
  virtual std::string extensionName() = 0;

  // Strict conversions: std::range_error for an unpaired surrogate or malformed UTF-8.
  static std::string toUTF8String(const std::u16string& text);
  static std::u16string toUTF16String(const std::string& text);
  // A terminated UTF-16 name as a wide string; false when it is not valid UTF-16.
  static bool toWstring(const WCHAR_T* name, std::wstring& wide);
  static std::wstring toUpper(std::wstring text);

 protected:
  // Registers a member function taking each parameter as `const variant_value&` (read-only)
  // or `variant_value&` (writable); its parameter count is the function's.
  template <typename Object, typename... Params>
  void AddMethod(const std::wstring& englishName, const std::wstring& russianName, Object* object,
                 variant_value (Object::*member)(Params...), std::map<long, variant_value>&& defaults = {}) {
    static_assert((std::is_same_v<std::decay_t<Params>, variant_value> && ...), "parameters are variant_value");
    methods.push_back({englishName, russianName, static_cast<long>(sizeof...(Params)), true, std::move(defaults),
                       [object, member](std::vector<variant_value>& params) {
                         return invoke(object, member, params, std::index_sequence_for<Params...>{});
                       }});
  }
  void AddProperty(const std::wstring& englishName, const std::wstring& russianName,
                   std::function<std::shared_ptr<variant_value>()> getter, std::function<void(variant_value&&)> setter);
  void AddProperty(const std::wstring& englishName, const std::wstring& russianName,
                   std::shared_ptr<variant_value> storage);

  // Reports to the platform through the connection; a report that cannot be made is dropped.
  void AddError(unsigned short code, const std::string& source, const std::string& description, bool raise);
  bool ExternalEvent(const std::string& source, const std::string& message, const std::string& data);
  bool SetEventBufferDepth(long depth);
  long GetEventBufferDepth();

  // Platform value to variant_value (std::bad_cast for a type that is not accepted) and back
  // (std::bad_alloc when the memory manager gives nothing).
  variant_value toStlVariant(const tVariant& value);
  void storeVariable(const variant_value& value, tVariant& target);
  std::vector<variant_value> parseParams(const tVariant* params, long count);
  void storeParams(const std::vector<variant_value>& values, tVariant* params);

 private:
  template <typename Object, typename Member, std::size_t... I>
  static variant_value invoke(Object* object, Member member, std::vector<variant_value>& params,
                              std::index_sequence<I...>) {
    return (object->*member)(params[I]...);
  }

  // The text allocated through the memory manager with its terminator; null when that fails.
  WCHAR_T* allocateText(const std::u16string& text);
  const WCHAR_T* allocateName(const std::wstring& name);
  // Runs `body` and reports what it throws; false after a report.
  template <typename Body>
  bool guarded(Body body);
  bool call(long index, tVariant* result, tVariant* params, long count);

  IAddInDefBase* connection = nullptr;
  IMemoryManager* memory = nullptr;
  std::vector<PropertyMeta> properties;
  std::vector<MethodMeta> methods;
};
