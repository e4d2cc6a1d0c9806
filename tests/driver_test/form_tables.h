#pragma once

// The form tests' shared parts: the names of the widgets that the page tables of each test file
// check, gathered for the test that every named widget of the form stands in some table; the
// shown text and the page of a widget; typing into a field.

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QWidget>
#include <set>

namespace ts::test {

inline std::set<QString>& tabled_widget_names() {
  static std::set<QString> names;
  return names;
}

// Adds names at static initialisation: `const tabled_names receipt_names{...};`.
struct tabled_names {
  template <typename Rows>
  explicit tabled_names(const Rows& rows) {
    for (const auto& row : rows) tabled_widget_names().insert(QString::fromLatin1(row.name));
  }
};

// The shown text of a widget: a caption, a label, a line, a combo box's current item, a text
// field's text, a tab's title.
inline QString text_of(QWidget* w) {
  if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
  if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
  if (auto* line = qobject_cast<QLineEdit*>(w)) return line->text();
  if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->currentText();
  if (auto* text = qobject_cast<QTextEdit*>(w)) return text->toPlainText();
  if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) return plain->toPlainText();
  if (auto* tabs =
          w->parentWidget() != nullptr ? qobject_cast<QTabWidget*>(w->parentWidget()->parentWidget()) : nullptr)
    return tabs->tabText(tabs->indexOf(w));
  return QString();
}

// The page of the window's stack that holds `w`; empty outside the stack.
inline QString page_of(QWidget* w) {
  for (QWidget* p = w; p != nullptr; p = p->parentWidget())
    if (p->parentWidget() != nullptr && p->parentWidget()->objectName() == QLatin1String("stackedWidget"))
      return p->objectName();
  return QString();
}

// Types `text` into a fresh line edit as a tester would: key by key where the test keyboard has
// the keys (ASCII), else as one insertion, which the field's validator judges all the same.
inline QString type_into(QLineEdit* field, const QString& text) {
  field->clear();
  bool ascii = true;
  for (const QChar c : text) ascii = ascii && c.unicode() < 0x80;
  if (ascii) {
    QTest::keyClicks(field, text);
  } else {
    field->insert(text);
  }
  return field->text();
}

}  // namespace ts::test
