/*
 * Runs a timer's handler between two optional hooks.
 */
#include "toolkit/timer.h"

TTickWatch TickWatch;

void RunTick(TTimer& timer) {
  struct Ending {
    Ending(const Ending&) = delete;
    Ending& operator=(const Ending&) = delete;
    Ending() = default;
    ~Ending() {
      if (TickWatch.Ended != nullptr) TickWatch.Ended();
    }
  };
  if (TickWatch.Started != nullptr) TickWatch.Started();
  // Made after Started returns, so a throw from Started skips Ended.
  const Ending ending;
  timer.OnTimer(&timer);
}
