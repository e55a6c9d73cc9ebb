// The software host's threads are the operating system's own.
#include <sched.h>

#include "platform/platform.h"

void ThreadYield() { sched_yield(); }
