/*
 * Decodes PNG files held in memory into eight-bit RGBA pixels and turns such images into BMP
 * files. DecodePng walks the chunks once, collecting header, palette, transparency and compressed
 * data, then inflates the data and handles it pass by pass: Unfilter restores the bytes in place,
 * and StorePass spreads the samples over the full picture. Palette images also keep their indices
 * and palette, which BmpFile8 and TransparentEntry need; BmpFile24 works from the pixels alone.
 * Failures are reported as a false return with a sentence fragment in `error`.
 */
#include "builder/PngImage.h"

#include <cstring>

#include "builder/Inflate.h"

namespace builder {

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// PNG stores its numbers high byte first. The casts come before the shifts so that a top byte of
// 0x80 or more is not shifted into the sign bit of an int.
uint32_t ReadBig32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

// One entry for each value of a byte: the remainder after its eight bits have been shifted out,
// low bit first. This lets ChunkCrc advance a byte at a time.
struct CrcTable {
  uint32_t entry[256];
  CrcTable() {
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      entry[n] = c;
    }
  }
};

// The CRC-32 of the chunks (reflected polynomial 0xEDB88320).
uint32_t ChunkCrc(const uint8_t* data, size_t size) {
  // Built on the first call and shared by later ones.
  static const CrcTable table;
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) crc = table.entry[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

// The fields hold checked values once ReadHeader has returned true; the shifts by `depth` and the
// channel count further down rely on that.
struct Header {
  uint32_t width = 0;
  uint32_t height = 0;
  int depth = 0;
  int colourType = 0;
  bool interlaced = false;
};

// Samples per pixel. The 0 for an unknown colour type is what ReadHeader tests to refuse the file.
int Channels(int colourType) {
  switch (colourType) {
    case 0: return 1;  // grey
    case 2: return 3;  // RGB
    case 3: return 1;  // palette index
    case 4: return 2;  // grey, alpha
    case 6: return 4;  // RGBA
    default: return 0;
  }
}

// Depths below 8 occur only with one channel, so a pixel of several channels always fills whole
// bytes.
bool DepthAllowed(int colourType, int depth) {
  switch (colourType) {
    case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6: return depth == 8 || depth == 16;
    default: return false;
  }
}

bool ReadHeader(const uint8_t* p, size_t length, Header& header, std::string& error) {
  // The length is tested first because the code below reads bytes 0 to 12 of the chunk.
  if (length != 13) {
    error = "its header chunk has the wrong length";
    return false;
  }
  header.width = ReadBig32(p);
  header.height = ReadBig32(p + 4);
  header.depth = p[8];
  header.colourType = p[9];
  // The upper limit also keeps the sums in PassExtent within 32 bits.
  if (header.width == 0 || header.height == 0 || header.width > 0x7FFFFFFFu || header.height > 0x7FFFFFFFu) {
    error = "its header gives a width or height of 0 or above 2^31";
    return false;
  }
  if (Channels(header.colourType) == 0) {
    error = "its header names colour type " + std::to_string(header.colourType) + ", which PNG does not have";
    return false;
  }
  if (!DepthAllowed(header.colourType, header.depth)) {
    error = "its header names " + std::to_string(header.depth) + " bits per sample for colour type " +
            std::to_string(header.colourType) + ", which PNG does not allow";
    return false;
  }
  if (p[10] != 0 || p[11] != 0) {
    error = "its header names a compression or filter method other than PNG's own";
    return false;
  }
  if (p[12] > 1) {
    error = "its header names an unknown interlace method";
    return false;
  }
  header.interlaced = p[12] == 1;
  return true;
}

// Where a pass's pixels lie in the picture: its pixel (x, y) belongs at column x0 + x * dx and row
// y0 + y * dy.
struct Pass {
  uint32_t x0, y0, dx, dy;
};
// The seven passes in the order their rows follow each other in the inflated data; together they
// cover each pixel once.
constexpr Pass kAdam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                            {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
// A picture without interlacing is treated as one pass with step 1, so both kinds share the same
// loops.
constexpr Pass kWhole = {0, 0, 1, 1};

// Number of columns or rows a pass has in a picture of the given size, rounded up. For width 10,
// start 2 and step 4 it is (10 - 2 + 3) / 4 = 2, columns 2 and 6. A picture too small to reach the
// start gives 0, and the test also prevents the unsigned subtraction from wrapping.
uint32_t PassExtent(uint32_t size, uint32_t start, uint32_t step) {
  return size > start ? (size - start + step - 1) / step : 0;
}

// Picks whichever of left (a), above (b) and upper left (c) is nearest to a + b - c. Ties go to a,
// then b; the order is part of the format, and another one would decode wrong bytes. With a = 50,
// b = 60, c = 55 the estimate is 55, the distances are 5, 5 and 0, and c is returned.
uint8_t Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = p > a ? p - a : a - p;
  const int pb = p > b ? p - b : b - p;
  const int pc = p > c ? p - c : c - p;
  if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
  return static_cast<uint8_t>(pb <= pc ? b : c);
}

// Undoes the row filters of one pass in place; `rows` holds each row's
// filter byte followed by its bytes.
bool Unfilter(uint8_t* rows, uint32_t height, size_t rowBytes, size_t pixelBytes, std::string& error) {
  // Null for the first row, whose missing upper neighbours count as zero. Each pass is a separate
  // call, so no pass predicts from the one before it.
  const uint8_t* prior = nullptr;
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* row = rows + y * (rowBytes + 1);
    const uint8_t filter = row[0];
    uint8_t* d = row + 1;
    for (size_t i = 0; i < rowBytes; ++i) {
      // The left neighbour is the same byte of the previous pixel, already restored because the
      // loop runs left to right. The first pixel has none and uses 0.
      const int a = i >= pixelBytes ? d[i - pixelBytes] : 0;
      const int b = prior ? prior[i] : 0;
      const int c = (prior && i >= pixelBytes) ? prior[i - pixelBytes] : 0;
      switch (filter) {
        case 0: break;
        case 1: d[i] = static_cast<uint8_t>(d[i] + a); break;
        case 2: d[i] = static_cast<uint8_t>(d[i] + b); break;
        // The sum is formed in int, so it keeps its ninth bit before halving; only the result
        // wraps to a byte.
        case 3: d[i] = static_cast<uint8_t>(d[i] + (a + b) / 2); break;
        case 4: d[i] = static_cast<uint8_t>(d[i] + Paeth(a, b, c)); break;
        default:
          error = "a row names filter type " + std::to_string(filter) + ", which PNG does not have";
          return false;
      }
    }
    // The next row predicts from restored bytes, which is why rows must be handled from the top
    // down.
    prior = d;
  }
  return true;
}

