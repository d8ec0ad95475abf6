// Text conversion at the edges of the layer.  The engine and the game speak
// Shift-JIS (code page 932); the system (file names, window titles, typed
// text, fonts) speaks UTF-8 or Unicode code points.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::text {

// 1 for a Shift-JIS lead byte (0x81-0x9F, 0xE0-0xFC).
inline bool isSjisLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Converts Shift-JIS to UTF-8; bytes that do not convert become U+FFFD.
std::string sjisToUtf8(std::string_view sjis);

// Converts UTF-8 to Shift-JIS; characters without a Shift-JIS form become '?'.
std::string utf8ToSjis(std::string_view utf8);

// A Shift-JIS path as the system's UTF-8 path: every '\' outside a
// double-byte character becomes '/'.
std::string sjisPathToUtf8(std::string_view sjisPath);

// A UTF-8 system path as a Shift-JIS path with '/' kept.
std::string utf8PathToSjis(std::string_view utf8Path);

// The Unicode code point of one Shift-JIS character given as lead*256+trail
// (or a single byte); 0 when it has none.
uint32_t sjisCodeToUnicode(uint32_t code);

}  // namespace platform::text
