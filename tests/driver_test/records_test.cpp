// The requisite records over the fake core: which parameters each record sets, in which order,
// and what it forms into compound tags.

#include <gtest/gtest.h>

#include <QDateTime>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core_calls.h"
#include "fake_core/fake_core_control.h"
#include "libkvit.h"
#include "records/requisite_records.h"
#include "wrapper/kvit.h"

namespace ui = ts::driver_test::ui;

namespace {

// A leap day with differing parts: a swapped month, day, hour or minute would show both in "2024,
// 2, 29, 10, 20, 30" and in the text form "29.02.2024".
const QDateTime when(QDate(2024, 2, 29), QTime(10, 20, 30));

// Each test gets its own fixture, so it starts with a fresh wrapper and skip_ at zero. The records
// call the wrapper, the fake core logs what arrives, and the tests compare that log through
// sent().
class records_test : public ::testing::Test {
 protected:
  // The replies are scripted before the wrapper exists. A refused script is a fatal failure here,
  // and then the test body does not run.
  void SetUp() override {
    core_.reset();
    // Every formed compound tag reads back as these bytes.
    ASSERT_TRUE(core_.script("on libkvit_util_form_tlv out 65624 bytes aa01"));
    // Differs from the compound tag's aa01, so the marking test can tell which forming call
    // supplied the value of tag 1162.
    ASSERT_TRUE(core_.script("on libkvit_util_form_nomenclature out 65624 bytes 5200"));
    kvit_ = std::make_unique<Protocol::Kvit::Kvit>(QString::fromUtf8(TS_FAKE_CORE).toStdWString());
  }

  // The parameter setters and command calls since the window was made, without the handle.
  std::vector<std::string> sent() const {
    // The log also holds calls that set no parameters. Only three families of names pass the
    // filter, so the expected lists need not mention the rest.
    std::vector<std::string> lines;
    for (const std::string& line : core_.calls()) {
      // With a start position of 0, rfind can match only at the beginning of the line, so a
      // nonzero result means the line lacks that prefix.
      if (line.rfind("libkvit_set_param_", 0) != 0 && line.rfind("libkvit_util_", 0) != 0 &&
          line.rfind("libkvit_parse_", 0) != 0)
        continue;
      lines.push_back(ts::test::without_handle(line));
    }
    // skip_ counts filtered lines, so it is applied after the filter. The min keeps the erase
    // inside the vector when the log is shorter than what was skipped.
    lines.erase(lines.begin(), lines.begin() + static_cast<long>(std::min(skip_, lines.size())));
    return lines;
  }
  // sent() already leaves out the skipped lines, so adding its size moves the mark to the end of
  // the log. With 5 lines skipped and 11 logged, sent() has 6 and skip_ becomes 11. The core's own
  // log is not touched.
  void forget_calls() { skip_ += sent().size(); }

