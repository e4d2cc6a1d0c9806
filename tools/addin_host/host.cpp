/*
 * Loads an add-in library and drives it the way its platform would, keeping a record of what
 * passes between the two. Control runs from load() to create(), then through call() any number of
 * times, and ends in destroy(), which the destructor also runs. Buffers on both sides come from
 * one tracking_memory, which books each as live or returned and notes a fault when the books do
 * not fit. A call turns values into variants, reads the variants back into values, and only then
 * releases the buffers.
 */
#include "addin_host/host.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "text/conversions.h"

namespace ts::addin_host {

namespace {

using Protocol::Kvit::detail::utf16_to_utf8;
using Protocol::Kvit::detail::utf8_to_utf16;

std::string hex(const void* pointer) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", pointer);
  return text;
}

// Copies up to the first zero unit; a null pointer gives an empty string.
std::u16string read_units(const WCHAR_T* text) {
  std::u16string units;
  for (const WCHAR_T* unit = text; unit != nullptr && *unit != 0; ++unit) units += *unit;
  return units;
}

// Escapes quotes, backslashes and newlines so that a text with line breaks still prints on one
// line; other control characters pass unchanged.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// The buffer of a text or a blob; null for the other types.
void* buffer_of(const tVariant& v) {
  if (v.vt == VTYPE_PWSTR) return v.pwstrVal;
  if (v.vt == VTYPE_BLOB) return v.pstrVal;
  return nullptr;
}

}  // namespace

// The memory books --------------------------------------------------------------------------

tracking_memory::~tracking_memory() {
  // Buffers still live at the end are freed without a fault being noted.
  for (const auto& [buffer, size] : live_) std::free(const_cast<void*>(buffer));
}

bool ADDIN_API tracking_memory::AllocMemory(void** memory, unsigned long bytes) {
  if (memory == nullptr) return false;
  // Counts every request with a valid target, including those that fail below.
  ++allocations_;
  // Simulated shortage: with failing_ at 2, the next two requests return false with a null pointer
  // and the third allocates again.
  if (failing_ > 0) {
    --failing_;
    *memory = nullptr;
    return false;
  }
  // malloc(0) may return null, which would look like a failure, so an empty request takes one
  // byte; the books still record size 0.
  void* buffer = std::malloc(bytes > 0 ? bytes : 1);
  if (buffer == nullptr) return false;
  live_[buffer] = bytes;
  // malloc can hand out an address that was freed earlier. Dropping it here keeps an address from
  // standing in both books at once.
  returned_.erase(buffer);
  *memory = buffer;
  return true;
}

// The caller's pointer is cleared even when give_back() refuses the buffer and notes a fault.
void ADDIN_API tracking_memory::FreeMemory(void** memory) {
  if (memory == nullptr || *memory == nullptr) return;
  give_back(*memory, "the add-in");
  *memory = nullptr;
}

void tracking_memory::release(void* buffer) {
  if (buffer != nullptr) give_back(buffer, "the host");
}

void tracking_memory::give_back(void* buffer, const char* who) {
  // Erasing nothing means the buffer is not live; returned_ then tells a second free from a
  // pointer these books never held.
  if (live_.erase(buffer) == 0) {
    // Never freed: the pointer may belong to anyone.
    add_fault(std::string(who) + (returned_.count(buffer) != 0 ? " freed twice " : " freed a buffer not handed out ") +
              hex(buffer));
    return;
  }
  returned_.insert(buffer);
  std::free(buffer);
}

// Gives the size asked for, not the size allocated. Zero means either an empty buffer or one that
// is not live.
std::size_t tracking_memory::size_of(const void* buffer) const {
  const auto found = live_.find(buffer);
  return found != live_.end() ? found->second : 0;
}

// The connection ----------------------------------------------------------------------------

bool ADDIN_API recording_connection::AddError(unsigned short code, const WCHAR_T* source, const WCHAR_T* description,
                                              long scode) {
  // Keeps UTF-8 copies of the texts, and passes on the two pointers as well; the buffers are not
  // released here.
  reports_.push_back(
      {code, utf16_to_utf8(read_units(source)), utf16_to_utf8(read_units(description)), scode, source, description});
  for (const void* text : {static_cast<const void*>(source), static_cast<const void*>(description)})
    if (!memory_.live(text)) memory_.add_fault("an error text not from the memory manager " + hex(text));
  return true;
}

