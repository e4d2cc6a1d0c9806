/*
 * Turns single values of the driver's current answer into display text, one conversion per method.
 * Nothing is cached: each call asks the driver object by parameter id, so the values have to be
 * read before another operation replaces the answer. The object holds only a reference, and the
 * driver object must outlive it.
 */
#pragma once

// The output values of one driver answer in the forms the pages' texts write them.

#include <QDateTime>
#include <QString>

#include "helpers/page_helpers.h"
#include "pages/page_dialogs.h"
#include "wrapper/kvit.h"

namespace ts::driver_test::ui {

class answer_values {
 public:
  explicit answer_values(Protocol::Kvit::Kvit& kvit) : k_(kvit) {}

  QString text(int id) { return QString::fromStdWString(k_.getParamString(id)); }
  QString number(int id) { return QString::number(k_.getParamInt(id)); }
  // Shows the same 32 bits without a sign, so -1 is written as 4294967295.
  QString unsigned_number(int id) { return QString::number(static_cast<unsigned>(k_.getParamInt(id))); }
  QString decimal(int id, int decimals) { return QString::number(k_.getParamDouble(id), 'f', decimals); }
  QString money(int id) { return decimal(id, 2); }
  // Six significant digits, switching to an exponent when needed: 1234567 becomes "1.23457e+06".
  QString general(int id) { return QString::number(k_.getParamDouble(id), 'g', 6); }
  QString hex(int id) { return hex_text(k_.getParamByteArray(id)); }
  QString date_time(int id) {
    return tm_to_datetime(k_.getParamDateTime(id)).toString(QStringLiteral("dd.MM.yyyy HH:mm"));
  }
  QString yes_no(int id) { return k_.getParamBool(id) ? QStringLiteral("да") : QStringLiteral("нет"); }
  QString Yes_No(int id) { return k_.getParamBool(id) ? QStringLiteral("Да") : QStringLiteral("Нет"); }
  QString ffd(int id) { return FfdVersion::from_driver_version(k_.getParamInt(id)).name(); }
  int integer(int id) { return k_.getParamInt(id); }
  bool flag(int id) { return k_.getParamBool(id); }

 private:
  Protocol::Kvit::Kvit& k_;
};

}  // namespace ts::driver_test::ui
