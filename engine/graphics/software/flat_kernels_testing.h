// Test access to the flat-colour kernels' cache: how many kernels it has
// made since the program started, and forgetting every kept one, so that a
// test can tell a kept kernel from a new one.
#pragma once

#include <cstdint>

uint64_t FlatKernelsMade();
void ForgetFlatKernels();
