// Screen colour values and the 8-bit screen palette.  The screen's pixel
// format and its palette belong to the DirectDraw renderer; this file reads
// and fills them through the renderer's accessors.
#include "engine/graphics/screen_color.h"

#include "engine/graphics/ddraw/screen_palette.h"
#include "engine/base/app_log.h"
#include "engine/graphics/screen.h"
#include "engine/system/fatal_error.h"
#include "platform/palette.h"

// clang-format off
const uint8_t DefaultPaletteTable[kPaletteSize][3] = {
    {0, 0, 0}, {0, 0, 51}, {0, 0, 102}, {51, 0, 0},
    {0, 0, 153}, {51, 0, 51}, {0, 0, 204}, {0, 42, 0},
    {51, 0, 102}, {0, 0, 255}, {0, 42, 51}, {102, 0, 0},
    {51, 0, 153}, {0, 42, 102}, {102, 0, 51}, {51, 0, 204},
    {0, 0, 139}, {51, 42, 0}, {0, 42, 153}, {102, 0, 102},
    {51, 0, 255}, {51, 42, 51}, {153, 0, 0}, {0, 42, 204},
    {102, 0, 153}, {0, 85, 0}, {51, 42, 102}, {153, 0, 51},
    {0, 42, 255}, {102, 0, 204}, {102, 42, 0}, {0, 85, 51},
    {51, 42, 153}, {153, 0, 102}, {102, 0, 255}, {102, 42, 51},
    {204, 0, 0}, {0, 85, 102}, {51, 42, 204}, {153, 0, 153},
    {51, 85, 0}, {102, 42, 102}, {204, 0, 51}, {0, 85, 153},
    {51, 42, 255}, {153, 0, 204}, {153, 42, 0}, {51, 85, 51},
    {102, 42, 153}, {204, 0, 102}, {0, 85, 204}, {153, 0, 255},
    {0, 128, 0}, {153, 42, 51}, {255, 0, 0}, {51, 85, 102},
    {102, 42, 204}, {204, 0, 153}, {0, 85, 255}, {102, 85, 0},
    {0, 128, 51}, {153, 42, 102}, {255, 0, 51}, {51, 85, 153},
    {102, 42, 255}, {204, 0, 204}, {204, 42, 0}, {102, 85, 51},
    {0, 128, 102}, {153, 42, 153}, {255, 0, 102}, {51, 85, 204},
    {204, 0, 255}, {51, 128, 0}, {204, 42, 51}, {102, 85, 102},
    {0, 128, 153}, {153, 42, 204}, {255, 0, 153}, {51, 85, 255},
    {153, 85, 0}, {51, 128, 51}, {250, 1, 0}, {204, 42, 102},
    {102, 85, 153}, {0, 128, 204}, {153, 42, 255}, {255, 0, 204},
    {0, 170, 0}, {255, 42, 0}, {153, 85, 51}, {51, 128, 102},
    {204, 42, 153}, {102, 85, 204}, {0, 128, 255}, {255, 0, 255},
    {0, 170, 51}, {102, 128, 0}, {255, 42, 51}, {153, 85, 102},
    {51, 128, 153}, {204, 42, 204}, {102, 85, 255}, {204, 85, 0},
    {0, 170, 102}, {102, 128, 51}, {255, 42, 102}, {153, 85, 153},
    {51, 128, 204}, {204, 42, 255}, {51, 170, 0}, {204, 85, 51},
    {0, 170, 153}, {102, 128, 102}, {255, 42, 153}, {153, 85, 204},
    {51, 128, 255}, {51, 170, 51}, {153, 128, 0}, {204, 85, 102},
    {0, 170, 204}, {102, 128, 153}, {255, 42, 204}, {153, 85, 255},
    {0, 213, 0}, {255, 85, 0}, {51, 170, 102}, {153, 128, 51},
    {204, 85, 153}, {0, 170, 255}, {102, 128, 204}, {255, 42, 255},
    {102, 170, 0}, {0, 213, 51}, {255, 85, 51}, {51, 170, 153},
    {153, 128, 102}, {204, 85, 204}, {102, 128, 255}, {102, 170, 51},
    {204, 128, 0}, {0, 213, 102}, {255, 85, 102}, {51, 170, 204},
    {153, 128, 153}, {204, 85, 255}, {51, 213, 0}, {102, 170, 102},
    {204, 128, 51}, {0, 213, 153}, {255, 85, 153}, {51, 170, 255},
    {153, 128, 204}, {153, 170, 0}, {51, 213, 51}, {102, 170, 153},
    {204, 128, 102}, {0, 213, 204}, {255, 85, 204}, {0, 255, 0},
    {128, 128, 128}, {153, 128, 255}, {153, 170, 51}, {255, 128, 0},
    {51, 213, 102}, {102, 170, 204}, {204, 128, 153}, {0, 213, 255},
    {255, 85, 255}, {0, 255, 51}, {102, 213, 0}, {153, 170, 102},
    {255, 128, 51}, {51, 213, 153}, {102, 170, 255}, {204, 128, 204},
    {204, 170, 0}, {0, 255, 102}, {102, 213, 51}, {153, 170, 153},
    {255, 128, 102}, {51, 213, 204}, {51, 255, 0}, {204, 128, 255},
    {204, 170, 51}, {0, 255, 153}, {102, 213, 102}, {153, 170, 204},
    {64, 182, 255}, {255, 128, 153}, {51, 213, 255}, {51, 255, 51},
    {153, 213, 0}, {204, 170, 102}, {0, 255, 204}, {102, 213, 153},
    {153, 170, 255}, {255, 128, 204}, {255, 170, 0}, {51, 255, 102},
    {153, 213, 51}, {204, 170, 153}, {0, 255, 255}, {102, 213, 204},
    {102, 255, 0}, {255, 128, 255}, {255, 170, 51}, {51, 255, 153},
    {153, 213, 102}, {204, 170, 204}, {102, 213, 255}, {102, 255, 51},
    {204, 213, 0}, {255, 170, 102}, {51, 255, 204}, {153, 213, 153},
    {204, 170, 255}, {102, 255, 102}, {204, 213, 51}, {255, 170, 153},
    {51, 255, 255}, {153, 213, 204}, {153, 255, 0}, {102, 255, 153},
    {204, 213, 102}, {255, 170, 204}, {153, 213, 255}, {153, 255, 51},
    {255, 213, 0}, {102, 255, 204}, {204, 213, 153}, {255, 170, 255},
    {153, 255, 102}, {255, 213, 51}, {102, 255, 255}, {204, 213, 204},
    {204, 255, 0}, {153, 255, 153}, {255, 213, 102}, {204, 213, 255},
    {204, 255, 51}, {153, 255, 204}, {255, 213, 153}, {204, 255, 102},
    {153, 255, 255}, {255, 213, 204}, {255, 255, 0}, {204, 255, 153},
    {255, 213, 255}, {255, 255, 51}, {204, 255, 204}, {255, 255, 102},
    {204, 255, 255}, {255, 255, 153}, {255, 255, 204}, {255, 255, 255},
};
// clang-format on

