// A lock for the little state that calls on several of the host's threads
// share. It is held only while a few words are read or written, never across
// a call into the runtime, so waiting means spinning briefly and then giving
// the processor away.
#pragma once

#include <atomic>

struct SpinLock {
  std::atomic_flag held;  // clear: free; static zero-initialisation leaves it free
};

void AcquireSpinLock(SpinLock* lock);
void ReleaseSpinLock(SpinLock* lock);
