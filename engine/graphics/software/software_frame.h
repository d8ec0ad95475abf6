// The frame every software shape operation of the DirectDraw back end runs
// around its drawing: the refusals, the pending Direct3D batch, the choice of
// the destination (draw target or mask surface), the colour scaled by the
// modulation colour, the copy of the destination into work surface 1 that
// the blends of a figure writing some pixels twice read from, the locks with
// their failure messages, the addressing of pixels in draw-area
// coordinates, the flat-colour kernel of the call and the unlocks.
//
// An operation calls, in this order: BeginSoftwareFrame (-1: refused),
// ScaleFrameColor, LockSoftwareFrame, then draws through FrameSpan (or the
// addresses), then EndSoftwareFrame.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/graphics/software/flat_kernels.h"
#include "engine/base/engine_types.h"

namespace platform {
class Surface;
}

struct SoftwareFrame {
  const char* operation;       // named in the failure messages
  bool blankAfterWorkMessage;  // the work-surface lock message ends in a blank
  platform::Surface* dest;
  platform::Surface* work;  // work surface 1 while it holds the blend-read copy
  bool copied;
  int blendMode;
  int bytesPerPixel;
  PixelLayout layout;
  int offsetX;  // the window offset
  int offsetY;
  Rect area;  // the draw area; right and bottom exclusive
  Rect clip;  // the draw area, cut to what the destination (and the copy) hold; right and bottom exclusive
  uint32_t color;
  FlatBlend blend;  // chosen by the lock; BeginSoftwareFrame leaves it unset
  uint8_t* destPixels;
  int destPitch;
  const uint8_t* workPixels;
  int workPitch;
  bool locked;

  // Pixel (x, y) in draw-area coordinates, inside `clip`.
  uint8_t* Dest(int x, int y) const {
    return destPixels + static_cast<ptrdiff_t>(y + offsetY) * destPitch +
           static_cast<ptrdiff_t>(x + offsetX) * bytesPerPixel;
  }
  // The value a blend reads for pixel (x, y), and the step between rows.
  const uint8_t* Read(int x, int y) const {
    if (!copied) return Dest(x, y);
    return workPixels + static_cast<ptrdiff_t>(y) * workPitch + static_cast<ptrdiff_t>(x) * bytesPerPixel;
  }
  int ReadPitch() const { return copied ? workPitch : destPitch; }
};

// Steps before the colour: -1 when the draw target is a graph only Direct3D
// renders (nothing else happens) or when there is no DirectDraw object
// (after the Direct3D batch was drawn); else 0 with the destination chosen.
int BeginSoftwareFrame(SoftwareFrame* frame, const char* operation, bool blankAfterWorkMessage = false);

// The colour split into channels, each scaled by its byte of the modulation
// colour (truncated), and made a screen pixel value again.
void ScaleFrameColor(SoftwareFrame* frame, int color);

// The blend-read copy and the locks, then the kernel of `rules` for the
// scaled colour.  `copyRect` is given by a figure that writes some of its
// pixels twice (an outline's repeated points): the box it draws in, in
// draw-area coordinates clamped into the draw area, copied when the mode
// blends on a 16- or 32-bit screen and the destination lives in video
// memory, so that a pixel's second write reads what lay there before the
// drawing (the image frame's rule).  A figure that writes each pixel at most
// once passes null: its blends read the destination in place, just before
// each write.  A failed lock ends the program.
void LockSoftwareFrame(SoftwareFrame* frame, const Rect* copyRect, FlatRuleSet rules);

// `count` pixels of row y from column x through the kernel, cut to the clip box.
void FrameSpan(const SoftwareFrame& frame, int x, int y, int count);

// A zero-filled table of `bytes` bytes for the operation's drawing; a failed
// allocation ends the program naming the operation (the surfaces stay locked).
uint8_t* AllocateFrameTable(const SoftwareFrame& frame, size_t bytes);

// A rectangle given by 64-bit edges with each edge clamped into `area`.
Rect ClampRectToArea(int64_t left, int64_t top, int64_t right, int64_t bottom, const Rect& area);

// Unlocks the destination, then work surface 1 when it was locked.
void EndSoftwareFrame(SoftwareFrame* frame);
