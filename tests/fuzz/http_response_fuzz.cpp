// Runs the response parser, the address parser and the SOCKS reply checks on
// arbitrary bytes. Nothing may crash; the parser must reach the same end
// whether the bytes arrive at once or split at any point, consume no more
// than it was given, and keep no more body than its limit.
#include <cstddef>
#include <cstdint>

#include "core/String.h"
#include "net/HttpResponse.h"
#include "net/Socks.h"
#include "net/Url.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

void FeedSplit(net::HttpResponseParser& parser, const char* bytes, int32_t length, int32_t split) {
  int32_t used = parser.Feed(bytes, split);
  Check(used >= 0 && used <= split);
  if (used == split && split < length) {
    const int32_t more = parser.Feed(bytes + split, length - split);
    Check(more >= 0 && more <= length - split);
  }
  parser.Finish();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 65536) return 0;
  const int32_t length = static_cast<int32_t>(size - 1);
  const char* bytes = reinterpret_cast<const char*>(data + 1);
  const int32_t split = length == 0 ? 0 : data[0] % (length + 1);

  net::HttpResponseParser whole;
  whole.Feed(bytes, length);
  whole.Finish();
  net::HttpResponseParser pieces;
  FeedSplit(pieces, bytes, length, split);
  Check(whole.Done() == pieces.Done() && whole.Failed() == pieces.Failed());
  Check(whole.Done() || whole.Failed());
  if (whole.Done()) {
    Check(whole.Status() == pieces.Status() && whole.Body() == pieces.Body());
    Check(whole.Status() >= 200 && whole.Status() <= 999);
    Check(whole.Body().Length() <= net::HttpResponseParser::kMaxKeptBody);
    Check(whole.Body().Length() <= whole.BodyLength());
  }

  const lk::String text(bytes, length);
  net::Url url;
  if (net::ParseUrl(text, url)) {
    Check(!url.Host.IsEmpty() && url.Port != 0 && url.Target.BeginsWith('/'));
    for (int32_t i = 0; i < url.Target.Length(); ++i) Check(url.Target.At(i) > 0x20 && url.Target.At(i) < 0x7F);
    net::Url again;
    Check(net::ParseUrl(text, again) && again.Target == url.Target);
  }
  const uint8_t* raw = data + 1;
  const int32_t need = net::Socks5ReplyLength(raw, length);
  Check(need == -1 || (need >= 8 && need <= 4 + 1 + 255 + 2));
  (void)net::Socks5Granted(raw, length);
  (void)net::Socks4aGranted(raw, length);
  return 0;
}
