#pragma once

#include <functional>

#include "toolkit/form.h"
#include "toolkit/object.h"

using TNotifyEvent = std::function<void(TObject* Sender)>;

// A timer owned by a form. The application runs it while it is enabled and
// has a handler, calling OnTimer every Interval milliseconds on the main
// thread.
class TTimer : public TObject {
 public:
  explicit TTimer(TForm& owner) { owner.Timers.push_back(this); }
  TTimer(const TTimer&) = delete;
  TTimer& operator=(const TTimer&) = delete;

  unsigned Interval = 1000;
  TNotifyEvent OnTimer;
  bool Enabled = true;
};

// Runs one tick of the timer: its handler, with the tick watch told as the
// tick starts and as it ends (also when the handler throws). Both shells run
// every tick through here.
void RunTick(TTimer& timer);

// How a test build of the program sees its ticks (the program itself sets
// neither): to log them, stop at one, or fail an allocation within one.
struct TTickWatch {
  void (*Started)() = nullptr;
  void (*Ended)() = nullptr;
};
extern TTickWatch TickWatch;
