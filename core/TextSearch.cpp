/*
 * Searches, replaces, splits and strips text held as bytes, and searches UTF-16 units as well. One
 * template engine does the matching: the entry points settle lengths, build an engine over the
 * borrowed haystack, and turn its start and end into the result the flags ask for. Replacement
 * runs the byte engine repeatedly over the unchanged text, records the matches, and only then
 * writes. Splitting and stripping do not use the engine; they walk the bytes with 256-entry lookup
 * tables and follow quotes themselves. The flag words of the three groups reuse the same bit
 * values, so a flag means something only to its own group.
 */
#include "core/TextSearch.h"

#include <cstring>

namespace lk {
namespace {

// Unsigned, so that 8-bit and 16-bit units both compare by value, without sign extension.
constexpr unsigned kQuote = '"';
constexpr unsigned kCr = '\r';
constexpr unsigned kLf = '\n';

// What differs between narrow and UTF-16 searching.
struct NarrowUnits {
  using Unit = uint8_t;
  static unsigned Upper(unsigned c) { return ToUpperAscii(c); }
  static bool IsWord(unsigned c, bool highIsWord) { return IsWordChar(c, highIsWord); }
};

// The second parameter of IsWord is ignored here: kFindHighIsWord changes nothing for UTF-16 text.
struct WideUnits {
  using Unit = uint16_t;
  static unsigned Upper(unsigned c) { return ToUpperWide(static_cast<uint16_t>(c)); }
  static bool IsWord(unsigned c, bool) { return IsLetter(c) || IsDigit(c) || c == '_'; }
};

// The pieces of a "*" pattern, unescaped ("**" -> "*") into one buffer.
template <typename Unit>
struct Pattern {
  std::vector<Unit> units;
  std::vector<int32_t> offsets;  // start of each piece in units
  std::vector<int32_t> lengths;

  // False when some piece is empty (such a pattern never matches).
  bool Parse(const Unit* needle, int32_t m) {
    // Escapes pair up from the left, so "***" is a literal star followed by a separator. "a**b*c"
    // gives units "a*bc", offsets {0, 3} and lengths {3, 1}.
    int32_t pieceStart = 0;
    for (int32_t j = 0; j < m; ++j) {
      if (needle[j] == '*') {
        if (j + 1 < m && needle[j + 1] == '*') {
          units.push_back('*');
          ++j;
          continue;
        }
        offsets.push_back(pieceStart);
        lengths.push_back(static_cast<int32_t>(units.size()) - pieceStart);
        pieceStart = static_cast<int32_t>(units.size());
        continue;
      }
      units.push_back(needle[j]);
    }
    // The last piece has no "*" after it, so it is closed here. A needle without a separator
    // becomes a single piece.
    offsets.push_back(pieceStart);
    lengths.push_back(static_cast<int32_t>(units.size()) - pieceStart);
    // A leading, trailing or lone "*" leaves an empty piece and fails here. Callers can therefore
    // rely on pieces of at least one unit, which also means that a match is never empty.
    for (int32_t length : lengths)
      if (length <= 0) return false;
    return true;
  }
};

// Holds a borrowed pointer to the haystack, which must stay valid and unchanged while the engine
// is used, because the line-break cache describes its content.
template <typename Traits>
class Engine {
 public:
  using Unit = typename Traits::Unit;

  Engine(const Unit* hay, int32_t n, uint32_t flags) : hay_(hay), n_(n), flags_(flags) {}

  // Finds the needle per the flags. On success returns the match start and
  // sets *end; pieceStarts (optional) receives the start of every pattern
  // piece.
  int32_t Search(const Unit* needle, int32_t m, int32_t start, int32_t* end,
                 std::vector<int32_t>* pieceStarts) const {
    // Past this check there is at least one haystack unit and one needle unit. *end is left
    // untouched on failure, so callers preset it.
    if (n_ <= 0 || needle == nullptr || m <= 0) return -1;
    const bool backward = (flags_ & kFindBackward) != 0;
    // Tested before the pattern flag, which gives the set precedence. A hit is one unit long, so
    // whole-word checking looks at its two direct neighbours.
    if (flags_ & kFindAnyOf) {
      auto inSet = [&](int32_t i) { return InSet(hay_[i], needle, m) && WordBoundsOk(i, i + 1); };
      int32_t found = backward ? ScanBackward(start, n_ - 1, inSet) : ScanForward(start, n_ - 1, inSet);
      if (found >= 0) *end = found + 1;
      return found;
    }
    if (flags_ & kFindPattern) {
      if (backward) return -1;
      return SearchPattern(needle, m, start, end, pieceStarts);
    }
    // With m <= n_, the last possible start n_ - m is never negative, and MatchAt stays inside the
    // haystack.
    if (m > n_) return -1;
    auto literal = [&](int32_t i) { return MatchAt(i, needle, m) && WordBoundsOk(i, i + m); };
    int32_t found = backward ? ScanBackward(start, n_ - m, literal) : ScanForward(start, n_ - m, literal);
    if (found >= 0) *end = found + m;
    return found;
  }

