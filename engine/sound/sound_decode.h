// Decoding sound files to PCM: RIFF WAVE (PCM or any format the conversion
// takes), Ogg Vorbis through vorbisfile, and MPEG Layer-3 audio, all read
// through a stream function set.
#pragma once

#include <climits>

#include "engine/sound/ogg_vorbis.h"
#include "engine/sound/sound_state.h"
#include "engine/base/stream.h"
#include "platform/audioconv.h"

// What a decode answers when the sound would come out larger than its
// limit; it is refused as soon as that is known, before decoding when the
// size is in the header.
constexpr int kSoundTooLarge = -2;

// The most PCM bytes one read of an Ogg Vorbis decoder asks for.
constexpr int kOggReadLimit = 4096;

// Decodes a whole file: the PCM size, kSoundTooLarge, or -1.
int DecodeSoundFile(const char* path, void** pcmOut, WAVEFORMATEX** formatOut, int convertAll,
                    const WAVEFORMATEX* wanted, int maxBytes = INT_MAX);

// Reads a sound from the stream (or takes the given source data and format)
// and, when convertAll is 1 or a wanted format differs, converts it to PCM.
// Ogg Vorbis is always decoded completely.  The size, kSoundTooLarge, or -1.
int DecodeSoundToPcm(StreamFunctionSet* set, void** pcmOut, WAVEFORMATEX** formatOut, int convertAll,
                     const WAVEFORMATEX* wanted, const void* sourceData, int sourceSize,
                     const WAVEFORMATEX* sourceFormat, int sourceFormatSize, int* isOgg, OggDecoder** ogg,
                     int maxBytes = INT_MAX);

// Finds the container and format; leaves the stream at the first data byte.
// Ogg Vorbis is tried only when both the flag and the state are given.  The
// data size (for Ogg the decoded PCM size), or -1.
int ParseSoundFileHeader(StreamFunctionSet* set, WAVEFORMATEX** formatOut, int* formatSizeOut, int* isOggOut,
                         OggDecoder** ogg);
int ParseMp3Header(StreamFunctionSet* set, WAVEFORMATEX** formatOut, int* formatSizeOut);

int AlignToSoundBlock(int bytes, const SoundRecord* sound);
int AlignToFormatBlock(int bytes, const WAVEFORMATEX* format);

// Bytes per sample that Ogg Vorbis decodes to.
int OggSampleSize();
// The bytes of a format record with its extra bytes.
int FormatRecordSize(const WAVEFORMATEX* format);
// The conversion's view of a format record of `formatSize` bytes.
platform::audioconv::WaveFormat ToConvFormat(const WAVEFORMATEX* format, int formatSize);
// A new 18-byte record of a PCM format; null when memory runs out.
WAVEFORMATEX* MakeFormatRecord(const platform::audioconv::WaveFormat& format);
// True when the two formats agree in tag, channels, rate, bytes per second,
// block align and bits.
bool SameSoundFormat(const WAVEFORMATEX* a, const WAVEFORMATEX* b);
// The bytes from the current position to the end, or -1.
int StreamBytesLeft(StreamFunctionSet* set);