// Only the first `paletteSize` palette entries are ever set; the rest are uninitialised, so an
// index must be checked against the size before use.
struct Colours {
  uint8_t palette[256][4];
  int paletteSize = 0;
  bool keyed = false;       // a colour key from the transparency chunk
  uint16_t key[3] = {};     // grey, or red, green, blue, at the file's depth
};

// Sample `index` of a row at the file's depth.
uint32_t Sample(const uint8_t* row, size_t index, int depth) {
  if (depth == 16) return (static_cast<uint32_t>(row[index * 2]) << 8) | row[index * 2 + 1];
  if (depth == 8) return row[index];
  // Small samples are packed from the high bits down. At depth 2, index 5 starts at bit 10: byte 1
  // shifted right by 8 - 2 - 2 = 4 and masked with 3.
  const size_t bit = index * static_cast<size_t>(depth);
  return (row[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
}

// Scales a sample so that the largest value of its depth becomes 255: at depth 4, 5 becomes 5 *
// 255 / 15 = 85. Sixteen-bit samples are rounded to the nearest value, so 0x8000 gives 128.
uint8_t To8(uint32_t sample, int depth) {
  if (depth == 16) return static_cast<uint8_t>((sample * 255 + 32767) / 65535);
  if (depth == 8) return static_cast<uint8_t>(sample);
  return static_cast<uint8_t>(sample * 255 / ((1u << depth) - 1));
}

bool StorePass(const Header& h, const Colours& colours, const Pass& pass, const uint8_t* rows, uint32_t width,
               uint32_t height, size_t rowBytes, RgbaImage& image, std::string& error) {
  const int channels = Channels(h.colourType);
  for (uint32_t y = 0; y < height; ++y) {
    // Skips the row's filter byte.
    const uint8_t* row = rows + y * (rowBytes + 1) + 1;
    for (uint32_t x = 0; x < width; ++x) {
      const size_t first = static_cast<size_t>(x) * channels;
      uint8_t rgba[4];
      if (h.colourType == 3) {
        const uint32_t index = Sample(row, first, h.depth);
        // A palette may have fewer entries than the depth can address, so the index is checked for
        // each pixel.
        if (static_cast<int>(index) >= colours.paletteSize) {
          error = "a pixel names colour " + std::to_string(index) + ", which the palette does not have";
          return false;
        }
        std::memcpy(rgba, colours.palette[index], 4);
        // The index is kept beside the colour because two entries may hold the same colour, and
        // the index could not be recovered from the pixels.
        image.indices[static_cast<size_t>(pass.y0 + y * pass.dy) * image.width + pass.x0 + x * pass.dx] =
            static_cast<uint8_t>(index);
      } else {
        uint32_t raw[4];
        for (int c = 0; c < channels; ++c) raw[c] = Sample(row, first + c, h.depth);
        const bool grey = h.colourType == 0 || h.colourType == 4;
        rgba[0] = To8(raw[0], h.depth);
        rgba[1] = grey ? rgba[0] : To8(raw[1], h.depth);
        rgba[2] = grey ? rgba[0] : To8(raw[2], h.depth);
        rgba[3] = 255;
        if (h.colourType == 4) rgba[3] = To8(raw[1], h.depth);
        if (h.colourType == 6) rgba[3] = To8(raw[3], h.depth);
        // The key is compared with the unscaled samples: at depth 16, 0x8000 and 0x8001 both scale
        // to 128, but only the exact match is transparent.
        if (colours.keyed && h.colourType == 0 && raw[0] == colours.key[0]) rgba[3] = 0;
        if (colours.keyed && h.colourType == 2 && raw[0] == colours.key[0] && raw[1] == colours.key[1] &&
            raw[2] == colours.key[2])
          rgba[3] = 0;
      }
      // In the second interlace pass (start 4, step 8) pixel x = 1 of row 0 lands in column 12, at
      // byte 48.
      const size_t at = (static_cast<size_t>(pass.y0 + y * pass.dy) * image.width + pass.x0 + x * pass.dx) * 4;
      std::memcpy(&image.pixels[at], rgba, 4);
    }
  }
  return true;
}

}  // namespace

bool IsPng(const std::string& file) {
  return file.size() >= 8 && std::memcmp(file.data(), kSignature, 8) == 0;
}

// Reads the size without decoding. The 33 bytes are the signature (8), the chunk's length and type
// (4 + 4), its body (13) and its checksum (4). ReadHeader's checks are not applied, so DecodePng
// may still refuse the file. The outputs are left alone on failure.
bool PngSize(const std::string& file, uint32_t& width, uint32_t& height) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(file.data());
  if (!IsPng(file) || file.size() < 33 || ReadBig32(p + 8) != 13 || std::memcmp(p + 12, "IHDR", 4) != 0 ||
      ChunkCrc(p + 12, 17) != ReadBig32(p + 29))
    return false;
  width = ReadBig32(p + 16);
  height = ReadBig32(p + 20);
  return true;
}

