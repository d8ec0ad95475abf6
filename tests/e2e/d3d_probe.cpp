// Starts the engine on the real host with 3D graphs, in a 320 x 240 window
// or (argument "fullscreen") full screen at 1024 x 768 and 16 bits, with
// the log on.  Every frame it clears the back screen and draws through the
// 3D device: a 40 x 20 picture of four coloured quarters at (50, 30), a
// yellow box at (116, 26)-(164, 54) with a keyed picture over it at
// (120, 30) (a blue frame 4 pixels wide round black, the key), and a white
// picture at alpha 128 at (200, 30); it presents the frame and then draws
// the quarters once more straight onto the front screen at (250, 30).
// Below them on the back screen: the quarters turned 90 degrees about
// (70, 110), stretched twice to (100, 90)-(180, 130) and mirrored at
// (200, 100); a white box at alpha 128 at (250, 90)-(290, 130); a green
// line from (20, 150) to (100, 150), a red circle outline of radius 20
// about (150, 170), a blue ellipse filled with radii 30 and 15 about
// (220, 170); and the quarters tiled over (20, 190)-(100, 230).  It prints
// "shown" after the first frame and ends when the window is closed.  With
// the arguments "headless <file>" (and "fullscreen" after them) it draws on
// the headless host instead and writes the screen as shown to the file (PPM).
#include <cstdio>
#include <cstring>

#include "engine/base/app_log.h"
#include "engine/font/font.h"
#include "engine/graphics/draw_op_table.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/graph_drawing.h"
#include "engine/graphics/graph_from_picture.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/graphics_manager.h"
#include "engine/graphics/screen.h"
#include "engine/graphics/screen_color.h"
#include "engine/system/engine_startup.h"
#include "engine/system/message_pump.h"
#include "engine/system/window_mode.h"
#include "platform/process.h"
#include "probe_bmp.h"
#include "probe_headless.h"

namespace {

constexpr int kWidth = 40;
constexpr int kHeight = 20;

bool WritePictures() {
  return WriteProbeBmp("quarters.bmp", kWidth, kHeight,
                       [](int x, int y) { return ProbeQuarterColour(x, y, kWidth, kHeight); }) &&
         WriteProbeBmp("frame.bmp", kWidth, kHeight,
                       [](int x, int y) {
                         const bool inside = x >= 4 && x < kWidth - 4 && y >= 4 && y < kHeight - 4;
                         return inside ? 0u : 0x0000FFu;
                       }) &&
         WriteProbeBmp("white.bmp", kWidth, kHeight, [](int, int) { return 0xFFFFFFu; });
}

// One string in an edged font, yellow edged in blue, at (5, 4) from a font
// whose glyphs are cached in a texture and at (165, 4) from the same font
// with a DIB cache (made while new graphs are not 3D).
struct TextFonts {
  int texture = -1;
  int dib = -1;
};

TextFonts MakeTextFonts() {
  TextFonts fonts;
  fonts.texture = CreateFontToHandle("", 16, 4, 1, 1, -1, -1);
  SetUse3DGraphs(0);
  fonts.dib = CreateFontToHandle("", 16, 4, 1, 1, -1, -1);
  SetUse3DGraphs(1);
  return fonts;
}

void DrawTextFromBothCaches(const TextFonts& fonts) {
  const int yellow = MakeScreenColor(255, 255, 0);
  const int blue = MakeScreenColor(0, 0, 255);
  DrawStringWithFont(5, 4, "Probe文字!", yellow, fonts.texture, blue, 0);
  DrawStringWithFont(165, 4, "Probe文字!", yellow, fonts.dib, blue, 0);
}

// Transformed pictures, shapes and a tile fill, through the 3D device's
// drawing slots.
void DrawTransformsAndShapes(int quarters) {
  const DrawOpTable& d3d = DrawOps(kDrawOpHalfDirect3D);
  GraphRecord* picture = GetGraphRecord(quarters);
  d3d.DrawRotaGraph(70, 110, 1.0, 1.5707963267948966, picture, 0, 0);
  DrawExtendGraph(100, 90, 180, 130, quarters, 0);
  DrawMirroredGraph(200, 100, quarters, 0);
  SetBlendMode(BlendAlpha, 128);
  d3d.DrawFillBox(250, 90, 290, 130, MakeScreenColor(255, 255, 255));
  SetBlendMode(BlendNone, 0);
  d3d.DrawLine(20, 150, 100, 150, MakeScreenColor(0, 255, 0));
  d3d.DrawCircle(150, 170, 20, MakeScreenColor(255, 0, 0), 0);
  d3d.DrawOval(220, 170, 30, 15, MakeScreenColor(0, 0, 255), 1);
  d3d.DrawTileGraph(20, 190, 100, 230, 0, 0, 1.0, 0.0, picture, 0);
}

}  // namespace

int main(int argc, char** argv) {
  const bool headless = argc > 2 && std::strcmp(argv[1], "headless") == 0;
  const int modeArgument = headless ? 3 : 1;
  const bool fullScreen = argc > modeArgument && std::strcmp(argv[modeArgument], "fullscreen") == 0;
  platform::HeadlessHost* host = headless ? UseHeadlessHost(1024, 768) : nullptr;
  if (!WritePictures()) return 1;
  SetMainWindowTitle("d3d probe");
  EnableAppLog(1);
  if (fullScreen) {
    SetScreenMode(1024, 768, 16, -1);
    ChangeWindowMode(0);
  } else {
    SetScreenMode(320, 240, 32, -1);
    ChangeWindowMode(1);
  }
  if (EngineStartup() == -1) platform::process::exitProcess(1);
  const int quarters = LoadGraphDefault("quarters.bmp");
  const int frame = LoadGraphDefault("frame.bmp");
  const int white = LoadGraphDefault("white.bmp");
  if (quarters == -1 || frame == -1 || white == -1) {
    std::printf("no graph\n");
    EngineShutdown();
    platform::process::exitProcess(1);
  }
  const TextFonts fonts = MakeTextFonts();
  if (fonts.texture == -1 || fonts.dib == -1) {
    std::printf("no font\n");
    EngineShutdown();
    platform::process::exitProcess(1);
  }
  const int yellow = MakeScreenColor(255, 255, 0);
  bool announced = false;
  while (PumpWindowMessages() == 0) {
    SetDrawTarget(kBackScreen);
    ClearDrawTarget();
    DrawTextFromBothCaches(fonts);
    DrawGraph(50, 30, quarters, 0);
    DrawOps(kDrawOpHalfDirect3D).DrawFillBox(116, 26, 164, 54, yellow);
    DrawGraph(120, 30, frame, 1);
    SetBlendMode(BlendAlpha, 128);
    DrawGraph(200, 30, white, 0);
    SetBlendMode(BlendNone, 0);
    DrawTransformsAndShapes(quarters);
    PresentScreen();
    SetDrawTarget(kFrontScreen);
    DrawGraph(250, 30, quarters, 0);
    if (host != nullptr && announced) {
      // The second frame: the front screen's drawing of the first is shown.
      const bool written = WriteHeadlessFrame(*host, argv[2]);
      EngineShutdown();
      platform::process::exitProcess(written ? 0 : 1);
    }
    if (!announced) {
      std::printf("shown\n");
      std::fflush(stdout);
      announced = true;
    }
  }
  EngineShutdown();
  platform::process::exitProcess(0);
}
