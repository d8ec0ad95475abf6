// A probe's drawing done on the headless host instead of the real one: the
// probe draws its frame once and writes what it presented as a binary PPM,
// which the script compares with a screenshot of the real window.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/testing/headless_host.h"

// Installs the headless host with a desktop of the given size (32 bits, as
// the test's X server shows); returns it for `WriteHeadlessFrame`.
inline platform::HeadlessHost* UseHeadlessHost(int desktopWidth, int desktopHeight) {
  auto host = std::make_unique<platform::HeadlessHost>();
  platform::HeadlessHost* raw = host.get();
  raw->setDesktop(platform::DesktopInfo{desktopWidth, desktopHeight, 32, 60});
  platform::setHost(std::move(host));
  return raw;
}

// The last presented frame as a binary PPM; false when none was presented
// or the file cannot be written.
inline bool WriteHeadlessFrame(const platform::HeadlessHost& host, const char* path) {
  const platform::HeadlessHost::Frame& frame = host.lastFrame();
  if (frame.width <= 0 || frame.height <= 0) return false;
  std::string bytes = "P6\n" + std::to_string(frame.width) + " " + std::to_string(frame.height) + "\n255\n";
  for (const uint32_t pixel : frame.pixels) {
    bytes.push_back(static_cast<char>(pixel >> 16));
    bytes.push_back(static_cast<char>(pixel >> 8));
    bytes.push_back(static_cast<char>(pixel));
  }
  FILE* f = std::fopen(path, "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}
