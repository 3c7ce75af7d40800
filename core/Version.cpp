#include "core/Version.h"

namespace lk {
namespace {

// Digit runs larger than this are clipped; a version part never gets near.
constexpr int64_t kPartLimit = INT64_C(1) << 40;

// Reads the numbers of one version text lazily, so no list is built.
class VersionReader {
 public:
  explicit VersionReader(const String& text) : p_(text.Bytes()), n_(text.Length()) {}

  // The next number; false when the text has no more.
  bool Next(int64_t& value) {
    while (pos_ < n_) {
      const uint8_t c = p_[pos_];
      if (IsDigit(c)) {
        value = 0;
        while (pos_ < n_ && IsDigit(p_[pos_])) {
          if (value < kPartLimit) value = value * 10 + (p_[pos_] - '0');
          ++pos_;
        }
        any_ = true;
        return true;
      }
      ++pos_;
      if (c == '.' && !any_) {
        // A leading "." stands for a zero part (".5" is 0.5).
        any_ = true;
        value = 0;
        return true;
      }
    }
    return false;
  }

  // The last letter of the text, 0 when none.
  unsigned Letter() const {
    unsigned letter = 0;
    for (int32_t i = 0; i < n_; ++i)
      if (IsLetter(p_[i])) letter = p_[i];
    return letter;
  }

 private:
  const uint8_t* p_;
  int32_t n_;
  int32_t pos_ = 0;
  bool any_ = false;
};

int Clip(int64_t difference) {
  if (difference > INT32_MAX) return INT32_MAX;
  if (difference < -INT32_MAX) return -INT32_MAX;
  return static_cast<int>(difference);
}

}  // namespace

int CompareVersions(const String& a, const String& b) {
  VersionReader ra(a);
  VersionReader rb(b);
  for (;;) {
    int64_t va = 0;
    int64_t vb = 0;
    const bool hasA = ra.Next(va);
    const bool hasB = rb.Next(vb);
    if (hasA && hasB) {
      if (va != vb) return Clip(va - vb);
      continue;
    }
    if (hasA) return 1;
    if (hasB) return -1;
    break;
  }
  return static_cast<int>(ra.Letter()) - static_cast<int>(rb.Letter());
}

}  // namespace lk
