// Test access to the mask: no operation of the program creates a mask, so
// tests make a mask buffer and surface with a mask colour and reverse flag,
// place a mask record in use, and read the buffer with its pitch.
#pragma once

#include <cstdint>

int CreateMaskForTest(uint32_t color, int reverse);
int PlaceMaskRecordForTest(int slot, int check);
uint8_t* GetMaskBuffer(int* pitch);
