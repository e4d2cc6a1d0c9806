/*
 * Answers the platform's questions and calls from two tables, one of methods and one of
 * properties; an entry's place in its table is the index the platform uses, and it stays valid
 * because entries are only appended. A call or a property access runs inside guarded, which turns
 * an exception into an error report and false. Within it the platform's variants become
 * variant_value, the handler works on those copies, and results go back in buffers taken from the
 * memory manager. Init and setMemManager supply the two platform pointers this rests on: without
 * both of them a report is dropped.
 */
#include "component/component.h"

#include <cstring>
#include <new>
#include <stdexcept>
#include <typeinfo>

namespace {

constexpr long component_info = 2100;

// Calls into the platform's own objects. Their types are the platform's, unknown to this
// library: a sanitizer's dynamic type check of such a call would report every one of them.
#if defined(__GNUC__)
#define TS_PLATFORM_CALL __attribute__((no_sanitize("vptr")))
#else
#define TS_PLATFORM_CALL
#endif

TS_PLATFORM_CALL bool platform_alloc(IMemoryManager* memory, void** buffer, unsigned long bytes) {
  return memory->AllocMemory(buffer, bytes);
}
TS_PLATFORM_CALL void platform_free(IMemoryManager* memory, void** buffer) { memory->FreeMemory(buffer); }
TS_PLATFORM_CALL bool platform_add_error(IAddInDefBase* connection, unsigned short code, const WCHAR_T* source,
                                         const WCHAR_T* description, long scode) {
  return connection->AddError(code, source, description, scode);
}
TS_PLATFORM_CALL bool platform_external_event(IAddInDefBase* connection, WCHAR_T* source, WCHAR_T* message,
                                              WCHAR_T* data) {
  return connection->ExternalEvent(source, message, data);
}
TS_PLATFORM_CALL bool platform_set_event_buffer_depth(IAddInDefBase* connection, long depth) {
  return connection->SetEventBufferDepth(depth);
}
TS_PLATFORM_CALL long platform_event_buffer_depth(IAddInDefBase* connection) {
  return connection->GetEventBufferDepth();
}

// Refuses the -1 that a failed lookup returns as well as an index equal to the size.
template <typename List>
bool in_range(const List& list, long index) {
  return index >= 0 && static_cast<std::size_t>(index) < list.size();
}

// A copy of `text` with its terminator in a buffer of the memory manager; null when it gives none.
WCHAR_T* allocate_utf16(IMemoryManager* memory, const std::u16string& text) {
  void* buffer = nullptr;
  // The size includes the terminator, which c_str() supplies: "ab" takes three units. The copy
  // relies on WCHAR_T being as wide as char16_t.
  const auto bytes = static_cast<unsigned long>((text.size() + 1) * sizeof(WCHAR_T));
  if (memory == nullptr || !platform_alloc(memory, &buffer, bytes) || buffer == nullptr) return nullptr;
  std::memcpy(buffer, text.c_str(), bytes);
  return static_cast<WCHAR_T*>(buffer);
}

// Compares exactly, letter case included, with both names of an entry, and the first match wins,
// so a later duplicate cannot be reached by name. A name that is not valid UTF-16 is answered like
// an unknown one.
template <typename List>
long find_by_name(const List& list, const WCHAR_T* name) {
  std::wstring wide;
  if (!Component::toWstring(name, wide)) return -1;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].englishName == wide || list[i].russianName == wide) return static_cast<long>(i);
  return -1;
}

}  // namespace

// IInitDoneBase, LocaleBase ---------------------------------------------------------------------

#if defined(ADDIN_DESTRUCTOR_IS_A_SLOT)
void* Component::deleting_destructor(unsigned int flags) {
  if ((flags & 1) != 0) {
    delete this;
  } else {
    this->~Component();
  }
  return this;
}
#endif

// The cast from void* holds only if the platform passes exactly an IAddInDefBase pointer. A null
// is stored too, which is why the reporting methods test the connection before using it.
bool ADDIN_API Component::Init(void* connection) {
  this->connection = static_cast<IAddInDefBase*>(connection);
  return this->connection != nullptr;
}

// Must come before the platform asks for the extension's name or a text result: with no manager
// allocate_utf16 gives null and those requests fail.
bool ADDIN_API Component::setMemManager(void* memory) {
  this->memory = static_cast<IMemoryManager*>(memory);
  return this->memory != nullptr;
}

long ADDIN_API Component::GetInfo() { return component_info; }

void ADDIN_API Component::Done() {}

