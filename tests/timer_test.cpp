// Timers as deadlines of the message loop, on a clock the test sets; and the
// program file's name as the application's title.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "Unitmain.h"
#include "toolkit/program_name.h"
#include "toolkit/timer_queue.h"

namespace {

// One case: the deadline that came due, the clock when it was handled, and the deadline expected
// next with a period of 100.
struct Deadline {
  const char* name;
  std::uint64_t due, now;
  std::uint64_t next;
};

void PrintTo(const Deadline& c, std::ostream* out) { *out << c.name; }

class NextDeadlineOf : public testing::TestWithParam<Deadline> {};

// The next deadline is due plus the period while that is still ahead of now, otherwise now plus
// the period. At 1070 it is 1100, but at exactly 1100 it must be 1200. At 6042 the old rhythm is
// dropped: 6142, not 6100.
TEST_P(NextDeadlineOf, KeepsTheRhythmAndSkipsWhatPassed) {
  const Deadline& c = GetParam();
  EXPECT_EQ(NextDeadline(c.due, c.now, 100), c.next);
}

INSTANTIATE_TEST_SUITE_P(Cases, NextDeadlineOf,
                         testing::Values(Deadline{"on_time", 1000, 1000, 1100},
                                         Deadline{"late_by_less_than_a_period", 1000, 1070, 1100},
                                         Deadline{"late_by_exactly_a_period", 1000, 1100, 1200},
                                         Deadline{"late_by_many_periods", 1000, 6042, 6142},
                                         Deadline{"clock_stood_still", 1000, 999, 1100}),
                         [](const testing::TestParamInfo<Deadline>& info) { return info.param.name; });

class TimerQueue : public testing::Test {
 protected:
  std::uint64_t now = 5000;
  TTimerQueue queue{[this] { return now; }};
  TForm form;
  TTimer timer{form};
  std::vector<std::uint64_t> ticks;

  void SetUp() override {
    // Set before Add, which starts the first interval: 5000 + 100 makes the first tick due at
    // 5100.
    timer.Interval = 100;
    timer.OnTimer = [this](TObject*) { ticks.push_back(now); };
    queue.Add(timer);
  }
  // Runs the loop as the shell does, at every millisecond until `until`.
  void RunUntil(std::uint64_t until) {
    for (; now <= until; ++now) queue.RunDue([](TTimer& t) { t.OnTimer(&t); });
    // The loop ends one past until; stepping back leaves the clock on the last millisecond that
    // was run.
    --now;
  }
};

TEST_F(TimerQueue, TicksEveryIntervalFromWhenItWasAdded) {
  EXPECT_EQ(queue.Wait(1000), 100);
  RunUntil(5350);
  EXPECT_EQ(ticks, (std::vector<std::uint64_t>{5100, 5200, 5300}));
  EXPECT_EQ(queue.Wait(1000), 50);
  // The argument caps the wait: 50 ms remain until 5400, but the caller allows only 20.
  EXPECT_EQ(queue.Wait(20), 20);
}

TEST_F(TimerQueue, AStalledLoopGetsOneTickNotABurst) {
  RunUntil(5100);
  now = 5900;  // held for most of a second
  queue.RunDue([](TTimer& t) { t.OnTimer(&t); });
  RunUntil(6150);
  // The tick due at 5200 comes at 5900, and the next is counted from there.
  EXPECT_EQ(ticks, (std::vector<std::uint64_t>{5100, 5900, 6000, 6100}));
}

TEST_F(TimerQueue, FollowsEnabledAndTheHandlerAtEveryDueTime) {
  timer.OnTimer = [this](TObject*) {
    ticks.push_back(now);
    if (ticks.size() == 2) timer.Enabled = false;
  };
  RunUntil(5450);
  EXPECT_EQ(ticks, (std::vector<std::uint64_t>{5100, 5200}));
  // With its only timer disabled the queue has no deadline to wait for, and says so with -1.
  EXPECT_EQ(queue.Wait(1000), -1);
  timer.Enabled = true;  // back in its rhythm at the next due time
  RunUntil(5650);
  EXPECT_EQ(ticks, (std::vector<std::uint64_t>{5100, 5200, 5500, 5600}));
  const TNotifyEvent handler = timer.OnTimer;
  // RunUntil's callback calls OnTimer without a check, so the queue itself must pass over a timer
  // with no handler.
  timer.OnTimer = nullptr;
  RunUntil(5850);
  EXPECT_EQ(ticks.size(), 4u);
  timer.OnTimer = handler;
  RunUntil(5950);
  EXPECT_EQ(ticks.back(), 5900u);
}

TEST_F(TimerQueue, ARestartFromATickStartsAFreshInterval) {
  timer.OnTimer = [this](TObject*) {
    ticks.push_back(now);
    if (ticks.size() == 1) {
      now += 30;  // a short box
      // The clock stands at 5130 here, so the next tick is due at 5230 instead of 5200.
      queue.Restart();
    }
  };
  RunUntil(5300);
  EXPECT_EQ(ticks, (std::vector<std::uint64_t>{5100, 5230}));
}

struct Title {
  const char* path;
  const char* title;
};

// The quotes keep the empty path visible in a failure message.
void PrintTo(const Title& c, std::ostream* out) { *out << '"' << c.path << '"'; }

class ProgramTitleOf : public testing::TestWithParam<Title> {};

TEST_P(ProgramTitleOf, IsTheFileNameWithoutItsLastExtension) {
  EXPECT_EQ(ProgramTitle(GetParam().path), GetParam().title);
}

// Both kinds of slash separate folders. Linux adds " (deleted)" to the path of a running program
// whose file is gone; that goes first, then the extension, so "gone.bin (deleted)" gives "gone". A
// leading dot starts no extension, while a trailing one is dropped.
INSTANTIATE_TEST_SUITE_P(
    Paths, ProgramTitleOf,
    testing::Values(Title{"/usr/bin/strelka", "strelka"}, Title{"C:\\Program Files\\strelka\\strelka.exe", "strelka"},
                    Title{"/opt/a.v2.0", "a.v2"}, Title{"/home/u/.hidden", ".hidden"}, Title{"/tmp/noext.", "noext"},
                    Title{"/tmp/gone (deleted)", "gone"}, Title{"/tmp/gone.bin (deleted)", "gone"},
                    Title{"/usr/local/bin/стрелка", "стрелка"},
                    Title{"D:/игры/стрелка.exe", "стрелка"}, Title{"strelka", "strelka"}, Title{"", ""}));

}  // namespace
