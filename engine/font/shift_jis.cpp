// The Shift-JIS lead-byte test.
#include "engine/font/shift_jis.h"

#include "platform/text.h"

int IsShiftJisLeadByte(int byte) {
  return platform::text::isSjisLeadByte(static_cast<unsigned char>(byte & 0xFF)) ? 1 : 0;
}
