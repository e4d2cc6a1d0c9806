/*
 * Checks, without a device, how a picture code is read out of a text line, how the picture chooser
 * offers and stores its values, and how the editors of a tree cell hand theirs over. The parser is
 * a plain function, tried on a table of lines. The chooser gets pointers to two integers of the
 * test, starts from their values and writes them back when confirmed, so the test works its
 * widgets by object name and then looks at its own variables. The editors share one tree item, and
 * each is judged by what that item holds afterwards.
 */
#include "dialogs/tree_items.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>

#include "dialogs/add_picture_in_cliche.h"
#include "driver/dialogs/fake_register.h"

namespace {

using ts::driver::dialogs::find_picture_code;

TEST(PictureCode, FoundWhereThePatternCoversTheNumber) {
  struct row {
    const char* line;
    bool found;
    int number;
    int alignment;
  };
  // ¶255,585¶ is taken while ¶106,1¶ is not, so the accepted numbers are no single range. Text
  // around a code does not matter, but both ¶ signs do. A refused line must come back with number
  // and alignment 0, not with half of what was read.
  const row rows[] = {
      {"¶3,1001¶", true, 3, 1001},   {"  ¶99,0¶  ", true, 99, 0},
      {"¶255,585¶", true, 255, 585}, {"ИТОГ ¶12,1002¶ ВСЕГО", true, 12, 1002},
      {"¶0,1001¶", false, 0, 0},     {"¶106,1¶", false, 0, 0},
      {"¶256,1¶", false, 0, 0},      {"¶3,10010¶", false, 0, 0},
      {"3,1001", false, 0, 0},       {"", false, 0, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.line);
    const auto code = find_picture_code(QString::fromUtf8(r.line));
    EXPECT_EQ(code.found, r.found);
    EXPECT_EQ(code.number, r.number);
    EXPECT_EQ(code.alignment, r.alignment);
  }
}

// What the chooser offers for the values it is given, and what confirming stores.
TEST(PictureChooser, OffersAndStores) {
  ts::test::ensure_application();
  struct row {
    const char* name;
    std::uint8_t number;
    std::uint16_t alignment;
    const char* checked;
    int offered_number;
    int offered_offset;
    bool offset_enabled;
    const char* switch_to;  // radio button clicked before confirming, or nullptr
    std::uint8_t stored_number;
    std::uint16_t stored_alignment;
  };
  // An alignment of 1000, 1001 or 1002 picks a side and disables the offset box, which then shows
  // 0; other values are offsets in pixels. With 700 the pixel button is checked, the box stops at
  // 585, and confirming stores 585.
  const row rows[] = {
      {"no code", 0, 0, "alignment_pixel_rb", 1, 0, true, nullptr, 1, 0},
      {"number above the range", 150, 1000, "alignment_left_rb", 99, 0, false, nullptr, 99, 1000},
      {"centre", 3, 1001, "alignment_center_rb", 3, 0, false, nullptr, 3, 1001},
      {"offset above the range", 4, 700, "alignment_pixel_rb", 4, 585, true, nullptr, 4, 585},
      {"pixels to right", 5, 30, "alignment_pixel_rb", 5, 30, true, "alignment_right_rb", 5, 1002},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // The chooser writes through the pointers it is given, so it gets copies and the row stays as
    // it was.
    std::uint8_t number = r.number;
    std::uint16_t alignment = r.alignment;
    Add_picture_in_cliche chooser(nullptr, &number, &alignment);
    EXPECT_TRUE(chooser.findChild<QRadioButton*>(QString::fromLatin1(r.checked))->isChecked());
    EXPECT_EQ(chooser.findChild<QSpinBox*>(QStringLiteral("number_picture_sb"))->value(), r.offered_number);
    auto* offset = chooser.findChild<QSpinBox*>(QStringLiteral("picture_pixel_sb"));
    EXPECT_EQ(offset->value(), r.offered_offset);
    EXPECT_EQ(offset->isEnabled(), r.offset_enabled);
    if (r.switch_to != nullptr) chooser.findChild<QRadioButton*>(QString::fromLatin1(r.switch_to))->click();
    chooser.findChild<QPushButton*>(QStringLiteral("add_pb"))->click();
    EXPECT_EQ(number, r.stored_number);
    EXPECT_EQ(alignment, r.stored_alignment);
  }
}

TEST(PictureChooser, CancelStoresNothing) {
  ts::test::ensure_application();
  std::uint8_t number = 3;
  std::uint16_t alignment = 1001;
  Add_picture_in_cliche chooser(nullptr, &number, &alignment);
  // Moved away from 3 first, so that a cancel that stored the choice would show.
  chooser.findChild<QSpinBox*>(QStringLiteral("number_picture_sb"))->setValue(9);
  chooser.findChild<QPushButton*>(QStringLiteral("cancel_pb"))->click();
  EXPECT_EQ(number, 3);
  EXPECT_EQ(alignment, 1001);
}

// Each editor puts its value into column 1 of its item; a list index -1 puts nothing.
TEST(TreeEditors, CopyTheirValueIntoTheItem) {
  ts::test::ensure_application();
  QTreeWidget tree;
  auto* item = new QTreeWidgetItem(&tree);
  ComboBoxItem list(item);
  list.addItem(QStringLiteral("a"), 4);
  list.addItem(QStringLiteral("b"), 16);
  list.changeItem(1);
  EXPECT_EQ(item->data(1, Qt::UserRole).toInt(), 16);
  // The item still holds 16 from the step before, which is how an untouched item is told.
  list.changeItem(-1);
  EXPECT_EQ(item->data(1, Qt::UserRole).toInt(), 16);
  SpinBoxItem number(item);
  number.setMaximum(65535);
  // The spin box cuts 70000 down to its maximum, and that value reaches the item although the text
  // passed to changeItem() is empty.
  number.setValue(70000);
  number.changeItem(QString());
  EXPECT_EQ(item->data(1, Qt::UserRole).toInt(), 65535);
  LineEditItem line(item, true);
  line.setText(QStringLiteral("ИТОГ"));
  line.slot_add_doubling();
  EXPECT_EQ(item->data(1, Qt::UserRole).toString(), QStringLiteral("ИТОГ»"));
}

}  // namespace
