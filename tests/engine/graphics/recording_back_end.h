// A back end for both halves of the drawing-operation table that records
// every slot call (half, slot, integer arguments, the draw area and blend mode
// at the time) and answers a result the test chooses; and a fixture that runs
// the engine with it installed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/graphics/draw_op_table.h"
#include "support/engine_fixture.h"

struct DrawCall {
  int half;
  int slot;
  std::vector<int64_t> args;  // integers and floats in order; a Rect* gives its four edges
  Rect drawArea;
  int blendMode;
  int blendParam;
};

class RecordingBackEnd {
 public:
  RecordingBackEnd();
  ~RecordingBackEnd();
  RecordingBackEnd(const RecordingBackEnd&) = delete;
  RecordingBackEnd& operator=(const RecordingBackEnd&) = delete;

  // Fills both halves with recording slots.
  void Install();
  // "dd14", "d3d11", ... for every call, in order.
  std::vector<std::string> Trace() const;
  // The calls of one slot in one half.
  std::vector<DrawCall> CallsOf(int half, int slot) const;
  void Clear() { calls.clear(); }

  std::vector<DrawCall> calls;
  int results[2][kDrawOpSlotCount] = {};
  // When set, answers every call instead of `results`.
  std::function<int(const DrawCall&)> answer;

  static RecordingBackEnd* current;
};

// The engine started in a 640 x 480 16-bit window with the recording back
// end in both halves (Direct3D usable unless a test says otherwise).
class GraphicsTest : public testsupport::EngineTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Runs the graphics manager's start again, so that slot 0 answers anew.
  void RestartGraphicsManager();

  RecordingBackEnd backEnd;
};
