#include "dialogs/about.h"

#include <google/protobuf/stubs/common.h>

#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QSpacerItem>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <boost/version.hpp>
#include <caf/config.hpp>

#include "dialogs/dialog_style.h"
#include "dialogs/update_check.h"

namespace {

constexpr Qt::TextInteractionFlags link_interaction =
    Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard;

QString dotted(int major, int minor, int patch) { return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(patch); }

QString anchor(const QString& target, const QString& text) {
  return QStringLiteral("<a href=\"%1\">%2</a>").arg(target.toHtmlEscaped(), text.toHtmlEscaped());
}

QLabel* link_label(const QString& target, const QString& text, QWidget* parent) {
  auto* label = new QLabel(anchor(target, text), parent);
  label->setTextFormat(Qt::RichText);
  label->setOpenExternalLinks(true);
  label->setTextInteractionFlags(link_interaction);
  return label;
}

}  // namespace

std::vector<library_info> driver_libraries() {
  return {
      {QStringLiteral("Qt"), QStringLiteral("https://www.qt.io/"), QStringLiteral(QT_VERSION_STR),
       QStringLiteral("LGPL"), QStringLiteral("https://www.gnu.org/licenses/lgpl-3.0.html")},
      {QStringLiteral("Protobuf"), QStringLiteral("https://protobuf.dev/"),
       dotted(GOOGLE_PROTOBUF_VERSION / 1000000, GOOGLE_PROTOBUF_VERSION / 1000 % 1000, GOOGLE_PROTOBUF_VERSION % 1000),
       QStringLiteral("BSD"), QStringLiteral("https://opensource.org/license/bsd-3-clause")},
      {QStringLiteral("CAF"), QStringLiteral("https://www.actor-framework.org/"),
       dotted(CAF_VERSION / 10000, CAF_VERSION / 100 % 100, CAF_VERSION % 100), QStringLiteral("BSD 3-Clause"),
       QStringLiteral("https://opensource.org/license/bsd-3-clause")},
      {QStringLiteral("Boost"), QStringLiteral("https://www.boost.org/"),
       QString::fromLatin1(BOOST_LIB_VERSION).replace(QLatin1Char('_'), QLatin1Char('.')), QStringLiteral("BSL"),
       QStringLiteral("https://www.boost.org/LICENSE_1_0.txt")},
  };
}

