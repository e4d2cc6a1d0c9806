#pragma once

// The texts of the FN queries page: each FN data type's answer, read from the wrapper after a
// successful query.

#include <QString>

#include "wrapper/kvit.h"

namespace ts::driver_test::ui {

// The answer text of FN data type `type` (0 to 22 but 10) as the wrapper holds it after the
// query; `tag_number` names the tag of types 0 and 14. Type 19 needs a second command and is
// built by the page.
QString fn_answer_text(Protocol::Kvit::Kvit& kvit, int type, int tag_number);

// Type 19's values of the FN query, read before its second command replaces them, and its text
// once the date of the last sent notice is known.
struct ism_errors {
  QString values[8];
};
ism_errors read_ism_errors(Protocol::Kvit::Kvit& kvit);
QString ism_errors_text(const ism_errors& errors, const QString& last_connection);

}  // namespace ts::driver_test::ui
