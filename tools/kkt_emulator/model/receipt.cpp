/*
 * Reads a receipt position from the driver's block, turns it into TLV 1059 for the fiscal
 * document, and computes the receipt's money from its positions and payments. parse_position_block
 * checks a position's fields and sums against each other before it reports success; to_tlv writes
 * the fields out without checking them again. The small functions at the end map the register's
 * receipt and payment types to tags and settlement signs. Sums are unsigned whole kopecks
 * throughout, so subtractions are guarded against going below zero.
 */
#include "kkt_emulator/model/receipt.h"

#include "kkt_emulator/commands/wire.h"
#include "kkt_emulator/model/register_errors.h"

namespace ts::kkt_emulator {

namespace {

constexpr std::size_t position_block_head = 41;  // the block without its name

// Whether `sum` is price × quantity / 1000 in kopecks, halves away from zero, counted in whole
// numbers. With price = a × 1000 + b and quantity = c × 1000 + d the product over 1000 is
// a c 1000 + a d + b c + b d / 1000; a part past 64 bits is past any sum the field holds, and
// a product taken modulo 2^64 would match a sum nobody meant.
bool is_price_times_quantity(std::uint64_t sum, std::uint64_t price, std::uint64_t quantity) {
  // Price 12345 and quantity 1500 give a = 12, b = 345, c = 1, d = 500: 173 (172.5 rounded) + 6000
  // + 345 + 12000 = 18518.
  const std::uint64_t a = price / 1000;
  const std::uint64_t b = price % 1000;
  const std::uint64_t c = quantity / 1000;
  const std::uint64_t d = quantity % 1000;
  // Only this part can have a fraction, so rounding it rounds the whole product; both factors are
  // below 1000, so it cannot overflow.
  std::uint64_t total = (b * d + 500) / 1000;
  std::uint64_t part = 0;
  if (__builtin_mul_overflow(a, d, &part) || __builtin_add_overflow(total, part, &total)) return false;
  if (__builtin_mul_overflow(b, c, &part) || __builtin_add_overflow(total, part, &total)) return false;
  if (__builtin_mul_overflow(a, c, &part) || __builtin_mul_overflow(part, std::uint64_t{1000}, &part) ||
      __builtin_add_overflow(total, part, &total)) {
    return false;
  }
  return total == sum;
}

}  // namespace

// The position's own value stays empty and everything goes into children, which is what makes
// tlv_bytes encode them as nested TLVs.
tlv receipt_position::to_tlv() const {
  tlv position;
  position.tag = 1059;
  position.children.push_back(text_tlv(1030, name));
  position.children.push_back(number_tlv(1079, price));
  // The quantity in thousandths: three digits after the point.
  position.children.push_back(fvln_tlv(1023, 3, quantity));
  position.children.push_back(number_tlv(1043, sum));
  position.children.push_back(number_tlv(1199, tax_code));
  position.children.push_back(number_tlv(1200, tax_sum));
  // Zero stands for not given here, so the tag is left out rather than written as 0.
  if (subject != 0) position.children.push_back(number_tlv(1212, subject));
  if (payment_method != 0) position.children.push_back(number_tlv(1214, payment_method));
  for (const tlv& t : tags) position.children.push_back(t);
  if (mark) {
    tlv code;
    code.tag = 2000;
    // The code goes in as raw bytes, so its group separators are kept.
    code.value.assign(mark->code.begin(), mark->code.end());
    position.children.push_back(code);
    position.children.push_back(number_tlv(2100, mark->type));
    position.children.push_back(number_tlv(2102, mark->mode));
    position.children.push_back(number_tlv(2106, mark->check_result));
    position.children.push_back(number_tlv(2110, mark->status));
  }
  return position;
}

// `from` is where the block starts within the bytes. The first check that fails decides the error
// returned, and `out` may be partly filled by then, so use it only after register_error::none.
std::uint8_t parse_position_block(const bytes& block, std::size_t from, receipt_position& out) {
  if (block.size() < from + position_block_head) return register_error::invalid_length;
  const std::size_t b = from;
  std::uint64_t department = 0;
  std::uint64_t subject = 0;
  std::uint64_t method = 0;
  // Offsets from the block's start: price 1 to 7, quantity 8 to 12, sum 13 to 19, tax sum 21 to
  // 27, then department, subject and method in one byte each, and the discount sum in 32 to 38.
  // The plain bytes between them, flags at 0 and tax code at 20, are not BCD and are read below.
  if (!bcd_to_number64(block, b + 1, 7, out.price) || !bcd_to_number64(block, b + 8, 5, out.quantity) ||
      !bcd_to_number64(block, b + 13, 7, out.sum) || !bcd_to_number64(block, b + 21, 7, out.tax_sum) ||
      !bcd_to_number64(block, b + 28, 1, department) || !bcd_to_number64(block, b + 29, 1, subject) ||
      !bcd_to_number64(block, b + 30, 1, method) || !bcd_to_number64(block, b + 32, 7, out.discount_sum)) {
    return register_error::invalid_data;
  }
  out.flags = block[b];
  out.tax_code = block[b + 20];
  out.department = static_cast<std::uint8_t>(department);
  out.subject = static_cast<std::uint8_t>(subject);
  out.payment_method = static_cast<std::uint8_t>(method);
  // Byte 31 may be 0, a discount, or 1; the two bytes before the name must be zero.
  if (block[b + 31] > 1 || block[b + 39] != 0 || block[b + 40] != 0) return register_error::invalid_data;
  out.discount = block[b + 31] == 0;
  out.name = register_text_to_utf8(block, b + position_block_head);

  if (out.name.empty()) return register_error::invalid_data;
  if (out.quantity == 0) return register_error::invalid_quantity;
  if (out.tax_code > 6) return register_error::invalid_data;
  if (out.subject > 33 || out.payment_method > 7) return register_error::invalid_data;
  // Flag 0x02 clear: the register checks the sum against price × quantity.
  if ((out.flags & 0x02) == 0 && !is_price_times_quantity(out.sum, out.price, out.quantity)) {
    return register_error::invalid_sum;
  }
  // Unlike the product check above, this limit holds whatever the flags say.
  if (out.tax_sum > out.sum) return register_error::invalid_sum;
  // Only a discount is limited by the sum; with byte 31 set to 1 the amount is not compared.
  if (out.discount && out.discount_sum > out.sum) return register_error::invalid_discount;
  return register_error::none;
}

// Without items the payments themselves are the total, so remainder and change are both 0.
// Otherwise rounding lowers the sum of the positions, never below 0: 12345 with a rounding of 45
// gives 12300.
std::uint64_t receipt_state::total() const {
  if (without_items) return paid();
  std::uint64_t sum = 0;
  for (const auto& p : positions) sum += p.sum;
  return sum > rounding ? sum - rounding : 0;
}

std::uint64_t receipt_state::paid() const {
  std::uint64_t sum = 0;
  for (const auto& p : payments) sum += p.sum;
  return sum;
}

std::uint64_t receipt_state::cash_paid() const {
  std::uint64_t sum = 0;
  for (const auto& p : payments)
    if (p.type == 0) sum += p.sum;
  return sum;
}

// For a total of 12300, 12000 paid leaves a remainder of 300 and 12500 paid gives change of 200;
// at most one of the two is above 0. Comparing first keeps the unsigned difference from wrapping.
std::uint64_t receipt_state::remainder() const { return paid() >= total() ? 0 : total() - paid(); }

std::uint64_t receipt_state::change() const { return paid() > total() ? paid() - total() : 0; }

// The numbering has gaps: 3 and 6 are refused.
bool known_receipt_type(std::uint8_t type) {
  switch (type) {
    case 1:
    case 2:
    case 4:
    case 5:
    case 7:
    case 8:
    case 9:
    case 10:
      return true;
    default:
      return false;
  }
}

bool correction_receipt(std::uint8_t type) { return type >= 7 && type <= 10; }

bool ffd_1_2_tag(std::uint16_t tag) {
  switch (tag) {
    case 1163:
    case 1256:
    case 1260:
    case 1261:
    case 1270:
    case 1291:
    case 2108:
      return true;
    default:
      return false;
  }
}

// Type 0 is the one cash_paid counts; type 4 and every higher one share tag 1217.
std::uint16_t payment_tag(std::uint8_t type) {
  switch (type) {
    case 0:
      return 1031;
    case 1:
      return 1081;
    case 2:
      return 1215;
    case 3:
      return 1216;
    default:
      return 1217;
  }
}

// A correction gets the same sign as its plain counterpart, as 8 does with 2. Types 1 and 7 fall
// to the default, and so does an unknown type, so check known_receipt_type first.
std::uint8_t settlement_sign(std::uint8_t receipt_type) {
  switch (receipt_type) {
    case 2:
    case 8:
      return 2;
    case 4:
    case 9:
      return 3;
    case 5:
    case 10:
      return 4;
    default:
      return 1;
  }
}

}  // namespace ts::kkt_emulator