 private:
  // The exact comparison comes first, so case folding runs only for units that differ and only
  // when the flag is set.
  bool Equal(unsigned a, unsigned b) const {
    if (a == b) return true;
    return (flags_ & kFindIgnoreCase) != 0 && Traits::Upper(a) == Traits::Upper(b);
  }

  // Does no bounds check: the caller must ensure pos + m <= n_, which the scans do through their
  // last argument. A "?" also accepts CR, LF and quotes.
  bool MatchAt(int32_t pos, const Unit* piece, int32_t m) const {
    const bool wildcard = (flags_ & kFindWildcard) != 0;
    for (int32_t j = 0; j < m; ++j) {
      if (wildcard && piece[j] == '?') continue;
      if (!Equal(hay_[pos + j], piece[j])) return false;
    }
    return true;
  }

  bool InSet(unsigned c, const Unit* set, int32_t m) const {
    for (int32_t j = 0; j < m; ++j)
      if (Equal(c, set[j])) return true;
    return false;
  }

  // Positions outside the text count as non-word, so both ends of the text are word boundaries and
  // callers may pass -1 or n_.
  bool IsWordAt(int32_t i) const {
    return i >= 0 && i < n_ && Traits::IsWord(hay_[i], (flags_ & kFindHighIsWord) != 0);
  }

  // Looks only at the neighbours of [begin, end), not at the match itself. For "cat" in "cat_
  // cat", position 0 fails on the "_" at 3, while position 5 passes because 8 is the end of the
  // text.
  bool WordBoundsOk(int32_t begin, int32_t end) const {
    if (!(flags_ & kFindWholeWord)) return true;
    return !IsWordAt(begin - 1) && !IsWordAt(end);
  }

  // The first i in [max(from, 0), last] that satisfies accept, passing over
  // double-quoted sections when asked (quote state starts outside at from).
  template <typename Accept>
  int32_t ScanForward(int32_t from, int32_t last, Accept accept) const {
    // Only start positions are kept out of quoted sections; a match that begins outside may reach
    // into one. A needle that begins with a quote finds nothing under this flag, since an opening
    // quote is skipped before accept sees it.
    const bool skipQuotes = (flags_ & kFindSkipQuotes) != 0;
    if (from < 0) from = 0;
    for (int32_t i = from; i <= last;) {
      if (skipQuotes && hay_[i] == kQuote) {
        int32_t close = i + 1;
        while (close < n_ && hay_[close] != kQuote) ++close;
        if (close >= n_) return -1;  // the rest of the text is quoted
        i = close + 1;
        continue;
      }
      if (accept(i)) return i;
      ++i;
    }
    return -1;
  }

  // The highest i <= min(start, length - 1, last) that satisfies accept.
  template <typename Accept>
  int32_t ScanBackward(int32_t start, int32_t last, Accept accept) const {
    // The start is clamped twice: to the text, and to the last position where the needle still
    // fits. With 10 units, a needle of 3 and start 9, the scan begins at 7.
    int32_t top = start < n_ - 1 ? start : n_ - 1;
    if (top > last) top = last;
    if (top < 0) return -1;
    if (flags_ & kFindSkipQuotes) {
      // Which bytes are quoted depends on the pairing from the text's start,
      // so walk forwards and keep the last hit.
      int32_t best = -1;
      // Resuming at i + 1 keeps the pairing right, because a hit lies outside quotes and is not
      // itself a quote.
      for (int32_t i = ScanForward(0, top, accept); i >= 0; i = ScanForward(i + 1, top, accept))
        best = i;
      return best;
    }
    for (int32_t i = top; i >= 0; --i)
      if (accept(i)) return i;
    return -1;
  }

