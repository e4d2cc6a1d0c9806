// The registration page on the emulated register: the requisites typed and checked as a tester
// does, registration under FFD 1.1 and 1.2 with the tags the FN keeps, the OFD and marking
// settings written after it in order, a refused one ending them, no tax system refused with a
// box and nothing left behind, the registration data read back, the FN closed only after the
// question and replaced by a new one, and the calculator and the reasons dialog writing back
// into the page.

#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QSpinBox>
#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "driver_test/screenshot.h"
#include "kkt_emulator/model/register_errors.h"
#include "page_session.h"

namespace {

namespace emu = ts::kkt_emulator;
using ts::driver::command_type;

// Ordinal 1 with its check part for the INN 7707083893 and the register's serial number, as the
// calculator makes it.
const char* const registration_number = "0000000001018858";

struct settings_cell {
  int setting;
  std::uint8_t table;
  std::uint16_t row;
  std::uint8_t field;
};
// The register's cells of the settings that the page writes after a registration.
const settings_cell exchange_cells[] = {{273, 19, 1, 1}, {274, 19, 1, 2},  {275, 19, 1, 3}, {276, 19, 1, 4},
                                        {50, 2, 1, 110}, {1000, 31, 1, 1}, {1001, 31, 1, 2}};

class registration_page_test : public ts::test::page_session {
 protected:
  void open(std::uint8_t ffd = 4) {
    emu::register_identity identity;
    identity.ffd_version = ffd;
    // An FN not yet registered: the page registers it first.
    open_window_on_register(identity, false);
    click("btnEcrRegistration");
  }

  // The requisites of a shop, typed into the page; the FFD chosen by its item.
  void fill_page(const char* ffd) {
    type("txtRegNum", QString::fromLatin1(registration_number));
    type("txtOrganizationName", QStringLiteral("OOO Tessel-Test"));
    type("txtOrganizationINN", QStringLiteral("7707083893"));
    type("txtOrganizationAddress", QStringLiteral("Moscow, Testovaya 1"));
    type("txtOrganizationPlace", QStringLiteral("Shop 1"));
    type("txtSenderEmail", QStringLiteral("shop@example.com"));
    check_box("chbTaxSystemOsn", true);
    check_box("chbTaxSystemUsn", true);
    widget<QComboBox>("cbCurrentTaxSystem")->setCurrentText(QStringLiteral("УСН доход"));
    widget<QComboBox>("cbFFDVersion")->setCurrentText(QString::fromLatin1(ffd));
    type("txtFNSUrl", QStringLiteral("www.nalog.gov.ru"));
    check_box("chbInternetMode", true);
    check_box("chbPrinterFlag", true);
    type("txtOfdInn", QStringLiteral("7704358518"));
    type("txtOfdName", QStringLiteral("OFD"));
    type("txtOfdIpAddress", QStringLiteral("127.0.0.1"));
    widget<QSpinBox>("spOfdIpPort")->setValue(7790);
    type("txtOfdDNS", QStringLiteral("127.0.0.53"));
    widget<QComboBox>("cbExchangeChannel")->setCurrentIndex(1);
    if (widget("txtAddressISM")->isEnabled()) {
      type("txtAddressISM", QStringLiteral("127.0.0.1"));
      widget<QSpinBox>("spPortISM")->setValue(7791);
    }
  }

