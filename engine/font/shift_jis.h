// The one Shift-JIS lead-byte test of the engine, shared by the fonts and the
// text input.
#pragma once

// 1 when the low byte of `byte` is a Shift-JIS lead byte (0x81-0x9F or
// 0xE0-0xFC), else 0.
int IsShiftJisLeadByte(int byte);
