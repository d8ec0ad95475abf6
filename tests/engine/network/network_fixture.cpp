// The network tests' engine start-up and shutdown, listening and accepting.
#include "network_fixture.h"

#include <unistd.h>

#include "engine/graphics/screen.h"
#include "engine/system/engine_startup.h"
#include "engine/system/message_pump.h"
#include "engine/system/window_mode.h"
#include "platform/net.h"

void NetworkTest::SetUp() {
  EngineTest::SetUp();
  // The screen and window modes are chosen before EngineStartup, which then starts with them.
  SetScreenMode(320, 240, 16, -1);
  ChangeWindowMode(1);
  ASSERT_EQ(EngineStartup(), 0);
  PumpWindowMessages();
}

// Takes things down in the reverse order: the engine first, then the platform's network, and the
// base fixture last.
void NetworkTest::TearDown() {
  EngineShutdown();
  platform::net::cleanup();
  EngineTest::TearDown();
}

void NetworkTest::StartListening() {
  ASSERT_EQ(StartNetwork(), 0);
  // Port 0 lets the system pick a free port, which is then read back from the socket.
  int listening = ListenNetWork(0, "127.0.0.1");
  ASSERT_NE(listening, -1);
  port_ = platform::net::localPort(Slot(listening).socket);
  ASSERT_GT(port_, 0);
}

// The peer connects first and the pump then accepts it; *handle stays -1 if that takes over 2 s.
testsupport::LoopbackPeer NetworkTest::AcceptPeer(int* handle) {
  testsupport::LoopbackPeer peer = testsupport::LoopbackPeer::Connect(port_);
  *handle = -1;
  EXPECT_TRUE(PumpUntil([&] { return (*handle = GetNewAcceptNetWork()) != -1; }));
  return peer;
}

void NetworkTest::FillTable(std::vector<testsupport::LoopbackPeer>* peers, std::vector<int>* handles) {
  for (int i = 0; i < kNetConnectionMax; ++i) {
    int h = -1;
    peers->push_back(AcceptPeer(&h));
    ASSERT_NE(h, -1) << i;
    handles->push_back(h);
  }
}

void NetworkTest::RealPause() { usleep(200); }
