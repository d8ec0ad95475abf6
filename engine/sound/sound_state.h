// The sound module's records: the WAVE format records, the parts of a
// stream sound, the record behind a sound handle, the handle table and the
// module's one global state.
#pragma once

#include <bit>
#include <cstdint>

#include "engine/base/engine_handle.h"
#include "engine/base/stream.h"
#include "platform/audio.h"
#include "platform/audioconv.h"

// Format records are read straight from the little-endian bytes of files.
static_assert(std::endian::native == std::endian::little);

constexpr uint16_t kWaveFormatPcm = 0x0001;
constexpr uint16_t kWaveFormatMpegLayer3 = 0x0055;

// The 18-byte format record that describes every sound's data; extra format
// bytes (extraSize of them) follow it in the same allocation.
struct __attribute__((packed)) WAVEFORMATEX {
  uint16_t formatTag;
  uint16_t channels;
  uint32_t samplesPerSec;
  uint32_t avgBytesPerSec;
  uint16_t blockAlign;
  uint16_t bitsPerSample;
  uint16_t extraSize;
};
static_assert(sizeof(WAVEFORMATEX) == 18);

// The format record of MPEG Layer-3 data.
struct __attribute__((packed)) MPEGLAYER3WAVEFORMAT {
  WAVEFORMATEX format;
  uint16_t id;
  uint32_t flags;
  uint16_t blockSize;
  uint16_t framesPerBlock;
  uint16_t codecDelay;
};
static_assert(sizeof(MPEGLAYER3WAVEFORMAT) == 30);

constexpr int kMaxSoundHandles = 4096;
constexpr int kMaxSoundBuffers = 10;
constexpr int kMaxStreamParts = 9;
constexpr int kSoundDirectorySize = 256;
constexpr int kSoundFileNameSize = 168;

// Sound kinds.
constexpr uint8_t kSoundStatic = 0;
constexpr uint8_t kSoundStream = 1;

// Play types; any other value plays once in the background.
constexpr int kPlayWait = 0;
constexpr int kPlayBackground = 1;
constexpr int kPlayLoop = 3;

// Where a stream part's data comes from.
constexpr int kPartPcmInMemory = 0;
constexpr int kPartImageInMemory = 1;
constexpr int kPartOpenFile = 2;

// A repeat count that never runs out.
constexpr uint8_t kRepeatEndlessly = 0xFF;

struct OggDecoder;

struct StreamPart {
  uint8_t repeats;
  int sourceKind;
  StreamFunctionSet stream;
  int dataStart;
  int dataSize;
  WAVEFORMATEX* sourceFormat;
  uint8_t sameFormat;
  uint8_t* data;
  int dataSizeInMemory;
  int loopStartMs;
  platform::audioconv::Converter* converter;
  OggDecoder* ogg;  // while isOgg
  int isOgg;
  int oggSampleSize;
};

struct SoundRecord {
  int check;
  char directory[kSoundDirectorySize];
  char fileName[kSoundFileNameSize];
  platform::audio::Buffer* buffers[kMaxSoundBuffers];
  int bufferCount;
  WAVEFORMATEX* format;
  int dataSize;
  void* data;  // a static sound's PCM: the samples of its first buffer, which owns them
  uint8_t kind;

  // Stream sounds.
  StreamPart parts[kMaxStreamParts];
  uint8_t partOwnsStream[kMaxStreamParts];
  int partCount;
  int currentPart;
  uint8_t repeatCount;
  int ringSize;
  int writePosition;  // -800 before the first fill
  int safePosition;   // -1 before the first fill
  int64_t readPosition;
  int64_t playedBytes;
  int lastPlayCursor;
  uint8_t* decodeBuffer;
  int decodeSize;
  int decodeOffset;
  int decodeAvailable;
  uint8_t* sourceChunk;
  int sourceChunkSize;
  int sourceChunkOffset;
  int sourceChunkLeft;
  uint8_t started;
  uint8_t playType;
  uint8_t endReached;
  uint8_t stopPending;
  int endPosition;
  int cursorAtEnd;

  int bytesPerSecond;
};

// The engine's handle table of sound records, with the count of stream
// rings made beside it.
struct SoundHandleTable : HandleTable<SoundRecord, kHandleSound, kMaxSoundHandles> {
  int streamBufferCount;
};

// How `LoadSoundFile` loads.
constexpr int kLoadDecodeWhole = 0;
constexpr int kLoadStreamFromMemory = 1;
constexpr int kLoadStreamFromFile = 2;

struct SoundSystemState {
  int mciPlaying;
  int mciDevice;
  int midiLoop;
  platform::audio::Device* device;  // null: no device, every sound operation answers -1
  platform::audio::Buffer* primaryBuffer;
  platform::audio::Buffer* beepBuffer;
  platform::audio::Buffer* silentBuffer;
  SoundHandleTable table;
  int loadType;
  int oggSampleSize;
};

SoundSystemState& SoundState();
