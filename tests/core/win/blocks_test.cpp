// The recorded block vectors, decoded by the cross-compiled build under
// Wine: the same checks as the native tests/core/block_vectors_test.cpp.
#include "tests/core/BlockVectorTests.h"
