// The registration page over the fake core: the parameters each operation sets, in their order,
// what a refused registration leaves (nothing), and the settings written after it.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include "fake_core_window.h"
#include "libkvit.h"

namespace {

using ts::test::fake_core_path;

// A setter call as the fake core logs it: "libkvit_set_param_int(0x1001, 1062, 3)".
struct set_call {
  std::string kind;  // int, bool, str, ...
  // The id is parsed back to a number, so that the expected lists below can mix plain numbers with
  // LIBKVIT_PARAM_ constants.
  int id;
  // The value stays the text of the log: 36 for an int, and for a string the quotes belong to it,
  // so an empty string is two quote marks.
  std::string value;
  bool operator==(const set_call& o) const { return kind == o.kind && id == o.id && value == o.value; }
};

// With this operator a failed comparison prints calls as "int 1062 36"; without it googletest
// would fall back to dumping the bytes of the struct.
std::ostream& operator<<(std::ostream& out, const set_call& c) {
  return out << c.kind << " " << c.id << " " << c.value;
}

// The tests read the core's call log from the position in from_. A test that runs several cases in
// one window moves that position with forget_calls before the step it checks.
class registration_calls_test : public ts::test::fake_core_window_test {
 protected:
  // Later calls alone count: the core keeps its handles, so it is not reset between steps.
  void forget_calls() { from_ = core_.calls().size(); }
  // The opening bracket is part of the comparison, so the name has to match in full:
  // "libkvit_fn_operation" would not match a longer function name that merely begins with it.
  std::vector<std::string> calls_since(const std::string& function) const {
    std::vector<std::string> found;
    const std::vector<std::string> all = core_.calls();
    for (std::size_t i = from_; i < all.size(); ++i)
      if (all[i].compare(0, function.size() + 1, function + "(") == 0) found.push_back(all[i]);
    return found;
  }
  // Turns logged setter lines back into set_call records, in the order of the calls and with
  // repeats kept. The name has no bracket after the prefix here, because the rest of the function
  // name is the kind.
  std::vector<set_call> setters() const {
    std::vector<set_call> found;
    const std::string prefix = "libkvit_set_param_";
    const std::vector<std::string> all = core_.calls();
    for (std::size_t i = from_; i < all.size(); ++i) {
      const std::string& line = all[i];
      if (line.compare(0, prefix.size(), prefix) != 0) continue;
      const std::size_t open = line.find('(');
      // Two separators are enough: the first ends the handle, the second ends the id. Commas
      // further on belong to the value, so a string value may contain them.
      const std::size_t first = line.find(", ", open);
      const std::size_t second = line.find(", ", first + 2);
      // For "libkvit_set_param_int(0x1001, 1062, 3)" the prefix is 18 long and open is 21, which
      // gives "int". With first at 28 and second at 34 the id is the 4 characters from 30, "1062".
      // The value starts at 36 and is 38 - 34 - 3 = 1 character long: the 3 takes off the
      // separator and the closing bracket.
      found.push_back({line.substr(prefix.size(), open - prefix.size()),
                       std::stoi(line.substr(first + 2, second - first - 2)),
                       line.substr(second + 2, line.size() - second - 3)});
    }
    return found;
  }
  // The ids alone, order and repeats kept, for tests that compare the sequence before looking at
  // single values.
  std::vector<int> setter_ids() const {
    std::vector<int> ids;
    for (const set_call& c : setters()) ids.push_back(c.id);
    return ids;
  }
  template <typename W>
  W* w(const char* name) {
    return widget<W>(name);
  }
  // Has to be called before the click that opens the box. The box runs its own event loop and
  // blocks the click, and the zero timer fires inside that loop. The ASSERT leaves just the
  // lambda, not the test that called this.
  void press_ok_on_the_box() {
    QTimer::singleShot(0, [] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      box->button(QMessageBox::Ok)->click();
    });
  }

  // An index into core_.calls(). At 0 the whole log counts, so a test that never calls
  // forget_calls also sees what was logged before its own step.
  std::size_t from_ = 0;
};

