#pragma once

// A receipt's positions as the emulated register keeps them, in a form a test compares at a
// glance: the requisites the FN keeps of each position, and what the register took of each
// position that the FN does not keep (its department, discount and flags); and the FN's
// documents and tags as the tests read them.

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "kkt_emulator/frame_log.h"
#include "kkt_emulator/model/fn_archive.h"
#include "kkt_emulator/model/receipt.h"
#include "kkt_emulator/model/tlv.h"
#include "support/hex.h"

namespace ts::test {

// The text of a document's tag, or "no tag N" when the document has none.
inline std::string tag_text(const kkt_emulator::fn_document& document, std::uint16_t tag) {
  const kkt_emulator::tlv* t = document.tag(tag);
  return t == nullptr ? "no tag " + std::to_string(tag) : t->text();
}

// The FN's documents signed after the one numbered `number`, in the FN's order.
inline std::vector<kkt_emulator::fn_document> documents_after(const kkt_emulator::fn_archive& fn,
                                                              std::uint32_t number) {
  std::vector<kkt_emulator::fn_document> found;
  for (const kkt_emulator::fn_document& d : fn.documents())
    if (d.number > number) found.push_back(d);
  return found;
}

// The members of a compound tag: its children, or the TLVs of its value when the FN kept it
// whole.
inline std::vector<kkt_emulator::tlv> members(const kkt_emulator::tlv& t) {
  return t.children.empty() ? kkt_emulator::parse_tlvs(t.value).value_or(std::vector<kkt_emulator::tlv>{}) : t.children;
}

// The requisites of a position (the children of tag 1059), one line each, sorted: numbers as
// numbers, the quantity as its decimals and digits, texts as texts, a compound tag as its
// members, a product code as its bytes.
inline std::vector<std::string> requisites(const std::vector<kkt_emulator::tlv>& tags) {
  static const std::set<std::uint16_t> numbers = {1043, 1079, 1199, 1200, 1212, 1214, 1222, 1229, 1293, 1294, 2108};
  static const std::set<std::uint16_t> compounds = {1163, 1223, 1224, 1260, 1291};
  std::vector<std::string> lines;
  for (const kkt_emulator::tlv& t : tags) {
    std::string line = std::to_string(t.tag);
    if (numbers.count(t.tag) != 0) {
      line += "=" + std::to_string(t.number());
    } else if (t.tag == 1023 && !t.value.empty()) {
      kkt_emulator::tlv digits;
      digits.value.assign(t.value.begin() + 1, t.value.end());
      line += "=" + std::to_string(t.value[0]) + ":" + std::to_string(digits.number());
    } else if (compounds.count(t.tag) != 0) {
      std::string members;
      for (const std::string& m :
           requisites(kkt_emulator::parse_tlvs(t.value).value_or(std::vector<kkt_emulator::tlv>{})))
        members += (members.empty() ? "" : ",") + m;
      line += "{" + members + "}";
    } else if (t.tag == 1162) {
      line += "=" + to_hex(t.value);
    } else {
      line += "=" + t.text();
    }
    lines.push_back(line);
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

// The requisites of each position of a document, in the document's order.
inline std::vector<std::vector<std::string>> position_requisites(const kkt_emulator::fn_document& document) {
  std::vector<std::vector<std::string>> positions;
  for (const kkt_emulator::tlv& t : document.tags)
    if (t.tag == 1059) positions.push_back(requisites(t.children));
  return positions;
}

// The sums of a document's payments by type, "tag=kopecks", cash (1031), electronic (1081),
// prepaid (1215), credit (1216) and other (1217) in that order.
inline std::vector<std::string> payment_sums(const kkt_emulator::fn_document& document) {
  std::vector<std::string> sums;
  for (const std::uint16_t tag : {1031, 1081, 1215, 1216, 1217})
    for (const kkt_emulator::tlv& t : document.tags)
      if (t.tag == tag) sums.push_back(std::to_string(tag) + "=" + std::to_string(t.number()));
  return sums;
}

// Each position the driver registered in one request (E7) among the frames, from the `from`th
// frame on: "name: department n discount|surcharge kopecks flags n".
inline std::vector<std::string> registered_positions(const std::vector<kkt_emulator::frame_record>& frames,
                                                     std::size_t from = 0) {
  constexpr std::size_t task_header = 5;  // C1, flags, task id, two reserved bytes
  std::vector<std::string> positions;
  for (std::size_t i = from; i < frames.size(); ++i) {
    const kkt_emulator::frame_record& f = frames[i];
    if (f.direction != "in" || f.kind != "device_cmd" || f.command.size() < task_header + 5 || f.command[0] != 0xC1 ||
        f.command[task_header] != 0xE7)
      continue;
    const kkt_emulator::bytes c(f.command.begin() + task_header, f.command.end());
    kkt_emulator::receipt_position p;
    const std::size_t block =
        5 + static_cast<std::size_t>(c[1] | c[2] << 8) + static_cast<std::size_t>(c[3] | c[4] << 8);
    if (kkt_emulator::parse_position_block(c, block, p) != 0) {
      positions.push_back("(a position block the register refuses)");
      continue;
    }
    positions.push_back(p.name + ": department " + std::to_string(p.department) +
                        (p.discount ? " discount " : " surcharge ") + std::to_string(p.discount_sum) + " flags " +
                        std::to_string(p.flags));
  }
  return positions;
}

}  // namespace ts::test