  std::vector<emu::fn_registration> registrations() const { return register_->device("1").registrations.list; }
  std::set<int> tags_of(const emu::fn_registration& r) const {
    std::set<int> tags;
    for (const emu::tlv& t : r.tags) tags.insert(t.tag);
    return tags;
  }
  // The settings the register was asked to write, in order, by their number.
  std::vector<int> written_settings() const {
    std::vector<int> written;
    for (const emu::frame_record& f : register_->frames()) {
      if (f.direction != "in" || f.kind != "device_cmd" || f.command.size() < 10 || f.command[0] != 0xC1) continue;
      const emu::bytes c(f.command.begin() + 5, f.command.end());
      if (c[0] != 0x50) continue;
      for (const settings_cell& cell : exchange_cells)
        if (c[1] == cell.table && ((c[2] << 8) | c[3]) == cell.row && c[4] == cell.field)
          written.push_back(cell.setting);
    }
    return written;
  }
  emu::bytes cell(const settings_cell& at) const {
    const auto state = register_->device("1");
    const emu::setting_cell* found = state.settings.find({at.table, at.row, at.field});
    return found == nullptr ? emu::bytes() : found->value;
  }
  bool any_register_command(std::uint8_t first) const {
    for (const emu::frame_record& f : register_->frames())
      if (f.direction == "in" && f.kind == "device_cmd" && f.command.size() > 5 && f.command[0] == 0xC1 &&
          f.command[5] == first)
        return true;
    return false;
  }
};

TEST_F(registration_page_test, registration_under_each_ffd_sends_the_tags_of_that_version) {
  const std::set<int> common = {1209, 1060, 1009, 1018, 1048, 1062, 1117, 1187, 1037, 1001, 1002, 1056, 1017, 1046};
  const struct {
    const char* ffd;
    std::uint8_t register_ffd;
    std::set<int> own;
    std::uint8_t code;
    std::vector<int> settings;
  } cases[] = {
      // Agent tag 1057 also when no agent box is checked, the flags one by one; the marking
      // server's address is disabled and left empty, so not written.
      {"1.1", 3, {1057, 1108, 1109, 1110, 1126, 1193, 1207, 1221}, 3, {273, 274, 275, 276, 50, 1001}},
      // The activity flags in tag 1290 alone, no agent tag.
      {"1.2", 4, {1290}, 4, {273, 274, 275, 276, 50, 1000, 1001}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ffd);
    open(c.register_ffd);
    fill_page(c.ffd);
    register_->clear_frames();
    click("btnRegistrationFN");
    ASSERT_TRUE(succeeded()) << status_text().toStdString();
    const auto list = registrations();
    ASSERT_EQ(list.size(), 1u);
    std::set<int> expected = common;
    expected.insert(c.own.begin(), c.own.end());
    EXPECT_EQ(tags_of(list.front()), expected);
    EXPECT_EQ(list.front().tag(1209)->number(), c.code);
    EXPECT_EQ(list.front().tag(1062)->number(), 0x03u);
    EXPECT_EQ(list.front().tag(1037)->text(), registration_number);
    EXPECT_EQ(list.front().tag(1018)->text(), "7707083893");
    if (c.code == 3) {
      EXPECT_EQ(list.front().tag(1057)->number(), 0u);
      EXPECT_EQ(list.front().tag(1108)->number(), 1u);
      EXPECT_EQ(list.front().tag(1109)->number(), 0u);
    } else {
      EXPECT_EQ(list.front().tag(1290)->number(), 0x22u) << "the printer (bit 1) and the internet (bit 5)";
    }
    // The settings after it, in order; the default tax system by its text.
    EXPECT_EQ(written_settings(), c.settings);
    EXPECT_EQ(cell(exchange_cells[4]), emu::bytes{0x02}) << "УСН доход";
    EXPECT_EQ(cell(exchange_cells[3]), emu::bytes{0x05}) << "EthernetOverTransport";
    EXPECT_EQ(cell(exchange_cells[1]), (emu::bytes{0x1E, 0x6E})) << "port 7790";
    EXPECT_EQ(window_->ffd_version_code(), c.code);
    window_.reset();
    register_->stop();
  }
}

TEST_F(registration_page_test, an_automatic_register_sends_its_number_even_empty) {
  open();
  fill_page("1.2");
  check_box("chbAutomaticMode", true);
  EXPECT_TRUE(widget("txtTerminalNumber")->isEnabled());
  click("btnRegistrationFN");
  ASSERT_TRUE(succeeded()) << status_text().toStdString();
  const auto list = registrations();
  ASSERT_EQ(list.size(), 1u);
  ASSERT_NE(list.front().tag(1036), nullptr);
  EXPECT_EQ(list.front().tag(1036)->text(), "");
  EXPECT_EQ(list.front().tag(1001)->number(), 1u);
}

TEST_F(registration_page_test, no_tax_system_is_refused_with_a_box_and_leaves_nothing_for_the_next_receipt) {
  open();
  fill_page("1.2");
  check_box("chbTaxSystemOsn", false);
  check_box("chbTaxSystemUsn", false);
  EXPECT_TRUE(widget<QComboBox>("cbCurrentTaxSystem")->currentText().isEmpty());
  register_->clear_frames();
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  ASSERT_TRUE(click_and_answer("btnRegistrationFN", [&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    title = box->windowTitle();
    text = box->text();
    icon = box->icon();
    ts::test::keep_screenshot(box, "registration_no_tax_system_box");
    press(modal, QMessageBox::Ok);
  }));
  EXPECT_EQ(title, QStringLiteral("Ошибка"));
  EXPECT_EQ(text, QStringLiteral("Должна быть задана хотя бы одна система налогообложения"));
  EXPECT_EQ(icon, QMessageBox::Critical);
  EXPECT_TRUE(registrations().empty());
  EXPECT_FALSE(any_register_command(0xA6));
  EXPECT_TRUE(written_settings().empty());

  // A sale right after it carries none of the registration's tags.
  ASSERT_EQ(window_->async_func(command_type::OPEN_SHIFT), 0);
  open_receipt_with_bread(LIBKVIT_RT_SELL, 10, 1);
  pay_cash_and_close(10);
  // The FN, not registered, signs nothing: the sale is the register's non-fiscal document.
  const auto state = register_->device("1");
  EXPECT_TRUE(state.fn.documents().empty());
  ASSERT_EQ(state.non_fiscal.type, emu::fn_document_type::receipt);
  for (const emu::tlv& t : state.non_fiscal.tags)
    for (const int stray : {1209, 1060, 1009, 1018, 1048, 1062, 1117, 1187, 1037, 1017, 1046}) EXPECT_NE(t.tag, stray);
}

TEST_F(registration_page_test, a_refused_setting_ends_the_writes_after_it) {
  const struct {
    const char* name;
    int ofd_port;
    int ism_port;
    int refused_cell;  // index into exchange_cells the register refuses; -1 none
    std::vector<int> written;
    const char* status;  // how the status bar begins
  } cases[] = {
      // The driver refuses a port no port can have before anything reaches the register.
      {"an OFD port above 65535", 70000, 7791, -1, {273}, "[13] "},
      {"a marking server port above 65535", 7790, 65536, -1, {273, 274, 275, 276, 50, 1000}, "[13] "},
      {"the register refuses the default tax system", 7790, 7791, 4, {273, 274, 275, 276, 50}, "[12] "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open();
    fill_page("1.2");
    widget<QSpinBox>("spOfdIpPort")->setValue(c.ofd_port);
    widget<QSpinBox>("spPortISM")->setValue(c.ism_port);
    if (c.refused_cell >= 0) {
      const settings_cell& at = exchange_cells[c.refused_cell];
      register_->change_device("1", [&](emu::register_model& m) {
        m.settings.failing_write = emu::cell_address{at.table, at.row, at.field};
        m.settings.failing_write_error = emu::register_error::invalid_mode;
      });
    }
    register_->clear_frames();
    click("btnRegistrationFN");
    EXPECT_EQ(registrations().size(), 1u) << "the registration itself went through";
    EXPECT_EQ(written_settings(), c.written);
    EXPECT_EQ(status_style(), QStringLiteral("color: red"));
    EXPECT_TRUE(status_text().startsWith(QString::fromLatin1(c.status))) << status_text().toStdString();
    // The FFD version is read again all the same.
    EXPECT_EQ(window_->ffd_version_code(), 4);
    window_.reset();
    register_->stop();
  }
}

TEST_F(registration_page_test, the_registration_data_read_back_fill_the_page) {
  const struct {
    const char* ffd;
    std::uint8_t register_ffd;
    std::vector<const char*> checked;  // beyond the requisites' own
    std::vector<const char*> unchecked;
  } cases[] = {
      // FFD 1.2: the activity flags from tag 1290, the marking server's settings read.
      {"1.2", 4, {"chbMarkedGoodsMode", "chbGetWholesaleMode"}, {"chbPawnshopMode", "chbAttributeAgent"}},
      // FFD 1.1: the flags one by one and the agent bits of tag 1057.
      {"1.1", 3, {"chbAttributePaymentAgent", "chbAttributeAgent", "chbLotteryMode"}, {"chbAttributeBankAgent"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ffd);
    open(c.register_ffd);
    fill_page(c.ffd);
    for (const char* box : c.checked) check_box(box, true);
    check_box("chbTaxSystemESHN", true);
    widget<QComboBox>("cbCurrentTaxSystem")->setCurrentText(QStringLiteral("ЕСХН"));
    click("btnRegistrationFN");
    ASSERT_TRUE(succeeded()) << status_text().toStdString();

    // A fresh window on the same register, its page empty.
    window_.reset();
    make_window(QString::fromUtf8(TS_LOADER).toStdWString());
    ts::driver_test::apply_program_style(window_.get());
    window_->resize(1300, 1000);
    window_->show();
    widget<QCheckBox>("chkOpened")->setChecked(true);
    click("btnEcrRegistration");
    ASSERT_TRUE(widget<QLineEdit>("txtRegNum")->text().isEmpty());
    click("btnFNReadRegistrationData");
    ASSERT_TRUE(succeeded()) << status_text().toStdString();
    const struct {
      const char* field;
      const char* text;
    } fields[] = {{"txtRegNum", registration_number},
                  {"txtOrganizationName", "OOO Tessel-Test"},
                  {"txtOrganizationINN", "7707083893"},
                  {"txtOrganizationAddress", "Moscow, Testovaya 1"},
                  {"txtOrganizationPlace", "Shop 1"},
                  {"txtSenderEmail", "shop@example.com"},
                  {"txtFNSUrl", "www.nalog.gov.ru"},
                  {"txtOfdInn", "7704358518"},
                  {"txtOfdName", "OFD"},
                  {"txtOfdIpAddress", "127.0.0.1"},
                  {"txtOfdDNS", "127.0.0.53"}};
    for (const auto& f : fields) EXPECT_EQ(widget<QLineEdit>(f.field)->text(), QString::fromLatin1(f.text)) << f.field;
    std::vector<const char*> checked = {"chbTaxSystemOsn", "chbTaxSystemUsn", "chbTaxSystemESHN", "chbInternetMode",
                                        "chbPrinterFlag"};
    checked.insert(checked.end(), c.checked.begin(), c.checked.end());
    for (const char* box : checked) EXPECT_TRUE(widget<QCheckBox>(box)->isChecked()) << box;
    std::vector<const char*> unchecked = {"chbTaxSystemUsnDR", "chbTaxSystemPatent", "chbBSOMode",
                                          "chbServiceMode",    "chbAutomaticMode",   "chbAutonomousMode"};
    unchecked.insert(unchecked.end(), c.unchecked.begin(), c.unchecked.end());
    for (const char* box : unchecked) EXPECT_FALSE(widget<QCheckBox>(box)->isChecked()) << box;
    EXPECT_EQ(widget<QComboBox>("cbCurrentTaxSystem")->currentText(), QStringLiteral("ЕСХН"));
    EXPECT_EQ(widget<QComboBox>("cbFFDVersion")->currentText(), QString::fromLatin1(c.ffd));
    EXPECT_EQ(widget<QSpinBox>("spOfdIpPort")->value(), 7790);
    EXPECT_EQ(widget<QComboBox>("cbExchangeChannel")->currentIndex(), 1);
    if (c.register_ffd == 4) {
      EXPECT_EQ(widget<QLineEdit>("txtAddressISM")->text(), QStringLiteral("127.0.0.1"));
      EXPECT_EQ(widget<QSpinBox>("spPortISM")->value(), 7791);
      ts::test::keep_screenshot(widget("pageEcrRegistration"), "page_registration_read_back");
    } else {
      // Under FFD 1.1 the marking server's settings are not read.
      EXPECT_TRUE(widget<QLineEdit>("txtAddressISM")->text().isEmpty());
      EXPECT_EQ(widget<QSpinBox>("spPortISM")->value(), 0);
    }
    window_.reset();
    register_->stop();
  }
}

// "Считать" from an FN whose registration holds no FNS site (1060), then "Перерегистрация": the
// driver names the tag the FN's registration lacked, and nothing is registered.
TEST_F(registration_page_test, a_re_registration_missing_a_required_tag_names_it) {
  open_window_on_register({}, true);
  click("btnEcrRegistration");
  register_->change_device("1", [](emu::register_model& m) {
    auto& tags = m.registrations.list.back().tags;
    tags.erase(std::remove_if(tags.begin(), tags.end(), [](const emu::tlv& t) { return t.tag == 1060; }), tags.end());
  });
  click("btnFNReadRegistrationData");
  ASSERT_TRUE(succeeded()) << status_text().toStdString();
  ASSERT_TRUE(widget<QLineEdit>("txtFNSUrl")->text().isEmpty());
  click("btnReregestrationFN");
  EXPECT_EQ(status_style(), QStringLiteral("color: red"));
  EXPECT_EQ(status_text(), QStringLiteral("[8] Не найден обязательный параметр: 1060"));
  EXPECT_EQ(registrations().size(), 1u);
  EXPECT_FALSE(any_register_command(0xA6)) << "nothing registered";
}

// The register's OFD channel (setting 276) read into the page and written back after a
// re-registration: a channel the box lists shows as its item; one it does not list shows as none
// and goes back as it was read, not as the other item.
TEST_F(registration_page_test, the_ofd_channel_goes_back_as_the_register_holds_it) {
  const struct {
    const char* name;
    std::optional<std::uint8_t> channel;  // the register's own start when none
    int index;
    std::uint8_t written;
  } cases[] = {
      {"the register's start", std::nullopt, 0, 2},
      {"through the driver", 5, 1, 5},
      {"a channel the box does not list", 1, -1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    emu::register_identity identity;
    if (c.channel) identity.ofd_channel = *c.channel;
    open_window_on_register(identity, true);
    click("btnEcrRegistration");
    click("btnFNReadRegistrationData");
    ASSERT_TRUE(succeeded()) << status_text().toStdString();
    EXPECT_EQ(widget<QComboBox>("cbExchangeChannel")->currentIndex(), c.index);
    register_->clear_frames();
    click("btnReregestrationFN");
    ASSERT_TRUE(succeeded()) << status_text().toStdString();
    const std::vector<int> written = written_settings();
    EXPECT_NE(std::find(written.begin(), written.end(), 276), written.end());
    EXPECT_EQ(cell(exchange_cells[3]), emu::bytes{c.written});
    window_.reset();
    register_->stop();
  }
}

TEST_F(registration_page_test, re_registration_and_fn_change_send_the_reasons_and_closing_asks_first) {
  open();
  fill_page("1.2");
  click("btnRegistrationFN");
  ASSERT_TRUE(succeeded()) << status_text().toStdString();
  widget<QDoubleSpinBox>("sbReasonReregistration")->setValue(2147483652.0);  // bits 31 and 2
  click("btnReregestrationFN");
  ASSERT_TRUE(succeeded()) << status_text().toStdString();
  const auto list = registrations();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].tag(1205), nullptr);
  ASSERT_NE(list[1].tag(1205), nullptr);
  EXPECT_EQ(list[1].tag(1205)->number(), 0x80000004u);

  const struct {
    QMessageBox::StandardButton answer;
    bool closed;
  } answers[] = {{QMessageBox::No, false}, {QMessageBox::Yes, true}};
  for (const auto& a : answers) {
    QString title, text, yes, no;
    ASSERT_TRUE(click_and_answer("btnCloseFN", [&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(box, nullptr);
      title = box->windowTitle();
      text = box->text();
      yes = box->button(QMessageBox::Yes)->text();
      no = box->button(QMessageBox::No)->text();
      if (a.answer == QMessageBox::No) ts::test::keep_screenshot(box, "registration_close_fn_question");
      press(modal, a.answer);
    }));
    EXPECT_EQ(title, QStringLiteral("Предупреждение"));
    EXPECT_EQ(text, QStringLiteral("Вы точно хотите закрыть ФН?\n(После закрытия необходимо перезагрузить ККТ)"));
    EXPECT_EQ(yes, QStringLiteral("Да"));
    EXPECT_EQ(no, QStringLiteral("Нет"));
    EXPECT_EQ(register_->device("1").registrations.archive_closed, a.closed);
  }
  EXPECT_TRUE(succeeded()) << status_text().toStdString();

  // The FN replaced: a new one put in after the old one's archive was closed takes the
  // replacement as its first registration.
  ASSERT_TRUE(register_->change_device("1", [](emu::register_model& m) { emu::put_in_new_fn(m, "9999078900054321"); }));
  widget<QDoubleSpinBox>("sbReasonReregistration")->setValue(1);
  click("btnChangeFN");
  ASSERT_TRUE(succeeded()) << status_text().toStdString();
  const auto replaced = registrations();
  ASSERT_EQ(replaced.size(), 1u);
  ASSERT_NE(replaced[0].tag(1205), nullptr);
  EXPECT_EQ(replaced[0].tag(1205)->number(), 1u);
}

TEST_F(registration_page_test, the_calculator_takes_the_serial_number_and_writes_the_number_back) {
  open();
  type("txtRegNum", QStringLiteral("1"));
  const struct {
    const char* button;
    const char* field;
  } runs[] = {{"btnCancel", "1"}, {"btnApply", "0000000001018858"}};
  for (const auto& run : runs) {
    QString serial;
    ASSERT_TRUE(click_and_answer("btnCalcRegNum", [&](QWidget* modal) {
      auto* dialog = qobject_cast<QDialog*>(modal);
      ASSERT_NE(dialog, nullptr);
      serial = dialog->findChild<QLineEdit*>(QStringLiteral("txtSerialNumber"))->text();
      QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("txtINN")), QStringLiteral("7707083893"));
      if (std::string(run.button) == "btnApply") ts::test::keep_screenshot(dialog, "calc_reg_num_dialog_filled");
      QTest::mouseClick(dialog->findChild<QPushButton*>(QString::fromLatin1(run.button)), Qt::LeftButton);
    }));
    EXPECT_EQ(serial, QStringLiteral("00106700123456"));
    EXPECT_EQ(widget<QLineEdit>("txtRegNum")->text(), QString::fromLatin1(run.field)) << run.button;
  }
}

