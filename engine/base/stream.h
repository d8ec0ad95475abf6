// Streams: the small table of functions through which every picture and
// sound loader reads, paired with the stream it works on, so that one loader
// reads a file or a block of memory alike.
#pragma once

#include <cstddef>

struct StreamFunctionSet {
  int (*tell)(void* stream);
  int (*seek)(void* stream, int offset, int origin);  // origin 0 start, 1 current, 2 end
  size_t (*read)(void* buffer, size_t elementSize, size_t count, void* stream);
  int (*eof)(void* stream);
  int (*idle)(void* stream);
  int (*close)(void* stream);
  void* stream;
};

// A read-only stream over a block of memory it does not own.
struct MemoryStream {
  const unsigned char* data;
  int size;
  int position;
  unsigned char endFlag;
};

const StreamFunctionSet* GetFileStreamFuncs();
const StreamFunctionSet* GetMemStreamFuncs();
// Fills the two fixed sets (engine start-up).
int InitStreamFunctionSets();

MemoryStream* CreateMemoryStream(const void* data, int size);
int MemoryStreamClose(void* stream);
int MemoryStreamTell(void* stream);
int MemoryStreamSeek(void* stream, int offset, int origin);
size_t MemoryStreamRead(void* buffer, size_t elementSize, size_t count, void* stream);
int MemoryStreamEof(void* stream);
int MemoryStreamIdle(void* stream);