bool ADDIN_API recording_connection::ExternalEvent(WCHAR_T* source, WCHAR_T* message, WCHAR_T* data) {
  // The texts are copied before returning, so the record does not depend on the add-in's buffers;
  // null texts are recorded as empty.
  events_.push_back(
      {utf16_to_utf8(read_units(source)), utf16_to_utf8(read_units(message)), utf16_to_utf8(read_units(data))});
  return true;
}

bool ADDIN_API recording_connection::SetEventBufferDepth(long depth) {
  depth_ = depth;
  return true;
}

// Values ------------------------------------------------------------------------------------

value value::of_type(unsigned short type) {
  value v;
  v.type = type;
  return v;
}

value value::text(const std::string& utf8) { return utf16(utf8_to_utf16(utf8)); }

// Takes the units as they are, with no conversion, so a zero inside the text is kept.
value value::utf16(std::u16string units) {
  value v = of_type(VTYPE_PWSTR);
  v.units = std::move(units);
  return v;
}

value value::i4(std::int32_t number) {
  value v = of_type(VTYPE_I4);
  v.integer = number;
  return v;
}

value value::r8(double number) {
  value v = of_type(VTYPE_R8);
  v.real = number;
  return v;
}

value value::boolean(bool flag) {
  value v = of_type(VTYPE_BOOL);
  v.flag = flag;
  return v;
}

value value::tm(const std::tm& time) {
  value v = of_type(VTYPE_TM);
  v.time = time;
  return v;
}

value value::blob(std::string bytes) {
  value v = of_type(VTYPE_BLOB);
  v.bytes = std::move(bytes);
  return v;
}

std::string value::utf8() const { return utf16_to_utf8(units); }

std::string value::describe() const {
  char text[96];
  switch (type) {
    case VTYPE_EMPTY:
      return "empty";
    case VTYPE_I4:
      return "i4 " + std::to_string(integer);
    case VTYPE_R8:
      // Seventeen significant digits tell any two doubles apart; 0.1 prints as
      // 0.10000000000000001.
      std::snprintf(text, sizeof text, "r8 %.17g", real);
      return text;
    case VTYPE_BOOL:
      return flag ? "bool true" : "bool false";
    case VTYPE_PWSTR:
      return "text " + quoted(utf8());
    case VTYPE_TM:
      // tm counts years from 1900 and months from 0, so tm_year 124 with tm_mon 0 prints as
      // 2024-01.
      std::snprintf(text, sizeof text, "tm %04d-%02d-%02d %02d:%02d:%02d", time.tm_year + 1900, time.tm_mon + 1,
                    time.tm_mday, time.tm_hour, time.tm_min, time.tm_sec);
      return text;
    case VTYPE_BLOB: {
      std::string out = "blob";
      for (const char c : bytes) {
        // Without the cast, a signed char of value FF would widen to a negative int and print as
        // FFFFFFFF.
        std::snprintf(text, sizeof text, " %02X", static_cast<unsigned char>(c));
        out += text;
      }
      return out;
    }
    default:
      return "type " + std::to_string(type);
  }
}

// The host ----------------------------------------------------------------------------------

host::host() = default;

// The body runs before the members are torn down, so memory_ and connection_ still exist while
// DestroyObject runs.
host::~host() { destroy(); }
// The libraries stay loaded: the add-in's log and the core's threads may outlive the object.

