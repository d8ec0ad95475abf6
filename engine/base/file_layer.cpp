// The default file layer: open-file records in one list, blocking and
// non-blocking reads, and the read-ahead of two 64 KB buffers filled by
// asynchronous reads that complete in alertable waits (the per-frame service
// pass and the waits of a read).  The list head is this module's own state.
#include "engine/base/file_layer.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>

#include "engine/base/engine_types.h"
#include "platform/file.h"

namespace {

constexpr size_t kReadAheadSize = 65536;

struct Win32FileRecord;

// What a completion gets back: the owning record and where the read began.
struct OverlappedRead {
  Win32FileRecord* owner;
  int64_t offset;
};

// Placed at an address aligned to the sector size, so that `data` is too.
struct ReadAheadBuffer {
  unsigned char data[kReadAheadSize];
  int ready;  // 1 = no read in flight
  OverlappedRead overlapped;
  int64_t filePosition;  // where `data` starts in the file; -1 = empty
  int64_t validBytes;    // how much of `data` the last read filled
};

struct Win32FileRecord {
  platform::file::File* file;
  int blocking;
  int readAhead;
  int closing;
  int idle;        // 1 = no direct asynchronous read pending
  int buffered;    // 0 = unbuffered, sector-aligned reads only
  int sectorSize;  // 0 when buffered
  int endFlag;
  int64_t position;
  int64_t size;
  OverlappedRead overlapped;  // for direct reads
  size_t directBytes;         // bytes the last direct read brought
  Win32FileRecord* previous;
  Win32FileRecord* next;
  ReadAheadBuffer* buffers[2];
  size_t bufferAlignment;
};

Win32FileRecord* g_openFiles = nullptr;

Win32FileRecord* FindOpenFile(const void* handle) {
  if (handle == nullptr) return nullptr;
  for (Win32FileRecord* r = g_openFiles; r != nullptr; r = r->next) {
    if (r == handle) return r;
  }
  return nullptr;
}

ReadAheadBuffer* AllocReadAheadBuffer(size_t alignment) {
  void* memory = ::operator new (sizeof(ReadAheadBuffer), std::align_val_t{alignment}, std::nothrow);
  if (memory == nullptr) return nullptr;
  auto* buffer = new (memory) ReadAheadBuffer;
  buffer->ready = 1;
  buffer->overlapped = OverlappedRead{nullptr, 0};
  buffer->filePosition = -1;
  buffer->validBytes = 0;
  return buffer;
}

void FreeReadAheadBuffer(ReadAheadBuffer* buffer, size_t alignment) {
  if (buffer == nullptr) return;
  buffer->~ReadAheadBuffer();
  ::operator delete (buffer, std::align_val_t{alignment});
}

void FreeRecord(Win32FileRecord* record) {
  FreeReadAheadBuffer(record->buffers[0], record->bufferAlignment);
  FreeReadAheadBuffer(record->buffers[1], record->bufferAlignment);
  delete record;
}

void Unlink(Win32FileRecord* record) {
  if (record->previous != nullptr) record->previous->next = record->next;
  if (record->next != nullptr) record->next->previous = record->previous;
  if (g_openFiles == record) g_openFiles = record->next;
  record->previous = record->next = nullptr;
}

bool ReadsInFlight(const Win32FileRecord* record) {
  if (!record->idle) return true;
  return record->readAhead && (!record->buffers[0]->ready || !record->buffers[1]->ready);
}

// Waits alertably until the completion sets `flag`; false when a wait ran
// no completion and the flag is still clear (the read is gone).
bool WaitUntilSet(const int* flag) {
  while (*flag == 0) {
    if (platform::file::alertableWait(0) == 0 && *flag == 0) return false;
  }
  return true;
}

bool Holds(const ReadAheadBuffer* buffer, int64_t position) {
  return buffer->filePosition >= 0 && buffer->filePosition <= position &&
         position < buffer->filePosition + static_cast<int64_t>(kReadAheadSize);
}

void RefillBuffer(Win32FileRecord* record, ReadAheadBuffer* buffer, int64_t start) {
  buffer->ready = 0;
  buffer->filePosition = start;
  buffer->validBytes = 0;
  buffer->overlapped = OverlappedRead{record, start};
  if (!platform::file::startRead(record->file, start, buffer->data, kReadAheadSize, OnReadComplete,
                                 &buffer->overlapped)) {
    buffer->ready = 1;
    buffer->filePosition = -1;
  }
}

void ScheduleReadAhead(Win32FileRecord* record) {
  if (record->closing) {
    // Let reads in flight complete first, so that the close is not put off
    // again by reads that only an alertable wait can finish.
    if (ReadsInFlight(record)) platform::file::alertableWait(0);
    Win32FileClose(record);
    return;
  }
  if (ReadsInFlight(record)) {
    platform::file::alertableWait(0);
    return;
  }
  if (!record->readAhead) return;

  ReadAheadBuffer* holding = nullptr;
  ReadAheadBuffer* holdingNext = nullptr;
  for (ReadAheadBuffer* b : record->buffers) {
    if (holding == nullptr && Holds(b, record->position)) holding = b;
    if (holdingNext == nullptr && Holds(b, record->position + static_cast<int64_t>(kReadAheadSize))) {
      holdingNext = b;
    }
  }
  if (holding == nullptr) {
    int64_t start = record->position;
    if (!record->buffered) start -= start % record->sectorSize;
    RefillBuffer(record, record->buffers[0], start);
    return;
  }
  ReadAheadBuffer* other = holding == record->buffers[0] ? record->buffers[1] : record->buffers[0];
  const int64_t nextStart = holding->filePosition + static_cast<int64_t>(kReadAheadSize);
  if (holdingNext == other || nextStart >= record->size) return;
  RefillBuffer(record, other, nextStart);
}

// Reads `n` bytes straight into the destination, past the buffers; answers
// how many came.
size_t ReadDirect(unsigned char* destination, size_t n, Win32FileRecord* record) {
  if (!WaitUntilSet(&record->buffers[0]->ready) || !WaitUntilSet(&record->buffers[1]->ready)) {
    return 0;
  }
  record->idle = 0;
  record->directBytes = 0;
  record->overlapped = OverlappedRead{record, record->position};
  if (!platform::file::startRead(record->file, record->position, destination, n, OnReadComplete, &record->overlapped)) {
    record->idle = 1;
    return 0;
  }
  if (!WaitUntilSet(&record->idle)) return 0;
  const size_t got = std::min(record->directBytes, n);
  record->position += static_cast<int64_t>(got);
  return got;
}

// Serves `n` bytes at the position from the read-ahead buffers (reading
// directly what they do not hold, when buffered); answers the bytes
// delivered, fewer than `n` when the file ended early or a read failed.
size_t ReadThroughCache(void* destination, size_t n, Win32FileRecord* record) {
  auto* out = static_cast<unsigned char*>(destination);
  size_t delivered = 0;
  bool refilled = false;  // a refill was asked for at this position already
  while (n > 0) {
    size_t copied = 0;
    for (ReadAheadBuffer* b : record->buffers) {
      if (n == 0 || !Holds(b, record->position)) continue;
      if (!WaitUntilSet(&b->ready)) return delivered;
      if (!Holds(b, record->position)) continue;  // the read failed
      const int64_t end = b->filePosition + b->validBytes;
      if (record->position >= end) continue;  // the read came back short
      const size_t take = std::min(n, static_cast<size_t>(end - record->position));
      std::memcpy(out, b->data + (record->position - b->filePosition), take);
      out += take;
      n -= take;
      copied += take;
      delivered += take;
      record->position += static_cast<int64_t>(take);
    }
    if (n == 0) break;
    if (copied > 0) {
      refilled = false;
      continue;
    }
    if (record->buffered) return delivered + ReadDirect(out, n, record);
    // Unbuffered access reads only whole aligned blocks, through the
    // buffers: ask for the block once; if it brings nothing, stop.
    if (refilled) break;
    if (!WaitUntilSet(&record->buffers[0]->ready) || !WaitUntilSet(&record->buffers[1]->ready)) {
      break;
    }
    ScheduleReadAhead(record);
    refilled = true;
  }
  return delivered;
}

}  // namespace

