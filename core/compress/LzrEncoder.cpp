/*
 * Turns a block into an eight-byte header followed by a range-coded token stream. Work goes window
 * by window: a forward pass prices the ways to reach each position, a backward walk recovers the
 * cheapest path, and its tokens are then coded in order. The adaptive model is shared by both
 * halves: pricing only reads it and coding changes it, so prices within a window rest on one fixed
 * model. Positions must enter the match finder once each and in rising order.
 */
#include "core/compress/LzrEncoder.h"

#include <algorithm>
#include <memory>

#include "core/compress/LzrCoder.h"
#include "core/compress/LzrMatchFinder.h"

namespace lk::compress {

using namespace lk::compress::lzr;

namespace {

// The four repeat kinds must stay consecutive and in order, since kRep0 + i names recent distance
// i and Encode subtracts kRep0 to get it back.
enum TokenKind : uint8_t { kLiteral, kShortRep, kRep0, kRep1, kRep2, kRep3, kMatch };

struct Token {
  TokenKind kind;
  uint32_t length;
  // Stored as the distance minus one, so 0 means the byte just before.
  uint32_t dist;  // matches only
};

// One position of a parsing window: the cheapest way found to reach it and
// the coder state at the end of that way.
struct Node {
  uint32_t price;
  // Index in nodes_ of the node where token starts; node 0 has none, as the backward walk stops
  // there.
  uint32_t from;
  Token token;
  uint32_t rep[kRepeats];
  int state;
};

constexpr uint32_t kInfinite = 0xFFFFFFFFu;

// Moves the used distance to the front and shifts the nearer ones back: {5, 9, 7, 3} with index 2
// becomes {7, 5, 9, 3}. Index 0 changes nothing.
void RotateReps(uint32_t* rep, int index) {
  const uint32_t d = rep[index];
  for (int i = index; i > 0; --i) rep[i] = rep[i - 1];
  rep[0] = d;
}

class Encoder {
 public:
  // The extra nodes leave room for a longest match that starts at the last position of the window.
  Encoder(const uint8_t* data, uint32_t length, const LzrParams& params, std::vector<uint8_t>& out)
      : data_(data),
        length_(length),
        params_(params),
        rc_(out),
        finder_(data, length, params.depth, params.niceLength),
        nodes_(params.window + kMaxMatch + 2) {
    model_.Reset();
  }

  void Run() {
    uint32_t pos = 0;
    uint32_t refreshed = 0;
    prices_.Refresh(model_);
    while (pos < length_) {
      // Checked only between windows, so the tables can be older than 2048 positions by the time
      // they are renewed.
      if (pos - refreshed >= 2048) {
        prices_.Refresh(model_);
        refreshed = pos;
      }
      pos = ParseWindow(pos);
    }
    // The end mark follows the last token as 32 raw bits; the flush must come last, as it pushes
    // out the bytes still held in the coder.
    rc_.Direct(kEndMark, 32);
    rc_.Flush();
  }

 private:
  // Parses from start, encodes the chosen tokens, returns the next position.
  uint32_t ParseWindow(uint32_t start) {
    Node& first = nodes_[0];
    first.price = 0;
    std::copy(rep_, rep_ + kRepeats, first.rep);
    first.state = state_;
    uint32_t lenEnd = 0;
    uint32_t cur = 0;
    Token tail{kLiteral, 0, 0};  // a long match taken at once after the path
    LzrMatch matches[LzrMatchFinder::kMaxCandidates];
    for (;; ++cur) {
      // No token reaches past cur, so all paths meet here and can be coded without loss. Without
      // matches this happens after each literal: node 0 offers only node 1, lenEnd is 1, and the
      // loop stops at cur 1.
      if (cur > 0 && cur >= lenEnd) break;
      // Tokens reaching beyond this node are dropped. The node itself has a real price, because
      // its predecessor offered at least a literal.
      if (cur >= params_.window) break;
      const uint32_t pos = start + cur;
      if (pos >= length_) break;
      const uint32_t maxLen = std::min<uint32_t>(kMaxMatch, length_ - pos);
      // Find also inserts pos, so the exits above must come first: the next window starts at that
      // position and inserts it then.
      const int count = finder_.Find(pos, maxLen, matches);
      const Node& n = nodes_[cur];
      // Longest repeat, for the shortcut.
      uint32_t repLens[kRepeats] = {0, 0, 0, 0};
      int bestRep = 0;
      for (int i = 0; i < kRepeats; ++i) {
        // A stored distance of pos or more would point before the start of the data.
        if (n.rep[i] >= pos) continue;
        repLens[i] = maxLen < 2 ? 0 : EqualLength(data_ + pos - n.rep[i] - 1, data_ + pos, maxLen);
        if (repLens[i] > repLens[bestRep]) bestRep = i;
      }
      // A long repeat wins over a long new match, even a longer one, and ends the window without
      // pricing its shorter lengths.
      if (repLens[bestRep] >= params_.niceLength) {
        tail = Token{static_cast<TokenKind>(kRep0 + bestRep), repLens[bestRep], 0};
        break;
      }
      if (count > 0 && matches[count - 1].length >= params_.niceLength) {
        tail = Token{kMatch, matches[count - 1].length, matches[count - 1].dist};
        break;
      }
      Relax(cur, pos, n, repLens, matches, count, lenEnd);
    }
    // Walk back from node cur and encode the path in order.
    std::vector<Token>& path = path_;
    path.clear();
    for (uint32_t i = cur; i > 0; i = nodes_[i].from) path.push_back(nodes_[i].token);
    uint32_t pos = start;
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
      // Coding adapts the model and advances state_ and rep_, ending in the same state and
      // distances that the path's last node recorded.
      Encode(*it, pos);
      pos += it->length;
    }
    if (tail.length > 0) {
      Encode(tail, pos);
      // Find has already inserted the tail's first position, so skipping starts at the second.
      for (uint32_t i = 1; i < tail.length; ++i) finder_.Skip(pos + i);
      pos += tail.length;
    }
    return pos;
  }