// The locale is ignored: lookups accept the English and the Russian name alike, and the name
// getters choose by alias.
void ADDIN_API Component::SetLocale(const WCHAR_T*) {}

// Names and counts ------------------------------------------------------------------------------

WCHAR_T* Component::allocateText(const std::u16string& text) { return allocate_utf16(memory, text); }

// The parameter hides the member function of the same name, hence the this-> below. The caller's
// pointer is written only once the text exists, so it keeps its old value on failure. A failed
// conversion or allocation answers false with no error report, as this does not go through
// guarded.
bool ADDIN_API Component::RegisterExtensionAs(WCHAR_T** extensionName) {
  if (extensionName == nullptr) return false;
  WCHAR_T* text = nullptr;
  try {
    text = allocateText(toUTF16String(this->extensionName()));
  } catch (const std::exception&) {
    return false;
  }
  if (text == nullptr) return false;
  *extensionName = text;
  return true;
}

long ADDIN_API Component::GetNProps() { return static_cast<long>(properties.size()); }
long ADDIN_API Component::GetNMethods() { return static_cast<long>(methods.size()); }

long ADDIN_API Component::FindProp(const WCHAR_T* name) { return find_by_name(properties, name); }
long ADDIN_API Component::FindMethod(const WCHAR_T* name) { return find_by_name(methods, name); }

// Alias 0 picks the English name, any other value the Russian one.
const WCHAR_T* ADDIN_API Component::GetPropName(long index, long alias) {
  if (!in_range(properties, index)) return nullptr;
  const PropertyMeta& meta = properties[static_cast<std::size_t>(index)];
  return allocateName(alias == 0 ? meta.englishName : meta.russianName);
}

const WCHAR_T* ADDIN_API Component::GetMethodName(long index, long alias) {
  if (!in_range(methods, index)) return nullptr;
  const MethodMeta& meta = methods[static_cast<std::size_t>(index)];
  return allocateName(alias == 0 ? meta.englishName : meta.russianName);
}

// An empty std::function tests false, so a property registered without a getter is write-only; one
// without a setter is read-only in the same way.
bool ADDIN_API Component::IsPropReadable(long index) {
  return in_range(properties, index) && static_cast<bool>(properties[static_cast<std::size_t>(index)].getter);
}

bool ADDIN_API Component::IsPropWritable(long index) {
  return in_range(properties, index) && static_cast<bool>(properties[static_cast<std::size_t>(index)].setter);
}

long ADDIN_API Component::GetNParams(long index) {
  return in_range(methods, index) ? methods[static_cast<std::size_t>(index)].paramCount : 0;
}

// AddMethod sets this flag to true for what it registers, so such methods are offered as
// functions.
bool ADDIN_API Component::HasRetVal(long index) {
  return in_range(methods, index) && methods[static_cast<std::size_t>(index)].hasReturnValue;
}

// A parameter with no default is an ordinary answer of false and is not reported; a default that
// cannot be stored, such as a text the manager gives no memory for, is reported by guarded.
bool ADDIN_API Component::GetParamDefValue(long index, long param, tVariant* value) {
  if (!in_range(methods, index) || value == nullptr) return false;
  const auto& defaults = methods[static_cast<std::size_t>(index)].defaults;
  const auto found = defaults.find(param);
  if (found == defaults.end()) return false;
  return guarded([&] { storeVariable(found->second, *value); });
}

// Calls and properties --------------------------------------------------------------------------

template <typename Body>
bool Component::guarded(Body body) {
  try {
    body();
    return true;
  } catch (const std::exception& e) {
    // The message is taken as UTF-8. If it is malformed, AddError drops the report, but the caller
    // still gets false.
    AddError(ADDIN_E_FAIL, extensionName(), e.what(), true);
  } catch (...) {
    AddError(ADDIN_E_FAIL, extensionName(), UNKNOWN_EXCP, true);
  }
  return false;
}

// The common path of procedures and functions; a procedure passes a null result and the handler's
// answer is discarded. If the handler throws, neither the result nor the parameters have been
// touched.
bool Component::call(long index, tVariant* result, tVariant* params, long count) {
  return guarded([&] {
    if (!in_range(methods, index)) throw std::out_of_range("Method index out of range");
    const MethodMeta& meta = methods[static_cast<std::size_t>(index)];
    // The handler reads its parameters by position: fewer than it takes would be read past the end.
    if (count < meta.paramCount || (count > 0 && params == nullptr))
      throw std::invalid_argument("Wrong number of parameters");
    // More parameters than the method takes are accepted: a handler made by AddMethod reads only
    // its own count, and the rest are converted and written back as they came.
    std::vector<variant_value> values = parseParams(params, count);
    if (!meta.handler) throw std::bad_function_call();
    const variant_value answer = meta.handler(values);
    if (result != nullptr) storeVariable(answer, *result);
    // Each parameter is written back, read-only ones included, since nothing records which the
    // handler changed. The answer is stored first, so a failure here can leave the result already
    // written although the call answers false.
    storeParams(values, params);
  });
}

