// The shift's reports through the exported interface on the emulated register, read back as a
// point-of-sale program reads them: the FN's documents by getFnDocument and by the FN's
// document query, and the register's tape. A shift of every settlement, a correction and two
// forms of payment closes with the shift's totals counters, the count of its documents, the
// documents the OFD has not taken and the requisites of the user and the register; its opening
// and the report on the state of settlements carry the requisites alike.
#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <string>
#include <vector>

#include "register_session.h"

namespace {

namespace doc = ts::kkt_emulator::fn_document_type;

// A tag of a getFnDocument answer in text; what is missing when the answer has no such tag.
std::string report_tag(const QJsonObject& tags, const char* tag) {
  return tags.contains(tag) ? tags.value(tag).toVariant().toString().toStdString() : std::string("no tag ") + tag;
}
std::string compact_json(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString(); }

class shift_reports : public ts::test::register_session {
 protected:
  void SetUp() override {
    register_session::SetUp();
    start();
  }
  // A receipt of one position at 20 % VAT, paid in the forms given.
  void settle(int type, const char* name, double price, std::vector<std::pair<int, double>> payments) {
    if (type == LIBKVIT_RT_SELL_CORRECTION) set_int(1173, 0);
    ASSERT_EQ(open_receipt(type), 0) << why();
    ASSERT_EQ(register_position(name, price, 1), 0) << why();
    for (const auto& [form, sum] : payments) ASSERT_EQ(pay(form, sum), 0) << why();
    ASSERT_EQ(code(libkvit_close_receipt(handle_)), 0) << why();
  }
  // The tags of the FN's document as getFnDocument gives them.
  QJsonObject fn_document(std::uint32_t number) {
    const int result =
        process_json(R"({"type":"getFnDocument","fiscalDocumentNumber":)" + std::to_string(number) + "}");
    EXPECT_EQ(result, 0) << why();
    const QByteArray answer = QByteArray::fromStdString(get_str(LIBKVIT_PARAM_JSON_DATA));
    return QJsonDocument::fromJson(answer).object().value("documentTLV").toObject();
  }
  std::vector<std::string> tape_since(std::size_t from) const {
    const auto lines = device().tape.lines();
    return std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(std::min(from, lines.size())),
                                    lines.end());
  }
};

// The user's and the register's requisites of the FN's registration, as a report keeps them
// and prints them.
void expect_requisites(const QJsonObject& tags, const std::vector<std::string>& printed) {
  EXPECT_EQ(report_tag(tags, "1048"), "ООО \"ТЕССЕЛ-ТЕСТ\"");
  EXPECT_EQ(report_tag(tags, "1018"), "7701234560");
  EXPECT_EQ(report_tag(tags, "1009"), "г. Москва, ул. Тестовая, 1");
  EXPECT_EQ(report_tag(tags, "1187"), "Торговый зал");
  EXPECT_EQ(report_tag(tags, "1037"), "0000000001057510");
  const std::vector<std::string> lines = {"ООО \"ТЕССЕЛ-ТЕСТ\"", "ИНН 7701234560",
                                          "АДРЕС РАСЧЕТОВ г. Москва, ул. Тестовая, 1", "МЕСТО РАСЧЕТОВ Торговый зал",
                                          "РН ККТ 0000000001057510"};
  ASSERT_GE(printed.size(), 1 + lines.size());
  EXPECT_EQ(std::vector<std::string>(printed.begin() + 1, printed.begin() + 1 + lines.size()), lines)
      << "after the report's title";
}