  // Offers a way to reach target and keeps it only if strictly cheaper, so the earlier offer wins
  // a tie. Nodes still hold values of former windows; raising lenEnd resets each newly reached one
  // before the comparison.
  void Offer(uint32_t target, uint32_t price, uint32_t from, const Token& token,
             const uint32_t* rep, int state, uint32_t& lenEnd) {
    while (lenEnd < target) nodes_[++lenEnd].price = kInfinite;
    Node& t = nodes_[target];
    if (price >= t.price) return;
    t.price = price;
    t.from = from;
    t.token = token;
    std::copy(rep, rep + kRepeats, t.rep);
    t.state = state;
  }

  void Relax(uint32_t cur, uint32_t pos, const Node& n, const uint32_t* repLens,
             const LzrMatch* matches, int count, uint32_t& lenEnd) {
    const int s = n.state;
    const int ps = static_cast<int>(pos & (kPosStates - 1));
    const uint8_t byte = data_[pos];
    const uint8_t prev = pos > 0 ? data_[pos - 1] : 0;
    // The byte at the last distance helps to code a literal only after a match or repeat. Encode
    // must make the same choice, or the prices would describe other bits.
    const bool matched = !StateIsLiteral(s) && n.rep[0] < pos;
    const int matchByte = matched ? data_[pos - n.rep[0] - 1] : -1;
    uint32_t price = n.price + BitPrice(model_.isMatch[s][ps], 0) +
                     LiteralPrice(model_.literal[prev >> (8 - kLiteralContextBits)], byte, matchByte);
    Offer(cur + 1, price, cur, Token{kLiteral, 1, 0}, n.rep, StateAfterLiteral(s), lenEnd);

    const uint32_t matchPrice = n.price + BitPrice(model_.isMatch[s][ps], 1);
    const uint32_t repPrice = matchPrice + BitPrice(model_.isRep[s], 1);
    if (n.rep[0] < pos && data_[pos - n.rep[0] - 1] == byte) {
      price = repPrice + BitPrice(model_.isRep0[s], 0) + BitPrice(model_.isRep0Long[s][ps], 0);
      Offer(cur + 1, price, cur, Token{kShortRep, 1, 0}, n.rep, StateAfterShortRepeat(s), lenEnd);
    }
    for (int i = 0; i < kRepeats; ++i) {
      if (repLens[i] < kMinMatch) continue;
      uint32_t base = repPrice;
      if (i == 0) {
        base += BitPrice(model_.isRep0[s], 0) + BitPrice(model_.isRep0Long[s][ps], 1);
      } else {
        base += BitPrice(model_.isRep0[s], 1);
        if (i == 1) {
          base += BitPrice(model_.isRep1[s], 0);
        } else {
          base += BitPrice(model_.isRep1[s], 1) + BitPrice(model_.isRep2[s], i == 3 ? 1 : 0);
        }
      }
      uint32_t rep[kRepeats];
      std::copy(n.rep, n.rep + kRepeats, rep);
      RotateReps(rep, i);
      const int st = StateAfterRepeat(s);
      for (uint32_t l = kMinMatch; l <= repLens[i]; ++l) {
        Offer(cur + l, base + prices_.repLength[ps][l], cur,
              Token{static_cast<TokenKind>(kRep0 + i), l, 0}, rep, st, lenEnd);
      }
    }
    if (count == 0) return;
    const uint32_t base = matchPrice + BitPrice(model_.isRep[s], 0);
    const int st = StateAfterMatch(s);
    // l is not reset between matches, which come in rising length. With lengths 3 and 8, the first
    // distance prices lengths up to 3 and the second only 4 to 8.
    uint32_t l = kMinMatch;
    for (int k = 0; k < count; ++k) {
      const LzrMatch& m = matches[k];
      const uint32_t rep[kRepeats] = {m.dist, n.rep[0], n.rep[1], n.rep[2]};
      for (; l <= m.length; ++l) {
        Offer(cur + l, base + prices_.matchLength[ps][l] + prices_.Distance(m.dist, l), cur,
              Token{kMatch, l, m.dist}, rep, st, lenEnd);
      }
    }
  }

