// The schemas as the built driver registers them. This process links only the protocol-buffer
// runtime and binds the driver at run time: every name found here was registered by the
// driver's own load, and is compared both ways against tables transcribed separately from
// the .proto files (data/schema_messages.tsv, data/schema_enums.tsv).

#include <dlfcn.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/message.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "support/test_data.h"

namespace {

using google::protobuf::Descriptor;
using google::protobuf::DescriptorPool;
using google::protobuf::EnumDescriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::FileDescriptor;

// Splits a tab-separated table into rows of cells, passing over blank lines and lines that start
// with #. A file that cannot be opened records a test failure and gives no rows. An empty cell at
// the end of a line is lost, because getline finds nothing after the last tab; such a row comes
// out one cell short.
std::vector<std::vector<std::string>> read_table(const std::string& name) {
  std::ifstream in(ts::test::data_path(name));
  EXPECT_TRUE(in.good()) << name;
  std::vector<std::vector<std::string>> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') {
      continue;
    }
    std::vector<std::string> cells;
    std::stringstream ss(line);
    std::string cell;
    while (std::getline(ss, cell, '\t')) {
      cells.push_back(cell);
    }
    rows.push_back(cells);
  }
  return rows;
}

// file -> (package, imports), in registration order.
struct file_row {
  const char* name;
  const char* package;
  // Compared as an ordered list, so the order of the import statements counts as well as their
  // names.
  std::vector<std::string> imports;
};
const file_row schema_files[] = {
    {"tessel.proto", "ts.protobuf", {}},
    {"tessel_fm.proto", "ts.protobuf.fm", {}},
    {"tessel_fn.proto", "ts.protobuf.fn", {}},
    {"tessel_memory.proto", "ts.protobuf.memory", {"tessel.proto"}},
    {"tessel_ofd.proto", "ts.protobuf.ofd", {}},
    {"tessel_printer.proto", "ts.protobuf.printer", {}},
    {"tessel_hw.proto", "ts.protobuf.hw", {}},
    {"tessel_driver.proto", "ts.protobuf.driver", {}},
    {"tessel_remote.proto", "ts.protobuf.remote", {}},
};

// One message field as the tables write it.
using field_key = std::tuple<std::string, std::string, std::string, std::string,  // file package message index
                             std::string, std::string, std::string, std::string,  // number name type label
                             std::string, std::string>;                           // type name, oneof

// Gives the type as a .proto file spells it, which is how the tables hold it.
std::string type_text(const FieldDescriptor* f) { return FieldDescriptor::TypeName(f->type()); }

// Flattens one file into rows of text shaped like those of the message table, so the two can be
// compared as sets. Only top-level messages are visited; the test of the files' options checks
// that no message has nested ones.
std::set<field_key> pool_fields(const FileDescriptor* file) {
  std::set<field_key> out;
  for (int i = 0; i < file->message_type_count(); ++i) {
    const Descriptor* d = file->message_type(i);
    const std::string idx = std::to_string(d->index());
    // A message without fields still gives one row, with dashes for the field cells. Without it
    // the message would leave no trace in the set, and its loss or a change of its index would go
    // unnoticed.
    if (d->field_count() == 0) {
      out.emplace(file->name(), file->package(), d->full_name(), idx, "-", "-", "-", "-", "-", "-");
    }
    for (int k = 0; k < d->field_count(); ++k) {
      const FieldDescriptor* f = d->field(k);
      std::string type_name = "-";
      // At most one of the two is set: the first for message fields, the second for enum fields. A
      // scalar field has neither and keeps the dash.
      if (f->message_type() != nullptr) {
        type_name = f->message_type()->full_name();
      } else if (f->enum_type() != nullptr) {
        type_name = f->enum_type()->full_name();
      }
      // Leaves out the one-member oneof that the compiler makes up for a proto3 optional field, so
      // only oneofs written in the schema are named.
      const auto* oneof = f->real_containing_oneof();
      out.emplace(file->name(), file->package(), d->full_name(), idx, std::to_string(f->number()), f->name(),
                  type_text(f), f->is_repeated() ? "repeated" : "optional", type_name,
                  oneof != nullptr ? oneof->name() : "-");
    }
  }
  return out;
}

