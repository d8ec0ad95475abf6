// The image and text drawing front end: checks, the wait while the window is
// inactive, movie frames, the mask steps, and the three-pass subtraction for
// graphs of the Direct3D half.
#include "engine/graphics/graph_drawing.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "engine/font/font.h"
#include "engine/base/shift_jis.h"
#include "engine/graphics/ddraw_services.h"
#include "engine/graphics/draw_op_table.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/graphics_manager.h"
#include "engine/graphics/screen_color.h"
#include "engine/movie/movie.h"
#include "engine/base/app_log.h"
#include "engine/system/main_window_state.h"
#include "engine/system/message_pump.h"

namespace {

constexpr int kLabelTextSize = 256;

Rect Normalised(Rect r) {
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  return r;
}

// Target - source x BlendParam / 255 out of the Direct3D blend modes: invert
// the target inside r, add the source, invert back.  Ends in BlendSub.
template <typename Draw>
int DrawSubtractive(const Rect& area, Draw draw) {
  DrawScreenState& s = GraphicsManager().drawScreen;
  Rect r = Normalised(area);
  int white = MakeScreenColor(255, 255, 255);
  const DrawOpTable& d3d = DrawOps(kDrawOpHalfDirect3D);
  uint32_t saved = s.modulateColor;
  s.modulateColor = kModulateNone;
  d3d.DrawFillBox(r.left, r.top, r.right, r.bottom, white);
  SetBlendMode(BlendAddPass, s.blendParam);
  s.modulateColor = saved;
  int result = draw();
  s.modulateColor = kModulateNone;
  SetBlendMode(BlendSub, s.blendParam);
  d3d.DrawFillBox(r.left, r.top, r.right, r.bottom, white);
  s.modulateColor = saved;
  return result;
}

// Whether the mask steps run around a draw: masking is on and there is a
// mask surface to draw through (without one the steps would do nothing).
bool MaskStepsWanted(const DrawScreenState& s) { return s.maskValid != 0 && GetMaskSurface() != nullptr; }

// The graph behind a handle, read from the table in place: every image call
// starts with it.
GraphRecord* LookUpGraph(int handle) { return GraphicsManager().graphs.Get(handle); }

// The movie frame of a graph that shows a movie: 1 when the frame went to
// the overlay instead (nothing is drawn), else 0.  (Out of line, as the steps
// below: a plain draw needs neither.)
[[gnu::noinline]] int UpdateMovieFrame(int handle, MovieRecord* movie, int overlayX, int overlayY, int overlayScale) {
  UpdateGraphMovie(handle);
  int inOverlay = 0;
  GetMovieFrameInfo(movie, nullptr, nullptr, &inOverlay);
  if (inOverlay != 1) return 0;
  ShowMovieOverlay(overlayX, overlayY, overlayScale, movie, 1);
  return 1;
}

// The draw between the mask steps, or as the subtraction passes, over the
// image's rectangle `area()` cut to `clip` (null: the draw area, where the
// steps cut it themselves).
template <typename Area, typename Draw>
[[gnu::noinline]] int DrawWithSteps(int backEnd, bool masked, bool subtractive, Area area, const Rect* clip,
                                    Draw draw) {
  Rect r = area();
  if (clip != nullptr) ClipRect(&r, clip);
  if (masked) DrawOps(kDrawOpHalfDirectDraw).MaskCopyDrawArea(r.left, r.top, r.right, r.bottom);
  int result =
      subtractive ? DrawSubtractive(r, [&] { return draw(DrawOps(kDrawOpHalfDirect3D)); }) : draw(DrawOps(backEnd));
  if (masked) DrawOps(kDrawOpHalfDirectDraw).MaskApplyDrawArea(r.left, r.top, r.right, r.bottom);
  return result;
}

// The steps every image call shares once the handle is known: the movie
// frame, the mask steps around the drawing, and the subtraction passes.  The
// rectangle is worked out only for those steps.  (Inline into each image
// call: its common path is a few tests.)
template <typename Area, typename Draw>
[[gnu::always_inline]] inline int DrawImage(int handle, GraphRecord* record, Area area, const Rect* clip, int overlayX,
                                            int overlayY, int overlayScale, Draw draw) {
  // Nearly every draw finds the window active, with nothing to wait for.
  if (MainWindow().active == 0) [[unlikely]]
    WaitWhileInactive();
  // Most graphs show no movie: their negative handle needs no look-up.
  MovieRecord* movie = record->movieHandle >= 0 ? GetMovieRecord(record->movieHandle) : nullptr;
  if (movie != nullptr && UpdateMovieFrame(handle, movie, overlayX, overlayY, overlayScale) != 0) return -1;
  const DrawScreenState& s = GraphicsManager().drawScreen;
  const int backEnd = record->settings.backEnd;
  const bool masked = MaskStepsWanted(s);
  const bool subtractive = s.blendMode == BlendSub && backEnd == kDrawOpHalfDirect3D;
  if (!masked && !subtractive) [[likely]]
    return draw(DrawOps(backEnd));
  return DrawWithSteps(backEnd, masked, subtractive, area, clip, draw);
}

bool NothingToDraw() {
  const GraphicsManagerState& g = GraphicsManager();
  return g.drawScreen.stopped != 0 || g.drawAreaEmpty != 0;
}

// The value in a radix of 2 to 36, lower-case digits, a minus sign only in
// radix 10 (other radixes write the two's-complement bits).
void FormatNumber(int value, int radix, char* out) {
  char digits[40];
  int n = 0;
  bool negative = radix == 10 && value < 0;
  uint32_t v = negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  do {
    uint32_t d = v % static_cast<uint32_t>(radix);
    digits[n++] = static_cast<char>(d < 10 ? '0' + d : 'a' + (d - 10));
    v /= static_cast<uint32_t>(radix);
  } while (v != 0);
  int k = 0;
  if (negative) out[k++] = '-';
  while (n > 0) out[k++] = digits[--n];
  out[k] = '\0';
}

}  // namespace