bool host::load(const std::string& addin, const std::string& core, std::string* why) {
  const auto fail = [&](const std::string& text) {
    if (why != nullptr) *why = text;
    return false;
  };
  if (!core.empty()) {
    // The core goes first and with RTLD_GLOBAL, so that its symbols can resolve references in the
    // add-in loaded next. An empty path skips this step.
    core_ = ::dlopen(core.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (core_ == nullptr) return fail(::dlerror());
  }
  // RTLD_LOCAL keeps the add-in's symbols from serving libraries loaded later; dlsym on the handle
  // still finds them.
  addin_ = ::dlopen(addin.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (addin_ == nullptr) return fail(::dlerror());
  GetClassNames = reinterpret_cast<GetClassNamesFunction>(::dlsym(addin_, "GetClassNames"));
  GetClassObject = reinterpret_cast<GetClassObjectFunction>(::dlsym(addin_, "GetClassObject"));
  DestroyObject = reinterpret_cast<DestroyObjectFunction>(::dlsym(addin_, "DestroyObject"));
  SetPlatformCapabilities =
      reinterpret_cast<SetPlatformCapabilitiesFunction>(::dlsym(addin_, "SetPlatformCapabilities"));
  if (GetClassNames == nullptr || GetClassObject == nullptr || DestroyObject == nullptr ||
      SetPlatformCapabilities == nullptr)
    return fail("the add-in lacks an entry point");
  return true;
}

bool host::create(std::string* why) {
  const auto fail = [&](const std::string& text) {
    if (why != nullptr) *why = text;
    return false;
  };
  if (GetClassObject == nullptr) return fail("no add-in loaded");
  if (GetClassObject(u"LirakTesselDOX", &object_) == 0 || object_ == nullptr) return fail("GetClassObject gave 0");
  // The order matters: the connection and the memory manager must be in place before the
  // registration below, whose name buffer the host releases through memory_. A failure from here
  // on leaves object_ set until destroy().
  if (!object_->Init(&connection_)) return fail("Init gave false");
  if (!object_->setMemManager(&memory_)) return fail("setMemManager gave false");
  // Called for the registration itself; the name is dropped, and an empty one still counts as
  // success.
  if (!extension_name()) return fail("RegisterExtensionAs gave false");
  return true;
}

void host::destroy() {
  if (object_ != nullptr && DestroyObject != nullptr) DestroyObject(&object_);
  // Cleared here whatever DestroyObject does with the pointer, so a second destroy() does nothing.
  object_ = nullptr;
}

std::optional<std::string> host::extension_name() {
  WCHAR_T* name = nullptr;
  if (object_ == nullptr || !object_->RegisterExtensionAs(&name) || name == nullptr) return std::nullopt;
  // The name's buffer now belongs to the host. It is copied first, because release() frees it.
  const std::string text = utf16_to_utf8(read_units(name));
  memory_.release(name);
  return text;
}

std::optional<std::string> host::method_name(long index, long alias) {
  const WCHAR_T* name = object_->GetMethodName(index, alias);
  if (name == nullptr) return std::nullopt;
  const std::string text = utf16_to_utf8(read_units(name));
  // A name that did not come from memory_ is noted as a fault here rather than freed.
  memory_.release(const_cast<WCHAR_T*>(name));
  return text;
}

std::optional<std::string> host::property_name(long index, long alias) {
  const WCHAR_T* name = object_->GetPropName(index, alias);
  if (name == nullptr) return std::nullopt;
  const std::string text = utf16_to_utf8(read_units(name));
  memory_.release(const_cast<WCHAR_T*>(name));
  return text;
}

// The temporary UTF-16 string lives until FindMethod returns, so its pointer is valid throughout
// the call.
long host::find_method(const std::string& utf8) const { return object_->FindMethod(utf8_to_utf16(utf8).c_str()); }

// Text and blob buffers come from memory_ and stay live after this returns; call() releases them.
tVariant host::to_platform(const value& v) {
  tVariant out{};
  out.vt = v.type;
  switch (v.type) {
    case VTYPE_I4:
      out.lVal = v.integer;
      break;
    case VTYPE_R8:
      out.dblVal = v.real;
      break;
    case VTYPE_BOOL:
      out.bVal = v.flag;
      break;
    case VTYPE_TM:
      out.tmVal = v.time;
      break;
    case VTYPE_PWSTR: {
      void* buffer = nullptr;
      // The buffer has room for the terminating zero but wstrLen leaves it out: "abc" takes 4
      // units, 8 bytes, with a length of 3.
      memory_.AllocMemory(&buffer, static_cast<unsigned long>((v.units.size() + 1) * sizeof(WCHAR_T)));
      std::memcpy(buffer, v.units.c_str(), (v.units.size() + 1) * sizeof(WCHAR_T));
      out.pwstrVal = static_cast<WCHAR_T*>(buffer);
      out.wstrLen = static_cast<std::uint32_t>(v.units.size());
      break;
    }
    case VTYPE_BLOB: {
      void* buffer = nullptr;
      // A blob gets no terminator; an empty one still has a buffer of its own.
      memory_.AllocMemory(&buffer, static_cast<unsigned long>(v.bytes.size()));
      std::memcpy(buffer, v.bytes.data(), v.bytes.size());
      out.pstrVal = static_cast<char*>(buffer);
      out.strLen = static_cast<std::uint32_t>(v.bytes.size());
      break;
    }
    default:
      break;
  }
  return out;
}

// Copies the contents and releases nothing; the variant's buffer stays with the caller.
value host::from_platform(const tVariant& v) {
  value out = value::of_type(v.vt);
  switch (v.vt) {
    case VTYPE_I4:
      out.integer = v.lVal;
      break;
    case VTYPE_R8:
      out.real = v.dblVal;
      break;
    case VTYPE_BOOL:
      out.flag = v.bVal;
      break;
    case VTYPE_TM:
      out.time = v.tmVal;
      break;
    case VTYPE_PWSTR:
      if (v.pwstrVal == nullptr) break;
      // Copied by length, so zeros inside the text survive. The size check comes first and must
      // match exactly: length 3 needs 8 bytes, and a larger buffer is a fault too. Only after a
      // match is the terminator read, which keeps that read inside the buffer.
      out.units.assign(v.pwstrVal, v.wstrLen);
      // A text comes whole: its buffer holds the units and one terminating zero.
      if (memory_.size_of(v.pwstrVal) != (v.wstrLen + 1) * sizeof(WCHAR_T) || v.pwstrVal[v.wstrLen] != 0)
        memory_.add_fault("a text without its terminator in a buffer of its size");
      break;
    case VTYPE_BLOB:
      if (v.pstrVal != nullptr) out.bytes.assign(v.pstrVal, v.strLen);
      break;
    default:
      break;
  }
  return out;
}

outcome host::call(long index, std::vector<value> args, bool as_function) {
  outcome result;
  std::vector<tVariant> params;
  for (const value& arg : args) params.push_back(to_platform(arg));
  // The add-in may put other pointers into params, so the original ones are remembered for the
  // comparison and the release below.
  std::vector<const void*> passed;
  for (const tVariant& p : params) passed.push_back(buffer_of(p));

  // Reports pile up across calls; this mark lets the result take only those added during this one.
  const std::size_t reports_before = connection_.reports().size();
  tVariant answer{};
  tVariant* list = params.empty() ? nullptr : params.data();
  const long count = static_cast<long>(params.size());
  result.returned =
      as_function ? object_->CallAsFunc(index, &answer, list, count) : object_->CallAsProc(index, list, count);
  result.reports.assign(connection_.reports().begin() + static_cast<long>(reports_before), connection_.reports().end());

  // Everything the call leaves with the host: the buffers it passed and those the add-in wrote.
  std::set<void*> received;
  // A set, because an untouched argument turns up both in params and in passed, and releasing it
  // twice would be noted as a fault.
  const auto keep = [&](const tVariant& v) {
    if (void* buffer = buffer_of(v)) received.insert(buffer);
  };
  if (as_function) {
    result.result = from_platform(answer);
    keep(answer);
  }
  for (std::size_t i = 0; i < params.size(); ++i) {
    result.params.push_back(from_platform(params[i]));
    const void* now = buffer_of(params[i]);
    // True only if the add-in put a different buffer in place; a text changed within its own
    // buffer gives false.
    result.new_buffer.push_back(now != nullptr && now != passed[i]);
    keep(params[i]);
  }
  // Covers arguments whose pointer the add-in replaced. Freeing them is the host's part, so one
  // the add-in has already freed shows up as "freed twice".
  for (const void* p : passed)
    if (p != nullptr) received.insert(const_cast<void*>(p));
  // Comes last, since the values above were read out of these buffers.
  for (void* buffer : received) memory_.release(buffer);
  return result;
}

outcome host::call(const std::string& method, std::vector<value> args, bool as_function) {
  return call(find_method(method), std::move(args), as_function);
}

}  // namespace ts::addin_host
