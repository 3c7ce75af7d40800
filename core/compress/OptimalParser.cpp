// Optimal parsing: the cheapest token sequence of each stretch of the block,
// found as a shortest path over byte positions where every edge is a token
// priced by its exact bit count. Token costs do not depend on earlier tokens
// except for the literal-run header, which is charged incrementally as a run
// grows, so the search is a single forward pass.
#include <limits>
#include <vector>

#include "core/compress/MatchFinder.h"
#include "core/compress/Parsers.h"

namespace lk::compress {

namespace {

// The stretch solved at once; matches are cut at its end, which costs one
// token per stretch at most.
constexpr int32_t kStretch = 1 << 16;
// All lengths up to this are tried for every candidate; beyond it only the
// candidate's full length (long matches gain nothing from being shortened
// by a few bytes, and trying every length would be quadratic).
constexpr int32_t kAllLengths = 48;
// Byte runs: every count up to this, then the full run.
constexpr int32_t kAllRunCounts = 24;
constexpr int kMaxCandidates = 64;
constexpr uint32_t kUnreached = std::numeric_limits<uint32_t>::max();

enum Kind : uint8_t { kLiteral, kRun, kMatch };

struct Node {
  uint32_t cost = kUnreached;
  uint32_t literalRun = 0;  // length of the literal run ending here
  int32_t length = 0;       // token that reaches this node
  int32_t distance = 0;
  Kind kind = kLiteral;
};

class OptimalParser {
 public:
  OptimalParser(const uint8_t* data, int32_t length, const ParserParams& params)
      : data_(data), length_(length), niceLength_(params.niceLength),
        finder_(data, length, params.chainDepth, params.niceLength, params.hashBits,
                params.farCandidates),
        runs_(data), nodes_(static_cast<size_t>(length < kStretch ? length : kStretch) + 1) {}

  void Run(TokenWriter& writer) {
    for (int32_t start = 0; start < length_; start += kStretch) {
      const int32_t end = length_ - start > kStretch ? start + kStretch : length_;
      Solve(start, end);
      Emit(writer, start, end);
    }
  }

 private:
  void Relax(int32_t at, uint32_t cost, Kind kind, int32_t length, int32_t distance,
             uint32_t literalRun) {
    Node& n = nodes_[static_cast<size_t>(at)];
    if (cost < n.cost) {
      n.cost = cost;
      n.kind = kind;
      n.length = length;
      n.distance = distance;
      n.literalRun = literalRun;
    }
  }

  void Solve(int32_t start, int32_t end) {
    const int32_t count = end - start;
    for (int32_t i = 0; i <= count; ++i) nodes_[static_cast<size_t>(i)] = Node{};
    nodes_[0].cost = 0;
    Match candidates[kMaxCandidates];
    int32_t forcedUntil = 0;  // positions before it are inside a long token
    for (int32_t i = 0; i < count; ++i) {
      const int32_t pos = start + i;
      if (i < forcedUntil) continue;  // the finder links skipped positions later
      const Node& here = nodes_[static_cast<size_t>(i)];
      const uint32_t base = here.cost;
      if (base == kUnreached) continue;

      const uint32_t run = here.literalRun;
      const uint32_t literalCost = 8 + LiteralHeaderCost(run + 1) -
                                   (run > 0 ? LiteralHeaderCost(run) : 0);
      Relax(i + 1, base + literalCost, kLiteral, 1, 0, run + 1);

      const int32_t limit = end - pos;
      int32_t longest = 0;
      const int32_t runLength = runs_.RunAt(pos, end);
      if (runLength >= Format::kMinRun) {
        const int32_t last = runLength < kAllRunCounts ? runLength : kAllRunCounts;
        for (int32_t c = Format::kMinRun; c <= last; ++c) {
          Relax(i + c, base + RunCost(static_cast<uint32_t>(c)), kRun, c, 0, 0);
        }
        Relax(i + runLength, base + RunCost(static_cast<uint32_t>(runLength)), kRun, runLength,
              0, 0);
        longest = runLength;
      }

      const int found = finder_.FindAll(pos, limit, candidates, kMaxCandidates);
      int32_t tried = Format::kMinMatch - 1;
      for (int k = 0; k < found; ++k) {
        const Match& m = candidates[k];
        const uint32_t distanceCost = 2 + DistanceCost(static_cast<uint32_t>(m.distance));
        const int32_t last = m.length < kAllLengths ? m.length : kAllLengths;
        for (int32_t l = tried + 1; l <= last; ++l) {
          Relax(i + l, base + distanceCost + LengthCost(static_cast<uint32_t>(l)), kMatch, l,
                m.distance, 0);
        }
        if (m.length > last) {
          Relax(i + m.length, base + distanceCost + LengthCost(static_cast<uint32_t>(m.length)),
                kMatch, m.length, m.distance, 0);
        }
        tried = last > tried ? last : tried;
        if (m.length > longest) longest = m.length;
      }
      // A very long token is taken as it is; searching inside it would
      // cost time for no gain.
      if (longest >= niceLength_) forcedUntil = i + longest;
    }
  }

  void Emit(TokenWriter& writer, int32_t start, int32_t end) {
    // Walk back from the end, then write the tokens forwards.
    path_.clear();
    for (int32_t i = end - start; i > 0;) {
      const Node& n = nodes_[static_cast<size_t>(i)];
      path_.push_back(i);
      i -= n.length;
    }
    int32_t at = 0;
    int32_t literalStart = -1;
    for (size_t k = path_.size(); k-- > 0;) {
      const int32_t to = path_[k];
      const Node& n = nodes_[static_cast<size_t>(to)];
      if (n.kind == kLiteral) {
        if (literalStart < 0) literalStart = at;
      } else {
        FlushLiterals(writer, start, literalStart, at);
        literalStart = -1;
        if (n.kind == kRun) {
          writer.Run(data_[start + at], static_cast<uint32_t>(n.length));
        } else {
          writer.Match(static_cast<uint32_t>(n.length), static_cast<uint32_t>(n.distance));
        }
      }
      at = to;
    }
    FlushLiterals(writer, start, literalStart, at);
  }

  void FlushLiterals(TokenWriter& writer, int32_t start, int32_t from, int32_t to) {
    if (from >= 0 && to > from) writer.Literals(data_ + start + from, static_cast<uint32_t>(to - from));
  }

  const uint8_t* data_;
  int32_t length_;
  int niceLength_;
  MatchFinder finder_;
  RunScanner runs_;
  std::vector<Node> nodes_;
  std::vector<int32_t> path_;
};

}  // namespace

void ParseOptimal(const uint8_t* data, int32_t length, const ParserParams& params,
                  TokenWriter& writer) {
  OptimalParser parser(data, length, params);
  parser.Run(writer);
}

}  // namespace lk::compress