// The driver is opened once for the whole suite and its handle is shared by the tests. The lookups
// go through the pool of the protocol-buffer runtime, so the driver and this process must use the
// same copy of that runtime.
class schema_descriptors : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Loading runs the driver's static initialisers, which register its schemas. RTLD_NOW makes an
    // unresolved symbol fail here and not at some later call.
    driver_ = dlopen(TS_DRIVER_PATH, RTLD_NOW | RTLD_LOCAL);
    if (driver_ == nullptr) {
      // Kept at once, because dlerror reports an error only once and a later dl call may replace
      // it.
      load_error_ = dlerror();
    }
  }
  // A fatal failure here keeps the test body from running, so each test may take the driver as
  // loaded.
  void SetUp() override { ASSERT_NE(driver_, nullptr) << TS_DRIVER_PATH << ": " << load_error_; }

  static const DescriptorPool* pool() { return DescriptorPool::generated_pool(); }

  static inline void* driver_ = nullptr;
  static inline std::string load_error_;
};

TEST_F(schema_descriptors, every_message_and_enum_name_is_registered_by_the_driver) {
  const auto rows = read_table("schema_messages.tsv");
  ASSERT_FALSE(rows.empty());
  std::set<std::string> names;
  for (const auto& r : rows) {
    // The table has a row for each field, so a message's name repeats; the set reduces the rows to
    // one name per message. A row too short to hold a name throws from at().
    names.insert(r.at(2));
  }
  // Holds the table itself to its full size: a cut table would otherwise pass with fewer names
  // looked up.
  EXPECT_EQ(names.size(), 259u);
  for (const auto& n : names) {
    EXPECT_NE(pool()->FindMessageTypeByName(n), nullptr) << n;
  }
  for (const auto& r : read_table("schema_enums.tsv")) {
    EXPECT_NE(pool()->FindEnumTypeByName(r.at(2)), nullptr) << r.at(2);
  }
  // Two names written out here, so that these lookups do not depend on the tables.
  EXPECT_NE(pool()->FindMessageTypeByName("ts.protobuf.fm.registration_req"), nullptr);
  EXPECT_NE(pool()->FindEnumTypeByName("ts.protobuf.printer.non_fiscal_string_type"), nullptr);
}

TEST_F(schema_descriptors, files_have_their_package_syntax_imports_and_no_options) {
  for (const file_row& row : schema_files) {
    SCOPED_TRACE(row.name);
    const FileDescriptor* file = pool()->FindFileByName(row.name);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->package(), row.package);
    EXPECT_EQ(file->syntax(), FileDescriptor::SYNTAX_PROTO3);
    std::vector<std::string> imports;
    for (int i = 0; i < file->dependency_count(); ++i) {
      imports.push_back(file->dependency(i)->name());
    }
    EXPECT_EQ(imports, row.imports);
    EXPECT_EQ(file->public_dependency_count(), 0);
    EXPECT_EQ(file->service_count(), 0);
    EXPECT_EQ(file->extension_count(), 0);

    // Whether options, a default value or the optional mark were given is read from the message
    // form of the descriptor, so the file is copied into one.
    google::protobuf::FileDescriptorProto proto;
    file->CopyTo(&proto);
    file->CopyJsonNameTo(&proto);
    EXPECT_FALSE(proto.has_options());
    for (const auto& m : proto.message_type()) {
      SCOPED_TRACE(m.name());
      EXPECT_FALSE(m.has_options());
      // This and the next check also support the table comparisons, which walk top-level messages
      // and enums only.
      EXPECT_EQ(m.nested_type_size(), 0);
      EXPECT_EQ(m.enum_type_size(), 0);
      EXPECT_EQ(m.extension_size(), 0);
      EXPECT_EQ(m.extension_range_size(), 0);
      EXPECT_EQ(m.reserved_range_size(), 0);
      EXPECT_EQ(m.reserved_name_size(), 0);
      for (const auto& f : m.field()) {
        EXPECT_FALSE(f.has_options()) << f.name();
        EXPECT_FALSE(f.proto3_optional()) << f.name();
        EXPECT_FALSE(f.has_default_value()) << f.name();
      }
    }
    for (const auto& e : proto.enum_type()) {
      EXPECT_FALSE(e.has_options()) << e.name();
      for (const auto& v : e.value()) {
        EXPECT_FALSE(v.has_options()) << v.name();
      }
    }
    // No custom JSON names: each field's JSON name is the default one.
    for (int i = 0; i < file->message_type_count(); ++i) {
      const Descriptor* d = file->message_type(i);
      for (int k = 0; k < d->field_count(); ++k) {
        EXPECT_FALSE(d->field(k)->has_json_name()) << d->field(k)->full_name();
      }
    }
  }
}

