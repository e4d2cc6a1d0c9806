// The read-data page and both FN archive pages end to end: the window over the loader, the
// built driver and the emulated register on 127.0.0.1 whose FN holds the fixed archive, driven
// by clicks; the files they save compared with files written by hand.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <deque>
#include <functional>

#include "driver_test/golden_hex.h"
#include "driver_test/window_fixture.h"
#include "kkt_emulator/commands/families.h"
#include "kkt_emulator/emulator.h"
#include "kkt_emulator/model/fn_fixture.h"
#include "support/temp_dir.h"

namespace {

namespace emu = ts::kkt_emulator;
using ts::test::golden_bytes;
using ts::test::golden_path;

// Answers the modal windows the window opens, one step per window, in order.
class modal_script {
 public:
  using step = std::function<void(QWidget*)>;
  modal_script() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
    timer_.start();
  }
  void then(step s) { steps_.push_back(std::move(s)); }
  bool done() const { return steps_.empty(); }

 private:
  void poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal == last_ || steps_.empty()) return;
    last_ = modal;
    step s = std::move(steps_.front());
    steps_.pop_front();
    s(modal);
  }
  QTimer timer_;
  std::deque<step> steps_;
  QPointer<QWidget> last_;
};

struct file_dialog_seen {
  QString title;
  QString filter;
  QString proposed;
};

class archive_pages_test : public ts::test::window_test {
 protected:
  void TearDown() override {
    window_test::TearDown();
    if (register_) register_->stop();
  }
  void open_on_fixed_archive(const emu::fixed_archive_options& options = {}) {
    register_ = std::make_unique<emu::emulator>();
    emu::add_open_commands(register_->commands());
    std::string why;
    ASSERT_TRUE(register_->start(&why)) << why;
    register_->change_device("1", [&options](emu::register_model& m) { emu::load_fixed_archive(m, options); });
    const QString lirak =
        QDir(QString::fromStdString(ts::test::process_config_home().str())).filePath(QStringLiteral("Lirak"));
    QDir().mkpath(lirak);
    QFile settings(QDir(lirak).filePath(QStringLiteral("settings.json")));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write(QStringLiteral(R"({"Model": 500, "Port": 2, "IPAddress": "127.0.0.1", "IPPort": %1})")
                       .arg(register_->port())
                       .toUtf8());
    settings.close();
    make_window(QString::fromUtf8(TS_LOADER).toStdWString());
    window_->show();
    QTest::mouseClick(widget<QCheckBox>("chkOpened"), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(window_->wrapper().isOpened());
  }
  void click(const char* button) { QTest::mouseClick(widget<QPushButton>(button), Qt::LeftButton); }
  void choose(const char* combo, int index) {
    auto* box = widget<QComboBox>(combo);
    box->setFocus();
    // Home, then down to the entry, as a tester steps through the list.
    QTest::keyClick(box, Qt::Key_Home);
    for (int i = 0; i < index; ++i) QTest::keyClick(box, Qt::Key_Down);
    ASSERT_EQ(box->currentIndex(), index);
  }
  // A save or open dialog answered with `path`, what it proposed kept in `seen`.
  static modal_script::step answer_file(const QString& path, file_dialog_seen* seen = nullptr) {
    return [path, seen](QWidget* w) {
      auto* dialog = qobject_cast<QFileDialog*>(w);
      ASSERT_NE(dialog, nullptr);
      if (seen != nullptr) {
        seen->title = dialog->windowTitle();
        seen->filter = dialog->nameFilters().join(QStringLiteral(";;"));
        seen->proposed = QFileInfo(dialog->selectedFiles().value(0)).fileName();
      }
      dialog->selectFile(path);
      static_cast<QDialog*>(dialog)->accept();
    };
  }
  static modal_script::step answer_box(QString* title, QString* text) {
    return [title, text](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      ASSERT_NE(box, nullptr);
      if (title != nullptr) *title = box->windowTitle();
      if (text != nullptr) *text = box->text();
      box->accept();
    };
  }
  QString scratch(const char* name) const { return QDir(dir_.path()).filePath(QString::fromLatin1(name)); }
  static std::vector<std::uint8_t> file_bytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray a = f.readAll();
    return std::vector<std::uint8_t>(a.begin(), a.end());
  }
  QString status_text() const { return window_test::status_text(); }
  void screenshot(const char* name) {
    QApplication::processEvents();
    const QPixmap picture = window_->grab();
    EXPECT_FALSE(picture.isNull());
    const QString folder = qEnvironmentVariable("TS_SCREENSHOTS");
    if (!folder.isEmpty()) {
      EXPECT_TRUE(picture.save(QDir(folder).filePath(QString::fromLatin1(name))));
    }
  }

  std::unique_ptr<emu::emulator> register_;
  QTemporaryDir dir_;
};

TEST_F(archive_pages_test, probe) {
  open_on_fixed_archive();
  click("btnReadDataPage");
  for (int index : {0, 1, 2, 3, 4, 5, 6}) {
    choose("cbTypeReadData", index);
    click("btnReadData");
    std::cerr << "== " << index << " status " << status_text().toStdString() << "\n";
  }
  auto dump_tree = [](QTreeWidget* t) {
    std::function<void(QTreeWidgetItem*, int)> rec = [&](QTreeWidgetItem* i, int l) {
      std::cerr << std::string(l * 2, ' ');
      for (int c = 0; c < t->columnCount(); ++c) std::cerr << i->text(c).toStdString() << " | ";
      std::cerr << " {" << i->data(0, Qt::UserRole).toString().toStdString() << "}\n";
      for (int k = 0; k < i->childCount(); ++k) rec(i->child(k), l + 1);
    };
    for (int k = 0; k < t->topLevelItemCount(); ++k) rec(t->topLevelItem(k), 0);
  };
  dump_tree(widget<QTreeWidget>("twReadDataDocTags"));
  dump_tree(widget<QTreeWidget>("twFnDocArchive"));
  auto dump_table = [](QTableWidget* t) {
    for (int r = 0; r < t->rowCount() && r < 20; ++r) {
      for (int c = 0; c < t->columnCount(); ++c) std::cerr << (t->item(r, c) ? t->item(r, c)->text().toStdString() : "") << " | ";
      std::cerr << "\n";
    }
  };
  dump_table(widget<QTableWidget>("twReadDataRegistration"));
  dump_table(widget<QTableWidget>("twReadDataSettings"));
  std::cerr << widget<QTextEdit>("txtReadDataCounters")->toPlainText().toStdString() << "\n--\n";
  std::cerr << widget<QTextEdit>("txtReadDataCountersUnsent")->toPlainText().toStdString() << "\n";
  std::cerr << widget<QLabel>("lblReadDataDocType")->text().toStdString() << widget<QLabel>("lblReadDataSize")->text().toStdString() << "\n";

  click("btnFnFnsPage");
  click("btnFnFnsDownload");
  std::cerr << "fns status " << status_text().toStdString() << "\n";
  modal_script script;
  script.then(answer_file(scratch("a.fnc")));
  click("btnFnFnsSaveFile");
  const auto b = file_bytes(scratch("a.fnc"));
  for (std::size_t i = 0; i < b.size(); ++i) std::cerr << QString::asprintf("%02x%s", b[i], (i % 16 == 15) ? "\n" : " ").toStdString();
  std::cerr << "\n";
}

}  // namespace
