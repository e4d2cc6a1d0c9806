// The test program's own dialogs and every page of its window, under the program's style sheet,
// offscreen: each label, check box, radio button, group box title and button shows its whole
// text, and the dialogs keep their own font against the window's. The driver's dialogs have the
// same check in tests/driver/dialogs.

#include "support/text_fits.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QFile>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/agent_supplier_dialogs.h"
#include "dialogs/buyers_dialog.h"
#include "dialogs/calc_reg_num_dialog.h"
#include "dialogs/code_dialogs.h"
#include "dialogs/dialog_font.h"
#include "dialogs/mark_data_dialog.h"
#include "dialogs/reason_dialogs.h"
#include "driver_test/golden_hex.h"
#include "driver_test/modal_answers.h"
#include "fake_core_window.h"
#include "pages/crpt_dialogs.h"
#include "screenshot.h"
#include "support/temp_dir.h"
#include "window/about.h"
#include "window/start_up.h"

namespace ui = ts::driver_test::ui;

namespace {

using ts::test::cut_texts;
using ts::test::expect_none;
using ts::test::settle;

// The records the dialogs edit, each dialog's own.
struct dialog_inputs {
  ui::AgentData agent;
  ui::SupplierData supplier;
  ui::BuyersData buyer;
  ui::NomenclatureCodes codes;
  ui::IndustryProps industry;
  ui::OperationsRequisit operations;
  ui::MarkData mark;
  std::vector<ui::MarkValidation> history;
  int selected = -1;
  ui::RegNumData reg_num;
  ui::ReregistrationReasons reasons;
  ui::CorrectionReason correction;
  std::uint8_t ffd_1_2 = 4;
  int first = 1;
  int last = 20;
  std::uint8_t format = 0;
  bool marked_only = false;
};

struct dialog_case {
  const char* name;
  int point_size;  // the dialog font's size, 0 where the dialog takes the window's size
  std::function<QDialog*(QWidget* parent, dialog_inputs& in)> make;
};

const dialog_case dialog_cases[] = {
    {"program_about", 10,
     [](QWidget* p, dialog_inputs&) { return new ui::About(p, QStringLiteral("Версия:\n1.2.40"), nullptr); }},
    {"agent_data", 10, [](QWidget* p, dialog_inputs& in) { return new ui::AgentDataDialog(p, &in.agent); }},
    {"supplier_data", 10, [](QWidget* p, dialog_inputs& in) { return new ui::SupplierDataDialog(p, &in.supplier); }},
    {"buyers_data", 10,
     [](QWidget* p, dialog_inputs& in) { return new ui::BuyersDataDialog(p, &in.buyer, &in.ffd_1_2); }},
    {"nomenclature_code", 10,
     [](QWidget* p, dialog_inputs& in) { return new ui::NomenclatureCodeDialog(p, &in.codes); }},
    {"industry_props", 10, [](QWidget* p, dialog_inputs& in) { return new ui::IndustryPropsDialog(p, &in.industry); }},
    {"operations_requisit", 10,
     [](QWidget* p, dialog_inputs& in) { return new ui::OperationsRequisitDialog(p, &in.operations); }},
    {"mark_data", 10,
     [](QWidget* p, dialog_inputs& in) {
       return new ui::MarkDataDialog(p, &in.mark, &in.ffd_1_2, &in.history, &in.selected);
     }},
    {"calc_reg_num", 10, [](QWidget* p, dialog_inputs& in) { return new ui::CalcRegNumDialog(p, &in.reg_num); }},
    {"reason_for_reregistration", 0,
     [](QWidget* p, dialog_inputs& in) { return new ui::ReasonForReregistrationDialog(p, &in.reasons, 4); }},
    {"reasons_for_correction", 10,
     [](QWidget* p, dialog_inputs& in) { return new ui::ReasonsForCorrectionDialog(p, &in.correction); }},
    {"reading_documents_crpt", 10,
     [](QWidget* p, dialog_inputs& in) { return new ui::ReadingDocumentsCrptDialog(p, 120, &in.first, &in.last); }},
    {"save_documents_crpt", 10,
     [](QWidget* p, dialog_inputs& in) {
       return new ui::SaveDocumentsCrptDialog(p, &in.first, &in.last, &in.format, &in.marked_only);
     }},
};

TEST(text_fits_test, every_dialog_keeps_its_font_and_shows_its_texts_whole) {
  ts::test::program_window window;
  for (const dialog_case& c : dialog_cases) {
    SCOPED_TRACE(c.name);
    dialog_inputs inputs;
    std::unique_ptr<QDialog> dialog(c.make(&window, inputs));
    settle(dialog.get());
    const QString family = QString::fromLatin1(ts::driver::dialogs::dialog_font_family);
    expect_none(ts::test::foreign_fonts(dialog.get(), family, c.point_size), std::string(c.name) + ", fonts");
    expect_none(cut_texts(dialog.get()), std::string(c.name) + ", cut texts");
    ts::test::keep_screenshot(dialog.get(), (std::string("dialog_") + c.name).c_str());
  }
}

using text_fits_window_test = ts::test::fake_core_window_test;

// Each page of the stack, and each tab of a page, as the window shows it at its own size.
TEST_F(text_fits_window_test, every_page_shows_its_texts_whole) {
  ts::driver_test::apply_program_style(window_.get());
  settle(window_.get());
  auto* pages = widget<QStackedWidget>("stackedWidget");
  ASSERT_GT(pages->count(), 0);
  for (int i = 0; i < pages->count(); ++i) {
    QWidget* page = pages->widget(i);
    SCOPED_TRACE(page->objectName().toStdString());
    pages->setCurrentIndex(i);
    settle(window_.get());
    expect_none(cut_texts(page), page->objectName().toStdString());
    for (auto* tabs : page->findChildren<QTabWidget*>()) {
      for (int t = 0; t < tabs->count(); ++t) {
        tabs->setCurrentIndex(t);
        settle(window_.get());
        expect_none(cut_texts(tabs->widget(t)),
                    page->objectName().toStdString() + ", tab " + tabs->tabText(t).toStdString());
      }
    }
  }
  expect_none(cut_texts(widget("centralwidget")), "the right panel and the page buttons");
}

// The registration page is taller than the stack at the window's own size; at the window's
// smallest size it is also wider: it scrolls, and every text keeps its room.
TEST_F(text_fits_window_test, the_registration_page_scrolls_at_the_windows_smallest_size) {
  ts::driver_test::apply_program_style(window_.get());
  window_->resize(window_->minimumSize());
  widget<QStackedWidget>("stackedWidget")->setCurrentWidget(widget("pageEcrRegistration"));
  settle(window_.get());
  ASSERT_EQ(window_->size(), QSize(1024, 768));
  expect_none(cut_texts(widget("pageEcrRegistration")), "pageEcrRegistration at 1024 x 768");
}

class text_fits_archive_test : public ts::test::modal_answers_test {
 protected:
  void SetUp() override {
    modal_answers_test::SetUp();
    make_window(ts::test::fake_core_path());
  }
};

// A tax-service archive opened from its file: the list shows whole what tells its rows apart (its
// reports differ only past "Отчет о" and "Отчет об"), and the tag tree of each row its names and
// values, in their columns or in their cells' tool tips.
TEST_F(text_fits_archive_test, the_tax_service_archive_shows_its_rows_and_their_tags_whole) {
  ts::test::temp_dir folder;
  const QString path = QString::fromStdString((folder.path() / "archive.fnc").string());
  const std::vector<std::uint8_t> bytes = ts::test::golden_bytes(ts::test::golden_path("emulator_ffd11.fnc.hex"));
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
  }
  ts::driver_test::apply_program_style(window_.get());
  settle(window_.get());
  QTest::mouseClick(widget<QPushButton>("btnFnFnsPage"), Qt::LeftButton);
  answer_file(path);
  QTest::mouseClick(widget<QPushButton>("btnFnFnsOpenFile"), Qt::LeftButton);
  auto* list = widget<QTableWidget>("twFnFnsDocList");
  ASSERT_EQ(list->rowCount(), 4);
  settle(window_.get());
  ts::test::keep_screenshot(window_.get(), "page_fns_archive_opened");
  for (int row = 0; row < list->rowCount(); ++row) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row, 1)).center());
    settle(window_.get());
    expect_none(cut_texts(widget("pageFnFns")), "pageFnFns with row " + std::to_string(row) + " shown");
  }
}

}  // namespace
