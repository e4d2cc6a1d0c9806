#pragma once

// A window bound to the fake core: each case starts with a core that has no calls and no handles.

#include <QString>
#include <string>

#include "driver_test/modal_answers.h"
#include "fake_core/fake_core_control.h"
#include "window_fixture.h"

namespace ts::test {

inline const wchar_t* fake_core_path() {
  static const std::wstring path = QString::fromUtf8(TS_FAKE_CORE).toStdWString();
  return path.c_str();
}

class fake_core_window_test : public window_test {
 protected:
  void SetUp() override {
    window_test::SetUp();
    core_.reset();
    make_window(fake_core_path());
  }

  ts::fake_core::control core_{TS_FAKE_CORE};
};

// The same window for cases that answer the program's modal dialogs.
class fake_core_modal_test : public modal_answers_test {
 protected:
  void SetUp() override {
    modal_answers_test::SetUp();
    core_.reset();
    make_window(fake_core_path());
  }

  ts::fake_core::control core_{TS_FAKE_CORE};
};

}  // namespace ts::test
