// The cashier a point-of-sale program logs in is named in every fiscal document the register
// forms after the login: in the report of the shift that the first receipt opens and in that
// receipt alike, whether the login came through the exported call or with a JSON task's
// operator; a later login names another cashier from then on.
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "register_session.h"
#include "support/fn_requisites.h"

namespace {

using ts::kkt_emulator::fn_document;
using ts::test::documents_after;
using ts::test::tag_text;
namespace doc = ts::kkt_emulator::fn_document_type;

class cashier_session : public ts::test::register_session {
 protected:
  int log_in(const std::string& name, const std::string& inn) {
    set_str(1021, name);
    if (!inn.empty()) set_str(1203, inn);
    return code(libkvit_operator_login(handle_));
  }
  int sell_by_json(const std::string& name, const std::string& inn) {
    const std::string task = R"({"type":"sell","operator":{"name":")" + name + R"(","vatin":")" + inn +
                             R"("},"items":[{"type":"position","name":"Хлеб","price":45.5,"quantity":1,"amount":45.5,)"
                             R"("tax":{"type":"vat20"}}],"payments":[{"type":"cash","sum":50}]})";
    return process_json(task);
  }
};

struct login_path {
  const char* name;
  std::function<int(const std::string& name, const std::string& inn)> sell;
};

TEST_F(cashier_session, the_report_of_the_shift_a_receipt_opens_and_the_receipt_both_name_the_cashier) {
  const login_path paths[] = {
      {"the exported login",
       [this](const std::string& name, const std::string& inn) {
         if (int failed = log_in(name, inn)) return failed;
         return sell_bread();
       }},
      {"a json sale's operator",
       [this](const std::string& name, const std::string& inn) { return sell_by_json(name, inn); }},
  };
  for (const login_path& path : paths) {
    SCOPED_TRACE(path.name);
    start();
    ASSERT_FALSE(device().shift.open);
    const std::uint32_t before = device().fn.last_number();
    ASSERT_EQ(path.sell("Петрова А. В.", "770123456789"), 0) << why();

    const std::vector<fn_document> signed_now = documents_after(device().fn, before);
    ASSERT_EQ(signed_now.size(), 2u);
    EXPECT_EQ(signed_now[0].type, doc::shift_open);
    EXPECT_EQ(signed_now[1].type, doc::receipt);
    for (const fn_document& d : signed_now) {
      SCOPED_TRACE(d.number);
      EXPECT_EQ(tag_text(d, 1021), "Петрова А. В.");
      EXPECT_EQ(tag_text(d, 1203), "770123456789");
    }

    // The next cashier's login names that cashier alone: the INN of the one before is not kept.
    const std::uint32_t first_receipt = device().fn.last_number();
    ASSERT_EQ(path.sell("Сидоров Б.", ""), 0) << why();
    const std::vector<fn_document> second = documents_after(device().fn, first_receipt);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(tag_text(second[0], 1021), "Сидоров Б.");
    EXPECT_EQ(second[0].tag(1203), nullptr);
    close_handle();
  }
}

// A receipt without a login of its own is the logged-in cashier's too, and so is the shift's
// closing; a login the register refuses (a name past 64 characters) leaves no cashier to name.
TEST_F(cashier_session, the_cashier_stays_until_the_next_login_and_a_refused_login_names_nobody) {
  start();
  ASSERT_EQ(log_in("Петрова А. В.", "770123456789"), 0) << why();
  ASSERT_EQ(code(libkvit_open_shift(handle_)), 0) << why();
  ASSERT_EQ(sell_bread(), 0) << why();
  ASSERT_EQ(sell_bread(), 0) << why();
  set_int(LIBKVIT_PARAM_REPORT_TYPE, LIBKVIT_RT_CLOSE_SHIFT);
  ASSERT_EQ(code(libkvit_report(handle_)), 0) << why();
  const std::vector<fn_document> shift = documents_after(device().fn, device().fn.last_number() - 4);
  ASSERT_EQ(shift.size(), 4u);
  EXPECT_EQ(shift.back().type, doc::shift_close);
  for (const fn_document& d : shift) EXPECT_EQ(tag_text(d, 1021), "Петрова А. В.") << d.number;

  EXPECT_EQ(log_in(std::string(65, 'K'), ""), LIBKVIT_ERROR_INCORRECT_DATA);
  const std::uint32_t before = device().fn.last_number();
  ASSERT_EQ(sell_bread(), 0) << why();
  for (const fn_document& d : documents_after(device().fn, before)) EXPECT_EQ(d.tag(1021), nullptr) << d.number;
}

// A JSON task whose operator the register refuses (a name one past the 64 characters of 1021)
// makes no document: it answers the login's error, and the FN signs nothing.
TEST_F(cashier_session, a_json_task_whose_operator_the_register_refuses_makes_no_document) {
  start();
  const std::string name = "Константинопольский-Задунайский Александр Вениаминович, кассир!!";
  ASSERT_EQ(QString::fromStdString(name).size(), 64);
  const std::pair<const char*, std::string> tasks[] = {
      {"a sale", R"({"type":"sell","items":[{"type":"position","name":"Хлеб","price":45.5,"quantity":1,)"
                 R"("amount":45.5,"tax":{"type":"vat20"}}],"payments":[{"type":"cash","sum":50}],"operator":)"},
      {"the shift's opening", R"({"type":"openShift","operator":)"},
      {"a cash income", R"({"type":"cashIn","cashSum":150.5,"operator":)"},
  };
  for (const auto& [what, task] : tasks) {
    SCOPED_TRACE(what);
    const std::uint32_t before = device().fn.last_number();
    EXPECT_EQ(process_json(task + R"({"name":")" + name + R"(K"}})"), LIBKVIT_ERROR_INCORRECT_DATA) << why();
    EXPECT_EQ(device().fn.last_number(), before);
    EXPECT_FALSE(device().shift.open);
    EXPECT_EQ(device().counters.cash, 0u);
  }
  // At 64 characters the register takes the name.
  ASSERT_EQ(process_json(std::string(tasks[1].second) + R"({"name":")" + name + R"("}})"), 0) << why();
  ASSERT_NE(device().fn.last(), nullptr);
  EXPECT_EQ(tag_text(*device().fn.last(), 1021), name);
}

}  // namespace
