// The parts of the device start that the start-up report and tests reach.
#pragma once

// Logs one output of the system; answers 1 so that the listing goes on.
int LogSoundDeviceEntry(const char* description, const char* module);
// Makes the one-second beep buffer with a sine tone of the frequency.
int CreateBeepBuffer(int frequency);
