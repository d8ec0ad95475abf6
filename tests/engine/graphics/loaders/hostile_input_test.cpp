// Broken and hostile files for every loader: each is refused with -1 and
// nothing kept, without reading or writing outside what it owns.
#include <gtest/gtest.h>
#include <png.h>

#include <string>
#include <vector>

#include "engine/graphics/loaders/image_loaders.h"
#include "support/picture_files.h"

namespace {

using namespace testsupport;

// Overwrites four bytes in place and keeps the length, so a header field can be falsified without
// moving what follows it.
std::string Patch32(std::string bytes, size_t at, uint32_t v) {
  std::string field;
  PutLe32(&field, v);
  return bytes.replace(at, 4, field);
}

struct HostileCase {
  std::string what;
  ImageLoader loader;
  std::string bytes;
};

BmpLayout Bmp(int width, int height, int bits, std::string pixels = {}) {
  BmpLayout s;
  s.width = width;
  s.height = height;
  s.bits = bits;
  s.pixels = std::move(pixels);
  return s;
}

void AddBmpCases(std::vector<HostileCase>* cases) {
  // Two rows of 6 bytes padded to 8 make the 16 pixel bytes. Many cases below start from this
  // file, or from its pixels alone, which begin at byte 54.
  const std::string good = BmpFile(Bmp(2, 2, 24, std::string(16, '\x10')));
  auto add = [&](const char* what, const std::string& bytes) {
    cases->push_back({std::string("bmp: ") + what, LoadBmpImage, bytes});
  };
  // The layout is taken by value, so each change touches its own copy and cannot leak into the
  // next case.
  auto layout = [](BmpLayout s, auto change) {
    change(s);
    return BmpFile(s);
  };
  add("file header cut", good.substr(0, 10));
  add("info header cut", good.substr(0, 30));
  // 8 bytes are exactly one padded row, so the first row is whole and the second is missing.
  add("pixel rows cut", good.substr(0, good.size() - 8));
  // Byte 10 of the file header holds the offset of the pixels.
  add("pixel data past the end", Patch32(good, 10, 0x7FFFFFF0));
  add("a 12-byte header", layout(Bmp(2, 2, 24, good.substr(54)), [](BmpLayout& s) { s.headerSize = 12; }));
  add("an unknown header size", layout(Bmp(2, 2, 24, good.substr(54)), [](BmpLayout& s) { s.headerSize = 64; }));
  add("width 0", BmpFile(Bmp(0, 2, 24, good.substr(54))));
  add("height 0", BmpFile(Bmp(2, 0, 24, good.substr(54))));
  add("width 16385", BmpFile(Bmp(16385, 1, 24)));
  add("height -16385", BmpFile(Bmp(1, -16385, 24)));
  // The header asks for 16384 * 3 * 16384 = 805306368 bytes of pixels and the file has 3.
  add("16384 x 16384 in a few bytes", BmpFile(Bmp(16384, 16384, 24, "abc")));
  add("2 bits a pixel", BmpFile(Bmp(2, 2, 2, good.substr(54))));
  add("0 bits a pixel", BmpFile(Bmp(2, 2, 0, good.substr(54))));
  add("an embedded compression", layout(Bmp(2, 2, 24, good.substr(54)), [](BmpLayout& s) { s.compression = 4; }));
  add("runs of 24-bit pixels", layout(Bmp(2, 2, 24, "\x01\x01\x00\x01"), [](BmpLayout& s) { s.compression = 1; }));
  add("runs top-down", layout(Bmp(2, -2, 8, "\x01\x01\x00\x01"), [](BmpLayout& s) { s.compression = 1; }));
  add("bit fields of 24 bits", layout(Bmp(2, 2, 24, good.substr(54)), [](BmpLayout& s) { s.compression = 3; }));
  // After the 14-byte and 40-byte headers only 6 of the 12 mask bytes remain: the first mask and
  // half of the second.
  add("bit-field masks cut", layout(Bmp(1, 1, 32), [](BmpLayout& s) { s.compression = 3; }).substr(0, 14 + 40 + 6));
  add("palette cut", layout(Bmp(2, 2, 8), [](BmpLayout& s) { s.palette.assign(10, 0x102030); }));
}

void AddBgraCases(std::vector<HostileCase>* cases) {
  auto add = [&](const char* what, const std::string& bytes) {
    cases->push_back({std::string("bgra: ") + what, LoadBgraImage, bytes});
  };
  add("header cut", BgraFile(0x08080808, 1, 1, "abcd").substr(0, 10));
  add("another magic", "BGRX" + BgraFile(0x08080808, 1, 1, "abcd").substr(4));
  add("another layout", BgraFile(0x08080800, 1, 1, "abcd"));
  add("width 0", BgraFile(0x08080808, 0, 1, "abcd"));
  add("height -1", BgraFile(0x08080808, 1, -1, "abcd"));
  // All 16385 * 4 pixel bytes are present, so the width is the only ground for refusal.
  add("width 16385", BgraFile(0x08080808, 16385, 1, std::string(16385 * 4, 'x')));
  // At 8 bytes a pixel this is 2147483648 bytes, one more than a signed 32-bit int holds.
  add("16384 x 16384 in a few bytes", BgraFile(0x10101010, 16384, 16384, "abcd"));
  // 2 x 2 pixels of 4 bytes need 16, and 12 are given.
  add("8-bit pixels cut", BgraFile(0x08080808, 2, 2, std::string(12, 'x')));
  // 2 x 2 pixels of 8 bytes need 32, and 24 are given, so one and a half rows are there.
  add("16-bit rows cut", BgraFile(0x10101010, 2, 2, std::string(24, 'x')));
}

// The picture is fixed at 2 x 2, so data for four pixels makes it complete: 12 bytes at 24 bits.
TgaLayout Tga(int type, int bits, std::string data) {
  TgaLayout s;
  s.type = type;
  s.pixelBits = bits;
  s.width = 2;
  s.height = 2;
  s.data = std::move(data);
  return s;
}

void AddTgaCases(std::vector<HostileCase>* cases) {
  auto add = [&](const char* what, const std::string& bytes) {
    cases->push_back({std::string("tga: ") + what, LoadTgaImage, bytes});
  };
  auto layout = [](TgaLayout s, auto change) {
    change(s);
    return TgaFile(s);
  };
  const TgaLayout good = Tga(2, 24, std::string(12, 'x'));
  // Byte 0 of a TGA header is the length of the image ID and byte 8 the low byte of the x origin;
  // both are patched straight into the finished file.
  std::string withId = TgaFile(good);
  withId[0] = 5;
  std::string originX = TgaFile(good);
  originX[8] = 1;
  TgaLayout mapped = Tga(1, 8, "\x00\x01\x00\x01");
  mapped.colorMapType = 1;
  mapped.mapLength = 2;
  mapped.mapEntryBits = 24;
  mapped.colorMap = std::string(6, 'm');
  add("header cut", TgaFile(good).substr(0, 10));
  add("an image ID", withId);
  add("grey pictures", TgaFile(Tga(3, 8, "abcd")));
  add("no picture", TgaFile(Tga(0, 24, "")));
  add("an origin", originX);
  add("width 4096", layout(good, [](TgaLayout& s) { s.width = 4096; }));
  add("width 0", layout(good, [](TgaLayout& s) { s.width = 0; }));
  add("8-bit true colour", TgaFile(Tga(2, 8, "abcd")));
  // One byte short of the 12 that four pixels need.
  add("raw pixels cut", TgaFile(Tga(2, 24, std::string(11, 'x'))));
  // 0x81 is a run of 2 pixels, so the data ends with two of the four still to come.
  add("runs that end early", TgaFile(Tga(10, 24, "\x81xyz")));
  // 0x03 announces 4 literal pixels, 12 bytes, but only 6 follow.
  add("a literal longer than the data", TgaFile(Tga(10, 24, "\x03xyzxyz")));
  // 0x83 is a run of 4 pixels, whose 32-bit value needs 4 bytes; 2 are there.
  add("a run without its value", TgaFile(Tga(10, 32, "\x83xy")));
  // The footer claims an alpha channel, for which a 24-bit pixel has no room.
  add("alpha stated for 24 bits", layout(good, [](TgaLayout& s) {
        s.footer = true;
        s.attributeType = 3;
      }));
  // The map data shrinks with the entry size, two entries of one byte, so the map itself is not
  // cut short.
  add("8-bit colour-map entries", layout(mapped, [](TgaLayout& s) {
        s.mapEntryBits = 8;
        s.colorMap = "mm";
      }));
  add("16-bit indexes", layout(mapped, [](TgaLayout& s) { s.pixelBits = 16; }));
  // Two entries from 255 on would fill 255 and 256, and the last index an 8-bit pixel can name is
  // 255.
  add("a colour map past 256 entries", layout(mapped, [](TgaLayout& s) { s.mapFirst = 255; }));
  add("colour-mapped without a colour map", layout(mapped, [](TgaLayout& s) {
        s.colorMapType = 0;
        s.colorMap.clear();
      }));
  // The 18-byte header is whole, but only 4 of the 6 bytes of the colour map follow.
  add("colour map cut", TgaFile(mapped).substr(0, 18 + 4));
  add("index runs that end early", layout(mapped, [](TgaLayout& s) {
        s.type = 9;
        s.data = "\x81\x01";
      }));
}

DdsLayout Dds(uint32_t bits = 32) {
  DdsLayout s;
  s.bits = bits;
  s.pixels = std::string(4, 'p');
  return s;
}

void AddDdsCases(std::vector<HostileCase>* cases) {
  auto add = [&](const char* what, const std::string& bytes) {
    cases->push_back({std::string("dds: ") + what, LoadDdsImage, bytes});
  };
  auto layout = [](DdsLayout s, auto change) {
    change(s);
    return DdsFile(s);
  };
  add("another magic", "XYZ " + DdsFile(Dds()).substr(4));
  add("header cut", DdsFile(Dds()).substr(0, 100));
  add("width 0", layout(Dds(), [](DdsLayout& s) { s.width = 0; }));
  add("height 16385", layout(Dds(), [](DdsLayout& s) { s.height = 16385; }));
  add("16384 x 16384 in a few bytes", layout(Dds(), [](DdsLayout& s) { s.width = s.height = 16384; }));
  add("neither masks nor a code", layout(Dds(), [](DdsLayout& s) { s.formatFlags = 0; }));
  // The two cases below state a code with flags of exactly 4; 5 has one more bit set beside it.
  add("a code with other flags", layout(Dds(), [](DdsLayout& s) {
        s.formatFlags = 5;
        s.fourCC = 21;
      }));
  add("a compressed format", layout(Dds(), [](DdsLayout& s) {
        s.formatFlags = 4;
        s.fourCC = 0x31545844;  // "DXT1"
      }));
  add("an unknown code", layout(Dds(), [](DdsLayout& s) {
        s.formatFlags = 4;
        s.fourCC = 50;
      }));
  add("zero colour masks", layout(Dds(), [](DdsLayout& s) { s.masks[0] = s.masks[1] = s.masks[2] = 0; }));
  add("overlapping masks", layout(Dds(), [](DdsLayout& s) { s.masks[1] = 0xFF00FF; }));
  // 0xF3 is 11110011 in binary: the two clear bits in the middle split the channel.
  add("a mask with a gap", layout(Dds(), [](DdsLayout& s) { s.masks[0] = 0xF30000; }));
  // 0x10000 is bit 16, while a 16-bit pixel ends at bit 15.
  add("a mask past the pixel", layout(Dds(16), [](DdsLayout& s) {
        s.masks[0] = 0xF800;
        s.masks[1] = 0x07E0;
        s.masks[2] = 0x10000;
      }));
  // The three masks are whole and do not overlap, so only the pixel size is left to refuse.
  add("12 bits a pixel", layout(Dds(12), [](DdsLayout& s) {
        s.masks[0] = 0xF00;
        s.masks[1] = 0xF0;
        s.masks[2] = 0xF;
      }));
  // The flag 8 marks the pitch as given; 3 bytes cannot hold even one 32-bit pixel.
  add("a pitch below the row", layout(Dds(), [](DdsLayout& s) {
        s.flags = 8;
        s.pitch = 3;
      }));
  add("pixels cut", layout(Dds(), [](DdsLayout& s) { s.pixels = "ppp"; }));
}

void AddLibraryCases(std::vector<HostileCase>* cases) {
  const std::string png = PngFile(2, 2, PNG_COLOR_TYPE_RGB, 8, {std::string(6, 'a'), std::string(6, 'b')});
  std::string badCrc = png;
  // The chunk's data starts 4 bytes after its name begins, so this flips bits in the third data
  // byte and the stored checksum no longer matches.
  badCrc[png.find("IDAT") + 6] ^= 0x55;
  auto addPng = [&](const char* what, const std::string& bytes) {
    cases->push_back({std::string("png: ") + what, LoadPngImage, bytes});
  };
  addPng("an empty stream", "");
  addPng("the signature only", png.substr(0, 8));
  // The signature, chunk length and chunk name take 16 bytes, so the cut falls right after the 4
  // bytes of the width.
  addPng("header cut", png.substr(0, 20));
  addPng("image data cut", png.substr(0, png.find("IDAT") + 10));
  addPng("a damaged chunk", badCrc);
  // Both oversized pictures are complete, valid files, so a loader must refuse them by their size
  // and not by an error of the library.
  addPng("width 16385", PngFile(16385, 1, PNG_COLOR_TYPE_GRAY, 8, {std::string(16385, '\0')}));
  addPng("height 16385",
         PngFile(1, 16385, PNG_COLOR_TYPE_GRAY, 8, std::vector<std::string>(16385, std::string(1, '\0'))));

  // 8 x 8 pixels of 3 components make the 192 bytes.
  const std::string jpeg = JpegFile(8, 8, 3, std::string(192, '\x40'));
  auto addJpeg = [&](const char* what, const std::string& bytes) {
    cases->push_back({std::string("jpeg: ") + what, LoadJpegImage, bytes});
  };
  addJpeg("an empty stream", "");
  addJpeg("not a JPEG", "hello, world");
  addJpeg("header cut", jpeg.substr(0, 20));
  // The file is well formed; the number of components alone is what the loader must refuse.
  addJpeg("four components", JpegFile(2, 2, 4, std::string(16, '\x20')));
  addJpeg("width 16385", JpegFile(16385, 1, 1, std::string(16385, '\0'), 10));
}

TEST(HostileInput, EveryLoaderRefusesBrokenFilesAndKeepsNothing) {
  std::vector<HostileCase> cases;
  AddBmpCases(&cases);
  AddBgraCases(&cases);
  AddTgaCases(&cases);
  AddDdsCases(&cases);
  AddLibraryCases(&cases);
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The image starts zeroed, so a null pointer afterwards shows that a loader failing halfway
    // through the pixels handed none of them back.
    GraphImage image{};
    // EXPECT rather than ASSERT lets the remaining cases run after a failure, and the trace names
    // the one that failed.
    EXPECT_EQ(LoadPictureBytes(c.loader, c.bytes, &image), -1);
    EXPECT_EQ(image.pixels, nullptr);
  }
}

}  // namespace
