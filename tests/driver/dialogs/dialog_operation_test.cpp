#include "dialogs/dialog_operation.h"

#include <gtest/gtest.h>

#include <QThread>
#include <vector>

#include "driver/dialogs/fake_register.h"

namespace {

using namespace ts::driver::dialogs;

// A link whose step finishes at once, before the waiting loop can have started, and that tells
// which thread ran it.
class instant_link final : public device_link_base {
 public:
  explicit instant_link(ts::driver::device_base& d) : device_(d) {}
  std::any run(const device_step& step) override {
    ran_on = QThread::currentThread();
    return step(device_);
  }
  QThread* ran_on = nullptr;

 private:
  ts::driver::device_base& device_;
};

TEST(DialogOperation, RunsOffTheGuiThreadAndTogglesBusyAroundIt) {
  ts::test::ensure_application();
  ts::test::fake_register device;
  instant_link link(device);
  std::vector<bool> busy;
  const std::any result = run_dialog_operation(
      link, [](ts::driver::device_base& d) -> std::any { return d.open(); }, [&](bool b) { busy.push_back(b); });
  EXPECT_EQ(result_int(result), 0);
  EXPECT_EQ(busy, (std::vector<bool>{true, false}));
  EXPECT_NE(link.ran_on, QThread::currentThread());
}

// A result of another type than the operation's, or none, reads as the failure value.
TEST(DialogOperation, MistypedResultsReadAsFailures) {
  EXPECT_EQ(result_int(std::any(true)), -1);
  EXPECT_EQ(result_int(std::any(), 0), 0);
  EXPECT_EQ(result_int(std::any(7)), 7);
  EXPECT_FALSE(result_bool(std::any(1)));
  EXPECT_TRUE(result_bool(std::any(true)));
  EXPECT_EQ(result_text(std::any(0)), QString());
  EXPECT_EQ(result_text(std::any(QStringLiteral("x"))), QStringLiteral("x"));
}

}  // namespace
