/*
 * Turns described pictures into file bytes and, at the other end, runs a loader over such bytes
 * and lists the decoded pixels. The bitmap, TGA, DDS and BGRA builders write their headers field
 * by field through PutLe16 and PutLe32 and append the caller's pixel bytes without comparing them
 * with the stated size. PNG and JPEG come from libpng and libjpeg, set up to write into memory.
 */
#include "support/picture_files.h"

#include <jpeglib.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace testsupport {

void PutLe16(std::string* out, uint32_t v) {
  out->push_back(static_cast<char>(v & 0xFF));
  out->push_back(static_cast<char>((v >> 8) & 0xFF));
}

void PutLe32(std::string* out, uint32_t v) {
  PutLe16(out, v & 0xFFFF);
  PutLe16(out, v >> 16);
}

std::string BmpFile(const BmpLayout& layout) {
  std::string info;
  PutLe32(&info, static_cast<uint32_t>(layout.headerSize));
  PutLe32(&info, static_cast<uint32_t>(layout.width));
  // A negative height goes out in two's complement: -2 becomes FE FF FF FF.
  PutLe32(&info, static_cast<uint32_t>(layout.height));
  PutLe16(&info, 1);
  PutLe16(&info, static_cast<uint32_t>(layout.bits));
  PutLe32(&info, layout.compression);
  PutLe32(&info, layout.imageSize);
  PutLe32(&info, 2835);
  PutLe32(&info, 2835);
  PutLe32(&info, layout.colorsUsed);
  PutLe32(&info, 0);
  std::string masks;
  for (uint32_t m : layout.masks) PutLe32(&masks, m);
  // Longer headers carry the masks inside, from offset 40, whatever the compression, and are
  // zero-filled to their stated size. A 40-byte header has them behind it, and only for bit
  // fields. Either way they must precede the palette.
  if (layout.headerSize > 40) {
    info += masks;
    info.resize(static_cast<size_t>(layout.headerSize), '\0');
  } else if (layout.compression == 3) {
    info += masks;
  }
  for (uint32_t c : layout.palette) PutLe32(&info, c & 0xFFFFFF);  // blue, green, red, 0
  std::string file = "BM";
  PutLe32(&file, static_cast<uint32_t>(14 + info.size() + layout.pixels.size()));
  PutLe32(&file, 0);
  // Where the pixels start: 14 + 40 = 54 without a palette, 14 + 40 + 256 * 4 = 1078 with 256
  // colours behind a 40-byte header.
  PutLe32(&file, static_cast<uint32_t>(14 + info.size()));
  return file + info + layout.pixels;
}

std::string TgaFile(const TgaLayout& layout) {
  std::string out;
  out.push_back(0);
  out.push_back(static_cast<char>(layout.colorMapType));
  out.push_back(static_cast<char>(layout.type));
  PutLe16(&out, static_cast<uint32_t>(layout.mapFirst));
  PutLe16(&out, static_cast<uint32_t>(layout.mapLength));
  out.push_back(static_cast<char>(layout.mapEntryBits));
  PutLe16(&out, 0);
  PutLe16(&out, 0);
  PutLe16(&out, static_cast<uint32_t>(layout.width));
  PutLe16(&out, static_cast<uint32_t>(layout.height));
  out.push_back(static_cast<char>(layout.pixelBits));
  out.push_back(static_cast<char>(layout.descriptor));
  out += layout.colorMap + layout.data;
  if (!layout.footer) return out;
  uint32_t extension = 0;
  if (layout.attributeType >= 0) {
    // Taken before the area is appended, so it is the offset of the area's first byte; 0 in the
    // footer stands for no area.
    extension = static_cast<uint32_t>(out.size());
    std::string area(495, '\0');
    area[0] = static_cast<char>(495 & 0xFF);  // the area's own size
    area[1] = static_cast<char>(495 >> 8);
    area[494] = static_cast<char>(layout.attributeType);
    out += area;
  }
  PutLe32(&out, extension);
  PutLe32(&out, 0);
  // With the two offsets this makes 4 + 4 + 17 + 1 = 26 bytes, which a reader looks for at the
  // very end of the file.
  out += std::string("TRUEVISION-XFILE.", 17) + '\0';
  return out;
}

std::string DdsFile(const DdsLayout& layout) {
  std::string out = "DDS ";
  std::string h;
  PutLe32(&h, 124);
  PutLe32(&h, 0x1007 | layout.flags);
  PutLe32(&h, static_cast<uint32_t>(layout.height));
  PutLe32(&h, static_cast<uint32_t>(layout.width));
  PutLe32(&h, layout.pitch);
  PutLe32(&h, 0);
  PutLe32(&h, 0);
  for (int i = 0; i < 11; ++i) PutLe32(&h, 0);
  // Size of the block that starts here: eight 4-byte fields, this one included.
  PutLe32(&h, 32);
  PutLe32(&h, layout.formatFlags);
  PutLe32(&h, layout.fourCC);
  PutLe32(&h, layout.bits);
  for (uint32_t m : layout.masks) PutLe32(&h, m);
  // The fields so far take 28 + 44 + 32 = 104 bytes; the last 20 stay zero.
  h.resize(124, '\0');
  return out + h + layout.pixels;
}