  // The index of the first CR or LF at or after from, or the length. The
  // last answer is kept: pattern searches ask with mostly growing positions,
  // and without the cache long lines would be rescanned for every candidate.
  int32_t LineBreakFrom(int32_t from) const {
    // There is no break in [breakFrom_, breakAt_), so any position in that range, and breakAt_
    // itself, has the same answer.
    if (from >= breakFrom_ && from <= breakAt_) return breakAt_;
    int32_t i = from;
    while (i < n_ && hay_[i] != kCr && hay_[i] != kLf) ++i;
    breakFrom_ = from;
    breakAt_ = i;
    return i;
  }

  // Pieces in order; each piece position is tried at most once over the
  // whole search (the watermark next[k]): whether a piece placed at s can be
  // completed depends only on s, and the positions asked of each piece only
  // grow, so a position that failed once fails again.
  int32_t SearchPattern(const Unit* needle, int32_t m, int32_t start, int32_t* end,
                        std::vector<int32_t>* pieceStarts) const {
    // State per piece k: next[k] is the lowest position not yet ruled out, from[k] is the end of
    // the piece before it, and at[k] is where it is placed now. For "ab*cd" in "ab", LF, "ab cd",
    // the first "ab" at 0 fails since "cd" may not start past the LF at 2; "ab" then moves to 3,
    // "cd" is found at 6, and the match is [3, 8).
    Pattern<Unit> pattern;
    if (!pattern.Parse(needle, m)) return -1;
    const int32_t count = static_cast<int32_t>(pattern.lengths.size());
    const bool acrossLines = (flags_ & kFindPatternAcrossLines) != 0;
    const bool wholeWord = (flags_ & kFindWholeWord) != 0;
    std::vector<int32_t> next(count, 0), from(count, 0), at(count, -1);
    from[0] = start < 0 ? 0 : start;
    int32_t k = 0;
    for (;;) {
      const Unit* piece = pattern.units.data() + pattern.offsets[k];
      const int32_t length = pattern.lengths[k];
      int32_t last = n_ - length;
      // The gap before a later piece must not contain a line break, but the piece may start on the
      // break itself, hence last = lineBreak and not one less. The first piece has no gap before
      // it and is not limited.
      if (k > 0 && !acrossLines) {
        int32_t lineBreak = LineBreakFrom(from[k]);
        if (lineBreak < last) last = lineBreak;
      }
      int32_t begin = from[k] > next[k] ? from[k] : next[k];
      int32_t s = -1;
      if (begin <= last)
        s = ScanForward(begin, last, [&](int32_t i) { return MatchAt(i, piece, length); });
      if (s < 0) {
        // Everything up to last has failed for this piece. The comparison keeps the watermark from
        // moving back when last is small, for instance because of a near line break.
        if (last + 1 > next[k]) next[k] = last + 1;
        // When the first piece has no place left, nothing can match. Otherwise the piece before
        // moves on by at least one position and the search tries again from there.
        if (k == 0) return -1;
        --k;
        next[k] = at[k] + 1;
        continue;
      }
      at[k] = s;
      bool ok = true;
      // Whole-word checking applies to the outer edges of the match only: before the first piece
      // here, and after the last piece below. Edges next to a gap are not checked.
      if (wholeWord && k == 0 && IsWordAt(s - 1)) ok = false;
      if (ok && k == count - 1) {
        if (wholeWord && IsWordAt(s + length)) {
          ok = false;
        } else {
          *end = s + length;
          if (pieceStarts) pieceStarts->assign(at.begin(), at.end());
          return at[0];
        }
      }
      // The piece fits but touches a word character, so only this piece moves on; the pieces
      // before it keep their places.
      if (!ok) {
        next[k] = s + 1;
        continue;
      }
      ++k;
      // The next piece may start directly after this one, so a "*" can stand for nothing, but
      // pieces never overlap.
      from[k] = s + length;
    }
  }