bool ADDIN_API Component::CallAsProc(long index, tVariant* params, long count) {
  return call(index, nullptr, params, count);
}

bool ADDIN_API Component::CallAsFunc(long index, tVariant* result, tVariant* params, long count) {
  return call(index, result, params, count);
}

bool ADDIN_API Component::GetPropVal(long index, tVariant* value) {
  return guarded([&] {
    if (!in_range(properties, index)) throw std::out_of_range("Property index out of range");
    const PropertyMeta& meta = properties[static_cast<std::size_t>(index)];
    if (!meta.getter) throw std::bad_function_call();
    // Holding the shared_ptr keeps the value alive while it is converted. A getter that returns
    // null is answered as an empty value.
    const std::shared_ptr<variant_value> held = meta.getter();
    if (value != nullptr) storeVariable(held ? *held : variant_value{}, *value);
  });
}

bool ADDIN_API Component::SetPropVal(long index, tVariant* value) {
  return guarded([&] {
    if (!in_range(properties, index)) throw std::out_of_range("Property index out of range");
    const PropertyMeta& meta = properties[static_cast<std::size_t>(index)];
    // Converted before the setter is tested, so an unaccepted type on a read-only property is
    // reported as a type error. A null pointer sets an empty value.
    variant_value converted = value != nullptr ? toStlVariant(*value) : variant_value{};
    if (!meta.setter) throw std::bad_function_call();
    meta.setter(std::move(converted));
  });
}

void Component::AddProperty(const std::wstring& englishName, const std::wstring& russianName,
                            std::function<std::shared_ptr<variant_value>()> getter,
                            std::function<void(variant_value&&)> setter) {
  properties.push_back({englishName, russianName, std::move(getter), std::move(setter)});
}

// Both lambdas hold the shared_ptr, so the storage lives as long as the property. The setter
// assigns in place, which lets a derived class that kept its own copy of the pointer see the new
// value. With a null storage nothing is registered, and the next property takes the index.
void Component::AddProperty(const std::wstring& englishName, const std::wstring& russianName,
                            std::shared_ptr<variant_value> storage) {
  if (!storage) return;
  AddProperty(
      englishName, russianName, [storage] { return storage; },
      [storage](variant_value&& value) { *storage = std::move(value); });
}

// Values ----------------------------------------------------------------------------------------

variant_value Component::toStlVariant(const tVariant& value) {
  switch (value.vt) {
    case VTYPE_EMPTY:
      return {};
    case VTYPE_I4:
      return value.lVal;
    case VTYPE_R8:
      return value.dblVal;
    case VTYPE_TM:
      return value.tmVal;
    case VTYPE_BOOL:
      return value.bVal;
    case VTYPE_PWSTR:
      if (value.pwstrVal == nullptr) return std::string();
      // The length bounds the text, not a terminator, so embedded zeros are kept. A null pointer
      // gives an empty string, which stays distinct from the empty value of VTYPE_EMPTY.
      return toUTF8String(std::u16string(value.pwstrVal, value.pwstrVal + value.wstrLen));
    case VTYPE_BLOB:
      if (value.pstrVal == nullptr) return std::vector<unsigned char>();
      return std::vector<unsigned char>(value.pstrVal, value.pstrVal + value.strLen);
    default:
      // During a call this is thrown before the handler runs, so one unaccepted parameter stops
      // the whole call.
      throw unaccepted_type();
  }
}

