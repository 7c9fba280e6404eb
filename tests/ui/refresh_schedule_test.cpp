/*
 * Tests RefreshSchedule, which holds one piece of work per owner pointer, each with a due time.
 * run_due runs only the work that was due when it was called, and due(owner) is null once nothing
 * is held for that owner. Scheduling the same owner again replaces its time and work. cancel drops
 * the work, and set_tick lets the schedule's own timer run the work when no one calls run_due.
 */
#include "ui/refresh_schedule.h"

#include <gtest/gtest.h>

#include <QTest>
#include <chrono>
#include <string>
#include <vector>

namespace tablo::ui::detail {
namespace {

using namespace std::chrono_literals;
using Clock = RefreshSchedule::Clock;

TEST(RefreshSchedule, HeldWorkIsDoneAtTheFirstWakeUpAfterItsTime) {
  RefreshSchedule schedule;
  std::vector<std::string> done;
  // Only the addresses of these ints are used, as owner keys; their values never matter.
  const int soon = 0;
  const int later = 0;
  schedule.schedule(&later, Clock::now() + 10s, [&done] { done.push_back("later"); });
  schedule.schedule(&soon, Clock::now(), [&done] { done.push_back("soon"); });
  schedule.run_due();
  EXPECT_EQ(done, std::vector<std::string>{"soon"});
  EXPECT_EQ(schedule.due(&soon), nullptr);
  ASSERT_NE(schedule.due(&later), nullptr);

  // A new time replaces the one before.
  schedule.schedule(&later, Clock::now(), [&done] { done.push_back("brought forward"); });
  schedule.run_due();
  // The second run_due shows that the replaced later work does not also run.
  schedule.run_due();
  EXPECT_EQ(done, (std::vector<std::string>{"soon", "brought forward"}));
}

TEST(RefreshSchedule, WorkMayHoldItselfAgainAndIsThenDoneLater) {
  RefreshSchedule schedule;
  int runs = 0;
  const int owner = 0;
  std::function<void()> work = [&] {
    if (++runs == 1)
      schedule.schedule(&owner, Clock::now(), work);
  };
  schedule.schedule(&owner, Clock::now(), work);
  // Only what was due when the wake-up came is done in it.
  schedule.run_due();
  EXPECT_EQ(runs, 1);
  schedule.run_due();
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(schedule.due(&owner), nullptr);
}

TEST(RefreshSchedule, WithoutWakeUpsItsTimerDoesTheWorkAndCancelledWorkIsNotDone) {
  // Both a zero tick and a 10 ms tick must still run the work on their own.
  for (const auto tick : {0ms, 10ms}) {
    SCOPED_TRACE(tick.count());
    RefreshSchedule schedule;
    schedule.set_tick(tick);
    bool done = false;
    bool cancelled_done = false;
    const int owner = 0;
    const int cancelled = 0;
    schedule.schedule(&owner, Clock::now() + 5ms, [&done] { done = true; });
    schedule.schedule(&cancelled, Clock::now() + 5ms, [&cancelled_done] { cancelled_done = true; });
    schedule.cancel(&cancelled);
    EXPECT_TRUE(QTest::qWaitFor([&done] { return done; }, 1000));
    // Waiting 30 ms past the 5 ms due time gives the cancelled work every chance to run if it were
    // still held.
    QTest::qWait(30);
    EXPECT_FALSE(cancelled_done);
  }
}

}  // namespace
}  // namespace tablo::ui::detail