// Replaces `image` in any case: it is cleared first, and is empty again whenever false is
// returned. `maxPixels` bounds the picture before memory for its pixels is reserved.
bool DecodePng(const std::string& file, uint64_t maxPixels, RgbaImage& image, std::string& error) {
  image = RgbaImage();
  if (!IsPng(file)) {
    error = "is not a PNG file";
    return false;
  }
  const uint8_t* data = reinterpret_cast<const uint8_t*>(file.data());
  const size_t size = file.size();
  Header header;
  Colours colours;
  std::vector<uint8_t> compressed;
  bool seenHeader = false, seenEnd = false, seenData = false;
  for (size_t pos = 8; !seenEnd;) {
    // A chunk takes at least 12 bytes: length, type and checksum. `pos` never passes `size`, so
    // the subtraction cannot wrap.
    if (size - pos < 12) {
      error = "the file is cut short (it has no end chunk)";
      return false;
    }
    const uint32_t length = ReadBig32(data + pos);
    const uint8_t* type = data + pos + 4;
    // The 12 bytes are known to be there, so they are subtracted from the remainder instead of
    // being added to `length`, which could overflow. The upper limit also keeps `length + 4` below
    // from wrapping.
    if (length > 0x7FFFFFFFu || size - pos - 12 < length) {
      error = "the file is cut short inside a chunk";
      return false;
    }
    const uint8_t* body = type + 4;
    const std::string name(reinterpret_cast<const char*>(type), 4);
    // The checksum covers the type and the body, but not the length field.
    if (ChunkCrc(type, length + 4) != ReadBig32(body + length)) {
      error = "chunk '" + name + "' has a wrong checksum: the file is damaged";
      return false;
    }
    pos += 12 + static_cast<size_t>(length);
    if (!seenHeader && name != "IHDR") {
      error = "the file does not start with a header chunk";
      return false;
    }
    if (name == "IHDR") {
      if (seenHeader) {
        error = "the file has two header chunks";
        return false;
      }
      if (!ReadHeader(body, length, header, error)) return false;
      seenHeader = true;
      // Multiplied in 64 bits; two factors below 2^31 cannot overflow there.
      if (static_cast<uint64_t>(header.width) * header.height > maxPixels) {
        error = "the picture is " + std::to_string(header.width) + " x " + std::to_string(header.height) +
                " pixels, more than the builder reads";
        return false;
      }
    } else if (name == "PLTE") {
      // Three bytes per entry, and no more entries than an index can name: 16 at depth 4. Other
      // colour types may carry a palette too, but it does not affect their pixels.
      if (length % 3 != 0 || length == 0 || length / 3 > 256 ||
          (header.colourType == 3 && length / 3 > (1u << header.depth))) {
        error = "its palette chunk has a wrong length";
        return false;
      }
      colours.paletteSize = static_cast<int>(length / 3);
      for (int i = 0; i < colours.paletteSize; ++i) {
        std::memcpy(colours.palette[i], body + i * 3, 3);
        // Opaque unless a transparency chunk says otherwise. That chunk may be shorter than the
        // palette, and the entries it leaves out keep this value.
        colours.palette[i][3] = 255;
      }
    } else if (name == "tRNS") {
      if (header.colourType == 3) {
        // This also refuses a non-empty transparency chunk that comes before the palette, as the
        // size is then still 0.
        if (static_cast<int>(length) > colours.paletteSize) {
          error = "its transparency chunk has more entries than the palette";
          return false;
        }
        for (uint32_t i = 0; i < length; ++i) colours.palette[i][3] = body[i];
      } else if (header.colourType == 0 || header.colourType == 2) {
        const uint32_t needed = header.colourType == 0 ? 2 : 6;
        if (length != needed) {
          error = "its transparency chunk has a wrong length";
          return false;
        }
        colours.keyed = true;
        for (uint32_t i = 0; i < needed / 2; ++i)
          colours.key[i] = static_cast<uint16_t>((body[i * 2] << 8) | body[i * 2 + 1]);
      }
    } else if (name == "IDAT") {
      // The chunks are pieces of one zlib stream that may be split at any byte, so they are joined
      // before inflating.
      compressed.insert(compressed.end(), body, body + length);
      seenData = true;
    } else if (name == "IEND") {
      seenEnd = true;
    } else if ((type[0] & 0x20) == 0) {
      error = "it has a chunk '" + name + "' that the builder cannot read";
      return false;
    }
  }
  if (!seenData) {
    error = "it has no image data";
    return false;
  }
  if (header.colourType == 3 && colours.paletteSize == 0) {
    error = "its palette is missing";
    return false;
  }

  // The passes, their row lengths and the bytes they take together.
  const int channels = Channels(header.colourType);
  const size_t bitsPerPixel = static_cast<size_t>(channels) * header.depth;
  // The distance to the left neighbour for the filters, in bytes: 6 for 16-bit RGB, and 1 when
  // several pixels share a byte.
  const size_t pixelBytes = bitsPerPixel >= 8 ? bitsPerPixel / 8 : 1;
  const Pass* passes = header.interlaced ? kAdam7 : &kWhole;
  const int passCount = header.interlaced ? 7 : 1;
  size_t expected = 0;
  for (int i = 0; i < passCount; ++i) {
    const uint32_t w = PassExtent(header.width, passes[i].x0, passes[i].dx);
    const uint32_t h = PassExtent(header.height, passes[i].y0, passes[i].dy);
    // An empty pass has no rows in the stream, not even filter bytes. The loop that decodes the
    // passes must skip the same ones, or its offsets would drift.
    if (w == 0 || h == 0) continue;
    // One filter byte, then the pixels rounded up to whole bytes: 10 pixels of 1 bit take 1 + 2 =
    // 3 bytes.
    expected += static_cast<size_t>(h) * (1 + (static_cast<size_t>(w) * bitsPerPixel + 7) / 8);
  }
  std::vector<uint8_t> raw;
  std::string why;
  if (!InflateZlib(compressed.data(), compressed.size(), expected, raw, why)) {
    error = "its image data cannot be read: " + why;
    return false;
  }
  image.width = header.width;
  image.height = header.height;
  image.pixels.assign(static_cast<size_t>(header.width) * header.height * 4, 0);
  if (header.colourType == 3) {
    image.indices.assign(static_cast<size_t>(header.width) * header.height, 0);
    for (int i = 0; i < colours.paletteSize; ++i) image.palette.insert(image.palette.end(), colours.palette[i], colours.palette[i] + 4);
  }
  size_t offset = 0;
  for (int i = 0; i < passCount; ++i) {
    const uint32_t w = PassExtent(header.width, passes[i].x0, passes[i].dx);
    const uint32_t h = PassExtent(header.height, passes[i].y0, passes[i].dy);
    if (w == 0 || h == 0) continue;
    const size_t rowBytes = (static_cast<size_t>(w) * bitsPerPixel + 7) / 8;
    uint8_t* rows = raw.data() + offset;
    if (!Unfilter(rows, h, rowBytes, pixelBytes, error) ||
        !StorePass(header, colours, passes[i], rows, w, h, rowBytes, image, error)) {
      // Earlier rows or passes may already be stored; the caller gets no half-filled picture.
      image = RgbaImage();
      return false;
    }
    offset += static_cast<size_t>(h) * (rowBytes + 1);
  }
  return true;
}

