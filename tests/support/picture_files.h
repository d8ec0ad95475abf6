// Picture files built in memory for the loader tests: bitmaps, TGA, DDS and
// the raw "BGRA" format byte by byte, PNG and JPEG through their libraries;
// and a loader run over a block of bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/graphics/graph_image.h"
#include "engine/base/stream.h"

namespace testsupport {

// Little-endian fields appended to a byte string.
void PutLe16(std::string* out, uint32_t v);
void PutLe32(std::string* out, uint32_t v);

struct BmpLayout {
  int headerSize = 40;
  int width = 1;
  int height = 1;  // negative: top-down
  int bits = 24;
  uint32_t compression = 0;       // 1 RLE8, 2 RLE4, 3 bit fields
  std::vector<uint32_t> palette;  // 0x00RRGGBB
  uint32_t colorsUsed = 0;
  uint32_t masks[3] = {0, 0, 0};  // bit fields: red, green, blue
  uint32_t imageSize = 0;
  std::string pixels;  // rows as the file holds them
};
std::string BmpFile(const BmpLayout& layout);

struct TgaLayout {
  int type = 2;
  int width = 1;
  int height = 1;
  int pixelBits = 24;
  int colorMapType = 0;
  int mapFirst = 0;
  int mapLength = 0;
  int mapEntryBits = 0;
  int descriptor = 0x20;  // top-down
  std::string colorMap;
  std::string data;
  // The 2.0 footer: none, or with an extension area whose attribute type
  // is given (-1: a footer without an extension area).
  bool footer = false;
  int attributeType = -1;
};
std::string TgaFile(const TgaLayout& layout);

struct DdsLayout {
  int width = 1;
  int height = 1;
  uint32_t flags = 0;  // 8 = the pitch field is valid
  uint32_t pitch = 0;
  uint32_t formatFlags = 0x40;
  uint32_t fourCC = 0;
  uint32_t bits = 32;
  uint32_t masks[4] = {0xFF0000, 0xFF00, 0xFF, 0};
  std::string pixels;
};
std::string DdsFile(const DdsLayout& layout);

std::string BgraFile(uint32_t layout, int width, int height, const std::string& pixels);

// A PNG of the colour type and bit depth with the rows given as packed bytes,
// stored row by row or in the seven passes of interlacing.
std::string PngFile(int width, int height, int colorType, int bitDepth, const std::vector<std::string>& rows,
                    const std::vector<uint32_t>& palette = {}, const std::string& trns = {}, bool interlaced = false);
// How a JPEG is coded: in one scan, in the usual progressive scans, or
// progressive with one scan for every coefficient of every component.
enum class JpegCoding { Baseline, Progressive, ScanPerCoefficient };
// A JPEG of 1, 3 or 4 components, rows packed, at the quality given.
std::string JpegFile(int width, int height, int components, const std::string& pixels, int quality = 100,
                     JpegCoding coding = JpegCoding::Baseline);

// Runs a loader over the bytes as a memory stream.
int LoadPictureBytes(int (*loader)(const StreamFunctionSet*, GraphImage*), const std::string& bytes, GraphImage* image);

// Every pixel of a picture as 0xAARRGGBB, top-down.
std::vector<uint32_t> PicturePixels(const GraphImage& image);

}  // namespace testsupport
