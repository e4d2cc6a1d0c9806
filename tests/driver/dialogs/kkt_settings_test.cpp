/*
 * Drives the register settings window through its real widgets against a fake register, and checks
 * what it shows, writes, exports and imports. Each test opens the window, waits for its first
 * listing, edits or imports, then reads the "write" lines of the device log or the exported file.
 * File prompts are replaced so that each choice gives one path in a temporary folder. Editors are
 * reached by setting number through item(), which expands the group first. The log is shared by
 * all windows of a test, so tests that repeat a step clear it in between.
 */
#include "dialogs/kkt_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QWheelEvent>

#include "dialogs/add_picture_in_cliche.h"
#include "dialogs/file_prompts.h"
#include "dialogs/tree_items.h"
#include "driver/dialogs/fake_register.h"
#include "driver/dialogs/modal.h"

namespace {

using ts::driver::dialogs::current_file_prompts;

// A register with one setting of each editor and a password; 70 (the MAC address) is listed but
// no group shows it.
std::vector<std::pair<int, QVariant>> register_values() {
  // Some values are chosen for their edge: 5 is not among the choices of 32, 71 has spaces that
  // get trimmed, and 184 has spaces that must survive. Numbers left out, such as 181 or 186, show
  // how an unlisted setting looks.
  return {{0, 7},
          {4, true},
          {32, 5},
          {50, 4},
          {70, QStringLiteral("00:11:22:33:44:55")},
          {71, QStringLiteral("  10.0.0.5 ")},
          {94, QStringLiteral("1234")},
          {184, QStringLiteral(" ¶3,1001¶ ")},
          {185, QStringLiteral("ЖДЕМ ВАС")}};
}

class KktSettings : public ::testing::Test {
 protected:
  // The application must exist before any widget is made. The prompts are global and the
  // replacements capture this fixture, so the old ones are saved first and put back in TearDown,
  // before the fixture is gone. They read `chosen` when called, not when installed.
  void SetUp() override {
    ts::test::ensure_application();
    device.register_settings = register_values();
    saved_prompts = current_file_prompts();
    current_file_prompts().save_file = [this](const QString&, const QString&, const QString&) { return chosen; };
    current_file_prompts().open_file = [this](const QString&, const QString&, const QString&) { return chosen; };
  }
  void TearDown() override { current_file_prompts() = saved_prompts; }

  // The dialog shown and its values loaded.
  std::unique_ptr<Kkt_settings> open_dialog() {
    auto dialog = std::make_unique<Kkt_settings>(nullptr, &link);
    dialog->show();
    // The listing runs on another thread, so the event loop has to turn while waiting. An
    // "end_read_records" line left by an earlier window would end the wait at once, hence the log
    // must be cleared before a second window is opened in the same test.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !device.log_of("end_read_records").empty(); }, 5000));
    return dialog;
  }

  // Searches the two-level tree by the number kept in the first column's user data. The group is
  // expanded on the way, because an editor is looked up right afterwards and must have been
  // created by then.
  static QTreeWidgetItem* item(Kkt_settings& d, int number) {
    auto* tree = d.findChild<QTreeWidget*>(QStringLiteral("settings_tw"));
    for (int g = 0; g < tree->topLevelItemCount(); ++g)
      for (int c = 0; c < tree->topLevelItem(g)->childCount(); ++c)
        if (tree->topLevelItem(g)->child(c)->data(0, Qt::UserRole).toInt() == number) {
          tree->expandItem(tree->topLevelItem(g));
          return tree->topLevelItem(g)->child(c);
        }
    return nullptr;
  }

  // The cast gives null when the setting has an editor of another class, so asking for the class
  // also checks the editor's type.
  template <typename W>
  static W* editor(Kkt_settings& d, int number) {
    return qobject_cast<W*>(d.findChild<QTreeWidget*>(QStringLiteral("settings_tw"))->itemWidget(item(d, number), 1));
  }

  static void click(Kkt_settings& d, const char* button) {
    d.findChild<QPushButton*>(QString::fromLatin1(button))->click();
  }

