#pragma once

#include <cstdint>

// When a timer is next due, after a tick that was due at `due` ran until
// `now` (milliseconds). Deadlines are absolute, so ticks do not drift; one
// that is missed is skipped rather than made up with a burst.
constexpr std::uint64_t NextDeadline(std::uint64_t due, std::uint64_t now, std::uint32_t interval) {
  const std::uint64_t next = due + interval;
  return next > now ? next : now + interval;
}
