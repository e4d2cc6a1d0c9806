#pragma once

// The register's clock, its shift and the counters it keeps by shift and in all.

#include <array>
#include <cstdint>
#include <ctime>

namespace ts::kkt_emulator {

// The register's own clock: the host's time moved by what the driver or a test set.
struct register_clock {
  std::int64_t offset_s = 0;
  // Non-zero: the clock stands at this time, so that documents and answers come out the same
  // on every run; setting or advancing it moves the standing time.
  std::int64_t stopped_at = 0;

  std::int64_t now() const {
    return stopped_at != 0 ? stopped_at : static_cast<std::int64_t>(std::time(nullptr)) + offset_s;
  }
  void set(std::int64_t seconds) {
    if (stopped_at != 0)
      stopped_at = seconds;
    else
      offset_s = seconds - static_cast<std::int64_t>(std::time(nullptr));
  }
  void advance(std::int64_t seconds) { (stopped_at != 0 ? stopped_at : offset_s) += seconds; }
};

// A shift lasts at most a day; after that no receipt is taken until it is closed.
inline constexpr std::int64_t shift_length_s = 24 * 60 * 60;

// The register's shift states, as register 12 tells them.
enum class shift_phase : std::uint8_t { closed = 0, open = 1, expired = 2 };

struct shift_state {
  std::uint32_t number = 0;  // the last shift opened; 0 before the first
  bool open = false;
  std::int64_t opened_at = 0;
  std::uint32_t receipts = 0;  // receipts closed in this shift; the last one's number

  shift_phase phase(std::int64_t now) const {
    if (!open) return shift_phase::closed;
    return now - opened_at >= shift_length_s ? shift_phase::expired : shift_phase::open;
  }
};

// Receipt types (1 sale, 2 sale return, 4 purchase, 5 purchase return, 7 to 10 their
// corrections) and payment types (0 cash, 1 electronic, 2 to 9 the others) index the counters.
inline constexpr std::size_t receipt_type_count = 11;
inline constexpr std::size_t payment_type_count = 10;
// Tax codes (0 the department's rate, 1 to 6 the VAT rates, model/vat.h) index the VAT counters.
inline constexpr std::size_t tax_code_count = 7;

// What the positions at one rate came to: their sums and their tax, in kopecks.
struct vat_total {
  std::uint64_t sum = 0;
  std::uint64_t tax = 0;
};

// The register keeps each sum of its shift (of a receipt type, the cash put in, the cash taken
// out) in six BCD bytes of kopecks: what would take one past them is refused.
inline constexpr std::uint64_t shift_sum_field = 999'999'999'999;

struct register_counters {
  std::uint64_t cash = 0;  // kopecks in the drawer
  // Of the current shift.
  std::array<std::uint64_t, receipt_type_count> receipt_sums{};
  std::array<std::uint32_t, receipt_type_count> receipt_counts{};
  // By receipt type, then by payment type.
  std::array<std::array<std::uint64_t, payment_type_count>, receipt_type_count> payment_sums{};
  // By receipt type, then by tax code: what the closed receipts came to at each rate.
  std::array<std::array<vat_total, tax_code_count>, receipt_type_count> vat{};
  std::uint64_t cash_in_sum = 0;
  std::uint64_t cash_out_sum = 0;
  std::uint32_t cash_in_count = 0;
  std::uint32_t cash_out_count = 0;
  std::uint32_t cancelled_count = 0;
  std::uint64_t cancelled_sum = 0;
  // The cancelled receipts by receipt type.
  std::array<std::uint32_t, receipt_type_count> cancelled_counts{};
  std::array<std::uint64_t, receipt_type_count> cancelled_sums{};

  // A new shift starts its own counts; the cash stays in the drawer.
  void new_shift() {
    const std::uint64_t kept = cash;
    *this = register_counters{};
    cash = kept;
  }
};

}  // namespace ts::kkt_emulator
