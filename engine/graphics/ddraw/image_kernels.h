// The pixel kernels of the software image blitter: for a rectangle of texels,
// an optional alpha plane and a background, the destination pixels of one
// draw on a 16- or 32-bit screen under the blend mode, blend parameter,
// modulation colour, sixteen-level flag and byte-lane flag.  The kernel is
// chosen from a table of rows, each holding its rule's loops, and kept with
// the rule's values for the call among the choices of the last few calls'
// inputs (the vector width among them); the chosen loop tests only the key,
// the alpha byte and its counters.  Everything works on plain memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/graphics/pixel_format.h"
#include "platform/cpu_vectors.h"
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
  int transparent;                  // skip texels equal to the key
  uint32_t key;                     // a screen pixel value; 16-bit screens compare its low 16 bits
  int blendParam;                   // 0..255
  uint32_t modulateColor;           // 0xFFFFFFFF: none
  int fastBlend;                    // sixteen-level blends
  int mmx;                          // byte-lane (channel-lane on 16 bits) blends
  const int32_t* multiplyTable;     // 256 x 256, entry [i][j] = (i * j) >> 8
  const PixelFormat* screenFormat;  // read for the generic 16-bit layout
  int singlePixelsOnly;             // the plain single-pixel loops (source overlapping the destination)
};

enum class ImageKernelResult {
  Drawn,
  Nothing,
  PlainCopy,  // the caller copies the texels plainly instead
};

// The loop of one rule on one layout: the whole rectangle of `blit`, with
// the rule's values for the call.
using ImageLoop = void (*)(const ImageBlit& blit, const void* values);

// Room for a rule's values for a call.
constexpr size_t kImageValueBytes = 384;

// What a rule prepares for a call: its values, built into `values`.
using ImagePrepareFn = void (*)(void* values, const ImageBlit& blit);

// A rule's loops for one vector width: unkeyed and keyed.
struct ImageEntry {
  ImageLoop loop[2];
};

// A rule's loops on one layout: one pixel at a time (`single`) and the
// fastest loops for each vector width, and the values it prepares for a call.
using ImageLoops = kerneltable::RuleLoops<ImagePrepareFn, ImageEntry>;

// The flags of an image kernel row, in the order of its gate.
enum ImageFlag { kImagePlane, kImageModulate, kImageSixteen, kImageLane, kImageFlags };

// A row of the image kernel table; every row serves every caller.
using ImageKernelRow = kerneltable::KernelRow<kImageFlags, ImageLoops>;

// The table, in the order it is walked.
std::span<const ImageKernelRow> ImageKernelRows();

struct ImageChoice {
  ImageKernelResult result;  // Drawn: `loop` draws with `values`
  ImageLoop loop;
  const char* rule;  // the row's rule, for Drawn
  const ImageKernelRow* row;
  alignas(16) unsigned char values[kImageValueBytes];
};

// The choice for a call: layout, blend mode and the flags of `blit`, with
// the vectors in use.
ImageChoice ChooseImageKernel(PixelLayout layout, int blendMode, const ImageBlit& blit);

// Draws `blit` with the loop of `row` on `layout` that a call would take
// with vectors of `width` (one pixel at a time for singlePixelsOnly).
void RunImageRow(const ImageKernelRow& row, PixelLayout layout, const ImageBlit& blit,
                 platform::cpu::VectorWidth width);

// Chooses and runs the kernel.  Layouts other than the 16- and 32-bit ones
// draw nothing.
ImageKernelResult RunImageKernel(PixelLayout layout, int blendMode, const ImageBlit& blit);

// What the choice and the rule's values are made of, as the call brings
// them: the blend mode and parameter unclamped, the modulation, the layout
// with the flags as tested, and the multiply table the values point into,
// and the vector width of the loop, packed into words so that a run of
// draws with one setting compares them and nothing else.  The generic
// layout's loops read the screen's pixel format at every call.
struct ImageRawInputs {
  uint64_t modeAndParam;
  uint64_t modulationAndFlags;
  const int32_t* multiplyTable;

  bool operator==(const ImageRawInputs&) const = default;
};

// The choices of the last few settings (kernel_table.h): a run of draws
// with one setting, or draws that take turns between a few, choose and
// prepare once and then draw straight through.
using ImageChoiceCache = kerneltable::LastChoice<ImageRawInputs, ImageChoice>;
extern ImageChoiceCache g_imageChoices;
