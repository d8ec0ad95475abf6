// The two file formats the game reads its data from: uncompressed 24-bit
// BMP pictures and 16-bit PCM mono WAVE sounds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "canvas.h"

namespace gamedata {

// Writes the canvas as a bottom-up 24-bit BMP; false when the file cannot be
// written.
bool WriteBmp(const std::string& path, const Canvas& canvas);

// Writes samples (-1 to 1, clipped) as 16-bit PCM mono at the rate.
bool WriteWav(const std::string& path, const std::vector<double>& samples, int sampleRate);

}  // namespace gamedata
