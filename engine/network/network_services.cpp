// The network services as they answer with the network layer never started
// and no HTTP transfer in the table: nothing in this program opens a
// connection or starts a transfer.
#include "engine/network/network.h"

int ResetHttpTable() { return 0; }
int ShutdownHttp() { return 0; }
int ShutdownNetwork() { return 0; }
int PumpNetMessages(int) { return 0; }
int StepAllHttpTransfers() { return 0; }
int OnSocketEvent(WindowHandle, uint32_t, MessageParam, MessageLong) { return -1; }
