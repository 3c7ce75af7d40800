/*
 * Parses an HTTP/1.x response incrementally, from pieces of any size. Feed drives a state machine
 * from the status line through the headers to a body that is chunked, of known length or ended by
 * the close of the connection; partial lines wait in line_ and the bytes still due in remaining_.
 * The caller feeds data as it arrives and calls Finish when the connection closes, which decides
 * whether the response was complete. Errors are final: once in kError, Feed consumes nothing more.
 */
#include "net/HttpResponse.h"

namespace net {
namespace {

bool IsTokenByte(uint8_t b) {
  if (b >= 'a' && b <= 'z') return true;
  if (b >= 'A' && b <= 'Z') return true;
  if (b >= '0' && b <= '9') return true;
  for (const char* p = "!#$%&'*+-.^_`|~"; *p; ++p)
    if (b == static_cast<uint8_t>(*p)) return true;
  return false;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A decimal length of at most 18 digits (no sign, no spaces inside).
bool ParseLength(const lk::String& text, int64_t& value) {
  // Eighteen digits stay below the int64_t maximum of about 9.22e18, so the loop cannot overflow.
  // The output is written only on success.
  if (text.IsEmpty() || text.Length() > 18) return false;
  int64_t v = 0;
  for (int32_t i = 0; i < text.Length(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  value = v;
  return true;
}

// True when the comma-separated list ends with the coding "chunked".
bool EndsWithChunked(lk::String codings) {
  // Only the part after the last comma counts: "gzip, chunked" leaves "chunked" and passes,
  // "chunked, gzip" leaves "gzip" and fails.
  const int32_t comma = codings.FindByteReverse(',');
  if (comma >= 0) codings.RemoveFirst(comma + 1);
  codings.Trim(" \t");
  return codings.EqualsIgnoreCase("chunked");
}

}  // namespace

void HttpResponseParser::Fail(const char* why) {
  state_ = State::kError;
  error_ = why;
}

// Collects one line across Feed calls; false while the line is incomplete.
bool HttpResponseParser::TakeLine(const char*& p, const char* end, lk::String& line) {
  const char* start = p;
  while (p < end && *p != '\n') ++p;
  const int32_t piece = static_cast<int32_t>(p - start);
  // Checked before appending, so line_ never grows past kMaxLine even when a line feed never
  // comes. A carriage return counts towards the limit.
  if (line_.Length() + piece > kMaxLine) {
    Fail("line too long");
    return false;
  }
  line_.Append(start, piece);
  if (p == end) return false;
  ++p;  // the line feed
  // The carriage return is taken from line_, not from the current piece, so a CR and LF split
  // between two Feed calls still end the line properly.
  line_.RemoveLastByte('\r');
  line.Swap(line_);
  line_.Clear();
  return true;
}

// In "HTTP/1.1 200 OK" the minor version is at index 7, the status at 9 to 11 and the reason
// starts at 13.
bool HttpResponseParser::StatusLine(const lk::String& line) {
  // "HTTP/1.x NNN reason"; the reason may be empty or missing.
  if (!line.BeginsWith("HTTP/1.") || line.Length() < 12) return false;
  const char minor = line[7];
  if (minor != '0' && minor != '1') return false;
  if (line[8] != ' ') return false;
  int status = 0;
  for (int32_t i = 9; i < 12; ++i) {
    const char c = line[i];
    if (c < '0' || c > '9') return false;
    status = status * 10 + (c - '0');
  }
  if (status < 100) return false;
  if (line.Length() > 12 && line[12] != ' ') return false;
  status_ = status;
  reason_.Clear();
  if (line.Length() > 13) reason_.Assign(line.c_str() + 13, line.Length() - 13);
  return true;
}

bool HttpResponseParser::HeaderLine(const lk::String& line) {
  const int32_t colon = line.FindByte(':');
  // Refuses both a missing colon and an empty name.
  if (colon <= 0) return false;
  for (int32_t i = 0; i < colon; ++i)
    if (!IsTokenByte(line.At(i))) return false;  // also refuses folded continuation lines
  if (++headerCount_ > kMaxHeaders) return false;
  headerBytes_ += line.Length();
  if (headerBytes_ > kMaxHeaderBytes) return false;
  lk::String value(line.c_str() + colon + 1, line.Length() - colon - 1);
  value.Trim(" \t");
  // TakeLine has already removed the carriage return of the line end, so one found here lies
  // inside the value.
  for (int32_t i = 0; i < value.Length(); ++i) {
    const uint8_t b = value.At(i);
    if (b == 0 || b == '\r') return false;
  }
  lk::String name(line.c_str(), colon);
  if (name.EqualsIgnoreCase("Content-Length")) {
    int64_t length = 0;
    if (!ParseLength(value, length)) return false;
    // Two different lengths leave no way to tell where the body ends.
    if (haveLength_ && length != remaining_) return false;
    haveLength_ = true;
    // While headers are being read, remaining_ holds the declared length; it becomes a countdown
    // once the body starts.
    remaining_ = length;
  } else if (name.EqualsIgnoreCase("Transfer-Encoding")) {
    if (!EndsWithChunked(value)) return false;  // a coding this client cannot undo
    chunked_ = true;
  }
  // Stored as "name:value" lines for Header to search. TakeLine splits at line feeds, so none can
  // occur inside an entry and break that format.
  headers_.Append(name);
  headers_.Append(":");
  headers_.Append(value);
  headers_.AppendChar('\n');
  return true;
}

void HttpResponseParser::HeadersDone() {
  if (status_ < 200) {
    // An interim response (100 Continue): the real one follows.
    headers_.Clear();
    headerCount_ = 0;
    headerBytes_ = 0;
    chunked_ = false;
    haveLength_ = false;
    remaining_ = 0;
    state_ = State::kStatusLine;
    return;
  }
  // The order of these cases matters: 204 and 304 have no body whatever their headers say, and
  // chunked coding takes precedence over Content-Length.
  if (status_ == 204 || status_ == 304) {
    state_ = State::kDone;
  } else if (chunked_) {
    state_ = State::kChunkSize;
  } else if (haveLength_) {
    state_ = remaining_ == 0 ? State::kDone : State::kBody;
  } else {
    remaining_ = -1;  // until the connection closes
    state_ = State::kBody;
  }
}

bool HttpResponseParser::ChunkSizeLine(const lk::String& line) {
  int32_t i = 0;
  int64_t size = 0;
  while (i < line.Length() && HexValue(line[i]) >= 0) {
    // At most 15 hex digits, or 60 bits, fit in int64_t without overflow; leading zeros count too.
    // For example, "1A;x=1" gives 26.
    if (i >= 15) return false;
    size = size * 16 + HexValue(line[i]);
    ++i;
  }
  if (i == 0) return false;
  // Chunk extensions (";name=value") carry nothing this client uses.
  while (i < line.Length() && (line[i] == ' ' || line[i] == '\t')) ++i;
  if (i < line.Length() && line[i] != ';') return false;
  remaining_ = size;
  state_ = size == 0 ? State::kTrailers : State::kChunkData;
  return true;
}

void HttpResponseParser::KeepBody(const char* bytes, int32_t length) {
  // Counts every body byte, while body_ keeps only the first kMaxKeptBody of them; a longer body
  // is not an error.
  bodyLength_ += length;
  const int32_t room = kMaxKeptBody - body_.Length();
  if (room > 0) body_.Append(bytes, length < room ? length : room);
}

// Returns how many bytes were consumed, which is less than `length` when the response ends or
// fails within the piece.
int32_t HttpResponseParser::Feed(const char* bytes, int32_t length) {
  const char* p = bytes;
  const char* end = bytes + (length > 0 ? length : 0);
  lk::String line;
  while (p < end && state_ != State::kDone && state_ != State::kError) {
    switch (state_) {
      case State::kStatusLine:
        // TakeLine returns false either with the input used up or after Fail, so leaving the
        // switch also ends the loop.
        if (!TakeLine(p, end, line)) break;
        if (!StatusLine(line)) Fail("malformed status line");
        else state_ = State::kHeaders;
        break;
      case State::kHeaders:
        if (!TakeLine(p, end, line)) break;
        if (line.IsEmpty()) HeadersDone();
        else if (!HeaderLine(line)) Fail("malformed or excessive header");
        break;
      case State::kBody:
      case State::kChunkData: {
        int64_t take = end - p;
        if (remaining_ >= 0 && take > remaining_) take = remaining_;
        KeepBody(p, static_cast<int32_t>(take));
        p += take;
        if (remaining_ >= 0) {
          remaining_ -= take;
          // A finished chunk must still be followed by an empty line, which kChunkEnd checks
          // before the next size is read.
          if (remaining_ == 0) state_ = state_ == State::kBody ? State::kDone : State::kChunkEnd;
        }
        break;
      }
      case State::kChunkEnd:
        if (!TakeLine(p, end, line)) break;
        if (!line.IsEmpty()) Fail("chunk longer than its size");
        else state_ = State::kChunkSize;
        break;
      case State::kChunkSize:
        if (!TakeLine(p, end, line)) break;
        if (!ChunkSizeLine(line)) Fail("malformed chunk size");
        break;
      case State::kTrailers:
        if (!TakeLine(p, end, line)) break;
        // Trailer lines are dropped, but they go on counting from the number of headers so that
        // their total stays bounded.
        if (line.IsEmpty()) state_ = State::kDone;
        else if (++headerCount_ > kMaxHeaders * 2) Fail("malformed or excessive header");
        break;
      case State::kDone:
      case State::kError:
        break;
    }
  }
  return static_cast<int32_t>(p - bytes);
}

void HttpResponseParser::Finish() {
  // Only a body without a declared length may end with the connection; closing in any other
  // unfinished state is an error.
  if (state_ == State::kBody && remaining_ < 0) {
    state_ = State::kDone;
    return;
  }
  if (state_ != State::kDone && state_ != State::kError) Fail("connection closed before the response ended");
}

bool HttpResponseParser::Header(const char* name, lk::String& value) const {
  const int32_t nameLength = lk::MeasureText(name, 0x7FFFFFFF);
  int32_t pos = 0;
  while (pos < headers_.Length()) {
    int32_t end = headers_.FindByte('\n', pos);
    if (end < 0) end = headers_.Length();
    // Compares only when the colon sits right after a name of this length, so "Content" does not
    // match "Content-Type:". The first matching entry wins, and `value` is left alone when there
    // is none.
    if (end - pos > nameLength && headers_.At(pos + nameLength) == ':') {
      lk::String candidate(headers_.c_str() + pos, nameLength);
      if (candidate.EqualsIgnoreCase(name)) {
        value.Assign(headers_.c_str() + pos + nameLength + 1, end - pos - nameLength - 1);
        return true;
      }
    }
    pos = end + 1;
  }
  return false;
}

}  // namespace net
