// PNG pictures of the publisher, read into pixels and written as the BMP
// form the engine's page pictures have.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace builder {

/// True when the bytes start with the PNG signature.
bool IsPng(const std::string& file);

/// The size a PNG file's header states; false when there is no header chunk
/// with a right checksum (the decoder then says why).
bool PngSize(const std::string& file, uint32_t& width, uint32_t& height);

/// A decoded picture: 8-bit red, green, blue and alpha for every pixel,
/// rows from the top.
struct RgbaImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;  // width * height * 4
  // Palette pictures only: each pixel's palette entry, and the entries
  // (red, green, blue, alpha).
  std::vector<uint8_t> indices;
  std::vector<uint8_t> palette;
};

/// Decodes a PNG file: every colour type (grey, RGB, palette, grey with
/// alpha, RGBA) in every bit depth the format allows, interlaced or not,
/// with a transparency chunk where there is one. 16-bit samples are
/// rounded to 8 bits; gamma and colour-profile chunks are not applied.
/// Pictures of more than `maxPixels` pixels are refused before decoding.
/// False with a short English `error` for a damaged or unsupported file;
/// never reads outside `file`.
bool DecodePng(const std::string& file, uint64_t maxPixels, RgbaImage& image, std::string& error);

/// A 24-bit BMP file of the picture, each pixel laid over `background` (a
/// Windows colour value, 0x00BBGGRR) as far as it is transparent.
std::string BmpFile24(const RgbaImage& image, uint32_t background);

/// An 8-bit BMP file of a palette picture (its palette entries and each
/// pixel's entry; the entries' transparency is left out). Empty for a
/// picture without a palette.
std::string BmpFile8(const RgbaImage& image);

/// The palette entry that is fully transparent when every other entry is
/// opaque (the one transparent colour a palette bitmap can have); -1 when
/// there is none or the transparency is graded.
int TransparentEntry(const RgbaImage& image);

}  // namespace builder