TEST_F(schema_descriptors, messages_and_fields_match_the_tables_both_ways) {
  std::map<std::string, std::set<field_key>> expected;
  for (const auto& r : read_table("schema_messages.tsv")) {
    // Guards the indexing below, which reads cells 0 to 9 without a bounds check.
    ASSERT_EQ(r.size(), 10u);
    expected[r[0]].emplace(r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8], r[9]);
  }
  // With as many files in the table as in the list, a file named only by the table means that one
  // from the list is absent, and the loop below reports that one's fields.
  ASSERT_EQ(expected.size(), std::size(schema_files));
  for (const file_row& row : schema_files) {
    SCOPED_TRACE(row.name);
    const FileDescriptor* file = pool()->FindFileByName(row.name);
    ASSERT_NE(file, nullptr);
    const std::set<field_key> actual = pool_fields(file);
    // A file the table does not have gets an empty set here, so everything the driver registered
    // for it is reported as not in the table.
    const std::set<field_key>& want = expected[row.name];
    // Two passes name the exact rows that differ. A field whose label alone changed is reported
    // twice: its table row as missing or different, and its registered row as not in the table.
    for (const auto& k : want) {
      EXPECT_TRUE(actual.count(k)) << "missing or different: " << std::get<2>(k) << " #" << std::get<3>(k) << " "
                                   << std::get<4>(k) << " " << std::get<5>(k) << " " << std::get<6>(k) << " "
                                   << std::get<7>(k) << " " << std::get<8>(k);
    }
    for (const auto& k : actual) {
      EXPECT_TRUE(want.count(k)) << "not in the table: " << std::get<2>(k) << " #" << std::get<3>(k) << " "
                                 << std::get<4>(k) << " " << std::get<5>(k) << " " << std::get<6>(k) << " "
                                 << std::get<7>(k) << " " << std::get<8>(k);
    }
  }
}

TEST_F(schema_descriptors, enums_match_the_table_both_ways) {
  using value_key = std::tuple<std::string, std::string, std::string, std::string, std::string, std::string>;
  // One set covers all files, so a table row for a file outside the list finds no partner and
  // fails the comparison.
  std::set<value_key> want;
  for (const auto& r : read_table("schema_enums.tsv")) {
    ASSERT_EQ(r.size(), 6u);
    want.emplace(r[0], r[1], r[2], r[3], r[4], r[5]);
  }
  std::set<value_key> actual;
  for (const file_row& row : schema_files) {
    const FileDescriptor* file = pool()->FindFileByName(row.name);
    ASSERT_NE(file, nullptr) << row.name;
    for (int i = 0; i < file->enum_type_count(); ++i) {
      const EnumDescriptor* e = file->enum_type(i);
      for (int k = 0; k < e->value_count(); ++k) {
        // The value's name is part of the key, so two names sharing one number stay two entries.
        actual.emplace(file->name(), file->package(), e->full_name(), std::to_string(e->index()), e->value(k)->name(),
                       std::to_string(e->value(k)->number()));
      }
    }
  }
  EXPECT_EQ(actual, want);
}

