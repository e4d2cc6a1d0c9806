#include "dialogs/qt_texts.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLibraryInfo>
#include <QTranslator>

namespace ts::driver::dialogs {
namespace {

// The translation of Qt's own widgets, or null where it is not installed.
std::unique_ptr<QTranslator> russian_qt_texts() {
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(QStringLiteral("qtbase_ru"), QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
    return nullptr;
  return translator;
}

// While it lives, the application does not hear of a change of its translations, so it does not
// pass the change on to its windows.
class language_change_unheard : public QObject {
 public:
  explicit language_change_unheard(QCoreApplication* app) : app_(app) { app_->installEventFilter(this); }
  ~language_change_unheard() override { app_->removeEventFilter(this); }
  language_change_unheard(const language_change_unheard&) = delete;
  language_change_unheard& operator=(const language_change_unheard&) = delete;

  bool eventFilter(QObject* watched, QEvent* event) override {
    return watched == app_ && event->type() == QEvent::LanguageChange;
  }

 private:
  QCoreApplication* app_;
};

}  // namespace

bool translate_qt_texts(QCoreApplication& app) {
  std::unique_ptr<QTranslator> translator = russian_qt_texts();
  if (!translator) return false;
  // The application owns it from here and ends it with itself.
  translator->setParent(&app);
  return QCoreApplication::installTranslator(translator.release());
}

qt_texts_scope::qt_texts_scope() {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) return;
  translator_ = russian_qt_texts();
  if (!translator_) return;
  const language_change_unheard unheard(app);
  QCoreApplication::installTranslator(translator_.get());
}

qt_texts_scope::~qt_texts_scope() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!translator_ || app == nullptr) return;
  const language_change_unheard unheard(app);
  QCoreApplication::removeTranslator(translator_.get());
}

}  // namespace ts::driver::dialogs
