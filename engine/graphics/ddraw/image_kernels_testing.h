// Test access to the image kernels' cache of choices: how many choices it
// has made since the program started, and forgetting every kept one, so
// that a test can tell a kept choice from a new one.
#pragma once

#include <cstdint>

uint64_t ImageKernelChoicesMade();
void ForgetImageKernelChoices();