void* Win32FileOpen(const char* path, int readAhead, int blocking) {
  if (path == nullptr) return nullptr;
  blocking = blocking != 0;
  readAhead = blocking && readAhead != 0;
  int buffered = 1;
  int sectorSize = 0;
  if (readAhead) {
    const int sector = platform::file::unbufferedSectorSize(path);
    if (sector > 0) {
      buffered = 0;
      sectorSize = sector;
    }
  }

  auto* record = new (std::nothrow) Win32FileRecord{};
  if (record == nullptr) return nullptr;
  record->bufferAlignment = std::max(alignof(ReadAheadBuffer), static_cast<size_t>(sectorSize));
  if (readAhead) {
    record->buffers[0] = AllocReadAheadBuffer(record->bufferAlignment);
    record->buffers[1] = AllocReadAheadBuffer(record->bufferAlignment);
    if (record->buffers[0] == nullptr || record->buffers[1] == nullptr) {
      FreeRecord(record);
      return nullptr;
    }
  }

  record->file = platform::file::open(path, buffered == 0);
  if (record->file == nullptr) {
    FreeRecord(record);
    return nullptr;
  }
  // Positions are ints at the interface: larger files are refused.
  const int64_t size = platform::file::size(record->file);
  if (size < 0 || size > INT_MAX) {
    platform::file::close(record->file);
    FreeRecord(record);
    return nullptr;
  }

  record->blocking = blocking;
  record->readAhead = readAhead;
  record->closing = 0;
  record->idle = 1;
  record->buffered = buffered;
  record->sectorSize = sectorSize;
  record->endFlag = 0;
  record->position = 0;
  record->size = size;
  record->overlapped = OverlappedRead{record, 0};
  record->previous = nullptr;
  record->next = g_openFiles;
  if (g_openFiles != nullptr) g_openFiles->previous = record;
  g_openFiles = record;
  ScheduleReadAhead(record);
  return record;
}

