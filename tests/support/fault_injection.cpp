// Linked into test builds of the program only. Driven by the environment:
//   STRELKA_TEST_FAIL_TICKS=3,8   the fourth hand made in those ticks fails
//                                 for lack of memory
// and writes "tick N MS alive K" to standard error as each tick starts to
// make its hands (MS: the monotonic clock in milliseconds; K: hands alive).
//   STRELKA_TEST_TICK_LOG=FILE    those lines go to FILE (a FIFO, say) instead
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <set>

#include "strelka1.h"

namespace {

bool FailsIn(int tick) {
  const char* list = std::getenv("STRELKA_TEST_FAIL_TICKS");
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

}  // namespace

void* operator new(std::size_t size) {
  if (size == sizeof(Tline)) {
    if (handsThisTick == 10 || failed) {
      ++tick;
      handsThisTick = 0;
      failed = false;
      const double ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
      std::fprintf(TickLog(), "tick %d %.1f alive %d\n", tick, ms, alive);
      std::fflush(TickLog());
    }
    if (++handsThisTick == 4 && FailsIn(tick)) {
      failed = true;
      throw std::bad_alloc();
    }
    ++alive;
  }
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t size) noexcept {
  if (block != nullptr && size == sizeof(Tline)) --alive;
  std::free(block);
}