namespace {

// The image calls with the rectangle they are cut to (null: the draw area).
int DrawGraphIn(int x, int y, int handle, int transparent, const Rect* clip) {
  if (NothingToDraw()) return 0;
  GraphRecord* record = LookUpGraph(handle);
  if (record == nullptr) return -1;
  // (By value: the steps that use them run out of line.)
  auto area = [=] {
    return Rect{x, y, platform::addClamped(x, record->width), platform::addClamped(y, record->height)};
  };
  return DrawImage(handle, record, area, clip, x, y, 1,
                   [=](const DrawOpTable& half) { return half.DrawGraph(x, y, record, transparent, clip); });
}

int DrawExtendGraphIn(int x1, int y1, int x2, int y2, int handle, int transparent, const Rect* clip) {
  if (NothingToDraw()) return 0;
  GraphRecord* record = LookUpGraph(handle);
  if (record == nullptr) return -1;
  int scale = record->width != 0 ? static_cast<int>((static_cast<int64_t>(x2) - x1) / record->width) : 0;
  auto area = [=] { return Rect{x1, y1, x2, y2}; };
  return DrawImage(handle, record, area, clip, x1, y1, scale, [=](const DrawOpTable& half) {
    return half.DrawExtendGraph(x1, y1, x2, y2, record, transparent, clip);
  });
}

int DrawMirroredGraphIn(int x, int y, int handle, int transparent, const Rect* clip) {
  const GraphRecord* record = GetGraphRecord(handle);
  if (record == nullptr) return -1;
  return DrawExtendGraphIn(platform::addClamped(x, record->width), y, x, platform::addClamped(y, record->height),
                           handle, transparent, clip);
}

}  // namespace

int DrawGraph(int x, int y, int handle, int transparent) { return DrawGraphIn(x, y, handle, transparent, nullptr); }

int DrawExtendGraph(int x1, int y1, int x2, int y2, int handle, int transparent) {
  return DrawExtendGraphIn(x1, y1, x2, y2, handle, transparent, nullptr);
}

int DrawMirroredGraph(int x, int y, int handle, int transparent) {
  return DrawMirroredGraphIn(x, y, handle, transparent, nullptr);
}

int DrawGraphPart(int x, int y, int srcX, int srcY, int width, int height, int handle, int transparent, int mirror) {
  if (width <= 0 || height <= 0) return 0;
  // The part's rectangle on the target, cut to the draw area: the whole
  // graph is drawn cut to it.
  Rect part{x, y, platform::addClamped(x, width), platform::addClamped(y, height)};
  ClipRect(&part, &GraphicsManager().drawScreen.drawArea);
  if (mirror != 0) {
    const GraphRecord* record = GetGraphRecord(handle);
    if (record == nullptr) return -1;
    return DrawMirroredGraphIn(platform::addClamped(x, static_cast<int64_t>(srcX) + width - record->width),
                               platform::addClamped(y, -static_cast<int64_t>(srcY)), handle, transparent, &part);
  }
  return DrawGraphIn(platform::addClamped(x, -static_cast<int64_t>(srcX)),
                     platform::addClamped(y, -static_cast<int64_t>(srcY)), handle, transparent, &part);
}

