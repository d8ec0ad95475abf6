// The vectors of every width, for the files that compile their wide loops
// once per width by wide_widths.inc, and picking the loop of a width among
// them (wide_for.h).
#pragma once

#define PIXEL_VECTOR_WIDTHS 1

#include "platform/cpu_vectors.h"
#include "platform/pixel/vector_avx2.h"
#include "platform/pixel/vector_avx512.h"
#include "platform/pixel/vector_sse2.h"
#include "platform/pixel/wide_for.h"
