// Ogg Vorbis decoding over a stream function set.  The decoder's record (the
// library's) stays inside ogg_vorbis.cpp; the rest of the sound system holds
// only a pointer to it.
#pragma once

#include "engine/base/stream.h"
#include "engine/sound/sound_state.h"

struct OggDecoder;

// What `ReadOggVorbis` answers for a gap in the data; decoding goes on after it.
constexpr long kOggHole = -3;

// Opens the stream as Ogg Vorbis: the PCM size it decodes to, with its format
// and a new decoder, or -1 (nothing is kept then).  The stream must outlive
// the decoder.
int OpenOggVorbis(StreamFunctionSet* set, WAVEFORMATEX** formatOut, int* formatSizeOut, OggDecoder** decoderOut);
// Decodes up to `bytes` of little-endian signed samples of `sampleSize`
// bytes: the bytes decoded, 0 at the end, `kOggHole`, or another negative
// value when the data cannot be decoded.
long ReadOggVorbis(OggDecoder* decoder, void* buffer, int bytes, int sampleSize);
// Moves to the given second of the stream.
int SeekOggVorbis(OggDecoder* decoder, double seconds);
// Ends the decoder and frees it; null is allowed.
void CloseOggVorbis(OggDecoder* decoder);
