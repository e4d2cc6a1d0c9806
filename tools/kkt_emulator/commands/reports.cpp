// Reports: the X report and the OFD exchange status (67), copies of the last document (95) and
// of an FN document by number (AB, 82 01 1E), the FN registrations (A8), the register's
// information, the OFD connection test and the service report (82 01 ..). Each prints on the
// tape and answers with its text; of them only the exchange status of a registered FN is a
// fiscal document.
#include "kkt_emulator/commands/documents.h"
#include "kkt_emulator/commands/families.h"
#include "kkt_emulator/commands/wire.h"
#include "kkt_emulator/model/register_errors.h"

namespace ts::kkt_emulator {

namespace {

namespace err = register_error;

bytes x_report(register_model& m) {
  std::vector<std::string> lines = {"ОТЧЕТ БЕЗ ГАШЕНИЯ", "СМЕНА " + std::to_string(m.shift.number)};
  append_lines(lines, shift_totals_lines(m));
  lines.push_back(date_time_text(m.clock.now()));
  return document_answer(m, lines);
}

// The state of the exchange with the OFD: on a registered FN a fiscal document of its own with
// the count of documents waiting (1097) and the time of the first (1098); before the
// registration a printed report only.
bytes exchange_report(register_model& m) {
  const unsent_documents unsent = unsent_of(m);
  std::vector<std::string> lines = {"ОТЧЕТ О СОСТОЯНИИ ОБМЕНА С ОФД"};
  const fn_registrations& r = m.registrations;
  if (r.current() == nullptr || r.archive_closed) {
    append_lines(lines, unsent_lines(unsent));
    lines.push_back("ФН " + m.fn.serial);
    lines.push_back(date_time_text(m.clock.now()));
    return document_answer(m, lines);
  }
  // With the user's and the register's requisites, and the number of the first document
  // waiting (1116) when one waits.
  std::vector<tlv> tags = report_requisites(m);
  const auto first_time = static_cast<std::uint64_t>(unsent.first != nullptr ? unsent.first->time : 0);
  tags.push_back(number_tlv(1097, unsent.count));
  tags.push_back(number_tlv(1098, first_time));
  if (unsent.first != nullptr) tags.push_back(number_tlv(1116, unsent.first->number));
  append_lines(lines, requisite_lines(written_with(m, tags)));
  append_lines(lines, unsent_lines(unsent));
  const fn_document& d = sign_document(m, fn_document_type::exchange_status, std::move(tags), std::move(lines));
  return document_answer(m, d.text);
}

bytes copy_of(register_model& m, const fn_document* d) {
  if (d == nullptr) return error_answer(err::invalid_data);
  std::vector<std::string> lines = {"КОПИЯ"};
  lines.insert(lines.end(), d->text.begin(), d->text.end());
  return document_answer(m, lines);
}

bytes report_67(register_model& m, const bytes& request) {
  if (request.size() != 2) return error_answer(err::invalid_length);
  switch (request[1]) {
    case 0x01:
      return x_report(m);
    case 0x09:
      return exchange_report(m);
    default:
      return error_answer(err::invalid_data);
  }
}

bytes registrations(register_model& m) {
  std::vector<std::string> lines = {"ИТОГИ РЕГИСТРАЦИЙ"};
  const auto found = m.fn.of_type(fn_document_type::registration);
  if (found.empty()) lines.push_back("РЕГИСТРАЦИЙ НЕТ");
  for (const fn_document* d : found) lines.push_back("ФД " + std::to_string(d->number) + " " + date_time_text(d->time));
  return document_answer(m, lines);
}

// 82 01 kind ...: the register's own reports.
bytes report_82(register_model& m, const bytes& request) {
  if (request.size() < 4 || request[1] != 0x01) return error_answer(err::invalid_length);
  switch (request[2]) {
    case 0x01:
      return document_answer(m, {"ИНФОРМАЦИЯ О ККТ", "ЗН ККТ " + m.serial_number, "ФН " + m.fn.serial,
                                 "ШИРИНА ПЕЧАТИ " + std::to_string(m.line.width_dots())});
    case 0x06:
      return document_answer(m, {"ТЕСТ СВЯЗИ С ОФД", "РЕЗУЛЬТАТ: ДАННЫЕ НЕ ПЕРЕДАВАЛИСЬ"});
    case 0x1E:
      if (request.size() != 7) return error_answer(err::invalid_length);
      return copy_of(m, m.fn.find(read_le(request, 3, 4)));
    case 0x1F:
      return document_answer(m, {"СЕРВИСНЫЙ ОТЧЕТ", "ДОКУМЕНТОВ В ФН " + std::to_string(m.fn.last_number())});
    default:
      return error_answer(err::invalid_data);
  }
}

// A register prints no report inside a receipt: while one is open, every report is refused
// (82), as the shift's closing is.
command_handler outside_receipts(command_handler report) {
  return [report = std::move(report)](register_model& m, const bytes& request) {
    return m.receipt.open ? error_answer(err::receipt_open) : report(m, request);
  };
}

}  // namespace

void add_report_commands(command_table& table) {
  table.add({0x67}, outside_receipts(report_67));
  table.add({0x95}, outside_receipts([](register_model& m, const bytes& request) {
              return request.size() == 1 ? copy_of(m, m.fn.last()) : error_answer(err::invalid_length);
            }));
  table.add({0xAB}, outside_receipts([](register_model& m, const bytes& request) {
              std::uint64_t number = 0;
              if (request.size() != 6 || !bcd_to_number64(request, 1, 5, number))
                return error_answer(err::invalid_length);
              return copy_of(m, number > 0xFFFFFFFFu ? nullptr : m.fn.find(static_cast<std::uint32_t>(number)));
            }));
  table.add({0xA8}, outside_receipts([](register_model& m, const bytes& request) {
              return request.size() == 1 ? registrations(m) : error_answer(err::invalid_length);
            }));
  table.add({0x82}, outside_receipts(report_82));
}

}  // namespace ts::kkt_emulator
