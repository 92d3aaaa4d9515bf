// How many blocks this thread took from the free store (operator new), for
// tests that hold a path to allocating nothing once it is warm.
#pragma once
#include <cstddef>

namespace drvtest {

size_t allocationsOnThisThread();

// The blocks taken on this thread while it lives.
class AllocationCount {
 public:
  AllocationCount() : start_(allocationsOnThisThread()) {}
  size_t taken() const { return allocationsOnThisThread() - start_; }

 private:
  size_t start_;
};

}  // namespace drvtest
