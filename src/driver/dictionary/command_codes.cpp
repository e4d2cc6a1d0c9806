#include "dictionary/command_codes.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>

namespace ts::driver {

namespace {

struct step_row {
  std::uint32_t step;
  std::size_t size;
  std::array<std::uint8_t, 5> bytes;
};

// Step code, number of command bytes, the bytes; in ascending order of the step code.
constexpr step_row steps[] = {
    {0, 1, {0x47}},
    {3, 1, {0x3F}},
    {4, 1, {0x45}},
    {5, 1, {0xA5}},
    {6, 1, {0x91}},
    {7, 1, {0x46}},
    {8, 1, {0x50}},
    {10, 1, {0xEF}},
    {11, 1, {0x90}},
    {12, 1, {0x9D}},
    {13, 1, {0x7D}},
    {14, 2, {0xA4, 0x30}},
    {15, 2, {0xA4, 0x31}},
    {16, 2, {0xA4, 0x32}},
    {17, 2, {0xA4, 0x33}},
    {18, 3, {0xA4, 0x44, 0x00}},
    {19, 2, {0xA4, 0x20}},
    {20, 2, {0xA4, 0x35}},
    {21, 2, {0xA4, 0x36}},
    {22, 2, {0xA4, 0x37}},
    {23, 2, {0xA4, 0x39}},
    {24, 2, {0xA4, 0x40}},
    {25, 2, {0xA4, 0x41}},
    {26, 2, {0xA4, 0x45}},
    {29, 1, {0x9A}},
    {30, 1, {0x49}},
    {31, 1, {0x4F}},
    {32, 1, {0xE8}},
    {33, 1, {0x4C}},
    {34, 1, {0x87}},
    {35, 2, {0xCE, 0x41}},
    {36, 1, {0x75}},
    {37, 1, {0x6C}},
    {38, 1, {0x8E}},
    {39, 1, {0x8D}},
    {40, 1, {0xC1}},
    {41, 1, {0x80}},
    {42, 1, {0x85}},
    {43, 2, {0x8A, 0x00}},
    {45, 1, {0xED}},
    {46, 1, {0x6B}},
    {47, 1, {0x71}},
    {48, 1, {0x61}},
    {49, 1, {0x8B}},
    {50, 1, {0x9E}},
    {52, 1, {0x86}},
    {54, 1, {0x67}},
    {55, 1, {0x5A}},
    {61, 1, {0x92}},
    {62, 1, {0x59}},
    {63, 4, {0xEA, 0x00, 0x01, 0x00}},
    {64, 1, {0xEB}},
    {65, 3, {0xB8, 0x00, 0x00}},
    {66, 2, {0x99, 0x00}},
    {67, 2, {0x4A, 0x00}},
    {69, 5, {0x43, 0x00, 0x00, 0x01, 0x00}},
    {70, 1, {0xA6}},
    {71, 1, {0xA7}},
    {72, 1, {0x88}},
    {73, 1, {0x82}},
    {74, 1, {0x95}},
    {75, 1, {0xAB}},
    {76, 1, {0xA8}},
    {78, 2, {0xA4, 0x46}},
    {81, 2, {0xA4, 0x47}},
    {84, 2, {0x10, 0x01}},
    {85, 3, {0xA4, 0x60, 0x16}},
    {86, 2, {0x56, 0x01}},
    {90, 1, {0xE9}},
    {93, 2, {0x55, 0x47}},
    {96, 1, {0x12}},
    {97, 2, {0xA4, 0x3D}},
    {98, 2, {0xA4, 0x38}},
    {99, 2, {0xA4, 0xBA}},
    {100, 2, {0xA4, 0xB0}},
    {101, 2, {0x55, 0x40}},
    {102, 2, {0xA4, 0xB3}},
    {103, 2, {0xA4, 0xB2}},
    {104, 2, {0x55, 0x41}},
    {105, 2, {0x55, 0x44}},
    {106, 2, {0xA4, 0xD7}},
    {107, 2, {0x55, 0xD0}},
    {108, 2, {0x55, 0xD1}},
    {110, 2, {0x55, 0xD7}},
    {112, 2, {0x62, 0x51}},
    {113, 2, {0xA4, 0x3F}},
    {114, 2, {0xA4, 0xD3}},
    {116, 2, {0xA4, 0xD4}},
    {118, 2, {0xA4, 0xD5}},
    {121, 2, {0xA4, 0xD6}},
    {123, 2, {0x55, 0x45}},
    {124, 2, {0x55, 0x46}},
    {125, 1, {0x11}},
    {127, 2, {0xA4, 0x61}},
    {129, 1, {0x13}},
    {132, 2, {0xA4, 0x3A}},
    {134, 2, {0x14, 0x00}},
    {135, 2, {0x14, 0x01}},
    {137, 1, {0x15}},
    {138, 1, {0xE7}},
};

static_assert(std::size(steps) == 100, "100 step codes have command bytes");

constexpr bool ascending() {
  for (std::size_t i = 1; i < std::size(steps); ++i) {
    if (steps[i - 1].step >= steps[i].step) {
      return false;
    }
  }
  return true;
}
static_assert(ascending(), "step codes ascend for the binary search");

const step_row* find_step(std::uint32_t step) {
  const auto it = std::lower_bound(std::begin(steps), std::end(steps), step,
                                   [](const step_row& row, std::uint32_t s) { return row.step < s; });
  return it != std::end(steps) && it->step == step ? &*it : nullptr;
}

}  // namespace

std::vector<std::uint8_t> step_command_codes(std::uint32_t step) {
  const step_row* row = find_step(step);
  if (row == nullptr) {
    return {};
  }
  return std::vector<std::uint8_t>(row->bytes.begin(), row->bytes.begin() + row->size);
}

bool has_step_command_codes(std::uint32_t step) { return find_step(step) != nullptr; }

}  // namespace ts::driver
