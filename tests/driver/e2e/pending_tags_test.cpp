// A fiscal tag a point-of-sale program sets for a document waits for that document: opening the
// register, its reconnection with new settings and the queries that make no register document
// neither refuse it nor use it up, and it reaches the FN with the document. A command that does
// not write such a tag refuses it with 148, its error naming the tag and the command.
#include <functional>
#include <string>

#include "register_session.h"
#include "support/fn_requisites.h"

namespace {

using ts::kkt_emulator::fn_document;
using ts::test::tag_text;
namespace doc = ts::kkt_emulator::fn_document_type;

class pending_tags : public ts::test::register_session {
 protected:
  std::string settings_text() const {
    return R"({"Model": 500, "Port": 2, "IPAddress": "127.0.0.1", "IPPort": )" + std::to_string(register_->port()) +
           "}";
  }
};

TEST_F(pending_tags, a_tag_set_for_a_document_survives_an_open_a_reconnection_and_queries) {
  struct between_case {
    const char* what;
    int tag;
    const char* value;
    std::function<int()> between;  // what runs after the tag is set, before its document
    bool receipt;                  // the document: a receipt, else the shift's opening
  };
  const between_case cases[] = {
      {"the register opened", 1021, "Петрова А. В.",
       [this] {
         libkvit_close(handle_);
         return code(libkvit_open(handle_));
       },
       false},
      {"the status query", 1021, "Сидоров Б. В.",
       [this] {
         set_int(LIBKVIT_PARAM_DATA_TYPE, LIBKVIT_DT_STATUS);
         return code(libkvit_query_data(handle_));
       },
       false},
      {"the reconnection with new settings", 1008, "buyer@example.com",
       [this] { return code(libkvit_set_settings(handle_, ts::test::wide(settings_text()).c_str())); }, true},
      {"the FN's query of its last document", 1008, "+79990001122",
       [this] {
         set_int(LIBKVIT_PARAM_FN_DATA_TYPE, LIBKVIT_FNDT_LAST_DOCUMENT);
         return code(libkvit_fn_query_data(handle_));
       },
       true},
  };
  for (const between_case& c : cases) {
    SCOPED_TRACE(c.what);
    start();
    if (c.receipt) {
      ASSERT_EQ(code(libkvit_open_shift(handle_)), 0) << why();
    }
    const std::uint32_t before = device().fn.last_number();
    set_str(c.tag, c.value);
    ASSERT_EQ(c.between(), 0) << why();
    if (c.receipt) {
      ASSERT_EQ(sell_bread(), 0) << why();
    } else {
      ASSERT_EQ(code(libkvit_open_shift(handle_)), 0) << why();
    }
    const std::vector<fn_document> made = ts::test::documents_after(device().fn, before);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].type, c.receipt ? doc::receipt : doc::shift_open);
    EXPECT_EQ(tag_text(made[0], static_cast<std::uint16_t>(c.tag)), c.value);
    close_handle();
  }
}

TEST_F(pending_tags, a_tag_the_command_does_not_write_is_refused_with_its_name_and_the_commands) {
  start();
  const std::uint32_t before = device().fn.last_number();
  set_str(1021, "Петрова А. В.");
  set_double(LIBKVIT_PARAM_SUM, 150.50);
  EXPECT_EQ(code(libkvit_cash_income(handle_)), LIBKVIT_ERROR_FISCAL_PROPERTY_WRITE);
  EXPECT_EQ(why(), "148 Ошибка программирования реквизита: тег 1021 не записывается командой cash_income");
  EXPECT_EQ(device().fn.last_number(), before);
  EXPECT_EQ(device().counters.cash, 0u);
}

}  // namespace