std::string BgraFile(uint32_t layout, int width, int height, const std::string& pixels) {
  std::string out = "BGRA";
  PutLe32(&out, layout);
  PutLe32(&out, static_cast<uint32_t>(width));
  PutLe32(&out, static_cast<uint32_t>(height));
  return out + pixels;
}

namespace {

void AppendPng(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), length);
}
// The string needs no flushing, but a null callback would make libpng use its own, which expects a
// FILE.
void FlushPng(png_structp) {}

}  // namespace

std::string PngFile(int width, int height, int colorType, int bitDepth, const std::vector<std::string>& rows,
                    const std::vector<uint32_t>& palette, const std::string& trns, bool interlaced) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, AppendPng, FlushPng);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), bitDepth, colorType,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> colors;
  for (uint32_t c : palette) {
    colors.push_back(
        png_color{static_cast<png_byte>(c >> 16), static_cast<png_byte>(c >> 8), static_cast<png_byte>(c)});
  }
  if (!colors.empty()) png_set_PLTE(png, info, colors.data(), static_cast<int>(colors.size()));
  if (!trns.empty()) {
    // With a palette, each byte is the alpha of the entry at that position; entries past the end
    // of the list stay opaque.
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
      png_set_tRNS(png, info, reinterpret_cast<png_const_bytep>(trns.data()), static_cast<int>(trns.size()), nullptr);
    } else {
      // The key colour: grey, or red, green and blue.
      png_color_16 value{};
      // Through uint8_t first, or a byte such as 0xFF would sign-extend to 0xFFFF where char is
      // signed.
      auto level = [&](size_t i) { return static_cast<png_uint_16>(static_cast<uint8_t>(trns[i])); };
      value.gray = level(0);
      if (trns.size() >= 3) {
        value.red = level(0);
        value.green = level(1);
        value.blue = level(2);
      }
      png_set_tRNS(png, info, nullptr, 0, &value);
    }
  }
  png_write_info(png, info);
  // Every pass of an interlaced picture takes the whole rows again.
  const int passes = png_set_interlace_handling(png);
  // There are seven passes with Adam7 and one without; libpng picks the pixels of each pass
  // itself.
  for (int pass = 0; pass < passes; ++pass) {
    for (const std::string& row : rows) {
      png_write_row(png, reinterpret_cast<png_const_bytep>(row.data()));
    }
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::string JpegFile(int width, int height, int components, const std::string& pixels, int quality, JpegCoding coding) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr error;
  cinfo.err = jpeg_std_error(&error);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // Given a null buffer, libjpeg allocates and grows one with malloc, hence the std::free below.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = components;
  // jpeg_set_defaults derives the file's colour space from this, so it comes first.
  cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  // Declared outside the branch because cinfo keeps only a pointer to the scans, and they are read
  // until compression has finished.
  std::vector<jpeg_scan_info> scans;
  if (coding == JpegCoding::Progressive) jpeg_simple_progression(&cinfo);
  if (coding == JpegCoding::ScanPerCoefficient) {
    // The DC coefficients of all components first, then each AC coefficient
    // of each component in a scan of its own.
    jpeg_scan_info dc{};
    dc.comps_in_scan = components;
    for (int c = 0; c < components; ++c) dc.component_index[c] = c;
    scans.push_back(dc);
    for (int c = 0; c < components; ++c) {
      // Three components give 1 + 3 * 63 = 190 scans.
      for (int k = 1; k < 64; ++k) {
        jpeg_scan_info ac{};
        ac.comps_in_scan = 1;
        ac.component_index[0] = c;
        ac.Ss = k;
        ac.Se = k;
        scans.push_back(ac);
      }
    }
    // Taken after the last push_back, which could have moved the array.
    cinfo.scan_info = scans.data();
    cinfo.num_scans = static_cast<int>(scans.size());
  }
  jpeg_start_compress(&cinfo, TRUE);
  const size_t row = static_cast<size_t>(width) * static_cast<size_t>(components);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW line = reinterpret_cast<JSAMPROW>(const_cast<char*>(pixels.data())) + row * cinfo.next_scanline;
    jpeg_write_scanlines(&cinfo, &line, 1);
  }
  jpeg_finish_compress(&cinfo);
  // Buffer and size are final only after jpeg_finish_compress; the copy is made before the buffer
  // is freed.
  std::string out(reinterpret_cast<char*>(buffer), size);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  return out;
}

int LoadPictureBytes(int (*loader)(const StreamFunctionSet*, GraphImage*), const std::string& bytes,
                     GraphImage* image) {
  MemoryStream* stream = CreateMemoryStream(bytes.data(), static_cast<int>(bytes.size()));
  const StreamFunctionSet set{MemoryStreamTell,
                              MemoryStreamSeek,
                              MemoryStreamRead,
                              MemoryStreamEof,
                              MemoryStreamIdle,
                              MemoryStreamClose,
                              stream};
  const int result = loader(&set, image);
  // Closed here once the loader has returned, whatever its result.
  MemoryStreamClose(stream);
  return result;
}

// Goes row by row, so pixel (x, y) is element y * width + x.
std::vector<uint32_t> PicturePixels(const GraphImage& image) {
  std::vector<uint32_t> pixels;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) pixels.push_back(GetImagePixel(&image, x, y));
  }
  return pixels;
}

}  // namespace testsupport
