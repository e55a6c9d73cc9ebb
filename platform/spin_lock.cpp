#include "platform/spin_lock.h"

#include <cstdint>

#include "platform/platform.h"

namespace {

// Spins this many times before yielding: a holder that is running lets go
// within that, one that was preempted needs the processor back.
constexpr uint32_t kSpinsBeforeYield = 64;

void PauseProcessor() {
#if defined(__i386__) || defined(__x86_64__)
  __builtin_ia32_pause();
#endif
}

}  // namespace

void AcquireSpinLock(SpinLock* lock) {
  uint32_t spins = 0;
  while (lock->held.test_and_set(std::memory_order_acquire)) {
    // Wait on a plain read so that waiting threads do not keep taking the
    // cache line from each other.
    while (lock->held.test(std::memory_order_relaxed)) {
      if (++spins < kSpinsBeforeYield) {
        PauseProcessor();
      } else {
        ThreadYield();
      }
    }
  }
}

void ReleaseSpinLock(SpinLock* lock) { lock->held.clear(std::memory_order_release); }
