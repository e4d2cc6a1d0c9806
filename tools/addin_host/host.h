#pragma once

// A stand-in for the 1C:Enterprise platform: it loads a core driver into the global scope (as a
// point-of-sale process does before the add-in binds it), loads the add-in library, creates the
// add-in object, hands it a recording connection and a tracking memory manager, and calls its
// methods with variants it allocates itself. Texts go in and come out in UTF-8.

#include <ctime>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "native_api/entry_points.h"

namespace ts::addin_host {

// A memory manager that keeps books: what it handed out (and how big), what came back, and
// every free of a buffer it did not hand out or that came back before.
class tracking_memory : public IMemoryManager {
 public:
  ~tracking_memory() override;

  bool ADDIN_API AllocMemory(void** memory, unsigned long bytes) override;
  void ADDIN_API FreeMemory(void** memory) override;

  // The host giving back a buffer it received; the same books as FreeMemory.
  void release(void* buffer);
  // The next `count` allocations fail.
  void fail_allocations(int count) { failing_ = count; }

  bool live(const void* buffer) const { return live_.count(buffer) != 0; }
  std::size_t size_of(const void* buffer) const;
  std::size_t outstanding() const { return live_.size(); }
  int allocations() const { return allocations_; }
  const std::vector<std::string>& faults() const { return faults_; }
  void add_fault(const std::string& fault) { faults_.push_back(fault); }
  // Nothing outstanding and no fault.
  bool balanced() const { return live_.empty() && faults_.empty(); }

 private:
  void give_back(void* buffer, const char* who);

  std::map<const void*, std::size_t> live_;
  std::set<const void*> returned_;
  std::vector<std::string> faults_;
  int allocations_ = 0;
  int failing_ = 0;
};

// One error report the add-in made.
struct report {
  unsigned short code = 0;
  std::string source;
  std::string description;
  long scode = 0;
  const void* source_buffer = nullptr;
  const void* description_buffer = nullptr;
};

class recording_connection : public IAddInDefBase {
 public:
  explicit recording_connection(tracking_memory& memory) : memory_(memory) {}

  bool ADDIN_API AddError(unsigned short code, const WCHAR_T* source, const WCHAR_T* description, long scode) override;
  // The add-in keeps no profile and shows no status line: these are counted, nothing more.
  bool ADDIN_API Read(WCHAR_T*, tVariant*, long*, WCHAR_T**) override { return unused("Read"); }
  bool ADDIN_API Write(WCHAR_T*, tVariant*) override { return unused("Write"); }
  bool ADDIN_API RegisterProfileAs(WCHAR_T*) override { return unused("RegisterProfileAs"); }
  bool ADDIN_API SetEventBufferDepth(long depth) override;
  long ADDIN_API GetEventBufferDepth() override { return depth_; }
  bool ADDIN_API ExternalEvent(WCHAR_T* source, WCHAR_T* message, WCHAR_T* data) override;
  void ADDIN_API CleanEventBuffer() override { unused("CleanEventBuffer"); }
  bool ADDIN_API SetStatusLine(WCHAR_T*) override { return unused("SetStatusLine"); }
  void ADDIN_API ResetStatusLine() override { unused("ResetStatusLine"); }

  // The operations called that the add-in has no use for, by name.
  const std::vector<std::string>& unused_calls() const { return unused_calls_; }

  std::vector<report>& reports() { return reports_; }
  const std::vector<std::vector<std::string>>& events() const { return events_; }

 private:
  bool unused(const char* operation) {
    unused_calls_.emplace_back(operation);
    return false;
  }

  tracking_memory& memory_;
  std::vector<std::string> unused_calls_;
  std::vector<report> reports_;
  std::vector<std::vector<std::string>> events_;
  long depth_ = 1;
};

// A platform value as the host builds and reads it.
struct value {
  unsigned short type = VTYPE_EMPTY;
  std::int32_t integer = 0;
  double real = 0;
  bool flag = false;
  std::tm time{};
  std::u16string units;  // VTYPE_PWSTR
  std::string bytes;     // VTYPE_BLOB

  static value empty() { return {}; }
  static value of_type(unsigned short type);
  static value text(const std::string& utf8);
  static value utf16(std::u16string units);
  static value i4(std::int32_t number);
  static value r8(double number);
  static value boolean(bool flag);
  static value tm(const std::tm& time);
  static value blob(std::string bytes);

  // The text in UTF-8 (units that are no valid UTF-16 end it).
  std::string utf8() const;
  // "empty", "i4 3", "text \"...\"" and so on, one line.
  std::string describe() const;
};

struct outcome {
  bool returned = false;
  value result;
  std::vector<value> params;
  // Per parameter: whether the add-in put it in a buffer other than the one the host passed.
  std::vector<bool> new_buffer;
  std::vector<report> reports;
};

class host {
 public:
  host();
  ~host();
  host(const host&) = delete;
  host& operator=(const host&) = delete;

  // Loads `core` (empty: none) with RTLD_NOW | RTLD_GLOBAL, then the add-in; false with the
  // loader's text.
  bool load(const std::string& addin, const std::string& core, std::string* why);

  GetClassNamesFunction GetClassNames = nullptr;
  GetClassObjectFunction GetClassObject = nullptr;
  DestroyObjectFunction DestroyObject = nullptr;
  SetPlatformCapabilitiesFunction SetPlatformCapabilities = nullptr;

  // GetClassObject("LirakTesselDOX"), Init, setMemManager and RegisterExtensionAs.
  bool create(std::string* why = nullptr);
  void destroy();
  IComponentBase* object() const { return object_; }

  // The add-in's answers, the names freed again once read.
  std::optional<std::string> extension_name();
  std::optional<std::string> method_name(long index, long alias);
  std::optional<std::string> property_name(long index, long alias);
  long find_method(const std::string& utf8) const;

  // CallAsFunc (or CallAsProc) with the arguments in buffers of the host's; every buffer the
  // call leaves with the host is read and given back.
  outcome call(long index, std::vector<value> args, bool as_function = true);
  outcome call(const std::string& method, std::vector<value> args, bool as_function = true);

  tracking_memory& memory() { return memory_; }
  recording_connection& connection() { return connection_; }

 private:
  tVariant to_platform(const value& v);
  value from_platform(const tVariant& v);

  tracking_memory memory_;
  recording_connection connection_{memory_};
  void* core_ = nullptr;
  void* addin_ = nullptr;
  IComponentBase* object_ = nullptr;
};

}  // namespace ts::addin_host