// The cases are the positions of the alternatives in variant_value, so reordering that type
// requires changing this switch as well. The value is built in a local and copied to the target
// last: a throw on the way leaves the target as it was.
void Component::storeVariable(const variant_value& value, tVariant& target) {
  tVariant out{};
  switch (value.index()) {
    case 0:
      out.vt = VTYPE_EMPTY;
      break;
    case 1:
      out.vt = VTYPE_I4;
      out.lVal = std::get<1>(value);
      break;
    case 2:
      out.vt = VTYPE_R8;
      out.dblVal = std::get<2>(value);
      break;
    case 3:
      out.vt = VTYPE_BOOL;
      out.bVal = std::get<3>(value);
      break;
    case 4: {
      const std::u16string text = toUTF16String(std::get<4>(value));
      out.vt = VTYPE_PWSTR;
      out.pwstrVal = allocateText(text);
      if (out.pwstrVal == nullptr) throw std::bad_alloc();
      // Counts UTF-16 units without the terminator: "Хлеб" is 8 bytes in UTF-8, has length 4 here
      // and fills a buffer of 5 units.
      out.wstrLen = static_cast<std::uint32_t>(text.size());
      break;
    }
    case 5:
      out.vt = VTYPE_TM;
      out.tmVal = std::get<5>(value);
      break;
    case 6: {
      const auto& bytes = std::get<6>(value);
      out.vt = VTYPE_BLOB;
      // An empty array needs no buffer.
      if (!bytes.empty()) {
        void* buffer = nullptr;
        if (memory == nullptr || !platform_alloc(memory, &buffer, static_cast<unsigned long>(bytes.size())) ||
            buffer == nullptr)
          throw std::bad_alloc();
        std::memcpy(buffer, bytes.data(), bytes.size());
        out.pstrVal = static_cast<char*>(buffer);
      }
      out.strLen = static_cast<std::uint32_t>(bytes.size());
      break;
    }
  }
  target = out;
}

// With a count of 0 params is not read and may be null.
std::vector<variant_value> Component::parseParams(const tVariant* params, long count) {
  std::vector<variant_value> values;
  for (long i = 0; i < count; ++i) values.push_back(toStlVariant(params[i]));
  return values;
}

// The target needs at least as many entries as values has; call meets this by building the list
// from the same array. A failure midway leaves the earlier parameters already replaced.
void Component::storeParams(const std::vector<variant_value>& values, tVariant* params) {
  for (std::size_t i = 0; i < values.size(); ++i) storeVariable(values[i], params[i]);
}

// Reports ---------------------------------------------------------------------------------------

namespace {

// Texts allocated through the memory manager for one report, released when it is done.
class report_texts {
 public:
  explicit report_texts(IMemoryManager* memory) : memory_(memory) {}
  ~report_texts() {
    for (WCHAR_T* text : texts_) {
      // FreeMemory takes the address of a void pointer, and a WCHAR_T** does not convert to that,
      // hence the copy.
      void* buffer = text;
      platform_free(memory_, &buffer);
    }
  }
  // A copy would free the same buffers a second time.
  report_texts(const report_texts&) = delete;
  report_texts& operator=(const report_texts&) = delete;

  // Null stands for malformed UTF-8 as well as for refused memory. Texts added before the failure
  // are still released by the destructor.
  WCHAR_T* add(const std::string& utf8) {
    std::u16string text;
    try {
      text = Component::toUTF16String(utf8);
    } catch (const std::exception&) {
      return nullptr;
    }
    WCHAR_T* buffer = allocate_utf16(memory_, text);
    if (buffer != nullptr) texts_.push_back(buffer);
    return buffer;
  }

 private:
  IMemoryManager* memory_;
  std::vector<WCHAR_T*> texts_;
};

}  // namespace

// The memory manager is needed as much as the connection, because the texts are passed in its
// buffers. They are released when this returns, after the platform's call is over.
void Component::AddError(unsigned short code, const std::string& source, const std::string& description, bool raise) {
  if (connection == nullptr || memory == nullptr) return;
  report_texts texts(memory);
  WCHAR_T* source_text = texts.add(source);
  WCHAR_T* description_text = texts.add(description);
  if (source_text == nullptr || description_text == nullptr) return;
  platform_add_error(connection, code, source_text, description_text, raise ? 1 : 0);
}

bool Component::ExternalEvent(const std::string& source, const std::string& message, const std::string& data) {
  if (connection == nullptr || memory == nullptr) return false;
  report_texts texts(memory);
  WCHAR_T* source_text = texts.add(source);
  WCHAR_T* message_text = texts.add(message);
  WCHAR_T* data_text = texts.add(data);
  // An empty string still gets a buffer holding its terminator, so null here means a failure and
  // not missing data.
  if (source_text == nullptr || message_text == nullptr || data_text == nullptr) return false;
  return platform_external_event(connection, source_text, message_text, data_text);
}

bool Component::SetEventBufferDepth(long depth) {
  return connection != nullptr && platform_set_event_buffer_depth(connection, depth);
}

// A 0 may also mean that there is no connection.
long Component::GetEventBufferDepth() { return connection != nullptr ? platform_event_buffer_depth(connection) : 0; }
