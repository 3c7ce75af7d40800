// The worker pool on the standard library's threads.
#include "tests/core/ThreadTests.h"