  const Unit* hay_;
  int32_t n_;
  uint32_t flags_;
  // The const search methods write these two fields, so one engine must not be used from several
  // threads at once.
  mutable int32_t breakFrom_ = 1;
  mutable int32_t breakAt_ = 0;  // empty cache: from <= breakAt_ fails for from >= 1
};

// Counts the units before the first zero and stops at kToEnd if none comes earlier. The text must
// be readable up to that point.
int32_t MeasureWide(const uint16_t* text) {
  int32_t n = 0;
  while (n < kToEnd && text[n] != 0) ++n;
  return n;
}

int32_t Finish(int32_t found, int32_t end, uint32_t flags) {
  if (found < 0) return -1;
  return (flags & kFindReturnEnd) ? end : found;
}

// Haystack positions matched by the "?" wildcards of the search text, in
// the order the "?" appear in it.
std::vector<int32_t> WildcardPositions(const String& search, uint32_t flags, int32_t matchStart,
                                       const std::vector<int32_t>& pieceStarts) {
  // The order of the tests must mirror Engine::Search, or positions would be taken for a kind of
  // match that did not happen. For the pattern "a?*?b" with pieces at 2 and 7 the result is {3,
  // 7}.
  std::vector<int32_t> positions;
  const uint8_t* s = search.Bytes();
  const int32_t m = search.Length();
  if (flags & kFindAnyOf) return positions;  // a byte set has no wildcards
  if (!(flags & kFindPattern)) {
    for (int32_t j = 0; j < m; ++j)
      if (s[j] == '?') positions.push_back(matchStart + j);
    return positions;
  }
  Pattern<uint8_t> pattern;
  // The needle is parsed again to learn which piece each "?" belongs to. If the piece counts
  // disagree, the list stays empty and "?" in the replacement is written literally.
  if (!pattern.Parse(s, m) || pattern.lengths.size() != pieceStarts.size()) return positions;
  for (size_t k = 0; k < pattern.lengths.size(); ++k)
    for (int32_t j = 0; j < pattern.lengths[k]; ++j)
      if (pattern.units[pattern.offsets[k] + j] == '?') positions.push_back(pieceStarts[k] + j);
  return positions;
}

// One accepted match. The wildcards are positions in the text, not copied bytes, so they must be
// read before those bytes are overwritten.
struct Replacement {
  int32_t pos;
  int32_t length;
  std::vector<int32_t> wildcards;
};

// Writes the replacement for one match into out.
void EmitReplacement(const String& text, const String& replacement, const Replacement& r,
                     bool substitute, char* out) {
  const uint8_t* source = text.Bytes();
  size_t next = 0;
  for (int32_t j = 0; j < replacement.Length(); ++j) {
    uint8_t c = static_cast<uint8_t>(replacement[j]);
    // The "?" are filled from left to right. When the replacement has more of them than the search
    // text, the surplus stays as "?".
    if (substitute && c == '?' && next < r.wildcards.size()) c = source[r.wildcards[next++]];
    out[j] = static_cast<char>(c);
  }
}

bool InTrimSet(unsigned c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; }

// Field content [begin, end) after trimming and unquoting.
String FieldContent(const uint8_t* p, int32_t begin, int32_t end, uint32_t flags) {
  const bool trim = (flags & kSplitTrim) != 0;
  // Narrows begin and end in place. It runs again after unquoting, since the quotes may have
  // enclosed blanks.
  auto trimRange = [&]() {
    if (!trim) return;
    while (end > begin && InTrimSet(p[end - 1])) --end;
    while (begin < end && InTrimSet(p[begin])) ++begin;
  };
  trimRange();
  // The length test stops a lone quote from being taken as both the opening and the closing one.
  if ((flags & kSplitUnquote) && end - begin >= 2 && p[begin] == kQuote && p[end - 1] == kQuote) {
    ++begin;
    --end;
    trimRange();
    if (flags & kSplitUndoubleQuotes) {
      String field;
      // Each pair of quotes yields one, working from the left, so three in a row become two. With
      // all three flags, the field "a ""b"" " loses its outer quotes and the blank, then becomes a
      // "b".
      for (int32_t i = begin; i < end; ++i) {
        field.AppendByte(p[i]);
        if (p[i] == kQuote && i + 1 < end && p[i + 1] == kQuote) ++i;
      }
      return field;
    }
  }
  return String(reinterpret_cast<const char*>(p) + begin, end - begin);
}

}  // namespace

int32_t Find(const char* haystack, int32_t haystackLength, const void* needle,
             int32_t needleLength, int32_t start, uint32_t flags) {
  if (haystack == nullptr || needle == nullptr) return -1;
  if (haystackLength == -1) haystackLength = MeasureText(haystack, kToEnd);
  if (needleLength == kToEnd) needleLength = MeasureText(static_cast<const char*>(needle), kToEnd);
  Engine<NarrowUnits> engine(reinterpret_cast<const uint8_t*>(haystack), haystackLength, flags);
  int32_t end = -1;
  int32_t found = engine.Search(static_cast<const uint8_t*>(needle), needleLength, start, &end, nullptr);
  return Finish(found, end, flags);
}

int32_t FindWide(const uint16_t* haystack, int32_t haystackUnits, const uint16_t* needle,
                 int32_t needleUnits, int32_t start, uint32_t flags) {
  if (haystack == nullptr || needle == nullptr) return -1;
  if (haystackUnits == -1) haystackUnits = MeasureWide(haystack);
  if (needleUnits == kToEnd) needleUnits = MeasureWide(needle);
  Engine<WideUnits> engine(haystack, haystackUnits, flags);
  int32_t end = -1;
  int32_t found = engine.Search(needle, needleUnits, start, &end, nullptr);
  return Finish(found, end, flags);
}

int32_t FindWide(const String& haystack, const uint16_t* needle, int32_t needleUnits,
                 int32_t start, uint32_t flags) {
  return FindWide(haystack.Wide(), haystack.WideLength(), needle, needleUnits, start, flags);
}

// The lk:: prefix is needed because a plain Find would resolve to the members of String. Passing
// used_ instead of measuring lets the search run past zero bytes in the text.
int32_t String::Find(const void* needle, int32_t needleLength, int32_t start,
                     uint32_t flags) const {
  return lk::Find(c_str(), used_, needle, needleLength, start, flags);
}

// The needle is measured up to its terminator; one that contains zero bytes needs the overload
// with a length.
int32_t String::Find(const char* needle, int32_t start, uint32_t flags) const {
  return lk::Find(c_str(), used_, needle, kToEnd, start, flags);
}

// Works in three steps: collect the accepted matches, compute the new length, then write. Nothing
// is changed before the matches are complete, so the filter and the wildcard positions refer to
// the original text. The returns that report nothing leave the text as it was.
int32_t ReplaceAll(String& text, const String& search, const String& replacement, uint32_t flags,
                   int32_t start, int32_t maxCount, int32_t skipCount, ReplaceFilter filter,
                   void* filterContext) {
  const bool firstOnly = (flags & kReplaceFirstOnly) != 0;
  // The result is a position with kReplaceFirstOnly, where 0 would be a valid answer, and
  // otherwise a count.
  const int32_t nothing = firstOnly ? -1 : 0;
  const bool backward = (flags & kFindBackward) != 0;
  if (maxCount <= 0 || search.IsEmpty()) return nothing;
  // Patterns are searched forwards only. This also guarantees that matches of a backward run all
  // have the same length, which the step to the next match relies on.
  if ((flags & kFindPattern) && backward) return nothing;
  if (firstOnly) maxCount = 1;
  const bool substitute = (flags & kFindWildcard) != 0;

  // Collect the matches on the unchanged text first; the result is then
  // built in one pass (or overwritten in place when lengths agree).
  std::vector<Replacement> matches;
  // The engine's start position is used directly, so kFindReturnEnd has no effect on a
  // replacement.
  Engine<NarrowUnits> engine(text.Bytes(), text.Length(), flags);
  std::vector<int32_t> pieceStarts;
  int32_t pos = start;
  int32_t skipped = 0;
  while (static_cast<int32_t>(matches.size()) < maxCount) {
    int32_t end = -1;
    int32_t found = engine.Search(search.Bytes(), search.Length(), pos, &end, &pieceStarts);
    if (found < 0) break;
    const int32_t length = end - found;
    bool take = true;
    // Skipped matches are used up before the filter is asked. A vetoed match counts neither as
    // skipped nor towards maxCount, but the search still moves past it.
    if (skipped < skipCount) {
      ++skipped;
      take = false;
    } else if (filter && !filter(text, found, length, filterContext)) {
      take = false;
    }
    if (take) {
      Replacement r{found, length, {}};
      if (substitute) r.wildcards = WildcardPositions(search, flags, found, pieceStarts);
      matches.push_back(std::move(r));
    }
    if (backward) {
      // The next match must end at or before this one's start.
      pos = found - length;
      if (pos < 0) break;
    } else {
      // A match has at least one unit, so this advances each time and the loop ends.
      pos = end;
    }
  }
  if (matches.empty()) return nothing;

  bool sameLength = true;
  // Summed in 64 bits, since many matches with a long replacement can exceed the 32-bit range.
  // Replacing "-" by "--" in "a-b" gives 3 + 2 - 1 = 4.
  int64_t newLength = text.Length();
  for (const Replacement& r : matches) {
    if (r.length != replacement.Length()) sameLength = false;
    newLength += replacement.Length() - r.length;
  }
  if (sameLength) {
    // Wildcard bytes are read from the text itself, so build each piece
    // aside before writing it back.
    String piece;
    char* buffer = piece.SetLength(replacement.Length());
    for (const Replacement& r : matches) {
      EmitReplacement(text, replacement, r, substitute, buffer);
      // Matches do not overlap, and a wildcard position lies within its own match, so the bytes a
      // later match reads are still the original ones.
      std::memcpy(text.Data() + r.pos, buffer, static_cast<size_t>(r.length));
    }
    return firstOnly ? matches.front().pos : static_cast<int32_t>(matches.size());
  }
  if (newLength > kToEnd - 2) return nothing;

  if (backward) {
    // Build in text order.
    for (size_t i = 0, j = matches.size() - 1; i < j; ++i, --j) std::swap(matches[i], matches[j]);
  }
  String result;
  // When everything is deleted, out stays null; the length checks around the copies below then
  // keep it from being written through.
  char* out = newLength > 0 ? result.SetLength(static_cast<int32_t>(newLength)) : nullptr;
  const char* source = text.c_str();
  // read is the first byte of the old text not yet handled, write the length built so far. The
  // text between matches is copied as is, which needs the matches in ascending order.
  int32_t read = 0;
  int64_t write = 0;
  int32_t firstPos = -1;
  for (const Replacement& r : matches) {
    if (r.pos > read) std::memcpy(out + write, source + read, static_cast<size_t>(r.pos - read));
    write += r.pos - read;
    if (firstPos < 0 || backward) firstPos = static_cast<int32_t>(write);
    if (replacement.Length() > 0) EmitReplacement(text, replacement, r, substitute, out + write);
    write += replacement.Length();
    read = r.pos + r.length;
  }
  if (text.Length() > read) std::memcpy(out + write, source + read, static_cast<size_t>(text.Length() - read));
  text.Swap(result);
  if (firstOnly) return firstPos;
  return static_cast<int32_t>(matches.size());
}

namespace {

// Receives each field of SplitInto.
using FieldSink = void (*)(void* fields, String&& field);

int32_t SplitInto(const String& text, const char* separators, uint32_t flags, FieldSink sink,
                  void* fields);

}  // namespace

int32_t Split(const String& text, std::vector<String>& fields, const char* separators,
              uint32_t flags) {
  // The lambda captures nothing, so it converts to a plain function pointer, and one splitting
  // loop serves both containers. The cast must name the same type as the fields pointer passed
  // below.
  auto sink = [](void* out, String&& field) { static_cast<std::vector<String>*>(out)->push_back(std::move(field)); };
  return SplitInto(text, separators, flags, sink, &fields);
}

int32_t Split(const String& text, Vector<String>& fields, const char* separators, uint32_t flags) {
  auto sink = [](void* out, String&& field) { static_cast<Vector<String>*>(out)->Add(std::move(field)); };
  return SplitInto(text, separators, flags, sink, &fields);
}

namespace {

int32_t SplitInto(const String& text, const char* separators, uint32_t flags, FieldSink sink,
                  void* fields) {
  const uint8_t* p = text.Bytes();
  const int32_t n = text.Length();
  if (separators == nullptr) separators = "";
  bool isSeparator[256] = {};
  // The loop ends at the terminator, so a zero byte cannot be a separator this way; kSplitAtZero
  // covers that case.
  for (const char* s = separators; *s; ++s) isSeparator[static_cast<uint8_t>(*s)] = true;
  const bool keepEmpty = (flags & kSplitKeepEmpty) != 0;
  const bool backslash = (flags & kSplitBackslash) != 0;

  int32_t appended = 0;
  auto emit = [&](int32_t begin, int32_t end, int32_t terminator) {
    String field = FieldContent(p, begin, end, flags);
    // Emptiness is judged before the separator is appended, so a field made of a separator alone
    // is dropped unless kSplitKeepEmpty is set.
    if (field.IsEmpty() && !keepEmpty) return;
    // The end received here is still the untrimmed one, so p + end is where the terminator starts,
    // even if trimming shortened the content.
    if ((flags & kSplitKeepSeparator) && terminator > 0) field.Append(p + end, terminator);
    sink(fields, std::move(field));
    ++appended;
  };

  int32_t fieldStart = 0;
  bool endedByTerminator = false;
  int32_t i = 0;
  while (i < n) {
    const uint8_t c = p[i];
    int32_t terminator = 0;
    if (isSeparator[c]) {
      // Both bytes stay in the field: "a,,b" remains one field, and ",,," splits at the third
      // comma, leaving ",,".
      if ((flags & kSplitDoubledSeparator) && i + 1 < n && p[i + 1] == c) {
        i += 2;
        continue;
      }
      terminator = 1;
    } else if (backslash && c == '\\') {
      // The backslash stays in the field. The step may pass n when it is the last byte; the loop
      // then ends and the rest is emitted below.
      i += 2;
      continue;
    } else if ((flags & kSplitQuotes) && c == kQuote) {
      // An unclosed quote carries i past n, so the rest of the text belongs to the current field.
      // The quotes themselves are kept here; only FieldContent removes them.
      int32_t close = i + 1;
      while (close < n && p[close] != kQuote) close += (backslash && p[close] == '\\') ? 2 : 1;
      i = close + 1;
      continue;
    } else if ((flags & kSplitAtLineEnd) && (c == kCr || c == kLf)) {
      terminator = 1;
      // Only two different bytes form a pair, so two LF in a row end two fields, while CR LF LF is
      // one pair plus one single end.
      if (i + 1 < n && (p[i + 1] == kCr || p[i + 1] == kLf) && p[i + 1] != c) terminator = 2;
    } else if ((flags & kSplitAtZero) && c == 0) {
      terminator = 1;
    } else {
      ++i;
      continue;
    }
    emit(fieldStart, i, terminator);
    i += terminator;
    fieldStart = i;
    endedByTerminator = true;
  }
  // With kSplitKeepEmpty, "a," gives "a" and an empty field. An empty text gives no field at all,
  // because no terminator was seen.
  if (fieldStart < n) {
    emit(fieldStart, n, 0);
  } else if (keepEmpty && endedByTerminator) {
    sink(fields, String());
    ++appended;
  }
  return appended;
}

}  // namespace

int32_t RemoveChars(String& text, const char* set, int32_t start, uint32_t flags) {
  const int32_t n = text.Length();
  if (n == 0) return 0;
  bool inSet[256] = {};
  for (const char* s = set ? set : ""; *s; ++s) {
    const uint8_t c = static_cast<uint8_t>(*s);
    inSet[c] = true;
    if (flags & kRemoveIgnoreCase) {
      inSet[ToUpperAscii(c)] = true;
      inSet[ToLowerAscii(c)] = true;
    }
  }
  // The comparison inverts the set when kRemoveNotInSet is given; an empty set then removes
  // everything it reaches.
  auto removes = [&](uint8_t c) { return inSet[c] != ((flags & kRemoveNotInSet) != 0); };
  const bool skipQuotes = (flags & kRemoveSkipQuotes) != 0;
  char* p = text.Data();
  int32_t removed = 0;

  if (!(flags & kRemoveBackward)) {
    // Compact forwards: w trails r.
    if (start >= n) return 0;
    int32_t r = start < 0 ? 0 : start;
    // w never passes r, so each byte is read before its place can be overwritten.
    int32_t w = r;
    bool stop = false;
    while (r < n && !stop) {
      const uint8_t c = static_cast<uint8_t>(p[r]);
      if (skipQuotes && c == kQuote) {
        int32_t close = r + 1;
        while (close < n && p[close] != '"') ++close;
        // The section is copied with both quotes and counts as kept, so a trim stops after it. An
        // unclosed quote protects everything up to the end.
        int32_t through = close < n ? close + 1 : n;
        while (r < through) p[w++] = p[r++];
        if (flags & kRemoveStopAtKept) stop = true;
        continue;
      }
      if (removes(c)) {
        ++removed;
        ++r;
        if (flags & kRemoveFirstOnly) stop = true;
      } else {
        p[w++] = p[r++];
        if (flags & kRemoveStopAtKept) stop = true;
      }
    }
    while (r < n) p[w++] = p[r++];
    // After an early stop the rest has been moved down as well, so w equals n minus the number
    // removed.
    text.SetLength(w);
    return removed;
  }

  // Backwards: compact towards the end (w leads r from above), then close
  // the gap. Quote pairing is taken from the text's start.
  int32_t top = start < n - 1 ? start : n - 1;
  if (top < 0) return 0;
  // Walking down, a quote does not show whether it opens or closes a section, so the sections are
  // marked beforehand, quotes included.
  std::vector<bool> quoted;
  if (skipQuotes) {
    quoted.assign(static_cast<size_t>(n), false);
    for (int32_t i = 0; i < n; ++i) {
      if (p[i] != '"') continue;
      int32_t close = i + 1;
      while (close < n && p[close] != '"') ++close;
      for (int32_t j = i; j <= close && j < n; ++j) quoted[static_cast<size_t>(j)] = true;
      i = close;
    }
  }
  int32_t w = top;
  int32_t r = top;
  bool stop = false;
  while (r >= 0 && !stop) {
    const uint8_t c = static_cast<uint8_t>(p[r]);
    if (skipQuotes && quoted[static_cast<size_t>(r)]) {
      p[w--] = p[r--];
      // The stop waits until the whole quoted run has been moved; adjacent sections count as one
      // run.
      if ((flags & kRemoveStopAtKept) && (r < 0 || !quoted[static_cast<size_t>(r)])) stop = true;
      continue;
    }
    if (removes(c)) {
      ++removed;
      --r;
      if (flags & kRemoveFirstOnly) stop = true;
    } else {
      p[w--] = p[r--];
      if (flags & kRemoveStopAtKept) stop = true;
    }
  }
  // Without a removal w and r moved together, so each byte was written onto itself and the text is
  // unchanged.
  if (removed == 0) return 0;
  // Bytes [0, r] stay; kept bytes sit at [w + 1, top]; the tail after top stays.
  std::memmove(p + r + 1, p + w + 1, static_cast<size_t>(top - w));
  // This move must come second, as its target can overlap kept bytes that the first has yet to
  // move. For "a-b-c" with "-" and start 3, the walk leaves "ab" at [2, 3] with r = -1 and w = 1;
  // the first move brings "ab" to 0, this one brings "c" to 2.
  std::memmove(p + r + 1 + (top - w), p + top + 1, static_cast<size_t>(n - top - 1));
  text.SetLength(n - removed);
  return removed;
}

int32_t NormalizeLineEnds(String& text) {
  const uint8_t* p = text.Bytes();
  const int32_t n = text.Length();
  int32_t changes = 0;
  // Kept in 64 bits because a text of lone line ends doubles in size.
  int64_t newLength = 0;
  // First pass counts, second pass writes; an LF CR pair is taken only when
  // its CR does not start a CR LF.
  for (int pass = 0; pass < 2; ++pass) {
    String out;
    char* w = nullptr;
    if (pass == 1) {
      // No changes means that the output would equal the input, so the second pass is left out. A
      // result that would be too long also returns 0, with the text untouched.
      if (changes == 0) return 0;
      if (newLength > kToEnd - 2) return 0;
      w = out.SetLength(static_cast<int32_t>(newLength));
    }
    int64_t length = 0;
    int32_t count = 0;
    for (int32_t i = 0; i < n;) {
      const uint8_t c = p[i];
      int32_t consumed = 1;
      bool lineEnd = true;
      if (c == kCr) {
        if (i + 1 < n && p[i + 1] == kLf) consumed = 2;
        else ++count;
      } else if (c == kLf) {
        ++count;
        // In LF CR LF the CR belongs to the LF after it, so the first LF stands alone: that input
        // counts one change and becomes two CR LF.
        if (i + 1 < n && p[i + 1] == kCr && !(i + 2 < n && p[i + 2] == kLf)) consumed = 2;
      } else {
        lineEnd = false;
      }
      if (lineEnd) {
        if (w) { w[length] = '\r'; w[length + 1] = '\n'; }
        length += 2;
      } else {
        if (w) w[length] = static_cast<char>(c);
        ++length;
      }
      i += consumed;
    }
    if (pass == 0) {
      changes = count;
      newLength = length;
    } else {
      // p points into the old buffer, so the swap has to wait until the writing loop is done.
      text.Swap(out);
    }
  }
  return changes;
}

}  // namespace lk
