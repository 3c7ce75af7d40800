// The recorded block vectors, decoded by the native build.
#include "tests/core/BlockVectorTests.h"
