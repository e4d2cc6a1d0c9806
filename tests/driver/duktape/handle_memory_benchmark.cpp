// The memory that one more handle adds: its device object with the script heap, its settings
// and its share of the actors. Goal: under 2 MB. Counted by the C allocator, so run it from the
// release tree.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdlib>
#include <vector>

#include "libkvit.h"
#include "support/temp_dir.h"

namespace {

std::size_t bytes_in_use() { return mallinfo2().uordblks; }

void one_more_handle(benchmark::State& state) {
  const ts::test::temp_dir config;
  ::setenv("XDG_CONFIG_HOME", config.str().c_str(), 1);
  // The first handle starts the driver's run; the cost of the run itself is not measured.
  libkvit_handle first = nullptr;
  if (libkvit_create(&first) != 0) {
    state.SkipWithError("libkvit_create failed");
    return;
  }
  std::vector<libkvit_handle> handles;
  std::size_t added = 0;
  for (auto _ : state) {
    const std::size_t before = bytes_in_use();
    libkvit_handle handle = nullptr;
    libkvit_create(&handle);
    added += bytes_in_use() - before;
    handles.push_back(handle);
  }
  for (libkvit_handle& handle : handles) libkvit_destroy(&handle);
  libkvit_destroy(&first);
  state.counters["bytes_per_handle"] = static_cast<double>(added) / static_cast<double>(handles.size());
}

BENCHMARK(one_more_handle)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