  // Declared before kvit_, so it is destroyed after the wrapper.
  ts::fake_core::control core_{TS_FAKE_CORE};
  // Held by pointer because it is made only after the replies are scripted, and one test makes it
  // again after a new script.
  std::unique_ptr<Protocol::Kvit::Kvit> kvit_;
  // Has to go back to zero together with core_.reset(), or the first lines of the new log would be
  // dropped from sent().
  std::size_t skip_ = 0;
};

// One row of the table: send runs the record's methods, and calls must match the log exactly, in
// content, order and number.
struct record_case {
  const char* name;
  std::function<void(Protocol::Kvit::Kvit&)> send;
  std::vector<std::string> calls;
};

// The records are shared between the rows and the rows run in order. The row for industry
// requisites on a position calls no build_tlv: it applies the two tags formed by the row before
// it, so it cannot be moved ahead or run alone.
TEST_F(records_test, each_record_sets_its_tags_in_order) {
  ui::CorrectionReason self, by_order;
  // The number that opens the third text becomes tag 1173: "0 - ..." gives 0 and "1 - ..." gives
  // 1. With 0 the document number "№ 5" is not sent, although it was assigned.
  self.assign(when, QStringLiteral("№ 5"), QStringLiteral("0 - Самостоятельно"));
  by_order.assign(when, QStringLiteral("№ 5"), QStringLiteral("1 - По предписанию"));

  ui::AgentData agent;
  // The phone lists cover three inputs: " " is sent as an empty text, " +7902 " is trimmed to
  // "+7902", and a null string sends nothing.
  agent.assign(QStringLiteral("Оплата"), {QStringLiteral("+7900"), QStringLiteral(" ")}, {QStringLiteral("+7901")},
               QStringLiteral("ООО Перевод"), QStringLiteral("Москва"), QStringLiteral("7700"),
               {QStringLiteral(" +7902 "), QString()}, 4);
  ui::SupplierData supplier;
  // The null name shows a difference between the targets: the receipt gets the phone alone, while
  // the position also gets 1225 with an empty text and the INN in 1226, set after the compound tag
  // is formed.
  supplier.assign(QString(), QStringLiteral("7701"), {QStringLiteral("+7903"), QString()});

  ui::BuyersData buyer, buyer_no_birth;
  // The flag after the date decides whether 1243 is sent: false here sends the birth date, true in
  // the next record leaves it out though a date is given.
  buyer.assign(QStringLiteral("Иванов"), QString(), when, false, QStringLiteral("643"), QString(), QString(),
               QStringLiteral("Тула"));
  buyer_no_birth.assign(QString(), QStringLiteral("7702"), when, true, QString(), QStringLiteral("21"),
                        QStringLiteral("4500"), QString());

  ui::OperationsRequisit operation, operation_no_value;
  // 0x100000007 is 2^32 + 7, so the low 32 bits sent in tag 1271 are 7.
  operation.assign(when, 0x100000007LL, QStringLiteral("знач"));
  operation_no_value.assign(when, 9, QString());

  ui::IndustryProps industry;
  // Starts the list that add_item then fills. The second item has no texts beyond its first: its
  // 1264 and 1265 are still sent as empty, unlike the empty texts of a buyer.
  industry.begin_assign();
  industry.add_item(when, QStringLiteral("001"), QStringLiteral("12"), QStringLiteral("a"));
  industry.add_item(when, QStringLiteral("002"), QString(), QString());

  ui::NomenclatureCodes codes;
  // An array of texts by kind of code, where the slots left empty send nothing. The tag is not one
  // fixed offset from the index: slot 2 goes to 1302, slot 13 to 1325.
  ui::NomenclatureCodes::typed_codes typed;
  typed[2] = QStringLiteral("4600000000000");  // EAN-13
  typed[13] = QStringLiteral("ф6");            // Ф.6
  codes.assign({QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("a3")}, typed);

  const std::string date = "2024, 2, 29, 10, 20, 30";
  // In the rows that form a tag and apply it, the comma operator runs build_tlv first, which
  // matters because the apply methods send the bytes it kept. Its result is dropped there; the log
  // is what is checked.
  const record_case cases[] = {
      {"correction by itself: 1178 alone",
       [&](auto& k) { self.build_tlv(k), self.apply_to_receipt(k); },
       {"set_param_datetime(1178, " + date + ")", "util_form_tlv()", "set_param_int(1173, 0)",
        "set_param_bytearray(1174, bytes:aa01, 2)"}},
      {"correction by order: 1178 and 1179",
       [&](auto& k) { by_order.build_tlv(k), by_order.apply_to_receipt(k); },
       {"set_param_datetime(1178, " + date + ")", "set_param_str(1179, \"№ 5\")", "util_form_tlv()",
        "set_param_int(1173, 1)", "set_param_bytearray(1174, bytes:aa01, 2)"}},
      {"agent on the receipt: plain tags, blank phones empty, empty ones left out",
       [&](auto& k) { agent.apply_to_receipt(k); },
       {"set_param_str(1044, \"Оплата\")", "set_param_str(1073, \"+7900\")", "set_param_str(1073, \"\")",
        "set_param_str(1005, \"Москва\")", "set_param_str(1016, \"7700\")", "set_param_str(1026, \"ООО Перевод\")",
        "set_param_str(1075, \"+7902\")", "set_param_str(1074, \"+7901\")", "set_param_int(1057, 4)"}},
      {"agent on a position: its compound tag and 1222",
       [&](auto& k) { agent.build_tlv(k), agent.apply_to_position(k); },
       {"set_param_str(1044, \"Оплата\")", "set_param_str(1073, \"+7900\")", "set_param_str(1073, \"\")",
        "set_param_str(1005, \"Москва\")", "set_param_str(1016, \"7700\")", "set_param_str(1026, \"ООО Перевод\")",
        "set_param_str(1075, \"+7902\")", "set_param_str(1074, \"+7901\")", "util_form_tlv()",
        "set_param_bytearray(1223, bytes:aa01, 2)", "set_param_int(1222, 4)"}},
      {"supplier on the receipt: the phones",
       [&](auto& k) { supplier.apply_to_receipt(k); },
       {"set_param_str(1171, \"+7903\")"}},
      {"supplier on a position: an empty name still sent",
       [&](auto& k) { supplier.build_tlv(k), supplier.apply_to_position(k); },
       {"set_param_str(1171, \"+7903\")", "set_param_str(1225, \"\")", "util_form_tlv()",
        "set_param_str(1226, \"7701\")", "set_param_bytearray(1224, bytes:aa01, 2)"}},
      {"buyer: texts that are not empty, then the birth date",
       [&](auto& k) { buyer.build_tlv(k), buyer.apply_to_receipt(k); },
       {"set_param_str(1227, \"Иванов\")", "set_param_str(1244, \"643\")", "set_param_str(1254, \"Тула\")",
        "set_param_str(1243, \"29.02.2024\")", "util_form_tlv()", "set_param_bytearray(1256, bytes:aa01, 2)"}},
      {"buyer without a birth date",
       [&](auto& k) { buyer_no_birth.build_tlv(k); },
       {"set_param_str(1228, \"7702\")", "set_param_str(1245, \"21\")", "set_param_str(1246, \"4500\")",
        "util_form_tlv()"}},
      {"buyer's name and INN alone", [&](auto& k) { buyer.apply_name_inn(k); }, {"set_param_str(1227, \"Иванов\")"}},
      {"operational requisite: the identifier's low half",
       [&](auto& k) { operation.build_tlv(k), operation.apply_to_receipt(k); },
       {"set_param_datetime(1273, " + date + ")", "set_param_int(1271, 7)", "set_param_str(1272, \"знач\")",
        "util_form_tlv()", "set_param_bytearray(1270, bytes:aa01, 2)"}},
      {"operational requisite without a value",
       [&](auto& k) { operation_no_value.build_tlv(k); },
       {"set_param_datetime(1273, " + date + ")", "set_param_int(1271, 9)", "util_form_tlv()"}},
      {"industry requisites: one compound tag per item, on the receipt",
       [&](auto& k) { industry.build_tlv(k), industry.apply_to_receipt(k); },
       {"set_param_str(1263, \"29.02.2024\")", "set_param_str(1262, \"001\")", "set_param_str(1264, \"12\")",
        "set_param_str(1265, \"a\")", "util_form_tlv()", "set_param_str(1263, \"29.02.2024\")",
        "set_param_str(1262, \"002\")", "set_param_str(1264, \"\")", "set_param_str(1265, \"\")", "util_form_tlv()",
        "set_param_bytearray(1261, bytes:aa01, 2)", "set_param_bytearray(1261, bytes:aa01, 2)"}},
      {"industry requisites on a position",
       [&](auto& k) { industry.apply_to_position(k); },
       {"set_param_bytearray(1260, bytes:aa01, 2)", "set_param_bytearray(1260, bytes:aa01, 2)"}},
      {"product codes: the automatic ones first, then the typed ones by their tags",
       [&](auto& k) { codes.apply_to_position(k); },
       {"set_param_str(65854, \"a1\")", "set_param_str(65854, \"a2\")", "set_param_str(65854, \"a3\")",
        "set_param_str(1302, \"4600000000000\")", "set_param_str(1325, \"ф6\")"}},
  };
  // All rows use the same wrapper and log, so the earlier calls are forgotten before each one.
  // EXPECT lets the remaining rows run after a mismatch.
  for (const record_case& c : cases) {
    forget_calls();
    c.send(*kvit_);
    EXPECT_EQ(sent(), c.calls) << c.name;
  }
}

// Every record is filled before it is cleared, so the test shows that clear() itself silences it,
// not merely that a new record is silent.
TEST_F(records_test, a_record_that_is_not_set_sends_nothing) {
  ui::CorrectionReason correction;
  ui::AgentData agent;
  ui::SupplierData supplier;
  ui::BuyersData buyer;
  ui::OperationsRequisit operation;
  ui::IndustryProps industry;
  ui::NomenclatureCodes codes;
  ui::MarkData mark;
  correction.assign(when, QStringLiteral("1"), QStringLiteral("1 - x"));
  agent.assign(QStringLiteral("a"), {}, {}, {}, {}, {}, {}, 1);
  supplier.assign(QStringLiteral("s"), {}, {});
  buyer.assign(QStringLiteral("b"), {}, when, false, {}, {}, {}, {});
  operation.assign(when, 1, QStringLiteral("v"));
  industry.begin_assign();
  industry.add_item(when, {}, {}, {});
  codes.assign({QStringLiteral("c")}, {});
  mark.assign(ui::MarkData::fur, QStringLiteral("RU-1"), {}, {}, {}, 0, 0, 0, 0, {}, 0);
  correction.clear(), agent.clear(), supplier.clear(), buyer.clear(), operation.clear(), industry.clear(),
      codes.clear(), mark.clear();

  Protocol::Kvit::Kvit& k = *kvit_;
  // Zero means that nothing went wrong, so a caller can build an unset record without treating it
  // as a failure.
  EXPECT_EQ(correction.build_tlv(k), 0);
  correction.apply_to_receipt(k);
  EXPECT_EQ(agent.build_tlv(k), 0);
  agent.apply_to_receipt(k), agent.apply_to_position(k);
  EXPECT_EQ(supplier.build_tlv(k), 0);
  supplier.apply_to_receipt(k), supplier.apply_to_position(k);
  EXPECT_EQ(buyer.build_tlv(k), 0);
  buyer.apply_name_inn(k), buyer.apply_to_receipt(k);
  EXPECT_EQ(operation.build_tlv(k), 0);
  operation.apply_to_receipt(k);
  EXPECT_EQ(industry.build_tlv(k), 0);
  industry.apply_to_receipt(k), industry.apply_to_position(k);
  codes.apply_to_position(k);
  EXPECT_EQ(mark.apply_to_position(k), 0);
  // No calls were forgotten in this test, so the check covers everything since the wrapper was
  // made.
  EXPECT_TRUE(sent().empty());
  // The fields stay for the dialog.
  EXPECT_EQ(agent.operation(), QStringLiteral("a"));
}

// The rows share most of the assigned values, and the kind picks which of them are sent. The
// assigned 5 reaches tag 65826 for a marking code, for instance, while raw bytes send 0 there.
TEST_F(records_test, marking_data_by_input_kind) {
  const struct {
    const char* name;
    int kind;
    // Bytes in hex parted by single blanks: "01  AA" splits into "01", an empty piece and "AA",
    // which gives 01 00 aa, three bytes.
    const char* other_data;
    const char* code;
    // How the code text is written: 1 is read as Base64, 2 as hex bytes. "MDEdMjE=" decodes to 30
    // 31 1d 32 31, that is "01", the separator 1d and "21".
    int representation;
    std::vector<std::string> calls;
  } cases[] = {
      {"fur: the control sign as a product code",
       ui::MarkData::fur,
       "",
       "",
       0,
       {"set_param_int(65695, 0)", "set_param_str(65559, \"RU-1\")", "util_form_nomenclature()",
        "set_param_bytearray(1162, bytes:5200, 2)"}},
      {"shoes: GTIN and serial number",
       ui::MarkData::shoes,
       "",
       "",
       0,
       {"set_param_int(65695, 3)", "set_param_str(65696, \"046\")", "set_param_str(65559, \"sn\")",
        "util_form_nomenclature()", "set_param_bytearray(1162, bytes:5200, 2)"}},
      {"raw bytes: a double blank is a zero byte",
       ui::MarkData::other,
       "01  AA",
       "",
       0,
       {"set_param_int(65826, 0)", "set_param_bytearray(65760, bytes:0100aa, 3)", "parse_marking_code()"}},
      {"FFD 1.2 code in Base64",
       ui::MarkData::marking_code,
       "",
       "MDEdMjE=",
       1,
       {"set_param_int(65826, 5)",
        "set_param_str(65760, \"01\x1d"
        "21\")",
        "set_param_int(65846, 2)", "set_param_int(65886, 15)", "set_param_int(65852, 0)"}},
  };
  // The mark is made anew for each row, so nothing assigned for one kind carries over to the next.
  for (const auto& c : cases) {
    ui::MarkData mark;
    mark.assign(c.kind, QStringLiteral("RU-1"), QStringLiteral("046"), QStringLiteral("sn"),
                QString::fromLatin1(c.other_data), 5, 0, 2, 15, QString::fromLatin1(c.code), c.representation);
    forget_calls();
    EXPECT_EQ(mark.apply_to_position(*kvit_), 0) << c.name;
    EXPECT_EQ(sent(), c.calls) << c.name;
  }
}

// The whole text is read before the first parameter is set: in "01 zz" the valid first byte is not
// sent either. "100" is refused as one piece, since 0x100 is 256 and does not fit in a byte.
TEST_F(records_test, a_marking_code_that_cannot_be_read_sends_nothing_and_says_why) {
  const struct {
    int kind;
    const char* other_data;
    const char* code;
    int representation;
    const char* error;
  } cases[] = {
      {ui::MarkData::other, "01 zz", "", 0, "Некорректный байт «zz»"},
      {ui::MarkData::other, "100", "", 0, "Некорректный байт «100»"},
      {ui::MarkData::marking_code, "", "30 g1", 2, "Некорректный байт «g1»"},
      {ui::MarkData::marking_code, "", "MD*E=", 1, "Некорректный Base64"},
  };
  for (const auto& c : cases) {
    ui::MarkData mark;
    mark.assign(c.kind, {}, {}, {}, QString::fromLatin1(c.other_data), 0, 0, 1, 0, QString::fromLatin1(c.code),
                c.representation);
    forget_calls();
    // Fresh for each row, so a message left by the row before cannot satisfy the check.
    QString error;
    EXPECT_EQ(mark.apply_to_position(*kvit_, &error), -1) << c.error;
    EXPECT_EQ(error, QString::fromUtf8(c.error));
    EXPECT_TRUE(sent().empty()) << c.error;
  }
}

// Forming fails by script here, so the replies set up by the fixture are reset, and the skip count
// and the wrapper are renewed with them.
TEST_F(records_test, a_compound_tag_that_cannot_be_formed_is_reported_and_not_kept) {
  core_.reset();
  skip_ = 0;
  ASSERT_TRUE(core_.script("on libkvit_util_form_tlv result -1 error 3 \"нет\""));
  kvit_ = std::make_unique<Protocol::Kvit::Kvit>(QString::fromUtf8(TS_FAKE_CORE).toStdWString());
  ui::CorrectionReason correction;
  correction.assign(when, QString(), QStringLiteral("0 - x"));
  EXPECT_EQ(correction.build_tlv(*kvit_), -1);
  // After a failure the record holds no bytes that a later apply could send as the tag.
  EXPECT_TRUE(correction.tlv().empty());

  ui::IndustryProps industry;
  industry.begin_assign();
  industry.add_item(when, {}, {}, {});
  industry.add_item(when, {}, {}, {});
  // Leaves out the failed forming call of the correction, which would otherwise make the count
  // below 2.
  forget_calls();
  EXPECT_EQ(industry.build_tlv(*kvit_), -1);
  // The second item is not tried once the first failed.
  const std::vector<std::string> calls = sent();
  // Exactly one also proves that the first item was tried. The lines are held in a variable
  // because both iterators must come from the same vector, and sent() returns a new one each time.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "util_form_tlv()"), 1);
}

// Needs no core, so it stands outside the fixture. Acceptance is what sets the time, which is null
// until then.
TEST(mark_validation, accepting_keeps_the_result_and_the_moment) {
  ui::MarkValidation check(256, 0, 2, 0x0f, QStringLiteral("code"), 0, 1.5, 3, QStringLiteral("1/2"));
  EXPECT_FALSE(check.accepted());
  EXPECT_TRUE(check.time().isNull());
  check.accept(0x1f);
  EXPECT_TRUE(check.accepted());
  // 0x1f differs from the 0x0f given to the constructor, so a value left from construction would
  // fail here.
  EXPECT_EQ(check.validation_result(), 0x1f);
  EXPECT_FALSE(check.time().isNull());
  // Being used is a state of its own: accepting a check does not mark it as used.
  EXPECT_FALSE(check.used());
}

}  // namespace