// Repeated numbers go packed on the wire; the other repeated fields cannot be.
TEST_F(schema_descriptors, repeated_numeric_fields_are_packed) {
  // Counts the fields checked, so the test cannot pass by finding none.
  int packed = 0;
  for (const file_row& row : schema_files) {
    const FileDescriptor* file = pool()->FindFileByName(row.name);
    ASSERT_NE(file, nullptr);
    for (int i = 0; i < file->message_type_count(); ++i) {
      const Descriptor* d = file->message_type(i);
      for (int k = 0; k < d->field_count(); ++k) {
        const FieldDescriptor* f = d->field(k);
        // Packable means a repeated number, bool or enum; strings, bytes and messages carry their
        // own lengths and are never packed.
        if (f->is_repeated() && f->is_packable()) {
          EXPECT_TRUE(f->is_packed()) << f->full_name();
          ++packed;
        }
      }
    }
  }
  EXPECT_EQ(packed, 5);  // int64_array.data and the four cash detail lists
}

// The driver may be closed by a host and opened again: it stays mapped, and the registered
// descriptors, default instances and reflection stay usable.
TEST_F(schema_descriptors, driver_survives_close_and_reopen) {
  // Held across the close so that the descriptor's address can be compared afterwards.
  const Descriptor* before = pool()->FindMessageTypeByName("ts.protobuf.memory.ecr_registers");
  ASSERT_NE(before, nullptr);

  EXPECT_EQ(dlclose(driver_), 0);
  // RTLD_NOLOAD loads nothing: it gives a handle only when the library is still mapped, which
  // makes it a test for that.
  void* still = dlopen(TS_DRIVER_PATH, RTLD_NOW | RTLD_NOLOAD);
  EXPECT_NE(still, nullptr) << "the driver was unmapped by dlclose";
  if (still != nullptr) {
    // The probe took a reference of its own, given back here.
    dlclose(still);
  }
  // Stored in the shared handle again, so tests that run after this one, in whatever order, hold
  // an open driver.
  driver_ = dlopen(TS_DRIVER_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(driver_, nullptr) << dlerror();

  const Descriptor* after = pool()->FindMessageTypeByName("ts.protobuf.memory.ecr_registers");
  // The same address means the reopening did not build a second descriptor, and pointers taken
  // before the close remain good.
  EXPECT_EQ(after, before);
  ASSERT_NE(pool()->FindMessageTypeByName("ts.protobuf.hw.get_ethernet_settings_res"), nullptr);

  // The generated classes behind the descriptors still work.
  const google::protobuf::Message* prototype = google::protobuf::MessageFactory::generated_factory()->GetPrototype(
      pool()->FindMessageTypeByName("ts.protobuf.memory.eeprom_map_area"));
  ASSERT_NE(prototype, nullptr);
  // New hands the object to the caller, so the pointer frees it; the prototype stays with the
  // factory.
  std::unique_ptr<google::protobuf::Message> m(prototype->New());
  // Asking for the mutable submessage marks it present even though nothing is set in it, so it is
  // written out.
  m->GetReflection()->MutableMessage(m.get(), m->GetDescriptor()->FindFieldByName("settings_area"));
  // The key byte is field 1 with wire type 2, (1 << 3) | 2 = 0x0A, and the length of the empty
  // submessage is 0. The explicit size 2 is needed because the string would otherwise end before
  // the zero byte.
  EXPECT_EQ(m->SerializeAsString(), std::string("\x0A\x00", 2));
}

}  // namespace