namespace {

// A channel's top bits placed in its field.
uint32_t PackChannel(int value, uint8_t width, uint8_t shift) {
  // Both cases that cannot use the right shift below are taken out first, since 8 - width would be
  // negative for a channel wider than 8 bits.
  if (width == 0 || width > 8) {
    // Channels wider than 8 bits get the byte at their top.
    if (width == 0) return 0;
    // With width 10 the value 255 becomes 0x3FC: the two lowest bits stay 0, so SplitChannel reads
    // it back as 254 and not 255.
    return (static_cast<uint32_t>(value & 0xFF) << (width - 8)) << shift;
  }
  // The low bits are cut off, not rounded: 200 in a 5-bit channel is 200 >> 3 = 25. Only the low
  // byte of the value counts, so 256 packs like 0.
  return (static_cast<uint32_t>(value & 0xFF) >> (8 - width)) << shift;
}

// ((pixel & mask) >> shift) x 255 / (2^width - 1), unsigned.
int SplitChannel(uint32_t pixel, uint32_t mask, uint8_t shift, uint8_t width) {
  // A missing channel reads as 0. Without this test the maximum below would be 0 and the division
  // would fail.
  if (width == 0) return 0;
  // 64 bits keep the shift defined for a width of 32 and leave room for the product with 255.
  const uint64_t max = (uint64_t{1} << width) - 1;
  // Scaling by 255 / max makes a full channel exactly 255. The 5-bit value 25 gives 6375 / 31 =
  // 205, which PackChannel turns back into 25.
  return static_cast<int>(uint64_t{(pixel & mask) >> shift} * 255 / max);
}

// Chooses between the two meanings of a screen colour: a palette index at 8 bits, a packed pixel
// at other depths.
bool IsPaletteScreen() { return GetScreenBitDepth() == 8; }

}  // namespace

