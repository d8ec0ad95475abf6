// Screen colour values: red, green and blue turned into a pixel of the
// screen or of a given format and back, and the 256-colour palette that an
// 8-bit screen gets.
#pragma once

#include <cstdint>

#include "engine/engine.h"
#include "engine/graphics/pixel_format.h"

constexpr int kPaletteSize = 256;

// The palette of an 8-bit screen, darkest first: red, green, blue.
extern const uint8_t DefaultPaletteTable[kPaletteSize][3];

// The pixel value of a colour in `format`, alpha included when the format
// has alpha bits (on an 8-bit screen the nearest palette index instead).
uint32_t MakeFormatColor(const PixelFormat* format, int red, int green, int blue, int alpha);
// The same in `format` whatever the screen is.
uint32_t PackFormatColor(const PixelFormat* format, int red, int green, int blue, int alpha);
// The index of the palette entry nearest to a colour (squared distance; the
// lowest index wins a tie).
int FindNearestPaletteIndex(int red, int green, int blue);
// Whether splitting a pixel of the screen into red, green and blue and
// making a screen colour of them again gives the pixel back, bits outside
// its channels cleared: true on 16- and 32-bit screens whose channels are at
// most 8 bits wide, with `*mask` the channels' bits.  Lets a caller that
// would do that round trip take the pixel as it stands.
bool ScreenColorRoundTrips(uint32_t* mask);

// The palette object of an 8-bit screen: made over the default table and set
// on the screen surfaces, released, and its entries applied to the device.
int CreateScreenPalette();
int ReleaseScreenPalette();
int ApplyScreenPalette();
