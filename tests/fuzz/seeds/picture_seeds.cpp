// Seeds of the picture harnesses: small pictures of every kind each loader
// reads (bit counts, palettes, masks, run lengths, orientations, colour
// types, progressive coding), for the loader alone and for the chain; and
// run-length data for the bitmap drawing.
#include <png.h>

#include <string>
#include <vector>

#include "seed_maker.h"
#include "support/picture_files.h"

namespace seeds {

namespace {

using testsupport::BmpLayout;
using testsupport::PutLe16;
using testsupport::PutLe32;

// Bytes that change from pixel to pixel.
std::string Pattern(size_t bytes, int salt) {
  // Multiplying by the odd number 37 makes the bytes repeat only after 256 positions, and the salt
  // shifts the start. Salt 4 begins 44, 81, 118, and position 6 wraps from 266 to 10.
  std::string s(bytes, '\0');
  for (size_t i = 0; i < bytes; ++i) s[i] = static_cast<char>((i * 37 + static_cast<size_t>(salt) * 11) & 0xFF);
  return s;
}

// The product is taken before the mask, so the top byte stays zero. Entry 0 is black, entry 1 is
// 0x0F1E2D, and entry 17 wraps from 0x10100FD to 0x0100FD.
std::vector<uint32_t> Palette(int count) {
  std::vector<uint32_t> colors;
  for (int i = 0; i < count; ++i) colors.push_back(static_cast<uint32_t>(i) * 0x0F1E2Du & 0xFFFFFF);
  return colors;
}

// One picture serves two harnesses under the same name. The chain's harness gets pictures of
// several kinds together, so the extension in the name keeps rgb.png and rgb.jpg apart.
void Picture(const std::string& loader, const std::string& name, const std::string& bytes) {
  AddSeed(loader + "_loader", name, bytes);
  AddSeed("picture_chain", name, bytes);
}

// Run-length indexes of a picture `width` wide: a run, a literal, a delta,
// the end of a line, and the end of the picture.
std::string Runs(bool four) {
  // The lengths are given because most of these pieces hold zero bytes, at which a plain literal
  // would be cut off.
  std::string s;
  s += std::string("\x05\x12", 2);                  // five pixels of one value
  s += std::string("\x00\x04\x01\x23\x45\x67", 6);  // a literal of four
  s += std::string("\x00\x02\x02\x01", 4);          // a delta
  s += std::string("\x00\x00", 2);                  // end of line
  // With four bits a run alternates between the two halves of its byte, so 0x9A gives 9, 10, 9.
  // With eight bits it is index 9 three times.
  s += std::string(four ? "\x03\x9A" : "\x03\x09", 2);
  s += std::string("\x00\x03\x11\x22\x33\x00", 6);  // an odd literal, padded
  s += std::string("\x00\x01", 2);                  // end of picture
  return s;
}

// Three groups: plain pixels at each bit count, channel masks, and run lengths. Within the first
// two, one layout is written twice with a single field changed, so the pair differs in just that
// feature.
void BmpSeeds() {
  for (int bits : {1, 4, 8, 16, 24, 32}) {
    BmpLayout l;
    l.width = 5;
    l.height = 3;
    l.bits = bits;
    // Up to eight bits a pixel is an index, and the palette has an entry for each possible one: 2,
    // 16 or 256.
    if (bits <= 8) l.palette = Palette(1 << bits);
    // Bitmap rows are padded to four bytes. At 24 bits, five pixels take 120 bits, which round up
    // to 16 bytes, so three rows take 48.
    l.pixels = Pattern(static_cast<size_t>((5 * bits + 31) / 32 * 4 * 3), bits);
    Picture("bmp", "bmp" + std::to_string(bits) + ".bmp", BmpFile(l));
    // A negative height means that the top row is stored first; the amount of pixel data stays the
    // same.
    l.height = -3;
    Picture("bmp", "bmp" + std::to_string(bits) + "_topdown.bmp", BmpFile(l));
  }
  for (int bits : {16, 32}) {
    BmpLayout l;
    l.width = 4;
    l.height = 2;
    l.bits = bits;
    // Compression 3 means uncompressed pixels whose channels are found by masks.
    l.compression = 3;
    if (bits == 16) {
      l.masks[0] = 0xF800, l.masks[1] = 0x07E0, l.masks[2] = 0x001F;
    } else {
      l.masks[0] = 0x3FF00000, l.masks[1] = 0x000FFC00, l.masks[2] = 0x000003FF;
    }
    // Four pixels of two or four bytes already end on a four-byte boundary, so no padding is
    // added.
    l.pixels = Pattern(static_cast<size_t>(bits / 8 * 4 * 2), bits);
    Picture("bmp", "bitfields" + std::to_string(bits) + ".bmp", BmpFile(l));
    // 124 bytes is the size of the version 5 header, which has the masks among its own fields.
    l.headerSize = 124;
    Picture("bmp", "bitfields" + std::to_string(bits) + "_v5.bmp", BmpFile(l));
  }
  for (bool four : {false, true}) {
    BmpLayout l;
    l.width = 12;
    l.height = 4;
    l.bits = four ? 4 : 8;
    l.compression = four ? 2 : 1;
    l.palette = Palette(four ? 16 : 256);
    l.colorsUsed = four ? 16 : 40;
    l.pixels = Runs(four);
    // The size of run-length data does not follow from width and height, so it is stated: 24 bytes
    // here.
    l.imageSize = static_cast<uint32_t>(l.pixels.size());
    Picture("bmp", four ? "rle4.bmp" : "rle8.bmp", BmpFile(l));
  }
}

// Types 1 and 2 are colour-mapped and true-colour; 9 and 10 are the same two with run lengths. The
// depth is that of a map entry in mapped files, whose pixels are eight-bit indexes, and that of
// the pixel otherwise.
void TgaSeeds() {
  for (int type : {1, 2, 9, 10}) {
    for (int depth : {16, 24, 32}) {
      testsupport::TgaLayout t;
      const bool mapped = type == 1 || type == 9;
      t.type = type;
      t.width = 4;
      t.height = 3;
      // Bits 0x20 and 0x10 put the first pixel at the top and at the right; with neither set, the
      // picture starts at the bottom left.
      t.descriptor = depth == 24 ? 0x00 : 0x30;
      if (mapped) {
        t.colorMapType = 1;
        t.mapLength = 8;
        t.mapEntryBits = depth;
        t.pixelBits = 8;
        t.colorMap = Pattern(static_cast<size_t>(8 * depth / 8), depth);
      } else {
        t.pixelBits = depth;
      }
      const int value = mapped ? 1 : depth / 8;
      if (type >= 9) {
        // A repeated packet, then a raw one, for the twelve pixels.
        t.data = std::string(1, '\x85') + Pattern(static_cast<size_t>(value), 1) + std::string(1, '\x06') +
                 Pattern(static_cast<size_t>(7 * value), 2);
        // The map has eight entries, so the indexes are written out to stay within 0 to 7;
        // Pattern(1, 1) would already give 11.
        if (mapped) t.data = "\x85\x02\x06\x01\x02\x03\x04\x05\x06\x07";
      } else {
        t.data = mapped ? std::string("\x00\x01\x02\x03\x04\x05\x06\x07\x00\x01\x02\x03", 12)
                        : Pattern(static_cast<size_t>(12 * value), depth);
      }
      // The depth also selects the trailer: 24 goes without a footer, 16 has one, and 32 adds
      // attribute type 3, which marks the fourth channel as useful alpha.
      t.footer = depth != 24;
      t.attributeType = depth == 32 ? 3 : -1;
      Picture("tga", "tga" + std::to_string(type) + "_" + std::to_string(depth) + ".tga", TgaFile(t));
    }
  }
}

void DdsSeeds() {
  struct Masks {
    uint32_t bits, red, green, blue, alpha;
  };
  const Masks masks[] = {{32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
                         {24, 0xFF0000, 0xFF00, 0xFF, 0},
                         {16, 0xF800, 0x07E0, 0x001F, 0},
                         {16, 0x0F00, 0x00F0, 0x000F, 0xF000},
                         {8, 0xE0, 0x1C, 0x03, 0}};
  int n = 0;
  for (const Masks& m : masks) {
    testsupport::DdsLayout d;
    d.width = 3;
    d.height = 2;
    d.bits = m.bits;
    d.masks[0] = m.red, d.masks[1] = m.green, d.masks[2] = m.blue, d.masks[3] = m.alpha;
    // The counter is both salt and file number, so it may go up only after this use. Six pixels of
    // 16 bits take 12 bytes.
    d.pixels = Pattern(static_cast<size_t>(3 * 2 * m.bits / 8), n);
    Picture("dds", "masks" + std::to_string(n++) + ".dds", DdsFile(d));
  }
  for (uint32_t code : {21u, 23u, 31u, 36u}) {
    testsupport::DdsLayout d;
    d.width = 2;
    d.height = 2;
    // Flag 0x4 says that the format is given by the four-character code field, which here holds a
    // plain number, instead of by masks.
    d.formatFlags = 0x4;
    d.fourCC = code;
    d.flags = 8;
    d.pitch = 8;
    d.pixels = Pattern(16, static_cast<int>(code));
    Picture("dds", "code" + std::to_string(code) + ".dds", DdsFile(d));
  }
}

// Each row or sample string has to match the picture's size. Five palette pixels of four bits need
// 20 bits, so three bytes; a 16 by 16 JPEG of three components needs 768.
void LibrarySeeds() {
  std::vector<std::string> rows3 = {Pattern(12, 1), Pattern(12, 2), Pattern(12, 3)};
  Picture("png", "rgb.png", testsupport::PngFile(4, 3, PNG_COLOR_TYPE_RGB, 8, rows3));
  Picture("png", "rgba.png",
          testsupport::PngFile(3, 3, PNG_COLOR_TYPE_RGB_ALPHA, 8, {Pattern(12, 4), Pattern(12, 5), Pattern(12, 6)}));
  Picture("png", "grey16.png", testsupport::PngFile(3, 2, PNG_COLOR_TYPE_GRAY, 16, {Pattern(6, 7), Pattern(6, 8)}));
  Picture("png", "grey2_trns.png",
          testsupport::PngFile(8, 2, PNG_COLOR_TYPE_GRAY, 2, {Pattern(2, 9), Pattern(2, 10)}, {}, "\x01"));
  Picture("png", "grey_alpha.png",
          testsupport::PngFile(2, 2, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {Pattern(4, 11), Pattern(4, 12)}));
  Picture("png", "palette_trns.png",
          testsupport::PngFile(5, 2, PNG_COLOR_TYPE_PALETTE, 4, {Pattern(3, 13), Pattern(3, 14)}, Palette(16),
                               std::string("\x00\x80\xFF", 3)));
  using testsupport::JpegCoding;
  Picture("jpeg", "grey.jpg", testsupport::JpegFile(16, 8, 1, Pattern(128, 15), 90));
  // Sides of 17 and 9 are not multiples of eight, so the blocks at the right and bottom edges are
  // partly filled.
  Picture("jpeg", "rgb.jpg", testsupport::JpegFile(17, 9, 3, Pattern(17 * 9 * 3, 16), 75));
  Picture("jpeg", "cmyk.jpg", testsupport::JpegFile(8, 8, 4, Pattern(256, 17), 75));
  Picture("jpeg", "progressive.jpg", testsupport::JpegFile(16, 16, 3, Pattern(768, 18), 80, JpegCoding::Progressive));
  Picture("jpeg", "progressive_grey.jpg", testsupport::JpegFile(9, 9, 1, Pattern(81, 19), 80, JpegCoding::Progressive));
}

// The lengths are width times height times four bytes, then eight: 3 * 2 * 4 is 24 and 2 * 2 * 8
// is 32.
void RawSeeds() {
  Picture("bgra", "bgra8.bgra", testsupport::BgraFile(0x08080808, 3, 2, Pattern(24, 20)));
  Picture("bgra", "bgra16.bgra", testsupport::BgraFile(0x10101010, 2, 2, Pattern(32, 21)));
}

void RunLengthSeeds() {
  for (bool four : {false, true}) {
    // At width 3 the opening run of five is already wider than the bitmap.
    for (int width : {12, 3}) {
      // FuzzedDataProvider reads the numbers from the end: rle4, width,
      // height, palette size, x and y.
      Tail tail;
      // Each range must equal the one the harness asks for, since it decides how many bytes are
      // taken: 63 takes one and 256 takes two. A mismatch would shift the numbers that follow.
      tail.Bool(four).Int(static_cast<uint64_t>(width - 1), 63).Int(3, 63).Int(four ? 16 : 40, four ? 16 : 256);
      tail.Int(8, 16).Int(9, 16);
      AddSeed("rle_bitmap", std::string(four ? "rle4_" : "rle8_") + std::to_string(width), tail.After(Runs(four)));
    }
  }
}

}  // namespace

void MakePictureSeeds() {
  BmpSeeds();
  TgaSeeds();
  DdsSeeds();
  LibrarySeeds();
  RawSeeds();
  RunLengthSeeds();
}

}  // namespace seeds
