// The worker pool on the kernel's threads, events and semaphores.
#include "tests/core/ThreadTests.h"
