// The recording back end and the graphics fixture.
#include "engine/graphics/screen.h"
#include "recording_back_end.h"

#include <type_traits>

#include "engine/font/font.h"
#include "engine/graphics/graphics_manager.h"
#include "engine/system/engine_startup.h"
#include "engine/system/window_mode.h"
#include "platform/testing/fault_testing.h"

// Draw-table slots are plain function pointers with no object to call on, so each recording
// function has its half and slot number built in as template arguments and finds the recorder
// through this pointer. Only one recorder can therefore be in use at a time. GraphicsTest starts
// the engine first, then installs the recorder and restarts the graphics manager so that its start
// goes through the recording slots.
RecordingBackEnd* RecordingBackEnd::current = nullptr;

namespace {

template <typename T>
void Capture(std::vector<int64_t>& out, T value) {
  if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
    out.push_back(static_cast<int64_t>(value));
  } else if constexpr (std::is_floating_point_v<T>) {
    // Fractions are cut toward zero: 1.75 is recorded as 1 and -1.75 as -1.
    out.push_back(static_cast<int64_t>(value));
  } else if constexpr (std::is_same_v<T, const Rect*>) {
    // A null Rect* adds nothing, nor does any other pointer type, so the position of later
    // arguments depends on what came before.
    if (value != nullptr) out.insert(out.end(), {value->left, value->top, value->right, value->bottom});
  }
}

template <int Half, int Slot, typename... Args>
int RecordSlot(Args... args) {
  RecordingBackEnd* r = RecordingBackEnd::current;
  if (r == nullptr) return 0;
  const DrawScreenState& s = GraphicsManager().drawScreen;
  DrawCall call{Half, Slot, {}, s.drawArea, s.blendMode, s.blendParam};
  (Capture(call.args, args), ...);
  // Recorded before the answer is chosen, so an `answer` callback already finds this call last in
  // `calls`.
  r->calls.push_back(call);
  return r->answer ? r->answer(call) : r->results[Half][Slot];
}

template <int Half, int Slot, typename... Args>
void AssignRecorder(int (*&slot)(Args...)) {
  // Args is deduced from the slot's own type, which gives each slot a recorder of matching
  // signature.
  slot = &RecordSlot<Half, Slot, Args...>;
}

template <int Half>
DrawOpTable RecordingHalf() {
  DrawOpTable t = MakeEmptyDrawOpTable();
#define DRAW_OP_RECORD(number, name, params) AssignRecorder<Half, number>(t.name);
  DRAW_OP_SLOTS(DRAW_OP_RECORD)
#undef DRAW_OP_RECORD
  return t;
}

}  // namespace

RecordingBackEnd::RecordingBackEnd() { current = this; }

RecordingBackEnd::~RecordingBackEnd() {
  // Takes the recording functions out of the tables before the pointer they use is cleared.
  ResetDrawOpTables();
  current = nullptr;
}

void RecordingBackEnd::Install() {
  InstallDrawOpTable(kDrawOpHalfDirectDraw, RecordingHalf<kDrawOpHalfDirectDraw>());
  InstallDrawOpTable(kDrawOpHalfDirect3D, RecordingHalf<kDrawOpHalfDirect3D>());
}

std::vector<std::string> RecordingBackEnd::Trace() const {
  std::vector<std::string> out;
  for (const DrawCall& c : calls) out.push_back((c.half == 0 ? "dd" : "d3d") + std::to_string(c.slot));
  return out;
}

std::vector<DrawCall> RecordingBackEnd::CallsOf(int half, int slot) const {
  std::vector<DrawCall> out;
  for (const DrawCall& c : calls) {
    if (c.half == half && c.slot == slot) out.push_back(c);
  }
  return out;
}

void GraphicsTest::SetUp() {
  EngineTest::SetUp();
  // A window takes the desktop's depth: a 16-bit desktop gives a 16-bit screen.
  host().setDesktop(platform::DesktopInfo{1024, 768, 16, 60});
  SetScreenMode(640, 480, 16, -1);
  ChangeWindowMode(1);
  ASSERT_EQ(EngineStartup(), 0);
  backEnd.Install();
  RestartGraphicsManager();
}

void GraphicsTest::TearDown() {
  // The engine shuts down while the recording slots are still installed; the tables are reset only
  // afterwards.
  EngineShutdown();
  ResetDrawOpTables();
  platform::fault::clearAll();
  EngineTest::TearDown();
}

void GraphicsTest::RestartGraphicsManager() {
  DeleteAllGraphHandles(0);
  TermGraphicsManager();
  InitGraphicsManager();
  // The fonts are made again with DIB caches, which hold no graph, so that
  // the tests see only their own graphs and check values from 0.
  GraphicsManager().noTextureFontCache = 1;
  InitFontSystem();
  GraphicsManager().graphs.checkCounter = 0;
  // Last, so that the calls made by the restart itself do not show up in a test's trace.
  backEnd.Clear();
}