int FillGraphSolid(int handle, int red, int green, int blue, int alpha) {
  GraphRecord* record = GetGraphRecord(handle);
  if (record == nullptr) return -1;
  return DrawOps(record->settings.backEnd).FillGraphSolid(record, red, green, blue, alpha);
}

int DrawStringWithFont(int x, int y, const char* text, int color, int font, int edgeColor, int vertical) {
  const GraphicsManagerState& g = GraphicsManager();
  const DrawScreenState& s = g.drawScreen;
  int half = s.use3D != 0 && g.direct3DUsable != 0 ? kDrawOpHalfDirect3D : kDrawOpHalfDirectDraw;
  if (text == nullptr || text[0] == '\0' || NothingToDraw()) return 0;
  if (IsValidFontHandle(font) == 0) WriteAppLog("フォントハンドル値が異常です\n");
  WaitWhileInactive();

  bool subtractive = s.blendMode == BlendSub && half == kDrawOpHalfDirect3D;
  const bool masked = MaskStepsWanted(s);
  Rect r;
  if (masked || subtractive) {
    int size = QueryFontSize(font);
    if (size < 0) size = QueryDefaultFontSize();
    r = Rect{x, y, s.drawArea.right, platform::addClamped(y, static_cast<int64_t>(size) + 3)};
  }
  const DrawOpTable& ddraw = DrawOps(kDrawOpHalfDirectDraw);
  if (masked) ddraw.MaskCopyDrawArea(r.left, r.top, r.right, r.bottom);
  auto draw = [&](const DrawOpTable& h) { return h.DrawFontString(x, y, text, color, font, edgeColor, vertical); };
  int result =
      subtractive ? DrawSubtractive(r, [&] { return draw(DrawOps(kDrawOpHalfDirect3D)); }) : draw(DrawOps(half));
  if (masked) ddraw.MaskApplyDrawArea(r.left, r.top, r.right, r.bottom);
  return result;
}

int DrawStringDefault(int x, int y, const char* text, int color, int edgeColor) {
  return DrawStringWithFont(x, y, text, color, GetStandardFontHandle(), edgeColor, 0);
}

int DrawLabeledNumberWithFont(int x, int y, const char* label, int value, int radix, int color, int font,
                              int edgeColor) {
  if (radix < 2 || radix > 36) return -1;
  char number[40];
  FormatNumber(value, radix, number);
  size_t numberLength = std::strlen(number);
  // Keep as much of the label as fits beside "=" and the number, never
  // cutting a double-byte character in two.
  size_t room = kLabelTextSize - 1 - 1 - numberLength;
  const size_t kept = label != nullptr ? ShiftJisFitLength(label, std::strlen(label), room) : 0;
  char text[kLabelTextSize];
  if (kept > 0) std::memcpy(text, label, kept);
  text[kept] = '=';
  std::memcpy(text + kept + 1, number, numberLength + 1);
  DrawStringWithFont(x, y, text, color, font, edgeColor, 0);
  return 0;
}

int DrawLabeledNumber(int x, int y, const char* label, int value, int radix, int color, int edgeColor) {
  SyncDefaultFont();
  return DrawLabeledNumberWithFont(x, y, label, value, radix, color, GetStandardFontHandle(), edgeColor);
}

int ShowMovieOverlay(int x, int y, int scale, MovieRecord* movie, int show) {
  if (show == 0) {
    UpdateMovieOverlay(movie, nullptr, nullptr, 0);
    return 0;
  }
  int width = 0;
  int height = 0;
  GetMovieFrameInfo(movie, &width, &height, nullptr);
  Rect client;
  GetClientScreenRect(&client);
  Rect source{0, 0, width, height};
  int64_t w = static_cast<int64_t>(scale) * width;
  int64_t h = static_cast<int64_t>(scale) * height;
  Rect dest{platform::addClamped(x, client.left), platform::addClamped(y, client.top),
            platform::addClamped(x, w + client.left), platform::addClamped(y, h + client.top)};
  Rect clipped = dest;
  ClipRect(&clipped, &client);
  if (clipped.empty()) return 0;
  if (scale > 0) {
    // Each edge the clip moved inward cuts the frame by that much, scaled back.
    source.left += (clipped.left - dest.left) / scale;
    source.top += (clipped.top - dest.top) / scale;
    source.right -= (dest.right - clipped.right) / scale;
    source.bottom -= (dest.bottom - clipped.bottom) / scale;
  }
  if (w <= 0) return 0;
  UpdateMovieOverlay(movie, &source, &clipped, 1);
  return 0;
}