// Searches the live palette entries, not the default table, so the answer follows whatever
// ApplyScreenPalette last left there. With the default colours, (0, 0, 30) is 900 away from entry
// 0 and 441 from entry 1, so it gives 1.
int FindNearestPaletteIndex(int red, int green, int blue) {
  const platform::PaletteEntry* entries = GetScreenPaletteEntries();
  int best = 0;
  // A negative distance means that no entry has been measured yet, so entry 0 is always accepted
  // first.
  int64_t bestDistance = -1;
  for (int i = 0; i < kPaletteSize; ++i) {
    // The arguments are not cut to a byte here: a red of 300 is measured as 300, while PackChannel
    // would take it as 44.
    const int64_t db = int64_t{entries[i].blue} - blue;
    const int64_t dg = int64_t{entries[i].green} - green;
    const int64_t dr = int64_t{entries[i].red} - red;
    const int64_t d = db * db + dg * dg + dr * dr;
    // The strict comparison keeps the lowest index when several entries are equally near.
    if (bestDistance < 0 || d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

int MakeScreenColor(int red, int green, int blue) {
  if (IsPaletteScreen()) return FindNearestPaletteIndex(red, green, blue);
  const PixelFormat* f = GetScreenPixelFormat();
  // On a 5-6-5 screen with red on top, (255, 128, 0) becomes 0xF800 | 0x0400 = 0xFC00. Alpha bits,
  // if the format has them, stay 0.
  return static_cast<int>(PackChannel(red, f->redWidth, f->redShift) |
                          PackChannel(green, f->greenWidth, f->greenShift) |
                          PackChannel(blue, f->blueWidth, f->blueShift));
}

uint32_t PackFormatColor(const PixelFormat* f, int red, int green, int blue, int alpha) {
  // Works from the format alone and does not look at the screen's depth. Where masks overlap, as
  // in the format of SetPixelFormat8, the channels are ORed together, so only equal values come
  // out unchanged.
  uint32_t v = PackChannel(red, f->redWidth, f->redShift) | PackChannel(green, f->greenWidth, f->greenShift) |
               PackChannel(blue, f->blueWidth, f->blueShift);
  if (f->alphaWidth != 0) v |= PackChannel(alpha, f->alphaWidth, f->alphaShift);
  return v;
}

uint32_t MakeFormatColor(const PixelFormat* format, int red, int green, int blue, int alpha) {
  // On a palette screen the format and the alpha are ignored and the result is an index.
  if (IsPaletteScreen()) return static_cast<uint32_t>(FindNearestPaletteIndex(red, green, blue));
  return PackFormatColor(format, red, green, blue, alpha);
}

bool ScreenColorRoundTrips(uint32_t* mask) {
  // Different indices may hold the same colour, and the search returns only the lowest of them, so
  // an index need not survive being split and made again.
  if (IsPaletteScreen()) return false;
  const PixelFormat* f = GetScreenPixelFormat();
  // A channel round-trips when its mask is one run of at most 8 bits.
  auto plain = [](uint32_t channelMask, uint8_t shift, uint8_t width) {
    // The order of the tests matters: the limits on width and shift keep both shifts defined. The
    // mask 0x7E0 passes, as 63 << 5 is 0x7E0; a mask with a gap fails. An absent channel passes
    // with mask, shift and width all 0.
    return width <= 8 && shift < 32 && channelMask == ((uint32_t{1} << width) - 1) << shift;
  };
  // Under these conditions SplitScreenColor followed by MakeScreenColor gives back the pixel's
  // bits within the mask. A channel of more than 8 bits would lose its lowest ones in PackChannel.
  if (!plain(f->redMask, f->redShift, f->redWidth) || !plain(f->greenMask, f->greenShift, f->greenWidth) ||
      !plain(f->blueMask, f->blueShift, f->blueWidth)) {
    // The caller's mask is written only when the result is true.
    return false;
  }
  *mask = f->redMask | f->greenMask | f->blueMask;
  return true;
}

int SplitScreenColor(int pixel, int* red, int* green, int* blue) {
  if (IsPaletteScreen()) {
    // An index outside the palette leaves the three outputs untouched, so a caller must check the
    // result before using them.
    if (pixel < 0 || pixel > 255) return -1;
    const platform::PaletteEntry& e = GetScreenPaletteEntries()[pixel];
    *red = e.red;
    *green = e.green;
    *blue = e.blue;
    return 0;
  }
  const PixelFormat* f = GetScreenPixelFormat();
  // A 32-bit pixel with its top bit set arrives as a negative int; as unsigned it keeps its bits,
  // and the shift down brings in zeros.
  const auto p = static_cast<uint32_t>(pixel);
  *red = SplitChannel(p, f->redMask, f->redShift, f->redWidth);
  *green = SplitChannel(p, f->greenMask, f->greenShift, f->greenWidth);
  *blue = SplitChannel(p, f->blueMask, f->blueShift, f->blueWidth);
  return 0;
}

int CreateScreenPalette() {
  // Does nothing when a palette object already exists, so repeated calls do not overwrite colours
  // set since the first one.
  if (GetScreenPaletteObject() != nullptr || !IsPaletteScreen()) return 0;
  platform::PaletteEntry* entries = GetScreenPaletteEntries();
  for (int i = 0; i < kPaletteSize; ++i) {
    // The entries are filled before the object is created from them, so the array used for colour
    // searches and the palette start with the same colours.
    entries[i] =
        platform::PaletteEntry{DefaultPaletteTable[i][0], DefaultPaletteTable[i][1], DefaultPaletteTable[i][2], 0};
  }
  platform::Palette* palette = platform::Palette::create(entries);
  if (palette == nullptr) FatalErrorExit("パレットの作成に失敗しました");
  // The stored pointer is what stops a second creation and what ReleaseScreenPalette and
  // ApplyScreenPalette later work on.
  SetScreenPaletteObject(palette);
  AttachScreenPalette(palette);
  return 0;
}

int ReleaseScreenPalette() {
  platform::Palette* palette = GetScreenPaletteObject();
  if (palette != nullptr) {
    palette->release();
    // Clearing the pointer makes a second release harmless and lets CreateScreenPalette build a
    // new object, which starts again from the default colours.
    SetScreenPaletteObject(nullptr);
  }
  return 0;
}

int ApplyScreenPalette() {
  platform::Palette* palette = GetScreenPaletteObject();
  if (palette != nullptr) {
    // Sends the entries as they now stand to the palette object; changes made in the array reach
    // it only through this call. Without an object nothing happens, and the result is still 0.
    palette->setEntries(0, kPaletteSize, GetScreenPaletteEntries());
    // Reading back replaces the array with the colours the palette reports, so
    // FindNearestPaletteIndex and SplitScreenColor work with those and not with the ones asked
    // for.
    palette->getEntries(0, kPaletteSize, GetScreenPaletteEntries());
  }
  return 0;
}
