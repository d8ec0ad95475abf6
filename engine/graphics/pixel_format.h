// The description of every picture, surface, texture and screen pixel.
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
