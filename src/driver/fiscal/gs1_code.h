#pragma once

#include <QString>

namespace ts::driver {

// The parts of a GS1 DataMatrix marking code. A position is the index in the
// code of the two digits that start the identifier, 0 when it is absent.
struct gs1_code {
  QString gtin;    // the 14 digits after application identifier 01
  QString serial;  // after 21, up to 20 characters
  QString ai8005;  // 6 digits, empty when absent
  QString ai91;
  int ai91_pos = 0;
  QString ai92;
  int ai92_pos = 0;
  QString ai93;
  int ai93_pos = 0;

  bool is_valid() const { return !gtin.isEmpty() && !serial.isEmpty(); }
};

}  // namespace ts::driver
