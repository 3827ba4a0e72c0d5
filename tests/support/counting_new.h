#pragma once

#include <cstdint>

// The test binary's own global operator new: it counts live blocks and can
// be told to fail, which is how these tests run out of memory on purpose.
namespace test_heap {

std::int64_t LiveBlocks();
std::int64_t Allocations();  // made so far

// The allocation `after` allocations from now throws std::bad_alloc (0: the
// next one); a negative value turns failing off.
void FailAllocation(int after);

}  // namespace test_heap
