// Lazy matching: at each position take the token that saves the most bits
// against plain literals, unless the next position offers a better saving,
// in which case the current byte becomes a literal.
#include "core/compress/MatchFinder.h"
#include "core/compress/Parsers.h"
#include "core/compress/RowMatchFinder.h"

namespace lk::compress {

namespace {

enum class Kind { kLiteral, kRun, kMatch };

struct Choice {
  Kind kind = Kind::kLiteral;
  int32_t length = 1;
  int32_t distance = 0;
  int gain = 0;  // bits saved against 8 bits per byte
};

// A token must save more than this to break a literal run: a new literal
// header afterwards costs about this much.
constexpr int kMinGain = 4;

// Finder is MatchFinder (hash chains) or RowMatchFinder.
template <typename Finder>
class LazyParser {
 public:
  LazyParser(const uint8_t* data, int32_t length, Finder&& finder)
      : data_(data), length_(length), finder_(static_cast<Finder&&>(finder)), runs_(data) {}

  Choice Evaluate(int32_t pos) {
    Choice best;
    const int32_t run = runs_.RunAt(pos, length_);
    if (run >= Format::kMinRun) {
      const int gain = 8 * run - RunCost(static_cast<uint32_t>(run));
      if (gain > best.gain) best = {Kind::kRun, run, 0, gain};
    }
    const Match m = finder_.FindBest(pos, length_ - pos);
    if (m.length >= Format::kMinMatch) {
      const int gain = 8 * m.length - MatchCost(static_cast<uint32_t>(m.length),
                                                static_cast<uint32_t>(m.distance));
      if (gain > best.gain) best = {Kind::kMatch, m.length, m.distance, gain};
    }
    return best;
  }

  void Run(TokenWriter& writer) {
    int32_t pos = 0;
    int32_t literalStart = 0;
    while (pos < length_) {
      Choice current = Evaluate(pos);
      if (current.gain <= kMinGain) {
        ++pos;
        continue;
      }
      // Look one position ahead while that keeps paying off.
      while (pos + 1 < length_ && current.length > 1) {
        const Choice next = Evaluate(pos + 1);
        if (next.gain <= current.gain + 1) break;
        ++pos;
        current = next;
      }
      FlushLiterals(writer, literalStart, pos);
      if (current.kind == Kind::kRun) {
        writer.Run(data_[pos], static_cast<uint32_t>(current.length));
      } else {
        writer.Match(static_cast<uint32_t>(current.length),
                     static_cast<uint32_t>(current.distance));
      }
      pos += current.length;
      literalStart = pos;
    }
    FlushLiterals(writer, literalStart, length_);
  }

 private:
  void FlushLiterals(TokenWriter& writer, int32_t start, int32_t end) {
    if (end > start) writer.Literals(data_ + start, static_cast<uint32_t>(end - start));
  }

  const uint8_t* data_;
  int32_t length_;
  Finder finder_;
  RunScanner runs_;
};

}  // namespace

void ParseLazy(const uint8_t* data, int32_t length, const ParserParams& params,
               TokenWriter& writer) {
  if (params.rowFinder) {
    LazyParser<RowMatchFinder> parser(
        data, length, RowMatchFinder(data, length, params.niceLength, params.hashBits));
    parser.Run(writer);
  } else {
    LazyParser<MatchFinder> parser(
        data, length,
        MatchFinder(data, length, params.chainDepth, params.niceLength, params.hashBits,
                    params.farCandidates));
    parser.Run(writer);
  }
}

}  // namespace lk::compress
