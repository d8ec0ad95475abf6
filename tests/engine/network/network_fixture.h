// The engine started on the headless host with its network layer listening
// on 127.0.0.1, and raw loopback peers driven between pump calls.
#pragma once

#include <string>
#include <vector>

#include "engine/network/net_state.h"
#include "engine/network/network.h"
#include "engine/system/message_pump.h"
#include "support/engine_fixture.h"
#include "support/loopback_peer.h"

class NetworkTest : public testsupport::EngineTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the layer and listens on a free port of 127.0.0.1 (port_).
  void StartListening();
  // A peer that connected and was accepted; its handle in *handle.
  testsupport::LoopbackPeer AcceptPeer(int* handle);
  // Peers in every record of the table, and their handles.
  void FillTable(std::vector<testsupport::LoopbackPeer>* peers, std::vector<int>* handles);

  // Runs the message pump until `done` holds: false after 2 s of real time.
  template <typename Done>
  bool PumpUntil(Done done) {
    for (int64_t end = testsupport::RealMilliseconds() + 2000; testsupport::RealMilliseconds() < end;) {
      PumpWindowMessages();
      if (done()) return true;
      RealPause();
    }
    return false;
  }
  // Pump passes with a short pause after each.
  void PumpPasses(int passes) {
    for (int i = 0; i < passes; ++i) {
      PumpWindowMessages();
      RealPause();
    }
  }
  // A short pause of real time, for the loopback to carry bytes.
  static void RealPause();

  NetConnectionSlot& Slot(int handle) { return NetState().records[handle & 0xFFFF]; }

  int port_ = 0;
};
