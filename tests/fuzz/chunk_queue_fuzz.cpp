// Drives a ChunkQueue with operations decoded from the input and checks
// every result against a plain model: all bytes in one buffer plus the
// chunk borders.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "core/ChunkQueue.h"

namespace {

struct Model {
  std::deque<std::string> chunks;  // unread bytes of each chunk
  int64_t Queued() const {
    int64_t n = 0;
    for (const std::string& c : chunks) n += static_cast<int64_t>(c.size());
    return n;
  }
  void DropEmpty() {
    while (!chunks.empty() && chunks.front().empty()) chunks.pop_front();
  }
  // A value counts only when all four bytes lie in the front chunk: with 3 bytes left there and 10
  // in the next, the answer is -1. A stored negative number comes back as it is.
  int32_t Peek() {
    DropEmpty();
    if (chunks.empty() || chunks.front().size() < 4) return -1;
    int32_t v;
    std::memcpy(&v, chunks.front().data(), 4);
    return v;
  }
  // Needs n <= Queued(), since front() on an empty deque is undefined. Dropping empty chunks first
  // makes each step at least one byte, so the loop ends.
  std::string Take(size_t n) {
    std::string out;
    while (out.size() < n) {
      DropEmpty();
      std::string& f = chunks.front();
      const size_t step = std::min(n - out.size(), f.size());
      out.append(f, 0, step);
      f.erase(0, step);
    }
    DropEmpty();
    return out;
  }
};

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lk::ChunkQueue queue;
  Model model;
  size_t at = 0;
  // Past the end operands read as 0, so a final read opcode without its operand asks for -8 bytes.
  auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
  while (at < size) {
    const uint8_t op = next();
    switch (op % 5) {
      case 0: {  // append a chunk of the next n bytes
        const size_t n = std::min<size_t>(next() % 64, size - at);
        queue.Append(data + at, static_cast<int32_t>(n));
        if (n > 0) model.chunks.emplace_back(reinterpret_cast<const char*>(data + at), n);
        at += n;
        break;
      }
      case 1: {  // read n bytes
        const int32_t n = static_cast<int32_t>(next()) - 8;  // some negative
        // The range is -8 to 247, so an accepted read fits the buffer and negative counts must be
        // refused.
        char buffer[256];
        const bool expected = n >= 0 && n <= model.Queued();
        Check(queue.Read(buffer, n) == expected);
        if (expected) Check(model.Take(static_cast<size_t>(n)) == std::string(buffer, static_cast<size_t>(n)));
        break;
      }
      case 2:
        Check(queue.PeekInt32() == model.Peek());
        break;
      case 3: {
        lk::String out("x");
        const int32_t length = model.Peek();
        // The prefix itself is still queued, hence the 4: with 6 bytes queued, length 2 is
        // accepted and 3 refused. The content may cross chunk borders.
        const bool expected = length >= 0 && length <= model.Queued() - 4;
        Check(queue.ReadLengthPrefixed(out) == expected);
        if (expected) {
          model.Take(4);
          const std::string content = model.Take(static_cast<size_t>(length));
          Check(out.Length() == length);
          Check(length == 0 || std::memcmp(out.Data(), content.data(), content.size()) == 0);
        } else {
          // The initial "x" shows whether a refused read cleared the output.
          Check(out.IsEmpty());
        }
        break;
      }
      case 4:
        Check(queue.AtEnd() == (model.Queued() == 0));
        break;
    }
    // A refused operation leaves the model untouched, so this also catches a queue that consumed
    // bytes while failing.
    Check(queue.Queued() == model.Queued());
  }
  return 0;
}
