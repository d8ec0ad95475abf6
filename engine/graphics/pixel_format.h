// The description of every picture, surface, texture and screen pixel, and
// the operations that build and compare it.
#pragma once

#include <cstdint>

struct PixelFormat {
  uint8_t bitsPerPixel;
  uint8_t bytesPerPixel;
  uint8_t redWidth;
  uint8_t greenWidth;
  uint8_t blueWidth;
  uint8_t alphaWidth;  // 0 = no alpha
  uint8_t redShift;
  uint8_t greenShift;
  uint8_t blueShift;
  uint8_t alphaShift;
  uint32_t redMask;
  uint32_t greenMask;
  uint32_t blueMask;
  uint32_t alphaMask;
};

// 24 bits, blue in the lowest byte, no alpha.
int SetPixelFormat24(PixelFormat* format);
// 8 bits whose every channel, alpha included, is the byte (a grey picture).
int SetPixelFormat8(PixelFormat* format);
// Bits, bytes = bits / 8, the masks; each channel's shift is its mask's
// lowest set bit and its width the run of set bits from there (a zero mask
// gives width and shift 0).
int BuildPixelFormatFromMasks(PixelFormat* format, int bits, uint32_t redMask, uint32_t greenMask, uint32_t blueMask,
                              uint32_t alphaMask);
// 1 when the bit counts and all four masks are equal, else 0.
int IsSamePixelFormat(const PixelFormat* a, const PixelFormat* b);
