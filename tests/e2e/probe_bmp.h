// A bottom-up 24-bit BMP file written from a colour function, for the
// probes that load their pictures as the game does.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

// colour(x, y) gives 0x00RRGGBB for the pixel at (x, y), top row 0.
inline bool WriteProbeBmp(const char* path, int width, int height, const std::function<uint32_t(int, int)>& colour) {
  auto put32 = [](std::string& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>(v >> (8 * i)));
  };
  auto put16 = [](std::string& b, uint16_t v) {
    b.push_back(static_cast<char>(v));
    b.push_back(static_cast<char>(v >> 8));
  };
  const int rowBytes = (width * 3 + 3) & ~3;
  std::string b = "BM";
  put32(b, static_cast<uint32_t>(54 + rowBytes * height));
  put32(b, 0);
  put32(b, 54);
  put32(b, 40);
  put32(b, static_cast<uint32_t>(width));
  put32(b, static_cast<uint32_t>(height));
  put16(b, 1);
  put16(b, 24);
  for (int i = 0; i < 6; ++i) put32(b, 0);
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t c = colour(x, y);
      b.push_back(static_cast<char>(c & 0xFF));
      b.push_back(static_cast<char>((c >> 8) & 0xFF));
      b.push_back(static_cast<char>((c >> 16) & 0xFF));
    }
    for (int p = width * 3; p < rowBytes; ++p) b.push_back(0);
  }
  FILE* f = std::fopen(path, "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
  return std::fclose(f) == 0 && ok;
}

// The four quarters the probes draw: red, green / blue, white.
inline uint32_t ProbeQuarterColour(int x, int y, int width, int height) {
  const bool right = x >= width / 2;
  const bool bottom = y >= height / 2;
  if (!bottom) return right ? 0x00FF00u : 0xFF0000u;
  return right ? 0xFFFFFFu : 0x0000FFu;
}