int Win32FileClose(void* file) {
  Win32FileRecord* record = FindOpenFile(file);
  if (record == nullptr) return -1;
  record->closing = 1;
  if (ReadsInFlight(record)) return 0;  // completed by a later service pass
  const int result = platform::file::close(record->file);
  Unlink(record);
  FreeRecord(record);
  return result == 0 ? 0 : -1;
}

int Win32FileTell(void* file) {
  Win32FileRecord* record = FindOpenFile(file);
  if (record == nullptr) return -1;
  return static_cast<int>(record->position);
}

int Win32FileSeek(void* file, int offset, int origin) {
  Win32FileRecord* record = FindOpenFile(file);
  if (record == nullptr) return -1;
  if (record->closing) return 0;
  int64_t target = offset;  // origin 0 and any unknown origin
  if (origin == 1) target = record->position + offset;
  if (origin == 2) target = record->size + offset;
  record->position = std::clamp<int64_t>(target, 0, record->size);
  record->endFlag = 0;
  return 0;
}

size_t Win32FileRead(void* buffer, size_t elementSize, size_t count, void* file) {
  Win32FileRecord* record = FindOpenFile(file);
  if (record == nullptr || record->closing || elementSize == 0) return 0;
  const auto left = static_cast<size_t>(std::max<int64_t>(record->size - record->position, 0));
  if (left < elementSize) {
    // Not one whole element is left: the end is reached.
    record->endFlag = 1;
    return 0;
  }
  if (count == 0 || buffer == nullptr) return 0;
  // Compared by division so that elementSize x count cannot wrap.
  if (count > left / elementSize) count = left / elementSize;
  const size_t bytes = elementSize * count;

  if (record->blocking && record->readAhead) {
    return ReadThroughCache(buffer, bytes, record) / elementSize;
  }
  if (record->blocking) {
    const int64_t got = platform::file::read(record->file, record->position, buffer, bytes);
    if (got < 0) return 0;
    record->position += got;
    return static_cast<size_t>(got) / elementSize;
  }
  if (!record->idle) return 0;
  const int64_t start = record->position;
  record->idle = 0;
  record->overlapped = OverlappedRead{record, start};
  record->position += static_cast<int64_t>(bytes);
  if (!platform::file::startRead(record->file, start, buffer, bytes, OnReadComplete, &record->overlapped)) {
    record->idle = 1;
    record->position = start;
    return 0;
  }
  return 1;
}

int Win32FileEof(void* file) {
  Win32FileRecord* record = FindOpenFile(file);
  return record == nullptr ? 0 : record->endFlag;
}

int Win32FileIdle(void* file) {
  Win32FileRecord* record = FindOpenFile(file);
  if (record == nullptr) return 0;
  return record->blocking ? 1 : record->idle;
}

int Win32SetDir(const char* path) {
  if (path == nullptr) return 0;
  return platform::file::setCurrentDirectory(path) ? 1 : 0;
}

int Win32GetDir(char* buffer) {
  if (buffer == nullptr) return 0;
  const int length = platform::file::getCurrentDirectory(buffer, kPathMax);
  if (length <= 0 || length >= kPathMax) {
    // Failed or too long: leave an empty string rather than stale bytes.
    buffer[0] = '\0';
    return 0;
  }
  return length;
}

void OnReadComplete(int error, size_t bytes, void* overlapped) {
  auto* o = static_cast<OverlappedRead*>(overlapped);
  if (o == nullptr || o->owner == nullptr) return;
  Win32FileRecord* record = o->owner;
  if (o == &record->overlapped) {
    record->directBytes = error != 0 ? 0 : bytes;
    record->idle = 1;
    return;
  }
  for (ReadAheadBuffer* b : record->buffers) {
    if (b == nullptr || o != &b->overlapped) continue;
    b->ready = 1;
    if (error != 0) {
      // A failed read leaves the buffer empty, never half-filled data.
      b->filePosition = -1;
      b->validBytes = 0;
    } else {
      b->validBytes = static_cast<int64_t>(std::min(bytes, kReadAheadSize));
    }
  }
}

void ServiceOpenFiles() {
  for (Win32FileRecord* record = g_openFiles; record != nullptr;) {
    Win32FileRecord* next = record->next;  // the record may be freed
    ScheduleReadAhead(record);
    record = next;
  }
}
