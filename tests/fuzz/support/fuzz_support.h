// What the harnesses share: the engine brought up once on a headless host (a
// manual clock, a quiet log, the stream sets, a private instance-lock
// folder), without or with its window; a check that stops the run on a
// broken invariant so that the input is kept; and the checks of a delivered
// picture.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/graphics/graph_image.h"
#include "engine/base/stream.h"

namespace platform {
class HeadlessHost;
}

namespace fuzz {

[[noreturn]] void Fail(const char* file, int line, const char* what);

// Starts, the first time only, what the engine's loaders and services need.
void StartEngine();
// Starts, the first time only, the whole engine with its window (settings
// made on the host before the first call hold); a start that fails stops
// the run, so that a harness never passes without running its inputs.
platform::HeadlessHost& StartEngineWithWindow(int width, int height, int bits, int windowMode);
// Starts, the first time only, the sound module on the null output.
void StartSound();

// Microseconds of real time (the engine runs on a manual clock), for bounds
// on waits for bytes over the loopback.
int64_t RealMicroseconds();

// Bytes that the heap block really holds.
size_t BlockBytes(const void* block);

// A delivered picture: sides inside the limits, rows that hold their pixels,
// and every row inside the pixel block.
void CheckPicture(const GraphImage& image);

// Runs a picture loader over the bytes: a picture it delivers is checked
// and freed; a refusal must leave the record untouched.
void RunLoader(int (*loader)(const StreamFunctionSet*, GraphImage*), const uint8_t* data, size_t size);

}  // namespace fuzz

#define FUZZ_CHECK(condition) ((condition) ? static_cast<void>(0) : ::fuzz::Fail(__FILE__, __LINE__, #condition))