  // Codes one token with the live model. The flags must be sent in the order the decoder reads
  // them, and state_ may change only after the last flag that is selected by it.
  void Encode(const Token& t, uint32_t pos) {
    const int ps = static_cast<int>(pos & (kPosStates - 1));
    if (t.kind == kLiteral) {
      rc_.Bit(model_.isMatch[state_][ps], 0);
      const uint8_t prev = pos > 0 ? data_[pos - 1] : 0;
      const int matchByte =
          !StateIsLiteral(state_) && rep_[0] < pos ? data_[pos - rep_[0] - 1] : -1;
      EncodeLiteral(rc_, model_.literal[prev >> (8 - kLiteralContextBits)], data_[pos], matchByte);
      state_ = StateAfterLiteral(state_);
      return;
    }
    rc_.Bit(model_.isMatch[state_][ps], 1);
    if (t.kind == kMatch) {
      rc_.Bit(model_.isRep[state_], 0);
      EncodeLength(rc_, model_.matchLength, t.length, ps);
      EncodeDistance(rc_, model_, t.dist, t.length);
      rep_[3] = rep_[2];
      rep_[2] = rep_[1];
      rep_[1] = rep_[0];
      rep_[0] = t.dist;
      state_ = StateAfterMatch(state_);
      return;
    }
    rc_.Bit(model_.isRep[state_], 1);
    if (t.kind == kShortRep) {
      rc_.Bit(model_.isRep0[state_], 0);
      rc_.Bit(model_.isRep0Long[state_][ps], 0);
      state_ = StateAfterShortRepeat(state_);
      return;
    }
    const int index = t.kind - kRep0;
    if (index == 0) {
      rc_.Bit(model_.isRep0[state_], 0);
      rc_.Bit(model_.isRep0Long[state_][ps], 1);
    } else {
      rc_.Bit(model_.isRep0[state_], 1);
      if (index == 1) {
        rc_.Bit(model_.isRep1[state_], 0);
      } else {
        rc_.Bit(model_.isRep1[state_], 1);
        rc_.Bit(model_.isRep2[state_], index == 3 ? 1 : 0);
      }
      RotateReps(rep_, index);
    }
    EncodeLength(rc_, model_.repLength, t.length, ps);
    state_ = StateAfterRepeat(state_);
  }

  const uint8_t* data_;
  uint32_t length_;
  LzrParams params_;
  RangeEncoder rc_;
  LzrMatchFinder finder_;
  Model model_;
  Prices prices_;
  uint32_t rep_[kRepeats] = {0, 0, 0, 0};
  int state_ = 0;
  std::vector<Node> nodes_;
  std::vector<Token> path_;
};

// Writes the lowest byte first whatever the machine's byte order.
void PutLittle32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

// The header goes in before the encoder is built, since the range coder appends to the same
// vector. An empty block is the header alone, without an end mark.
void CompressLzrBlock(const uint8_t* data, int32_t length, const LzrParams& params,
                      std::vector<uint8_t>& out) {
  out.clear();
  out.resize(8);
  PutLittle32(out.data(), kLzrBlockMagic);
  PutLittle32(out.data() + 4, static_cast<uint32_t>(length));
  if (length <= 0) return;
  // The probabilities and price tables are large; keep them off the stack.
  auto encoder = std::make_unique<Encoder>(data, static_cast<uint32_t>(length), params, out);
  encoder->Run();
}

}  // namespace lk::compress
