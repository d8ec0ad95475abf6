// The pixel kernels of the software image blitter: for a rectangle of texels,
// an optional alpha plane and a background, the destination pixels of one
// draw on a 16- or 32-bit screen under the blend mode, blend parameter,
// modulation colour, sixteen-level flag and byte-lane flag.  The kernel is
// chosen once per call from a table of rows, each holding its rule's loops;
// the loops test only the key, the alpha byte and their counters.
// Everything works on plain memory.
#pragma once

#include <cstdint>
#include <span>

#include "engine/graphics/pixel_format.h"
#include "platform/pixel/kernel_table.h"
#include "platform/pixel/pixel_layout.h"

struct ImageBlit {
  uint8_t* dest;
  int destPitch;
  const uint8_t* source;  // the texels
  int sourcePitch;
  const uint8_t* back;  // the background blends read: the destination itself or a copy of it
  int backPitch;
  const uint8_t* alpha;  // the piece's alpha plane (one byte a texel), null without one
  int alphaPitch;
  int width;
  int height;
  int transparent;         // skip texels equal to the key
  uint32_t key;            // a screen pixel value; 16-bit screens compare its low 16 bits
  int blendParam;          // 0..255
  uint32_t modulateColor;  // 0xFFFFFFFF: none
  int fastBlend;           // sixteen-level blends
  int mmx;                 // byte-lane (channel-lane on 16 bits) blends
  const int32_t* multiplyTable;     // 256 x 256, entry [i][j] = (i * j) >> 8
  const PixelFormat* screenFormat;  // read for the generic 16-bit layout
  int singlePixelsOnly;  // the plain single-pixel loops (source overlapping the destination)
};

enum class ImageKernelResult {
  Drawn,
  Nothing,
  PlainCopy,  // the caller copies the texels plainly instead
};

// The loop of one rule on one layout: the whole rectangle of `blit`.
using ImageLoop = void (*)(const ImageBlit& blit);

enum class ImageOutcome : uint8_t {
  Draw,  // the row's loops
  Nothing,
  PlainCopy,
  AsNone,  // as the BlendNone rows with the same flags
};

// The flags of an image kernel row, in the order of its gate.
enum ImageFlag { kImagePlane, kImageModulate, kImageSixteen, kImageLane, kImageFlags };

// A row of the image kernel table: the gate, what it decides, and for Draw
// the rule's name and its loops by layout.
struct ImageKernelRow {
  kerneltable::KernelGate<kImageFlags> gate;
  ImageOutcome outcome;
  const kerneltable::LoopsByLayout<ImageLoop>* loops;
  const char* rule;
};

// The table, in the order it is walked.
std::span<const ImageKernelRow> ImageKernelRows();

struct ImageChoice {
  ImageKernelResult result;  // Drawn: `loop` draws
  ImageLoop loop;
  const char* rule;  // the row's rule, for Drawn
};

// The choice for a call: layout, blend mode and the flags of `blit`.
ImageChoice ChooseImageKernel(PixelLayout layout, int blendMode, const ImageBlit& blit);

// Chooses and runs the kernel.  Layouts other than the 16- and 32-bit ones
// draw nothing.
ImageKernelResult RunImageKernel(PixelLayout layout, int blendMode, const ImageBlit& blit);
