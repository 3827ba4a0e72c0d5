#include "toolkit/random.h"

#include <cstdint>

std::mt19937 RandomState;

int Random(int range) {
  if (range < 1) return 0;
  // Draws at or above the largest multiple of range below 2^32 would favour
  // the small results; draw again instead.
  constexpr std::uint64_t kOutcomes = std::uint64_t{1} << 32;
  const auto span = static_cast<std::uint64_t>(range);
  const std::uint64_t limit = kOutcomes - kOutcomes % span;
  std::uint64_t value = 0;
  do {
    value = RandomState();
  } while (value >= limit);
  return static_cast<int>(value % span);
}
