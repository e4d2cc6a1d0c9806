// The add-in as the 1C:Enterprise platform meets it. This stand-in of the platform knows nothing
// of the add-in's own headers: its declarations are written from the platform's published Native
// API layout alone. A variant is a 64-byte record whose union takes the first 56 bytes, with the
// array length at offset 56 and the 2-byte type code at offset 60; a text is a pointer at offset
// 0 with its length in UTF-16 units at offset 8. The connection's table holds, after its
// destructor, AddError, Read, Write, RegisterProfileAs, SetEventBufferDepth, GetEventBufferDepth,
// ExternalEvent, CleanEventBuffer, SetStatusLine and ResetStatusLine; the memory manager's
// AllocMemory and FreeMemory. The stand-in loads the built core and add-in with dlopen, as the
// platform does, and calls through those tables.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using unit = std::uint16_t;  // the platform's text unit on Linux

// The platform's variant, read and written by offset.
struct alignas(8) variant {
  unsigned char bytes[64] = {};

  std::uint16_t type() const { return read<std::uint16_t>(60); }
  std::uint32_t elements() const { return read<std::uint32_t>(56); }
  std::int32_t i4() const { return read<std::int32_t>(0); }
  const unit* text() const { return read<const unit*>(0); }
  std::uint32_t text_length() const { return read<std::uint32_t>(8); }

  void set_type(std::uint16_t t) { write(60, t); }
  void set_text(const unit* units, std::uint32_t length) {
    set_type(22);
    write(0, units);
    write(8, length);
  }
  void set_r4(float value) {
    set_type(4);
    write(0, value);
  }

 private:
  template <typename T>
  T read(std::size_t at) const {
    T v;
    std::memcpy(&v, bytes + at, sizeof v);
    return v;
  }
  template <typename T>
  void write(std::size_t at, T v) {
    std::memcpy(bytes + at, &v, sizeof v);
  }
};
static_assert(sizeof(variant) == 64, "the platform's variant is 64 bytes");

std::u16string units_of(const char16_t* text) { return std::u16string(text); }
std::string ascii(const unit* text, std::size_t length) {
  std::string out;
  for (std::size_t i = 0; i < length; ++i) out += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
  return out;
}
std::size_t terminated_length(const unit* text) {
  std::size_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

// The platform's side: its memory manager and its connection, in their published order.
class memory_manager {
 public:
  virtual ~memory_manager() {}
  virtual bool AllocMemory(void** memory, unsigned long bytes) {
    *memory = std::calloc(1, bytes);
    given[*memory] = bytes;
    return *memory != nullptr;
  }
  virtual void FreeMemory(void** memory) {
    given.erase(*memory);
    std::free(*memory);
    *memory = nullptr;
  }
  std::map<void*, unsigned long> given;
};

struct error_report {
  unsigned short code;
  std::string source;
  std::string description;
  long scode;
};

class connection {
 public:
  virtual ~connection() {}
  virtual bool AddError(unsigned short code, const unit* source, const unit* description, long scode) {
    calls.push_back("AddError");
    errors.push_back(
        {code, ascii(source, terminated_length(source)), ascii(description, terminated_length(description)), scode});
    return true;
  }
  virtual bool Read(unit*, void*, long*, unit**) { return slot("Read"); }
  virtual bool Write(unit*, void*) { return slot("Write"); }
  virtual bool RegisterProfileAs(unit*) { return slot("RegisterProfileAs"); }
  virtual bool SetEventBufferDepth(long) { return slot("SetEventBufferDepth"); }
  virtual long GetEventBufferDepth() { return slot("GetEventBufferDepth") ? 1 : 0; }
  virtual bool ExternalEvent(unit*, unit*, unit*) { return slot("ExternalEvent"); }
  virtual void CleanEventBuffer() { slot("CleanEventBuffer"); }
  virtual bool SetStatusLine(unit*) { return slot("SetStatusLine"); }
  virtual void ResetStatusLine() { slot("ResetStatusLine"); }

  std::vector<std::string> calls;
  std::vector<error_report> errors;

 private:
  bool slot(const char* name) {
    calls.emplace_back(name);
    return false;
  }
};

}  // namespace

// The add-in object's side, in its published order. These classes have external linkage: their
// objects come from the add-in, and in an anonymous namespace the optimiser could take every
// class derived from them to be in sight here (none is) and the calls for impossible.
namespace platform_standin_interfaces {

class init_done {
 public:
  virtual ~init_done() {}
  virtual bool Init(void* connection) = 0;
  virtual bool setMemManager(void* memory) = 0;
  virtual long GetInfo() = 0;
  virtual void Done() = 0;
};
class language_extender {
 public:
  virtual ~language_extender() {}
  virtual bool RegisterExtensionAs(unit** name) = 0;
  virtual long GetNProps() = 0;
  virtual long FindProp(const unit* name) = 0;
  virtual const unit* GetPropName(long index, long alias) = 0;
  virtual bool GetPropVal(long index, variant* value) = 0;
  virtual bool SetPropVal(long index, variant* value) = 0;
  virtual bool IsPropReadable(long index) = 0;
  virtual bool IsPropWritable(long index) = 0;
  virtual long GetNMethods() = 0;
  virtual long FindMethod(const unit* name) = 0;
  virtual const unit* GetMethodName(long index, long alias) = 0;
  virtual long GetNParams(long index) = 0;
  virtual bool GetParamDefValue(long index, long param, variant* value) = 0;
  virtual bool HasRetVal(long index) = 0;
  virtual bool CallAsProc(long index, variant* params, long count) = 0;
  virtual bool CallAsFunc(long index, variant* result, variant* params, long count) = 0;
};
class locale_base {
 public:
  virtual ~locale_base() {}
  virtual void SetLocale(const unit* locale) = 0;
};
class component_base : public init_done, public language_extender, public locale_base {
 public:
  virtual ~component_base() {}
};

}  // namespace platform_standin_interfaces