TEST_F(registration_calls_test, the_requisites_go_in_their_order_and_the_operation_type_after_them) {
  const struct {
    const char* ffd;
    // The two lists differ in one place: after 1221 the 1.1 list has the single id 1057, while the
    // 1.2 list has six activity parameters there. Before and after that the order is the same.
    std::vector<int> ids;
  } cases[] = {
      {"1.1", {1209, 1060, 1009, 1018, 1048, 1062, 1117, 1108, 1109, 1110, 1126, 1193,
               1207, 1221, 1057, 1187, 1037, 1001, 1036, 1002, 1056, 1017, 1046, LIBKVIT_PARAM_FN_OPERATION_TYPE}},
      {"1.2",
       {1209,
        1060,
        1009,
        1018,
        1048,
        1062,
        1117,
        1108,
        1109,
        1110,
        1126,
        1193,
        1207,
        1221,
        LIBKVIT_PARAM_TRADE_MARKED_PRODUCTS,
        LIBKVIT_PARAM_PAWN_SHOP_ACTIVITY,
        LIBKVIT_PARAM_INSURANCE_ACTIVITY,
        LIBKVIT_PARAM_VENDING_MACHINE_ACTIVITY,
        LIBKVIT_PARAM_CATERING_ACTIVITY,
        LIBKVIT_PARAM_WHOLESALE_ACTIVITY,
        1187,
        1037,
        1001,
        1036,
        1002,
        1056,
        1017,
        1046,
        LIBKVIT_PARAM_FN_OPERATION_TYPE}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ffd);
    // Both cases run in the same window and on the same log, so without this the second case would
    // see the setters of the first as well.
    forget_calls();
    w<QComboBox>("cbFFDVersion")->setCurrentText(QString::fromLatin1(c.ffd));
    for (const char* field : {"txtFNSUrl", "txtOrganizationAddress", "txtOrganizationINN", "txtOrganizationName",
                              "txtSenderEmail", "txtOrganizationPlace", "txtRegNum", "txtOfdInn", "txtOfdName"})
      w<QLineEdit>(field)->setText(QStringLiteral("x"));
    w<QCheckBox>("chbTaxSystemUsnDR")->setChecked(true);
    w<QCheckBox>("chbTaxSystemPatent")->setChecked(true);
    w<QCheckBox>("chbAutomaticMode")->setChecked(true);
    ASSERT_TRUE(window_->set_registration_params());
    // The test sends the operation type itself, so the last id of either list comes from this
    // line. If set_registration_params sent it too, it would appear twice and the comparison would
    // fail.
    window_->wrapper().setParam(LIBKVIT_PARAM_FN_OPERATION_TYPE, 0);
    EXPECT_EQ(setter_ids(), c.ids);
    const std::vector<set_call> calls = setters();
    // The version text is not sent as it stands: "1.1" goes out as 110 and "1.2" as 120. Making
    // one side a std::string compares the text; two char pointers would compare addresses.
    EXPECT_EQ(calls[0], (set_call{"int", 1209, c.ffd == std::string("1.1") ? "110" : "120"}));
    // 1062 is at index 5 in both lists. The two tax boxes checked above go into one number: 4 + 32
    // = 36.
    EXPECT_EQ(calls[5], (set_call{"int", 1062, "36"})) << "0x04 | 0x20";
    // The terminal number of an automatic register, sent even empty.
    for (const set_call& call : calls)
      if (call.id == 1036) {
        EXPECT_EQ(call, (set_call{"str", 1036, "\"\""}));
      }
  }
}

TEST_F(registration_calls_test, empty_fields_are_not_sent_and_the_agent_tag_is_sent_as_0) {
  // The expected ids contain 1057, as the 1.1 list of the test above does, and none of the six
  // activity parameters.
  w<QComboBox>("cbFFDVersion")->setCurrentIndex(0);
  w<QCheckBox>("chbTaxSystemOsn")->setChecked(true);
  ASSERT_TRUE(window_->set_registration_params());
  // Of the 23 ids that the filled 1.1 form sends, 13 remain. The unchecked flags from 1108 to 1221
  // are still sent, and so are 1001, 1002 and 1056; what drops out is the ten ids of empty text
  // fields, among them 1036, since automatic mode is off.
  EXPECT_EQ(setter_ids(),
            (std::vector<int>{1209, 1062, 1108, 1109, 1110, 1126, 1193, 1207, 1221, 1057, 1001, 1002, 1056}));
  for (const set_call& call : setters())
    if (call.id == 1057) {
      EXPECT_EQ(call, (set_call{"int", 1057, "0"}));
    }
}

TEST_F(registration_calls_test, no_tax_system_sets_nothing_and_runs_nothing) {
  for (const char* button : {"btnRegistrationFN", "btnReregestrationFN", "btnChangeFN"}) {
    SCOPED_TRACE(button);
    forget_calls();
    // Two fields are filled so that there would be something to send. An empty setter log then
    // shows that the tax system is checked before the first parameter is set.
    w<QLineEdit>("txtOrganizationName")->setText(QStringLiteral("x"));
    w<QLineEdit>("txtFNSUrl")->setText(QStringLiteral("x"));
    press_ok_on_the_box();
    // The click returns after the message box has been closed, so the log is complete when it is
    // read below.
    w<QPushButton>(button)->click();
    EXPECT_TRUE(setters().empty());
    EXPECT_TRUE(calls_since("libkvit_fn_operation").empty());
    EXPECT_TRUE(calls_since("libkvit_write_device_setting").empty());
  }
}

