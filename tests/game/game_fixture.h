// A fixture that runs the engine on the headless host as the game starts it,
// in a test directory without the game's files.
#pragma once

#include "support/engine_fixture.h"

namespace gametest {

class StartedEngineTest : public testsupport::EngineTest {
 protected:
  void SetUp() override;
  void TearDown() override;
};

}  // namespace gametest