namespace {

using platform_standin_interfaces::component_base;
using platform_standin_interfaces::language_extender;
using platform_standin_interfaces::locale_base;

using get_class_object = long (*)(const unit*, component_base**);
using destroy_object = long (*)(component_base**);

const unit* u(const char16_t* text) { return reinterpret_cast<const unit*>(text); }

class platform_standin : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The add-in writes its log under the user's configuration folder.
    static char folder[] = "/tmp/tessel-platform-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    ::setenv("XDG_CONFIG_HOME", folder, 1);
    core_ = ::dlopen(TS_CORE_DRIVER, RTLD_NOW | RTLD_GLOBAL);
    ASSERT_NE(core_, nullptr) << ::dlerror();
    addin_ = ::dlopen(TS_ADDIN, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(addin_, nullptr) << ::dlerror();
  }

  void SetUp() override {
    ASSERT_NE(addin_, nullptr);
    const auto create = reinterpret_cast<get_class_object>(::dlsym(addin_, "GetClassObject"));
    ASSERT_NE(create, nullptr);
    ASSERT_NE(create(u(u"LirakTesselDOX"), &object_), 0);
    ASSERT_TRUE(object_->Init(&connection_));
    ASSERT_TRUE(object_->setMemManager(&memory_));
    extender_ = object_;  // the language extender is the object's second base
  }
  void TearDown() override {
    if (object_ == nullptr) return;
    const auto destroy = reinterpret_cast<destroy_object>(::dlsym(addin_, "DestroyObject"));
    EXPECT_EQ(destroy(&object_), 0);
    // The platform frees the names and results it was given once it has read them.
    while (!memory_.given.empty()) {
      void* block = memory_.given.begin()->first;
      memory_.FreeMemory(&block);
    }
  }

  long method(const char16_t* name) { return extender_->FindMethod(u(name)); }

  static void* core_;
  static void* addin_;
  memory_manager memory_;
  connection connection_;
  component_base* object_ = nullptr;
  language_extender* extender_ = nullptr;
};
void* platform_standin::core_ = nullptr;
void* platform_standin::addin_ = nullptr;

TEST_F(platform_standin, the_object_answers_through_each_of_its_tables) {
  EXPECT_EQ(object_->GetInfo(), 2100);
  unit* name = nullptr;
  ASSERT_TRUE(extender_->RegisterExtensionAs(&name));
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(ascii(name, terminated_length(name)), "LirakTesselDOX");
  EXPECT_TRUE(memory_.given.count(name)) << "the name comes from the platform's memory manager";
  EXPECT_EQ(extender_->GetNMethods(), 31);
  static_cast<locale_base*>(object_)->SetLocale(u(u"ru_RU"));
}

TEST_F(platform_standin, an_integer_result_has_its_type_code_at_offset_60) {
  const long index = method(u"GetInterfaceRevision");
  ASSERT_GE(index, 0);
  variant result;
  result.set_type(0xBEEF);
  ASSERT_TRUE(extender_->CallAsFunc(index, &result, nullptr, 0));
  EXPECT_EQ(result.type(), 3) << "VTYPE_I4";
  EXPECT_EQ(result.i4(), 3004);
  EXPECT_EQ(result.elements(), 0u);
  EXPECT_TRUE(connection_.errors.empty());
}

TEST_F(platform_standin, a_text_parameter_comes_back_as_a_text_of_the_platforms_memory) {
  const long index = method(u"ПолучитьОшибку");
  ASSERT_EQ(index, method(u"GetLastError"));
  ASSERT_GE(index, 0);
  const std::u16string given = units_of(u"before");
  variant param;
  param.set_text(u(given.c_str()), static_cast<std::uint32_t>(given.size()));
  variant result;
  ASSERT_TRUE(extender_->CallAsFunc(index, &result, &param, 1));
  EXPECT_EQ(result.type(), 3) << "the error code, VTYPE_I4";
  EXPECT_EQ(result.i4(), 0);
  ASSERT_EQ(param.type(), 22) << "VTYPE_PWSTR";
  ASSERT_NE(param.text(), nullptr);
  EXPECT_NE(param.text(), u(given.c_str())) << "written back in a buffer of its own";
  EXPECT_TRUE(memory_.given.count(const_cast<unit*>(param.text())));
  EXPECT_EQ(param.text_length(), terminated_length(param.text()));
  EXPECT_GT(param.text_length(), 0u);
  EXPECT_TRUE(connection_.errors.empty());
}

TEST_F(platform_standin, a_parameter_of_a_refused_type_is_reported_through_the_adderror_slot) {
  const long index = method(u"GetLastError");
  ASSERT_GE(index, 0);
  variant param;
  param.set_r4(1.5f);
  variant result;
  EXPECT_FALSE(extender_->CallAsFunc(index, &result, &param, 1));
  EXPECT_EQ(connection_.calls, std::vector<std::string>{"AddError"});
  ASSERT_EQ(connection_.errors.size(), 1u);
  EXPECT_EQ(connection_.errors[0].code, 1006);
  EXPECT_EQ(connection_.errors[0].source, "LirakTesselDOX");
  EXPECT_NE(connection_.errors[0].scode, 0) << "raised in the calling code";
  EXPECT_TRUE(memory_.given.empty()) << "the report's texts were given back";
}

}  // namespace