namespace {

// A BMP file of `bits` bits per pixel with `colours` palette entries, rows
// from the bottom, each padded to four bytes; the pixels are left zero.
std::string BmpHeader(uint32_t width, uint32_t height, int bits, uint32_t colours, uint32_t& stride) {
  // Rounds the row up to a multiple of four: 5 pixels at 24 bits are 15 bytes, and the stride is
  // 16.
  stride = (width * static_cast<uint32_t>(bits) / 8 + 3) & ~3u;
  // The pixels follow the 14-byte file header, the 40-byte info header and four bytes per palette
  // entry: at 54 without a palette, at 1078 with 256 colours.
  const uint32_t offset = 54 + colours * 4;
  const uint32_t pixelBytes = stride * height;
  std::string bmp(offset + static_cast<size_t>(pixelBytes), '\0');
  auto put16 = [&](size_t at, uint32_t v) {
    bmp[at] = static_cast<char>(v & 0xFF);
    bmp[at + 1] = static_cast<char>((v >> 8) & 0xFF);
  };
  auto put32 = [&](size_t at, uint32_t v) {
    put16(at, v & 0xFFFF);
    put16(at + 2, v >> 16);
  };
  bmp[0] = 'B';
  bmp[1] = 'M';
  put32(2, offset + pixelBytes);
  put32(10, offset);
  put32(14, 40);
  put32(18, width);
  put32(22, height);  // positive: rows from the bottom
  put16(26, 1);
  put16(28, static_cast<uint32_t>(bits));
  put32(34, pixelBytes);
  put32(38, 2835);  // 72 pixels per inch
  put32(42, 2835);
  put32(46, colours);
  return bmp;
}

}  // namespace

