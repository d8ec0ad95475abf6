// The software drawing frame of the shape operations.  Relies on the opening
// steps of a software draw, the DirectDraw renderer's state, surface copy and
// mask surface, the screen colours and the flat-colour kernels.
#include "engine/graphics/software/software_frame.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "engine/graphics/ddraw_services.h"
#include "engine/graphics/software_draw/ddraw_state.h"
#include "engine/graphics/software_draw/image_frame.h"
#include "engine/graphics/software_draw/software_draw.h"
#include "engine/graphics/screen_color.h"
#include "engine/base/app_log.h"
#include "engine/system/fatal_error.h"
#include "platform/surface.h"

int BeginSoftwareFrame(SoftwareFrame* frame, const char* operation, bool blankAfterWorkMessage) {
  // Every field but the kernel, which the lock chooses: clearing the kernel
  // too would cost a short line more than stepping its pixels.
  frame->operation = operation;
  frame->blankAfterWorkMessage = blankAfterWorkMessage;
  frame->dest = nullptr;
  frame->work = nullptr;
  frame->copied = false;
  frame->blendMode = 0;
  frame->bytesPerPixel = 0;
  frame->layout = PixelLayout{};
  frame->offsetX = 0;
  frame->offsetY = 0;
  frame->area = Rect{};
  frame->clip = Rect{};
  frame->color = 0;
  frame->destPixels = nullptr;
  frame->destPitch = 0;
  frame->workPixels = nullptr;
  frame->workPitch = 0;
  frame->locked = false;
  SoftwareDraw draw;
  if (BeginSoftwareDraw(&draw, PendingBatch::Draw) != 0 || draw.dest == nullptr) return -1;
  const DrawScreenState* ds = draw.screen;
  frame->dest = draw.dest;
  frame->blendMode = ds->blendMode;
  frame->layout = draw.layout;
  frame->bytesPerPixel = draw.renderer->screenBits / 8;
  frame->offsetX = ds->windowOffset.left;
  frame->offsetY = ds->windowOffset.top;
  // Pixels that would fall outside the destination (a window partly off the
  // desktop) are cut off with the draw area.
  Rect held{-frame->offsetX, -frame->offsetY, frame->dest->width() - frame->offsetX,
            frame->dest->height() - frame->offsetY};
  frame->area = ds->drawArea;
  frame->clip = platform::intersect(ds->drawArea, held);
  return 0;
}

void ScaleFrameColor(SoftwareFrame* frame, int color) {
  uint32_t m = DirectDraw().drawScreen->modulateColor;
  // Without modulation every channel is scaled by 255 / 255: the colour
  // comes back as it was split, where the screen's channels allow it.
  uint32_t channels = 0;
  if ((m & 0xFFFFFF) == 0xFFFFFF && ScreenColorRoundTrips(&channels)) {
    frame->color = static_cast<uint32_t>(color) & channels;
    return;
  }
  // A colour the screen cannot split (an index outside the palette) is black.
  int r = 0, g = 0, b = 0;
  SplitScreenColor(color, &r, &g, &b);
  r = r * static_cast<int>((m >> 16) & 0xFF) / 255;
  g = g * static_cast<int>((m >> 8) & 0xFF) / 255;
  b = b * static_cast<int>(m & 0xFF) / 255;
  frame->color = static_cast<uint32_t>(MakeScreenColor(r, g, b));
}

void LockSoftwareFrame(SoftwareFrame* frame, const Rect* copyRect, FlatRuleSet rules) {
  DirectDrawState& s = DirectDraw();
  const DrawScreenState& ds = *s.drawScreen;
  // A figure that writes some pixels twice has its blends read the values
  // from before the drawing where the frame says so (a blend on a 16- or
  // 32-bit screen in video memory): through a copy at its draw-area
  // position, made by the image frame's rule.  One that would not fit into
  // the screen-sized work surface is not made and the blends read the
  // destination in place.  Reads from the copy stay inside the work surface.
  // The figure reads and writes inside its box.
  bool copy = false;
  if (copyRect != nullptr) {
    const Rect r = platform::intersect(*copyRect, frame->clip);
    const Rect moved{r.left + frame->offsetX, r.top + frame->offsetY, r.right + frame->offsetX,
                     r.bottom + frame->offsetY};
    copy = WorkCopyNeeded(BackgroundReadThroughCopy(ds, s.screenBits, false), frame->dest, moved, frame->dest, moved) &&
           MakeWorkCopy(s.work1, frame->dest, moved, r.left, r.top);
    if (copy) frame->clip = platform::intersect(frame->clip, Rect{0, 0, s.work1->width(), s.work1->height()});
  }

  // The operation's name is made a string only for a failure's message.
  auto name = [&] { return std::string(frame->operation != nullptr ? frame->operation : ""); };
  int pitch = 0;
  void* pixels = nullptr;
  if (frame->dest->lock(&pitch, &pixels) != platform::SurfaceResult::Ok) {
    FatalErrorExit(("転送先サーフェスのロックに失敗しました in " + name() + " ").c_str());
    return;
  }
  frame->destPixels = static_cast<uint8_t*>(pixels);
  frame->destPitch = pitch;
  if (copy) {
    if (s.work1->lock(&pitch, &pixels) != platform::SurfaceResult::Ok) {
      frame->dest->unlock();
      FatalErrorExit(
          ("転送元サーフェスのロックに失敗しました in " + name() + (frame->blankAfterWorkMessage ? " " : "")).c_str());
      return;
    }
    frame->work = s.work1;
    frame->workPixels = static_cast<const uint8_t*>(pixels);
    frame->workPitch = pitch;
  }
  frame->copied = copy;
  frame->locked = true;
  frame->blend = ChooseFlatBlend(rules, frame->layout, s.screenFormat, frame->blendMode, ds.blendParam, s.fastBlend,
                                 frame->color, &s.multiplyTable[0][0]);
}

void FrameSpan(const SoftwareFrame& frame, int x, int y, int count) {
  if (!frame.locked || y < frame.clip.top || y >= frame.clip.bottom) return;
  int64_t from = std::max<int64_t>(x, frame.clip.left);
  int64_t to = std::min<int64_t>(int64_t{x} + count, frame.clip.right);
  if (to <= from) return;
  int left = static_cast<int>(from);
  DrawFlatSpan(frame.blend, frame.Dest(left, y), frame.Read(left, y), static_cast<int>(to - from));
}

uint8_t* AllocateFrameTable(const SoftwareFrame& frame, size_t bytes) {
  auto* table = static_cast<uint8_t*>(std::calloc(bytes > 0 ? bytes : 1, 1));
  if (table == nullptr) {
    std::string name = frame.operation != nullptr ? frame.operation : "";
    FatalErrorExit(("メモリの確保に失敗しました in " + name).c_str());
  }
  return table;
}

Rect ClampRectToArea(int64_t left, int64_t top, int64_t right, int64_t bottom, const Rect& area) {
  auto clampX = [&](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, area.left, area.right)); };
  auto clampY = [&](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, area.top, area.bottom)); };
  return Rect{clampX(left), clampY(top), clampX(right), clampY(bottom)};
}

void EndSoftwareFrame(SoftwareFrame* frame) {
  if (!frame->locked) return;
  frame->dest->unlock();
  if (frame->work != nullptr) frame->work->unlock();
  frame->locked = false;
}
