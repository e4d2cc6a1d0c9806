#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

namespace ts::test {

// Answers the next modal window of class W once it shows: `act` runs on it from a timer of the
// event loop that the window's exec() runs. The window's text and title can be read there.
template <typename W>
void when_modal(std::function<void(W*)> act) {
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [act, poll] {
    if (auto* w = qobject_cast<W*>(QApplication::activeModalWidget())) {
      act(w);
      *poll = nullptr;  // the lambda holds itself: let it go
      return;
    }
    QTimer::singleShot(10, *poll);
  };
  QTimer::singleShot(0, *poll);
}

}  // namespace ts::test
