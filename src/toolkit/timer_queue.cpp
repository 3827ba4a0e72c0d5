/*
 * Keeps a due time for each timer, measured on the queue's clock. Entries hold plain pointers, so
 * a timer must outlive its queue.
 */
#include "toolkit/timer_queue.h"

#include <algorithm>

bool TimerRuns(const TTimer& timer) { return timer.Enabled && static_cast<bool>(timer.OnTimer); }

void TTimerQueue::Add(TTimer& timer) { entries_.push_back({&timer, clock_() + timer.Interval}); }

void TTimerQueue::RunDue(const std::function<void(TTimer&)>& tick, const std::function<bool()>& stop) {
  for (Entry& entry : entries_) {
    if (stop && stop()) return;
    // Kept for comparison, as tick may call Restart. With Interval 100 and due 1000, a tick done
    // at 1030 gives 1100, one done at 1250 gives 1350.
    const std::uint64_t due = entry.Due;
    if (clock_() < due) continue;
    if (TimerRuns(*entry.Timer)) tick(*entry.Timer);
    // Unless the tick restarted the queue (its error box held the loop).
    if (entry.Due == due) entry.Due = NextDeadline(due, clock_(), entry.Timer->Interval);
  }
}

int TTimerQueue::Wait(int most) const {
  const std::uint64_t now = clock_();
  int wait = -1;
  for (const Entry& entry : entries_) {
    if (!TimerRuns(*entry.Timer)) continue;
    // Cut to most while still 64 bits wide, so the cast to int cannot overflow.
    const int until = static_cast<int>(std::min<std::uint64_t>(entry.Due > now ? entry.Due - now : 0,
                                                               static_cast<std::uint64_t>(std::max(most, 0))));
    wait = wait < 0 ? until : std::min(wait, until);
  }
  return wait;
}

void TTimerQueue::Restart() {
  const std::uint64_t now = clock_();
  for (Entry& entry : entries_) entry.Due = now + entry.Timer->Interval;
}
