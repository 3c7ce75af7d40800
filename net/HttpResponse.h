// Reads an HTTP/1.1 response as it arrives, in pieces of any size: the
// status line, the headers, and a body delimited by Content-Length, by
// chunked transfer coding, or by the end of the connection.
//
// The parser holds its own limits, since the bytes come from a server the
// engine does not control: header lines, the header block and the kept body
// are bounded, and a malformed or contradictory response is an error rather
// than a guess.
#pragma once

#include <cstdint>

#include "core/String.h"

namespace net {

class HttpResponseParser {
 public:
  enum class State { kStatusLine, kHeaders, kBody, kChunkSize, kChunkData, kChunkEnd, kTrailers, kDone, kError };

  static constexpr int32_t kMaxLine = 8192;
  static constexpr int32_t kMaxHeaderBytes = 65536;
  static constexpr int32_t kMaxHeaders = 100;
  /// Larger bodies are read to their end but only this much is kept.
  static constexpr int32_t kMaxKeptBody = 1 << 20;

  /// Takes the next bytes. Returns the number consumed; after kDone the rest
  /// is not consumed (it belongs to nothing the client asked for).
  int32_t Feed(const char* bytes, int32_t length);
  /// The connection ended: a body delimited by the close is complete;
  /// anywhere else the response is cut short (kError).
  void Finish();

  State CurrentState() const { return state_; }
  bool Done() const { return state_ == State::kDone; }
  bool Failed() const { return state_ == State::kError; }
  /// Why the response was refused (a short English phrase), once Failed().
  const char* Error() const { return error_; }

  int Status() const { return status_; }
  const lk::String& Reason() const { return reason_; }
  /// The value of the first header of that name (letter case ignored),
  /// trimmed; false when absent.
  bool Header(const char* name, lk::String& value) const;
  int32_t HeaderCount() const { return headerCount_; }
  const lk::String& Body() const { return body_; }
  /// Body bytes received, including those not kept.
  int64_t BodyLength() const { return bodyLength_; }

 private:
  bool TakeLine(const char*& p, const char* end, lk::String& line);
  void Fail(const char* why);
  bool StatusLine(const lk::String& line);
  bool HeaderLine(const lk::String& line);
  void HeadersDone();
  bool ChunkSizeLine(const lk::String& line);
  void KeepBody(const char* bytes, int32_t length);

  State state_ = State::kStatusLine;
  const char* error_ = "";
  lk::String line_;
  int status_ = 0;
  lk::String reason_;
  lk::String headers_;  // "name: value\n" per header, names as received
  int32_t headerCount_ = 0;
  int32_t headerBytes_ = 0;
  bool chunked_ = false;
  bool haveLength_ = false;
  int64_t remaining_ = 0;  // of the body or of the current chunk
  lk::String body_;
  int64_t bodyLength_ = 0;
};

}  // namespace net