TEST_F(registration_page_test, the_reasons_dialog_writes_the_bit_set_back) {
  const struct {
    std::uint8_t ffd;
    double value;
    std::vector<int> clicked;
    const char* button;
    double result;
  } cases[] = {
      {3, 2147483653.0, {1}, "btnApply", 2147483655.0},   // bits 31, 2, 0 and 1 added
      {3, 2147483653.0, {1}, "btnCancel", 2147483653.0},  // unchanged
      {4, 98309.0, {}, "btnApply", 5.0},                  // FFD 1.2: bits 15 and 16 go
      {3, 4290772992.0, {}, "btnApply", 2147483648.0},    // bits 22 to 30 go, 31 stays
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    open(c.ffd);
    widget<QDoubleSpinBox>("sbReasonReregistration")->setValue(c.value);
    ASSERT_TRUE(click_and_answer("btnReasonReregistration", [&](QWidget* modal) {
      auto* dialog = qobject_cast<QDialog*>(modal);
      ASSERT_NE(dialog, nullptr);
      for (const int bit : c.clicked)
        QTest::mouseClick(dialog->findChild<QCheckBox*>(QStringLiteral("chbReason%1").arg(bit)), Qt::LeftButton);
      QTest::mouseClick(dialog->findChild<QPushButton*>(QString::fromLatin1(c.button)), Qt::LeftButton);
    }));
    EXPECT_EQ(widget<QDoubleSpinBox>("sbReasonReregistration")->value(), c.result);
    window_.reset();
    register_->stop();
  }
}

}  // namespace
