// Linked into test builds of the program only, on both shells. It sees the
// ticks through the toolkit's tick watch; what a tick allocates is its
// hands (the tick allocates nothing else). Driven by the environment:
//   STRELKA_TEST_FAIL_TICKS=3,8   the fourth hand made in those ticks fails
//                                 for lack of memory (or, with
//                                 STRELKA_TEST_FAIL_MESSAGE, with that message)
//   STRELKA_TEST_TICK_LOG=FILE    the tick lines go to FILE (a FIFO, say)
//                                 instead of standard error
// Each tick, as it starts, writes "tick N MS alive K" (MS: the monotonic
// clock in milliseconds; K: hands alive). A build can also watch the ticks
// start (TickStarted, told whether STRELKA_TEST_STOP_TICKS lists the tick:
// numbers and ranges, "2,5-9"), before they draw.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "toolkit/timer.h"

extern void (*TickStarted)(int tick, bool listed);

namespace {

bool Listed(const char* variable, int tick) {
  const char* list = std::getenv(variable);
  if (list == nullptr) return false;
  for (const char* p = list; *p != '\0';) {
    char* end = nullptr;
    const long first = std::strtol(p, &end, 10);
    if (end == p) break;
    long last = first;
    if (*end == '-') {
      p = end + 1;
      last = std::strtol(p, &end, 10);
      if (end == p) break;
    }
    if (tick >= first && tick <= last) return true;
    p = *end == ',' ? end + 1 : end;
  }
  return false;
}

std::FILE* TickLog() {
  static std::FILE* const log = [] {
    const char* path = std::getenv("STRELKA_TEST_TICK_LOG");
    std::FILE* file = path != nullptr ? std::fopen(path, "w") : nullptr;
    return file != nullptr ? file : stderr;
  }();
  return log;
}

int tick = 0;
bool inTick = false;
int madeThisTick = 0;
// The hands alive: blocks allocated during ticks and not yet freed.
std::array<void*, 64> hands{};
int alive = 0;

void Started() {
  ++tick;
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
  std::fprintf(TickLog(), "tick %d %.1f alive %d\n", tick, ms, alive);
  std::fflush(TickLog());
  if (TickStarted != nullptr) TickStarted(tick, Listed("STRELKA_TEST_STOP_TICKS", tick));
  inTick = true;
  madeThisTick = 0;
}

void Ended() { inTick = false; }

[[maybe_unused]] const bool watching = [] {
  TickWatch = {Started, Ended};
  return true;
}();

}  // namespace

void (*TickStarted)(int tick, bool listed) = nullptr;

void* operator new(std::size_t size) {
  const bool hand = inTick;
  if (hand && ++madeThisTick == 4 && Listed("STRELKA_TEST_FAIL_TICKS", tick)) {
    const char* message = std::getenv("STRELKA_TEST_FAIL_MESSAGE");
    if (message != nullptr) throw std::runtime_error(message);
    throw std::bad_alloc();
  }
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  if (hand) {
    const auto free = std::find(hands.begin(), hands.end(), nullptr);
    if (free != hands.end()) {
      *free = block;
      ++alive;
    }
  }
  return block;
}

void operator delete(void* block) noexcept {
  const auto kept = std::find(hands.begin(), hands.end(), block);
  if (block != nullptr && kept != hands.end()) {
    *kept = nullptr;
    --alive;
  }
  std::free(block);
}
void operator delete(void* block, std::size_t) noexcept { operator delete(block); }