// Flattens the picture onto `background`, since the 24-bit format has no alpha. The background
// holds red in its low byte, then green, then blue.
std::string BmpFile24(const RgbaImage& image, uint32_t background) {
  uint32_t stride = 0;
  std::string bmp = BmpHeader(image.width, image.height, 24, 0, stride);
  const int back[3] = {static_cast<int>(background & 0xFF), static_cast<int>((background >> 8) & 0xFF),
                       static_cast<int>((background >> 16) & 0xFF)};
  for (uint32_t y = 0; y < image.height; ++y) {
    // The first row in the file is the picture's last one.
    const uint8_t* source = image.pixels.data() + static_cast<size_t>(image.height - 1 - y) * image.width * 4;
    char* target = &bmp[54 + static_cast<size_t>(y) * stride];
    for (uint32_t x = 0; x < image.width; ++x, source += 4, target += 3) {
      const int alpha = source[3];
      for (int c = 0; c < 3; ++c) {
        // Weighted mean, with 127 added to round to the nearest value. At alpha 128, 200 over 100
        // gives (25600 + 12700 + 127) / 255 = 150; alpha 255 returns the source and alpha 0 the
        // background exactly.
        const int mixed = (source[c] * alpha + back[c] * (255 - alpha) + 127) / 255;
        target[2 - c] = static_cast<char>(mixed);  // BMP order: blue, green, red
      }
    }
  }
  return bmp;
}

