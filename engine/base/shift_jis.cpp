// Shift-JIS text helpers.
#include "engine/base/shift_jis.h"

#include <cstring>

#include "platform/text.h"

// The fitting walk steps by this lead-byte test, and the bounded copy cuts where the walk stops.
int IsShiftJisLeadByte(int byte) {
  return platform::text::isSjisLeadByte(static_cast<unsigned char>(byte & 0xFF)) ? 1 : 0;
}

size_t ShiftJisFitLength(const char* text, size_t length, size_t room) {
  size_t at = 0;
  while (at < length) {
    const size_t step = IsShiftJisLeadByte(static_cast<unsigned char>(text[at])) && at + 1 < length ? 2 : 1;
    if (at + step > room) break;
    at += step;
  }
  return at;
}

size_t CopyShiftJisBounded(char* field, size_t fieldSize, const char* text) {
  // One byte is kept for the terminator: two double-byte characters and a field of 4 leave room 3,
  // so 2 bytes are copied.
  const size_t kept = ShiftJisFitLength(text, std::strlen(text), fieldSize - 1);
  std::memcpy(field, text, kept);
  field[kept] = '\0';
  return kept;
}
