/*
 * Builds registration data and a four-document archive from constants, so that reads of the FN
 * give the same bytes on each run. load_fixed_archive first empties the old state, then adds the
 * registration, shift opening, receipt and shift closing in that order, which gives them numbers 1
 * to 4. Each computed fiscal sign is then replaced by a fixed one.
 */
#include "kkt_emulator/model/fn_fixture.h"

namespace ts::kkt_emulator {

namespace {

tlv bytes_tlv(std::uint16_t tag, bytes value) {
  tlv t;
  t.tag = tag;
  t.value = std::move(value);
  return t;
}

}  // namespace

std::vector<tlv> standing_registration_tags() {
  return {
      number_tlv(1209, ffd_1_2),
      text_tlv(1009, "г. Москва, ул. Тестовая, 1"),
      text_tlv(1018, "7701234560  "),
      text_tlv(1048, "ООО \"ТЕССЕЛ-ТЕСТ\""),
      number_tlv(1062, 0x01),
      text_tlv(1187, "Торговый зал"),
      // Ordinal 1 with its check digits for the INN above and the serial number 00106700123456.
      text_tlv(1037, "0000000001057510    "),
      number_tlv(1001, 0),
      number_tlv(1002, 0),
      text_tlv(1017, "7704211201  "),
      text_tlv(1060, "www.nalog.gov.ru"),
      text_tlv(1117, "kkt@tessel-test.ru"),
      text_tlv(1046, "ООО \"ОФД-ТЕСТ\""),
      number_tlv(1056, 0),
      number_tlv(1290, 0x100),
  };
}

void load_fixed_archive(register_model& m, const fixed_archive_options& options) {
  // A new archive also brings back the default serial number, which tag 1041 below copies, so this
  // reset has to come first.
  m.fn = fn_archive{};
  m.registrations.list.clear();
  m.exchange.tickets.clear();
  m.clock.stopped_at = fixed_archive_clock;

  // The registration holds only some of the tags a registration may carry: the others answer
  // that the FN has no data for them.
  fn_document registration;
  registration.type = fn_document_type::registration;
  registration.time = fixed_archive_start;
  registration.tags = {
      number_tlv(1209, options.ffd),
      text_tlv(1048, "ООО Ромашка"),
      text_tlv(1018, "7701234567  "),
      text_tlv(1037, "0000000001012345    "),
      number_tlv(1062, 1),
      number_tlv(1002, options.autonomous ? 1 : 0),
      number_tlv(1056, 0),
      number_tlv(1001, 0),
      number_tlv(1290, 0x0104),
      text_tlv(1017, "7704211201  "),
      number_tlv(1012, static_cast<std::uint64_t>(fixed_archive_start)),
      number_tlv(1040, 1),
      text_tlv(1041, m.fn.serial),
  };
  // This reference is good only until the next add, which may move the stored documents; all
  // changes to the registration are therefore made before the opening is added.
  fn_document& stored = m.fn.add(registration);
  stored.fiscal_sign = 1001;
  stored.tags.push_back(bytes_tlv(1077, {0x31, 0x00, 0x00, 0x00, 0x00, 0x01}));
  // The list takes its own copy of the tags, so it is made after tag 1077 is appended; a later
  // change to the stored document would not reach it.
  m.registrations.list.push_back(fn_registration{1, stored.number, stored.type, stored.tags});
  m.ever_registered = true;

  fn_document opening;
  opening.type = fn_document_type::shift_open;
  opening.time = fixed_archive_start + 5 * 60;
  opening.shift = 1;
  opening.tags = {number_tlv(1038, 1), number_tlv(1012, static_cast<std::uint64_t>(opening.time))};
  // add computes a sign of its own, so the fixed one is written over it through the returned
  // reference.
  m.fn.add(opening).fiscal_sign = 2002;

  fn_document receipt;
  receipt.type = fn_document_type::receipt;
  receipt.time = fixed_archive_start + 10 * 60;
  receipt.shift = 1;
  tlv position;
  position.tag = 1059;
  // The amounts agree: price 12345 times quantity 1000 thousandths (1.000) is the position's sum,
  // 12345, and the receipt's total in tag 1020.
  position.children = {text_tlv(1030, "Молоко"), number_tlv(1079, 12345), fvln_tlv(1023, 3, 1000),
                       number_tlv(1043, 12345), bytes_tlv(1162, {0x00, 0x05, 0x04, 0x60, 0x71, 0x22})};
  receipt.tags = {number_tlv(1054, 1), number_tlv(1020, 12345), position};
  m.fn.add(receipt).fiscal_sign = fixed_receipt_sign;
  // Has to follow the receipt's add directly, while last_number() is still 3; the other three
  // documents get no ticket.
  m.exchange.tickets[m.fn.last_number()] = 1;

  fn_document closing;
  closing.type = fn_document_type::shift_close;
  closing.time = fixed_archive_start + 20 * 60;
  closing.shift = 1;
  closing.tags = {number_tlv(1038, 1)};
  m.fn.add(closing).fiscal_sign = 4004;

  m.shift.number = 1;
}

}  // namespace ts::kkt_emulator
