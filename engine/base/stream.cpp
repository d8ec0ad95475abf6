// The two fixed stream function sets (files through the file-access table,
// blocks of memory) and the memory stream.
#include "engine/base/stream.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "engine/base/file_access.h"

namespace {

// Backs the stream tables with files or memory blocks. Both tables hold null functions until
// InitStreamFunctionSets runs, though their addresses can be fetched earlier. Between
// CreateMemoryStream and MemoryStreamClose, reads and seeks move one position kept within 0 to
// size, and set or clear the end flag that MemoryStreamEof reports.
StreamFunctionSet g_fileStreamFuncs{};
StreamFunctionSet g_memStreamFuncs{};

}  // namespace

const StreamFunctionSet* GetFileStreamFuncs() { return &g_fileStreamFuncs; }
const StreamFunctionSet* GetMemStreamFuncs() { return &g_memStreamFuncs; }

int InitStreamFunctionSets() {
  g_fileStreamFuncs = StreamFunctionSet{FileAccessTell, FileAccessSeek,  FileAccessRead, FileAccessEof,
                                        FileAccessIdle, FileAccessClose, nullptr};
  g_memStreamFuncs = StreamFunctionSet{MemoryStreamTell, MemoryStreamSeek,  MemoryStreamRead, MemoryStreamEof,
                                       MemoryStreamIdle, MemoryStreamClose, nullptr};
  return 0;
}

MemoryStream* CreateMemoryStream(const void* data, int size) {
  // A null block is accepted only with size 0; its first read already finds the end.
  if (size < 0 || (data == nullptr && size > 0)) return nullptr;
  auto* stream = new (std::nothrow) MemoryStream{};
  if (stream == nullptr) return nullptr;
  stream->data = static_cast<const unsigned char*>(data);
  stream->size = size;
  stream->position = 0;
  stream->endFlag = 0;
  return stream;
}

int MemoryStreamClose(void* stream) {
  // Only the record is freed; the block stays the caller's.
  delete static_cast<MemoryStream*>(stream);
  return 0;
}

int MemoryStreamTell(void* stream) {
  if (stream == nullptr) return -1;
  return static_cast<MemoryStream*>(stream)->position;
}

int MemoryStreamSeek(void* stream, int offset, int origin) {
  if (stream == nullptr) return -1;
  auto* s = static_cast<MemoryStream*>(stream);
  int64_t target = offset;  // origin 0 and any unknown origin
  // Summed in 64 bits so that a large offset cannot overflow before the clamp: size 100, origin 2,
  // offset -150 gives -50, then 0.
  if (origin == 1) target = int64_t{s->position} + offset;
  if (origin == 2) target = int64_t{s->size} + offset;
  if (target > s->size) target = s->size;
  if (target < 0) target = 0;
  s->position = static_cast<int>(target);
  s->endFlag = 0;
  return 0;
}

size_t MemoryStreamRead(void* buffer, size_t elementSize, size_t count, void* stream) {
  if (stream == nullptr) return 0;
  auto* s = static_cast<MemoryStream*>(stream);
  if (elementSize == 0) return 0;
  if (s->position >= s->size) {
    // Set by a read that starts at the end, not by the one that reaches it, and even when count is
    // 0.
    s->endFlag = 1;
    return 0;
  }
  if (count == 0 || buffer == nullptr) return 0;
  const size_t left = static_cast<size_t>(s->size - s->position);
  // Compared by division so that elementSize x count cannot wrap.
  if (count > left / elementSize) count = left / elementSize;
  const unsigned char* from = s->data + s->position;
  // With 10 bytes left and elements of 4, a read of 5 returns 2; the next copies the last 2 bytes
  // and returns 1.
  if (count == 0) {
    // Less than one element is left: it is handed out as one element.
    std::memcpy(buffer, from, left);
    s->position = s->size;
    s->endFlag = 0;
    return 1;
  }
  const size_t bytes = elementSize * count;
  std::memcpy(buffer, from, bytes);
  s->position += static_cast<int>(bytes);
  s->endFlag = 0;
  return count;
}

int MemoryStreamEof(void* stream) {
  if (stream == nullptr) return 0;
  return static_cast<MemoryStream*>(stream)->endFlag;
}

int MemoryStreamIdle(void*) { return 1; }
