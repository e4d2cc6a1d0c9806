#pragma once

// The receipt the register builds: its type, positions with their tags and marking data,
// receipt taxes, payments, and the arithmetic the register checks before it takes each step.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kkt_emulator/model/tlv.h"

namespace ts::kkt_emulator {

// A marked position's code as the FN keeps it: the code (2000), the type it reads the code as
// (2100), the processing mode (2102), the check's result (2106) and the status the item is
// given (2110).
struct position_mark {
  std::string code;
  std::uint8_t type = 0;
  std::uint8_t mode = 0;
  std::uint8_t check_result = 0;
  std::uint8_t status = 0;
};

struct receipt_position {
  std::uint8_t flags = 0;
  std::uint64_t price = 0;     // kopecks
  std::uint64_t quantity = 0;  // thousandths
  std::uint64_t sum = 0;       // kopecks
  std::uint8_t tax_code = 0;
  std::uint64_t tax_sum = 0;
  std::uint8_t department = 0;
  std::uint8_t payment_method = 0;  // tag 1214
  std::uint8_t subject = 0;         // tag 1212
  bool discount = false;            // false: the amount below is a surcharge
  std::uint64_t discount_sum = 0;
  std::string name;                   // UTF-8
  std::vector<tlv> tags;              // the position's fiscal tags, as the driver wrote them
  std::optional<position_mark> mark;  // a marked position's code

  // The position as the FN keeps it: tag 1059 with its requisites as children.
  tlv to_tlv() const;
};

// The position block: flags, price BCD7, quantity BCD5 (thousandths), sum BCD7, tax code, tax
// BCD7, department BCD1, 1212 BCD1, 1214 BCD1, discount sign, discount BCD7, 00 00, the name.
// Gives the register's error byte, 0 when the block is sound.
std::uint8_t parse_position_block(const bytes& block, std::size_t from, receipt_position& out);

struct receipt_payment {
  std::uint8_t type = 0;  // 0 cash, 1 electronic, ...
  std::uint64_t sum = 0;
};

struct receipt_state {
  bool open = false;
  std::uint8_t type = 0;  // LIBKVIT receipt type: 1 sale, 2 sale return, 4 purchase, ...
  bool electronic = false;
  std::vector<tlv> tags;  // receipt tags written before it opened and before it closed
  std::vector<receipt_position> positions;
  // The old layout sends a position in pieces: begun, its tags, its marking, then the block.
  bool position_begun = false;
  std::vector<tlv> pending_position_tags;
  std::optional<position_mark> pending_mark;
  std::vector<std::pair<std::uint8_t, std::uint64_t>> taxes;  // receipt taxes by tax code
  std::vector<receipt_payment> payments;
  std::uint64_t rounding = 0;  // the total's rounding discount
  // A correction registered under FFD 1.05 has no items: its payments are its total.
  bool without_items = false;
  // The receipt's lines printed so far, as it goes: its header, then each position taken.
  std::vector<std::string> printed;

  std::uint64_t total() const;
  std::uint64_t paid() const;
  std::uint64_t cash_paid() const;
  std::uint64_t remainder() const;
  std::uint64_t change() const;
  // Cash that leaves the drawer when the receipt closes (returns and purchases pay out).
  bool pays_out() const { return type == 2 || type == 4 || type == 8 || type == 9; }
};

// The receipt types the register takes.
bool known_receipt_type(std::uint8_t type);
// The tag a receipt keeps the sum of a payment type under (0 cash, 1 electronic, ...).
std::uint16_t payment_tag(std::uint8_t type);
// Tag 1054, the sign of the settlement, of a receipt type.
std::uint8_t settlement_sign(std::uint8_t receipt_type);
bool correction_receipt(std::uint8_t type);
// A tag of FFD 1.2 that an FN of FFD 1.05 or 1.1 has no place for: the buyer's block (1256),
// the operational (1270) and industry (1261, 1260) requisites, the unit of measure (2108), the
// product code (1163) and the fractional quantity (1291).
bool ffd_1_2_tag(std::uint16_t tag);
// The payment method (1214) and subject (1212) a position sent without them is given, as the
// register's settings hold them: full payment, goods.
inline constexpr std::uint8_t default_payment_method = 4;
inline constexpr std::uint8_t default_subject = 1;

}  // namespace ts::kkt_emulator
