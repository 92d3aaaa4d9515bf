// The test program's free store: the system's, with a count of the blocks
// each thread takes (drvtest::allocationsOnThisThread).
#include "driver/tests/allocations.h"

#include <cstdlib>
#include <new>

namespace {
// Kept per thread, so blocks taken elsewhere don't disturb a test's count.
thread_local size_t tTaken = 0;

void* take(std::size_t n) {
  ++tTaken;
  // Zero bytes become one, because malloc(0) may return null and would look like exhaustion.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

size_t drvtest::allocationsOnThisThread() { return tTaken; }

void* operator new(std::size_t n) { return take(n); }
void* operator new[](std::size_t n) { return take(n); }
// Cannot use take(): its throw would leave a noexcept function and terminate the program.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  ++tTaken;
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  ++tTaken;
  return std::malloc(n ? n : 1);
}
// Blocks come from malloc, hence free. The count stays as it is, being a total taken.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