About::About(QWidget* parent, std::string version)
    : QDialog(parent), version_(std::move(version)), libraries_(driver_libraries()) {
  setObjectName(QStringLiteral("About"));
  setWindowTitle(QStringLiteral("О драйвере"));
  setFixedSize(500, 370);
  ts::driver::dialogs::apply_dialog_font(this);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);

  auto* main = new QVBoxLayout(this);
  auto* top = new QHBoxLayout();
  auto* logo = new QLabel(this);
  logo->setObjectName(QStringLiteral("label"));
  logo->setPixmap(QPixmap(QStringLiteral(":/image/logo.png")));
  logo->setScaledContents(false);
  logo->setTextInteractionFlags(Qt::NoTextInteraction);
  top->addWidget(logo);
  auto* contacts = new QGridLayout();
  contacts->setHorizontalSpacing(10);
  contacts->setVerticalSpacing(1);
  contacts->setColumnStretch(1, 1);
  const auto contact = [&](int row, const char* label_name, const QString& caption, const char* link_name,
                           const QString& target, const QString& text) {
    auto* label = new QLabel(caption, this);
    label->setObjectName(QString::fromLatin1(label_name));
    contacts->addWidget(label, row, 0);
    QLabel* link = link_label(target, text, this);
    link->setObjectName(QString::fromLatin1(link_name));
    contacts->addWidget(link, row, 1);
  };
  // The maker publishes no contacts of its own yet: reserved example addresses stand in.
  contact(0, "label_3", QStringLiteral("Наш Web-сайт:"), "url_home_l", QStringLiteral("https://www.example.com/"),
          QStringLiteral("www.example.com"));
  contact(1, "label_4", QStringLiteral("Информация:"), "url_info_l", QStringLiteral("mailto:info@example.com"),
          QStringLiteral("info@example.com"));
  contact(2, "label_5", QStringLiteral("Техподдержка:"), "url_support_l", QStringLiteral("mailto:support@example.com"),
          QStringLiteral("support@example.com"));
  contact(3, "label_6", QStringLiteral("Телефон тех.п:"), "phone_support", QStringLiteral("tel:+70000000000"),
          QStringLiteral("+7 000 000-00-00"));
  top->addLayout(contacts, 1);
  main->addLayout(top);

  const QString version_text = QString::fromStdString(version_);
  const auto centred = [&](const char* name, const QString& text) {
    auto* label = new QLabel(text, this);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignCenter);
    main->addWidget(label);
    return label;
  };
  centred("label_8", QStringLiteral("Драйвер ККТ"));
  centred("driver_version_l", version_text);
  centred("label_10", QStringLiteral("Графическая библиотека драйвера ККТ"));
  centred("gui_version_l", version_text);
  centred("label_12", QStringLiteral("Сторонние библиотеки:"));

  auto* table = new QTableWidget(this);
  table->setObjectName(QStringLiteral("libraries_tw"));
  table->horizontalHeader()->hide();
  table->verticalHeader()->hide();
  table->setShowGrid(false);
  table->setGridStyle(Qt::NoPen);
  table->setWordWrap(false);
  table->setCornerButtonEnabled(false);
  table->setTabKeyNavigation(false);
  table->setAutoFillBackground(false);
  table->setDropIndicatorShown(false);
  table->setDragDropOverwriteMode(false);
  table->horizontalHeader()->setMinimumSectionSize(6);
  table->verticalHeader()->setMinimumSectionSize(6);
  table->verticalHeader()->setDefaultSectionSize(26);
  table->setColumnCount(3);
  table->setColumnWidth(0, 150);
  table->setColumnWidth(1, 90);
  table->setColumnWidth(2, 150);
  table->setRowCount(static_cast<int>(libraries_.size()));
  table->setFocusPolicy(Qt::NoFocus);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  for (int row = 0; row < static_cast<int>(libraries_.size()); ++row) {
    const library_info& lib = libraries_[static_cast<std::size_t>(row)];
    QLabel* name = link_label(lib.url, lib.name, table);
    name->setFixedWidth(150);
    table->setCellWidget(row, 0, name);
    auto* version_label = new QLabel(lib.version, table);
    version_label->setFixedWidth(90);
    table->setCellWidget(row, 1, version_label);
    QLabel* licence = link_label(lib.licence_url, lib.licence, table);
    licence->setFixedWidth(150);
    table->setCellWidget(row, 2, licence);
  }
  main->addWidget(table, 1);
  centred("company_name_l", QStringLiteral("ООО «Лирак», 2021"));

  auto* buttons = new QHBoxLayout();
  auto* check = new QPushButton(QStringLiteral("Проверить обновления"), this);
  check->setObjectName(QStringLiteral("checkUpdate"));
  buttons->addWidget(check);
  buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("apply_pb"));
  buttons->addWidget(ok);
  main->addLayout(buttons);

  connect(ok, &QPushButton::clicked, this, &About::close_about);
  connect(check, &QPushButton::clicked, this, &About::check_version);
}

void About::close_about() { close(); }

QString About::get_last_version() {
  last_check_ = ts::driver::dialogs::check_for_update(this, QString::fromStdString(version_));
  return last_check_.latest;
}

void About::check_version() {
  using outcome = ts::driver::dialogs::update_check_result::outcome;
  get_last_version();
  const ts::driver::dialogs::update_check_result r = last_check_;
  const Qt::WindowFlags flags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint;
  if (r.result == outcome::newer) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Доступна новая версия драйвера ") + r.latest,
                    tr("Нажмите кнопку Ознакомиться для перехода на сайт в раздел с новым ПО и историей изменений."),
                    QMessageBox::Yes | QMessageBox::No, this, flags);
    box.setButtonText(QMessageBox::Yes, tr("Ознакомиться"));
    box.setButtonText(QMessageBox::No, tr("Закрыть"));
    box.setModal(true);
    if (box.exec() == QMessageBox::Yes) {
      const QString notes = ts::driver::dialogs::release_notes_url();
      if (!notes.isEmpty()) QDesktopServices::openUrl(QUrl(notes));
    }
    return;
  }
  const bool failed = r.result == outcome::failed;
  QMessageBox box(failed ? QMessageBox::Warning : QMessageBox::Information,
                  failed ? QStringLiteral("Проверка обновлений") : QStringLiteral("Версия драйвера ") + r.latest,
                  failed ? tr("Не удалось проверить обновления: %1").arg(r.error)
                         : tr("Вы используете самую актуальную версию драйвера."),
                  QMessageBox::Yes, this, flags);
  box.setButtonText(QMessageBox::Yes, tr("Ок"));
  box.setModal(true);
  box.exec();
}