// Keeps the palette and the indices as they are, one byte per pixel whatever the file's depth was.
// An image without indices gives an empty string. Transparency is lost here; TransparentEntry can
// tell which index carried it.
std::string BmpFile8(const RgbaImage& image) {
  if (image.indices.empty()) return std::string();
  const uint32_t colours = static_cast<uint32_t>(image.palette.size() / 4);
  uint32_t stride = 0;
  std::string bmp = BmpHeader(image.width, image.height, 8, colours, stride);
  for (uint32_t i = 0; i < colours; ++i) {
    // Entries are stored blue, green, red; the fourth byte stays zero and the alpha is not
    // written.
    bmp[54 + i * 4] = static_cast<char>(image.palette[i * 4 + 2]);
    bmp[54 + i * 4 + 1] = static_cast<char>(image.palette[i * 4 + 1]);
    bmp[54 + i * 4 + 2] = static_cast<char>(image.palette[i * 4]);
  }
  const size_t offset = 54 + static_cast<size_t>(colours) * 4;
  for (uint32_t y = 0; y < image.height; ++y)
    std::memcpy(&bmp[offset + static_cast<size_t>(y) * stride],
                image.indices.data() + static_cast<size_t>(image.height - 1 - y) * image.width, image.width);
  return bmp;
}

// Finds the palette entry that can serve as a single transparent colour: exactly one entry has
// alpha 0 and the others 255. Alphas 255, 0, 255 give 1. A partly transparent entry, a second
// transparent one, a fully opaque palette or no palette gives -1.
int TransparentEntry(const RgbaImage& image) {
  int found = -1;
  for (size_t i = 0; i * 4 < image.palette.size(); ++i) {
    const uint8_t alpha = image.palette[i * 4 + 3];
    if (alpha == 255) continue;
    if (alpha != 0 || found >= 0) return -1;
    found = static_cast<int>(i);
  }
  return found;
}

}  // namespace builder
