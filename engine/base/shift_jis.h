// Shift-JIS text helpers shared by every module that keeps or cuts text: the
// lead-byte test and cutting a text to a field without splitting a
// double-byte character.
#pragma once

#include <cstddef>

// 1 when the low byte of `byte` is a Shift-JIS lead byte (0x81-0x9F or
// 0xE0-0xFC), else 0.
int IsShiftJisLeadByte(int byte);

// How many of the first `length` bytes of a Shift-JIS text fit into `room`
// bytes without cutting a double-byte character in two.  A lead byte with no
// trail byte after it counts as a character of its own.
size_t ShiftJisFitLength(const char* text, size_t length, size_t room);

// Copies as much of a terminated Shift-JIS text as fits, with its
// terminator, into `field` of `fieldSize` (at least 1) bytes, cut at a
// character boundary.  The bytes copied, terminator not counted.
size_t CopyShiftJisBounded(char* field, size_t fieldSize, const char* text);
