/*
 * Replaces the global operator new and delete with malloc and free, keeping the counts and the
 * failure countdown that the test_heap functions read and set.
 */
#include "support/counting_new.h"

#include <cstdlib>
#include <new>

namespace {
std::int64_t live = 0;
std::int64_t made = 0;
int failIn = -1;
}  // namespace

namespace test_heap {
std::int64_t LiveBlocks() { return live; }
std::int64_t Allocations() { return made; }
void FailAllocation(int after) { failIn = after; }
}  // namespace test_heap

void* operator new(std::size_t size) {
  // With 2, two allocations pass, the third throws, and -1 remains.
  if (failIn >= 0 && failIn-- == 0) throw std::bad_alloc();
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  ++live;
  ++made;
  return block;
}

void operator delete(void* block) noexcept {
  if (block == nullptr) return;
  --live;
  std::free(block);
}

void operator delete(void* block, std::size_t) noexcept { operator delete(block); }