TEST_F(shift_reports, a_shift_of_every_settlement_closes_with_its_totals_documents_and_requisites) {
  std::size_t printed = device().tape.lines().size();
  ASSERT_EQ(code(libkvit_open_shift(handle_)), 0) << why();
  const std::uint32_t opening = device().fn.last_number();
  {
    SCOPED_TRACE("the opening");
    const QJsonObject tags = fn_document(opening);
    EXPECT_EQ(report_tag(tags, "fiscalDocumentType"), "openShift");
    expect_requisites(tags, tape_since(printed));
  }

  settle(LIBKVIT_RT_SELL, "Хлеб", 123.45, {{LIBKVIT_PT_CASH, 100}, {LIBKVIT_PT_ELECTRONICALLY, 23.45}});
  settle(LIBKVIT_RT_SELL_RETURN, "Молоко", 10, {{LIBKVIT_PT_CASH, 10}});
  settle(LIBKVIT_RT_BUY, "Лом", 50, {{LIBKVIT_PT_CASH, 50}});
  settle(LIBKVIT_RT_BUY_RETURN, "Тара", 5, {{LIBKVIT_PT_ELECTRONICALLY, 5}});
  settle(LIBKVIT_RT_SELL_CORRECTION, "Соль", 7, {{LIBKVIT_PT_CASH, 7}});

  // The report on the state of settlements: the documents waiting since the opening, the first
  // of them by its number.
  printed = device().tape.lines().size();
  set_int(LIBKVIT_PARAM_REPORT_TYPE, LIBKVIT_RT_OFD_EXCHANGE_STATUS);
  ASSERT_EQ(code(libkvit_report(handle_)), 0) << why();
  const std::uint32_t state_report = device().fn.last_number();
  std::string text_of_1098;
  {
    SCOPED_TRACE("the state of settlements");
    const QJsonObject tags = fn_document(state_report);
    EXPECT_EQ(report_tag(tags, "fiscalDocumentType"), "ofdExchangeStatus");
    EXPECT_EQ(report_tag(tags, "1097"), "6");
    EXPECT_EQ(report_tag(tags, "1116"), std::to_string(opening));
    text_of_1098 = report_tag(tags, "1098");
    EXPECT_EQ(text_of_1098.find("no tag"), std::string::npos);
    expect_requisites(tags, tape_since(printed));
  }

  printed = device().tape.lines().size();
  set_int(LIBKVIT_PARAM_REPORT_TYPE, LIBKVIT_RT_CLOSE_SHIFT);
  ASSERT_EQ(code(libkvit_report(handle_)), 0) << why();
  const std::uint32_t closing = device().fn.last_number();
  const QJsonObject tags = fn_document(closing);
  EXPECT_EQ(report_tag(tags, "fiscalDocumentType"), "closeShift");
  const std::vector<std::string> z = tape_since(printed);
  expect_requisites(tags, z);
  EXPECT_EQ(report_tag(tags, "1038"), "1");
  EXPECT_EQ(report_tag(tags, "1118"), "5");
  EXPECT_EQ(report_tag(tags, "1111"), "8") << "the opening, five receipts, the state report and the closing";
  EXPECT_EQ(report_tag(tags, "1097"), "7") << "all but the closing itself wait for the OFD";
  EXPECT_EQ(text_of_1098, report_tag(tags, "1098")) << "the first waiting is still the opening";

  // The shift's totals counters: each settlement's receipts (1135), sum (1201), forms of payment
  // (cash 1136, electronic 1138) and VAT at 20 % (1139), the other forms and rates 0; the
  // corrections apart (1133, their count 1144), the receipts and corrections together (1134).
  const auto counters = [](int receipts, const char* sum, const char* cash, const char* electronic, const char* vat) {
    return std::string(R"({"1135":)") + std::to_string(receipts) + R"(,"1136":)" + cash + R"(,"1138":)" + electronic +
           R"(,"1139":)" + vat + R"(,"1140":0,"1141":0,"1142":0,"1143":0,"1183":0,"1201":)" + sum +
           R"(,"1218":0,"1219":0,"1220":0})";
  };
  const std::string none = counters(0, "0", "0", "0", "0");
  EXPECT_EQ(compact_json(tags.value("1194").toObject()),
            R"({"1129":)" + counters(1, "123.45", "100", "23.45", "20.58") + R"(,"1130":)" +
                counters(1, "10", "10", "0", "1.67") + R"(,"1131":)" + counters(1, "50", "50", "0", "8.33") +
                R"(,"1132":)" + counters(1, "5", "0", "5", "0.83") + R"(,"1133":{"1129":)" +
                counters(1, "7", "7", "0", "1.17") + R"(,"1130":)" + none + R"(,"1131":)" + none + R"(,"1132":)" +
                none + R"(,"1144":1},"1134":5})");

  // The Z report prints every settlement with its forms of payment, the correction among them.
  const auto title = std::find(z.begin(), z.end(), "СМЕНА 1");
  ASSERT_NE(title, z.end());
  const std::vector<std::string> totals = {"СМЕНА 1",
                                           "ЧЕКОВ ЗА СМЕНУ 5",
                                           "ПРИХОД 123.45",
                                           "  НАЛИЧНЫМИ 100.00",
                                           "  БЕЗНАЛИЧНЫМИ 23.45",
                                           "ВОЗВРАТ ПРИХОДА 10.00",
                                           "  НАЛИЧНЫМИ 10.00",
                                           "РАСХОД 50.00",
                                           "  НАЛИЧНЫМИ 50.00",
                                           "ВОЗВРАТ РАСХОДА 5.00",
                                           "  БЕЗНАЛИЧНЫМИ 5.00",
                                           "КОРРЕКЦИЯ ПРИХОДА 7.00",
                                           "  НАЛИЧНЫМИ 7.00",
                                           "ВНЕСЕНИЙ 0.00",
                                           "ВЫПЛАТ 0.00",
                                           "НАЛИЧНЫХ В КАССЕ 47.00",
                                           "ФД ЗА СМЕНУ 8",
                                           "НЕПЕРЕДАННЫХ ФД 7"};
  ASSERT_GE(static_cast<std::size_t>(z.end() - title), totals.size());
  EXPECT_EQ(std::vector<std::string>(title, title + static_cast<std::ptrdiff_t>(totals.size())), totals);
  EXPECT_EQ(device().fn.find(closing)->type, doc::shift_close);
}

}  // namespace
