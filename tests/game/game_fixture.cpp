/*
 * Starts the engine in a window for each test, on top of the base fixture, and stops it before the
 * base goes.
 */
#include "engine/graphics/screen.h"
#include "game_fixture.h"

#include "engine/system/engine_startup.h"
#include "engine/system/window_mode.h"

namespace gametest {

void StartedEngineTest::SetUp() {
  EngineTest::SetUp();
  SetScreenMode(600, 450, 16, -1);
  ChangeWindowMode(1);
  ASSERT_EQ(EngineStartup(), 0);
}

void StartedEngineTest::TearDown() {
  EngineShutdown();
  EngineTest::TearDown();
}

}  // namespace gametest
