// Linked into test builds of the program only. Driven by the environment:
//   STRELKA_TEST_FAIL_TICKS=3,8   the fourth hand made in those ticks fails
//                                 for lack of memory
// and writes "tick N MS alive K" to standard error as each tick starts to
// make its hands (MS: the monotonic clock in milliseconds; K: hands alive).
//   STRELKA_TEST_TICK_LOG=FILE    those lines go to FILE (a FIFO, say) instead
// A build can also watch the ticks start (TickStarted), before they draw.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <set>

#include <algorithm>
#include <array>

#include "Unitmain.h"
#include "strelka1.h"

namespace {

bool Listed(const char* variable, int tick) {
  const char* list = std::getenv(variable);
  if (list == nullptr) return false;
  for (const char* p = list; *p != '\0';) {
    char* end = nullptr;
    const long value = std::strtol(p, &end, 10);
    if (end == p) break;
    if (value == tick) return true;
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
int alive = 0;
int handsThisTick = 10;
bool failed = false;
// Blocks of a hand's size are hands once the form exists (before, the
// program's name, say, may be as long); those handed out are kept, so that
// only they count when they go.
bool formMade = false;
std::array<void*, 64> hands{};

}  // namespace

void (*TickStarted)(int tick, bool listed) = nullptr;

void* operator new(std::size_t size) {
  if (size == sizeof(TForm1)) formMade = true;
  const bool hand = formMade && size == sizeof(Tline);
  if (hand) {
    if (handsThisTick == 10 || failed) {
      ++tick;
      handsThisTick = 0;
      failed = false;
      const double ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
      std::fprintf(TickLog(), "tick %d %.1f alive %d\n", tick, ms, alive);
      std::fflush(TickLog());
      if (TickStarted != nullptr) TickStarted(tick, Listed("STRELKA_TEST_STOP_TICKS", tick));
    }
    if (++handsThisTick == 4 && Listed("STRELKA_TEST_FAIL_TICKS", tick)) {
      failed = true;
      throw std::bad_alloc();
    }
  }
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  if (hand) {
    ++alive;
    *std::find(hands.begin(), hands.end(), nullptr) = block;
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
