// A program that links the schema library itself (as the test program does) and then binds
// the driver at run time: the driver must share the one copy of the schemas instead of
// registering the files a second time, which would abort the process.

#include <dlfcn.h>
#include <google/protobuf/descriptor.h>
#include <gtest/gtest.h>
#include <link.h>

#include <cstring>
#include <string>

#include "tessel.pb.h"
#include "tessel_memory.pb.h"

namespace {

int loaded_copies(const char* file_name) {
  struct search {
    const char* name;
    int count;
  } s{file_name, 0};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* s = static_cast<search*>(data);
        const char* slash = std::strrchr(info->dlpi_name, '/');
        const char* base = slash != nullptr ? slash + 1 : info->dlpi_name;
        if (std::strcmp(base, s->name) == 0) {
          ++s->count;
        }
        return 0;
      },
      &s);
  return s.count;
}

TEST(schema_preloaded, driver_loads_beside_schemas_already_registered) {
  // Use the schemas before the driver arrives, descriptors built and all.
  ts::protobuf::memory::eeprom_map_area area;
  area.mutable_settings_area()->set_first(1);
  const google::protobuf::Descriptor* before = ts::protobuf::memory::eeprom_map_area::descriptor();
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(loaded_copies("libtessel_schemas.so"), 1);

  void* driver = dlopen(TS_DRIVER_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(driver, nullptr) << dlerror();

  EXPECT_EQ(loaded_copies("libtessel_schemas.so"), 1);
  const auto* pool = google::protobuf::DescriptorPool::generated_pool();
  EXPECT_EQ(pool->FindMessageTypeByName("ts.protobuf.memory.eeprom_map_area"), before);
  EXPECT_EQ(pool->FindMessageTypeByName("ts.protobuf.base_message"), ts::protobuf::base_message::descriptor());
  for (const char* f : {"tessel.proto", "tessel_fm.proto", "tessel_fn.proto", "tessel_memory.proto", "tessel_ofd.proto",
                        "tessel_printer.proto", "tessel_hw.proto", "tessel_driver.proto", "tessel_remote.proto"}) {
    EXPECT_NE(pool->FindFileByName(f), nullptr) << f;
  }
  EXPECT_EQ(area.SerializeAsString(), std::string("\x0A\x02\x08\x01", 4));
}

}  // namespace