  QByteArray file_bytes() const {
    QFile f(chosen);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  QJsonObject exported_params() const { return QJsonDocument::fromJson(file_bytes()).object()["params"].toObject(); }

  // The assertion returns from this helper alone; the calling test goes on, though it is marked as
  // failed.
  void write_file(const QByteArray& bytes) {
    QFile f(chosen);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }

  // Declaration order matters here: `link` refers to `device`, and `chosen` is built from the path
  // of `folder`.
  ts::test::fake_register device;
  ts::test::direct_link link{device};
  QTemporaryDir folder;
  QString chosen = folder.path() + QStringLiteral("/Lirak3F.json");
  ts::driver::dialogs::file_prompts saved_prompts;
};

TEST_F(KktSettings, EditorsShowTheRegisterValuesByType) {
  auto dialog = open_dialog();
  EXPECT_EQ(editor<SpinBoxItem>(*dialog, 0)->value(), 7);
  EXPECT_EQ(item(*dialog, 4)->checkState(1), Qt::Checked);
  // The one choice of 32 has the value 2, so the register's 5 matches nothing and the box shows
  // its single item.
  EXPECT_EQ(editor<ComboBoxItem>(*dialog, 32)->currentText(), QStringLiteral("ЛИРАК 1.0"));  // 5 is no item
  EXPECT_EQ(editor<ComboBoxItem>(*dialog, 50)->currentText(), QStringLiteral("Упрощенная СНО (Доход минус Расход)"));
  EXPECT_EQ(editor<LineEditItem>(*dialog, 71)->text(), QStringLiteral("10.0.0.5"));
  // Unlike 71 just above, the cliche line keeps its outer spaces, since they are part of the
  // printed text.
  EXPECT_EQ(editor<LineEditItem>(*dialog, 184)->text(), QStringLiteral(" ¶3,1001¶ "));
  EXPECT_EQ(editor<LineEditItem>(*dialog, 94)->echoMode(), QLineEdit::PasswordEchoOnEdit);
  EXPECT_EQ(editor<LineEditItem>(*dialog, 181)->echoMode(), QLineEdit::PasswordEchoOnEdit);
  EXPECT_EQ(editor<LineEditItem>(*dialog, 283)->echoMode(), QLineEdit::PasswordEchoOnEdit);  // binding code
  EXPECT_EQ(editor<LineEditItem>(*dialog, 122)->echoMode(), QLineEdit::Normal);
  EXPECT_EQ(editor<LineEditItem>(*dialog, 186)->text(), QString());  // not listed: empty
  // A second expansion keeps the editors; nothing was recorded as a change.
  QWidget* first = editor<SpinBoxItem>(*dialog, 0);
  auto* tree = dialog->findChild<QTreeWidget*>(QStringLiteral("settings_tw"));
  tree->collapseItem(tree->topLevelItem(0));
  tree->expandItem(tree->topLevelItem(0));
  EXPECT_EQ(editor<SpinBoxItem>(*dialog, 0), first);
  // Filling the editors must not count as editing, not even for 32, whose shown item differs from
  // the register's value. Save then writes nothing and closes the window.
  EXPECT_TRUE(dialog->pending_values().empty());
  click(*dialog, "save_pb");
  EXPECT_TRUE(device.log_of("write").empty());
  EXPECT_FALSE(dialog->isVisible());
}

TEST_F(KktSettings, WheelChangesNoEditor) {
  auto dialog = open_dialog();
  for (QWidget* w :
       std::initializer_list<QWidget*>{editor<ComboBoxItem>(*dialog, 50), editor<SpinBoxItem>(*dialog, 0)}) {
    // One notch down, sent straight to the editor. In a plain combo box or spin box it would
    // change the value, so scrolling the tree could alter a setting unnoticed.
    QWheelEvent wheel(QPointF(5, 5), w->mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &wheel);
  }
  // The choices of 50 have the values 0, 1, 2, 4, 16 and 32, so the register's 4 sits at index 3.
  EXPECT_EQ(editor<ComboBoxItem>(*dialog, 50)->currentIndex(), 3);
  EXPECT_EQ(editor<SpinBoxItem>(*dialog, 0)->value(), 7);
  EXPECT_TRUE(dialog->pending_values().empty());
}

// Save writes the changed settings only, in ascending order; a refused one stays pending, its
// name red, and the window stays open.
TEST_F(KktSettings, SaveWritesChangesAscendingAndKeepsRefusedOnesPending) {
  device.refused_writes = {50};
  auto dialog = open_dialog();
  // The edits are made in the order 185, 50, 4, 0, the reverse of the expected writes, so the
  // order of the log can't come from the order of editing.
  QTest::keyClicks(editor<LineEditItem>(*dialog, 185), QStringLiteral("!"));
  editor<ComboBoxItem>(*dialog, 50)->setCurrentIndex(1);
  item(*dialog, 4)->setCheckState(1, Qt::Unchecked);
  editor<SpinBoxItem>(*dialog, 0)->setValue(9);
  click(*dialog, "save_pb");
  // 185 follows the refused 50, which shows that a refusal doesn't stop the remaining writes.
  EXPECT_EQ(device.log_of("write"),
            (std::vector<std::string>{"write 0=9", "write 4=false", "write 50=1", "write 185=ЖДЕМ ВАС!"}));
  EXPECT_TRUE(dialog->isVisible());
  ASSERT_EQ(dialog->pending_values().size(), 1u);
  EXPECT_EQ(dialog->pending_values().begin()->first, 50);
  EXPECT_EQ(item(*dialog, 50)->foreground(0).color(), QColor(Qt::red));
  device.refused_writes.clear();
  // With the first round of writes gone from the log, the second save can be seen to send 50 alone
  // and not the three settings already accepted.
  device.log.clear();
  click(*dialog, "save_pb");
  EXPECT_EQ(device.log_of("write"), std::vector<std::string>{"write 50=1"});
  EXPECT_FALSE(dialog->isVisible());
}

TEST_F(KktSettings, ExportHoldsTheRegisterValuesAndTheEdits) {
  auto dialog = open_dialog();
  // The export lists the register again instead of using the values loaded at opening: the file
  // must hold 8, while the editor still has 7.
  device.register_settings[0].second = 8;  // changed on the register since the window opened
  QTest::keyClicks(editor<LineEditItem>(*dialog, 185), QStringLiteral("!"));
  click(*dialog, "export_pb");
  const QJsonObject params = exported_params();
  EXPECT_EQ(params["0"].toInt(), 8);
  // Booleans are exported as numbers, true as 1; the import test takes 0 for false in the same
  // way.
  EXPECT_EQ(params["4"].toInt(), 1);
  EXPECT_EQ(params["70"].toString(), QStringLiteral("00:11:22:33:44:55"));
  EXPECT_EQ(params["71"].toString(), QStringLiteral("10.0.0.5"));
  EXPECT_EQ(params["184"].toString(), QStringLiteral(" ¶3,1001¶ "));
  EXPECT_EQ(params["185"].toString(), QStringLiteral("ЖДЕМ ВАС!"));
  // All nine listed settings are exported, including 70, which has no editor in the window.
  EXPECT_EQ(params.size(), 9);
  struct stat st {};
  ASSERT_EQ(stat(QFile::encodeName(chosen).constData(), &st), 0);
  // Readable and writable by the owner alone: the file holds passwords such as setting 94.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A listing that does not complete leaves the previous export as it was.
TEST_F(KktSettings, FailedListingKeepsThePreviousExport) {
  const QByteArray previous = "{\"params\": {\"0\": 1}}\n";
  struct row {
    const char* name;
    int fails_after;
    int end_result;
  };
  // The first row fails on the fourth record, after three were read. The second reads every
  // record, but the closing call fails, and that must count as an incomplete listing too.
  const row rows[] = {{"cut short", 3, 0}, {"cannot end", -1, -1}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    auto dialog = open_dialog();
    write_file(previous);
    // Set after the window has loaded, so that the export's listing fails and not the first one.
    device.listing_fails_after = r.fails_after;
    device.end_listing_result = r.end_result;
    click(*dialog, "export_pb");
    EXPECT_EQ(file_bytes(), previous);
    device.listing_fails_after = -1;
    device.end_listing_result = 0;
    // Without this the next row's open_dialog() would find the old "end_read_records" line and not
    // wait for its own listing.
    device.log.clear();
  }
}

// The import example: 9 = false, then cliche line 1; a name of decimal digits is the setting's
// number ("012" is 12); what is no setting number of this register, or not of the setting's type,
// is skipped.
TEST_F(KktSettings, ImportTakesOnlySettingsOfThisRegisterWithValuesOfTheirType) {
  auto dialog = open_dialog();
  // Three entries pass: 184, 9 with 0 for false, and "012" as 12. Among the rest, "50" has a
  // string where a number belongs, "71" a number where text belongs, and "0" a fraction. 65536
  // would turn into setting 0 if it were cut to 16 bits.
  write_file(R"({"params": {"184": "НОВАЯ СТРОКА", "9": 0, "007": 1, "abc": 1, "99999": 1, "65536": 1,
               "2": 1, "50": "4", "71": 5, "0": 1.5, "012": 3}})");
  click(*dialog, "import_pb");
  EXPECT_EQ(editor<LineEditItem>(*dialog, 184)->text(), QStringLiteral("НОВАЯ СТРОКА"));
  click(*dialog, "save_pb");
  EXPECT_EQ(device.log_of("write"),
            (std::vector<std::string>{"write 9=false", "write 12=3", "write 184=НОВАЯ СТРОКА"}));
}

// With the window kept open for a refused write, the settings that were written show their new
// values, also in groups first opened after the save.
TEST_F(KktSettings, AfterAPartlyRefusedSaveTheWrittenSettingsShowTheirNewValues) {
  device.refused_writes = {50};
  auto dialog = open_dialog();
  // The values come from a file, so the edits exist before this test has opened any group or
  // touched an editor.
  write_file(R"({"params": {"0": 3, "50": 1, "71": "10.0.0.9"}})");
  click(*dialog, "import_pb");
  click(*dialog, "save_pb");
  ASSERT_EQ(device.log_of("write"), (std::vector<std::string>{"write 0=3", "write 50=1", "write 71=10.0.0.9"}));
  ASSERT_TRUE(dialog->isVisible());
  // The lookup expands the group after the save, so the editor must be filled with the written 3
  // and not with the 7 loaded at opening.
  EXPECT_EQ(editor<SpinBoxItem>(*dialog, 0)->value(), 3);
  EXPECT_EQ(editor<LineEditItem>(*dialog, 71)->text(), QStringLiteral("10.0.0.9"));
  EXPECT_EQ(editor<ComboBoxItem>(*dialog, 50)->currentIndex(), 1) << "the refused one is still the edit";
  EXPECT_EQ(item(*dialog, 50)->foreground(0).color(), QColor(Qt::red));
}

TEST_F(KktSettings, ImportWithoutParamsDropsPendingEdits) {
  auto dialog = open_dialog();
  QTest::keyClicks(editor<LineEditItem>(*dialog, 185), QStringLiteral("!"));
  // The file is valid JSON but has no "params". The import still replaces the earlier edits, and
  // the editor goes back to the register's text.
  write_file(R"({"other": {}})");
  click(*dialog, "import_pb");
  EXPECT_TRUE(dialog->pending_values().empty());
  EXPECT_EQ(editor<LineEditItem>(*dialog, 185)->text(), QStringLiteral("ЖДЕМ ВАС"));
}

// The cliche line's menu: the picture chooser and the doubling mark, each recorded as an edit;
// the chooser's line is recorded also when it was cancelled and the line stayed as it was.
TEST_F(KktSettings, ClicheMenuInsertsPictureCodeAndDoubling) {
  struct row {
    const char* name;
    int setting;
    bool confirm;
    int number;  // set in the chooser before confirming, 0: as offered
    const char* expected;
  };
  // For 184 the picture number changes from 3 to 5, the alignment 1001 stays and the outer spaces
  // go. For 186 the offered number 3 is kept, and pixel alignment turns 1001 into 0. 187 isn't
  // listed, so its empty line gets the chooser's starting values, 1 and 0.
  const row rows[] = {
      {"code alone, confirmed", 184, true, 5, "¶5,1001¶"},  {"text kept around the code", 186, true, 0, "ИТОГ ¶3,0¶ "},
      {"cancel keeps the text", 185, false, 7, "ЖДЕМ ВАС"}, {"empty line", 187, true, 0, "¶1,0¶"},
      {"cancel keeps a code", 188, false, 9, "¶2,1000¶"},
  };
  // Added before the window opens, because its editors are filled from the listing made at
  // opening.
  device.register_settings.push_back({186, QStringLiteral("ИТОГ ¶3,1001¶ ")});
  device.register_settings.push_back({188, QStringLiteral("¶2,1000¶")});
  auto dialog = open_dialog();
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    auto* line = editor<LineEditItem>(*dialog, r.setting);
    // Must be armed before the slot is called: the slot runs the chooser's own event loop and
    // returns after it closes, so code placed after the call would come too late to press a
    // button.
    ts::test::when_modal<Add_picture_in_cliche>([&](Add_picture_in_cliche* chooser) {
      if (r.number != 0) chooser->findChild<QSpinBox*>(QStringLiteral("number_picture_sb"))->setValue(r.number);
      if (r.setting == 186) chooser->findChild<QRadioButton*>(QStringLiteral("alignment_pixel_rb"))->setChecked(true);
      chooser->findChild<QPushButton*>(r.confirm ? QStringLiteral("add_pb") : QStringLiteral("cancel_pb"))->click();
    });
    line->slot_add_picture();
    EXPECT_EQ(line->text(), QString::fromUtf8(r.expected));
  }
  // Cancelling left 185 as it was, so the mark is appended to the original text and gives "ЖДЕМ
  // ВАС»".
  editor<LineEditItem>(*dialog, 185)->slot_add_doubling();
  click(*dialog, "save_pb");
  EXPECT_EQ(device.log_of("write"),
            (std::vector<std::string>{"write 184=¶5,1001¶", "write 185=ЖДЕМ ВАС»", "write 186=ИТОГ ¶3,0¶ ",
                                      "write 187=¶1,0¶", "write 188=¶2,1000¶"}));
}

}  // namespace