TEST_F(registration_calls_test, the_settings_after_a_registration_each_carry_their_own_value) {
  const struct {
    const char* name;
    std::vector<const char*> tax_boxes;
    const char* current;
    // Setting 50 takes the value of the chosen default, not the sum of the checked boxes: with two
    // boxes checked in the first case the value is 32 alone.
    std::string setting_50;
  } cases[] = {
      {"the default by its text", {"chbTaxSystemOsn", "chbTaxSystemPatent"}, "Патент", "32"},
      {"ЕСХН", {"chbTaxSystemESHN"}, "ЕСХН", "16"},
      {"УСН доход - расход", {"chbTaxSystemUsnDR"}, "УСН доход - расход", "4"},
      // No default chosen writes 0, never the value of the setting before.
      {"no default", {"chbTaxSystemOsn"}, nullptr, "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The window is shared by the cases, so boxes left checked by the case before would otherwise
    // still count.
    for (const char* box :
         {"chbTaxSystemOsn", "chbTaxSystemUsn", "chbTaxSystemUsnDR", "chbTaxSystemESHN", "chbTaxSystemPatent"})
      w<QCheckBox>(box)->setChecked(false);
    for (const char* box : c.tax_boxes) w<QCheckBox>(box)->setChecked(true);
    if (c.current != nullptr) {
      w<QComboBox>("cbCurrentTaxSystem")->setCurrentText(QString::fromUtf8(c.current));
    } else {
      // Index -1 clears the selection of a combo box, which is how the page looks when no default
      // has been chosen.
      w<QComboBox>("cbCurrentTaxSystem")->setCurrentIndex(-1);
    }
    // The two ports differ by one, so a value written under the other port's setting number would
    // show up in the comparison.
    w<QSpinBox>("spOfdIpPort")->setValue(7790);
    w<QSpinBox>("spPortISM")->setValue(7791);
    w<QComboBox>("cbExchangeChannel")->setCurrentIndex(0);
    // Filling the widgets is not part of the step. From here the log holds what
    // write_exchange_settings does.
    forget_calls();
    ASSERT_TRUE(window_->write_exchange_settings());
    // Empty addresses are skipped; every write sets its number, then its value.
    EXPECT_EQ(setters(), (std::vector<set_call>{{"int", LIBKVIT_PARAM_SETTING_ID, "274"},
                                                {"int", LIBKVIT_PARAM_SETTING_VALUE, "7790"},
                                                {"int", LIBKVIT_PARAM_SETTING_ID, "276"},
                                                {"int", LIBKVIT_PARAM_SETTING_VALUE, "2"},
                                                {"int", LIBKVIT_PARAM_SETTING_ID, "50"},
                                                {"int", LIBKVIT_PARAM_SETTING_VALUE, c.setting_50},
                                                {"int", LIBKVIT_PARAM_SETTING_ID, "1001"},
                                                {"int", LIBKVIT_PARAM_SETTING_VALUE, "7791"}}));
    // Eight setters make four pairs of number and value, and one write belongs to each pair.
    EXPECT_EQ(calls_since("libkvit_write_device_setting").size(), 4u);
  }
}

TEST_F(registration_calls_test, the_first_refused_setting_ends_the_step) {
  // With the addresses filled, 273 and 275 are written too. The failing third write is therefore
  // 275, in the middle of the sequence.
  w<QLineEdit>("txtOfdIpAddress")->setText(QStringLiteral("127.0.0.1"));
  w<QLineEdit>("txtOfdDNS")->setText(QStringLiteral("127.0.0.53"));
  w<QLineEdit>("txtAddressISM")->setText(QStringLiteral("127.0.0.1"));
  // The third write fails.
  for (const char* step : {"on libkvit_write_device_setting result 0", "on libkvit_write_device_setting result 0",
                           "on libkvit_write_device_setting result -1 error 13 \"Неверное значение\""})
    ASSERT_TRUE(core_.script(step));
  EXPECT_FALSE(window_->write_exchange_settings());
  // The third write is attempted and counted, but no fourth follows it.
  EXPECT_EQ(core_.calls("libkvit_write_device_setting").size(), 3u);
  // Setting numbers and values alternate in the log. Picking out the numbers shows how far the
  // sequence got: 276, 50 and 1001 are never reached.
  std::vector<std::string> ids;
  for (const set_call& c : setters())
    if (c.id == LIBKVIT_PARAM_SETTING_ID) ids.push_back(c.value);
  EXPECT_EQ(ids, (std::vector<std::string>{"273", "274", "275"}));
  // The core's error code and description reach the status bar, so the user sees why the step
  // ended.
  EXPECT_EQ(status_text(), QStringLiteral("[13] Неверное значение"));
}

}  // namespace
