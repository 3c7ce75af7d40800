// The index rule shared by the containers' rotations.
#pragma once

#include <cstdint>

namespace lk {

/// The index of the element that becomes the first when `count` elements
/// turn left by `k` (taken mod count, negative k turning right), or -1 when
/// the turn leaves the order as it is (fewer than two elements, k a multiple
/// of count). Turning right by k starts at count minus this index.
inline int32_t RotationStart(int32_t count, int32_t k) {
  if (count < 2) return -1;
  k %= count;
  if (k < 0) k += count;
  return k < 1 ? -1 : k;
}

}  // namespace lk
