#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "toolkit/timer.h"

// Whether a timer ticks: while it is enabled and has a handler, read at each
// time it is due (a handler may switch its own timer off and on).
bool TimerRuns(const TTimer& timer);

// A form's timers as deadlines of a message loop, with no timer thread: a
// timer is first due one Interval after it is added, then one Interval
// after the time it was due before, so ticks do not drift; a time that
// passed while the loop was held is skipped, not made up with a burst. A
// timer that is due while it does not run keeps its rhythm and ticks again
// at a later due time once it runs.
class TTimerQueue {
 public:
  using Clock = std::function<std::uint64_t()>;  // milliseconds, monotonic

  explicit TTimerQueue(Clock clock) : clock_(std::move(clock)) {}

  void Add(TTimer& timer);

  // Calls `tick` for every running timer that is due; stops early once
  // `stop` says so (the program is ending).
  void RunDue(const std::function<void(TTimer&)>& tick, const std::function<bool()>& stop = {});

  // Milliseconds until a running timer is next due (0: one is due now), at
  // most `most`; -1 when none runs.
  int Wait(int most) const;

  // Every timer next due one Interval from now: the loop was held.
  void Restart();

 private:
  struct Entry {
    TTimer* Timer;
    std::uint64_t Due;
  };
  Clock clock_;
  std::vector<Entry> entries_;
};

// When a timer is next due, after a tick that was due at `due` ran until
// `now` (milliseconds): one interval on, or, where that has passed too, one
// interval from now.
constexpr std::uint64_t NextDeadline(std::uint64_t due, std::uint64_t now, std::uint32_t interval) {
  const std::uint64_t next = due + interval;
  return next > now ? next : now + interval;
}
