// Starts the engine on the real host in a 320 x 240 window, loads a 40 x 20
// picture of four coloured quarters (red, green / blue, white) from a BMP it
// writes itself, and every frame clears the back screen, copies the graph's
// pixels to (50, 30) of it and presents the frame.  It prints "shown" after
// the first frame and ends when the window is closed.
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/graphics/ddraw/ddraw_device.h"
#include "engine/graphics/ddraw/ddraw_state.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/graph_from_picture.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/graphics_manager.h"
#include "engine/graphics/surface_table.h"
#include "engine/base/app_log.h"
#include "engine/system/engine_startup.h"
#include "engine/system/message_pump.h"
#include "engine/system/window_mode.h"
#include "platform/process.h"

namespace {

constexpr int kWidth = 40;
constexpr int kHeight = 20;

void Put32(std::string& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>(v >> (8 * i)));
}
void Put16(std::string& b, uint16_t v) {
  b.push_back(static_cast<char>(v));
  b.push_back(static_cast<char>(v >> 8));
}

// A bottom-up 24-bit BMP of the four quarters.
bool WritePicture(const char* path) {
  int rowBytes = (kWidth * 3 + 3) & ~3;
  std::string b = "BM";
  Put32(b, static_cast<uint32_t>(54 + rowBytes * kHeight));
  Put32(b, 0);
  Put32(b, 54);
  Put32(b, 40);
  Put32(b, kWidth);
  Put32(b, kHeight);
  Put16(b, 1);
  Put16(b, 24);
  for (int i = 0; i < 6; ++i) Put32(b, 0);
  for (int y = kHeight - 1; y >= 0; --y) {
    for (int x = 0; x < kWidth; ++x) {
      bool right = x >= kWidth / 2;
      bool bottom = y >= kHeight / 2;
      uint8_t r = (!bottom && !right) || (bottom && right) ? 255 : 0;
      uint8_t g = (!bottom && right) || (bottom && right) ? 255 : 0;
      uint8_t bl = bottom ? 255 : 0;
      b.push_back(static_cast<char>(bl));
      b.push_back(static_cast<char>(g));
      b.push_back(static_cast<char>(r));
    }
    for (int p = kWidth * 3; p < rowBytes; ++p) b.push_back(0);
  }
  FILE* f = std::fopen(path, "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main() {
  if (!WritePicture("probe.bmp")) return 1;
  SetMainWindowTitle("display probe");
  EnableAppLog(0);
  SetScreenMode(320, 240, 32, -1);
  ChangeWindowMode(1);
  SetUse3DGraphs(0);  // the probe copies the graph's piece itself
  if (EngineStartup() == -1) platform::process::exitProcess(1);
  int graph = LoadGraphDefault("probe.bmp");
  GraphRecord* record = GetGraphRecord(graph);
  BmpData* piece = record != nullptr ? GetBmpData(record->subHandles[0]) : nullptr;
  SurfaceRecord* surface = piece != nullptr ? GetSurfaceRecord(piece->surface) : nullptr;
  if (surface == nullptr) {
    std::printf("no graph\n");
    EngineShutdown();
    platform::process::exitProcess(1);
  }
  SetDrawTarget(kBackScreen);
  Rect whole{0, 0, kWidth, kHeight};
  bool announced = false;
  while (PumpWindowMessages() == 0) {
    ClearDrawTarget();
    BlitSurfaceRect(GetBackSurface(), surface->surface, 50, 30, &whole);
    PresentScreen();
    if (!announced) {
      std::printf("shown\n");
      std::fflush(stdout);
      announced = true;
    }
  }
  EngineShutdown();
  platform::process::exitProcess(0);
}
