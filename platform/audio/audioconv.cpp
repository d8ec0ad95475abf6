// The format conversion: chooses the decoder for a source format, and fits
// the decoded 16-bit samples to the target's bits and channels.  Decoded
// frames that do not fit the destination wait for the next call.
#include "platform/audioconv.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "platform/audio/audioconv_decoders.h"
#include "platform/fault.h"

namespace platform::audioconv {

// Turns PCM, companded, ADPCM or MPEG audio into 8- or 16-bit PCM at the same sample rate, in
// pieces as large as the caller's destination allows. The source's tag picks the decoder when a
// converter is opened; each conversion then alternates between draining decoded samples into the
// destination and asking the decoder for more. Samples in between wait in the converter, so it
// carries state from call to call and the calls must follow the order of the stream. Sizing a
// destination has to count those waiting samples as well as the new input.
struct Converter {
  std::unique_ptr<Decoder> decoder;
  int sourceChannels = 0;
  int targetChannels = 0;
  int targetBits = 0;
  // Interleaved samples in the source's channel count; pendingOffset counts samples too, not
  // frames or bytes.
  std::vector<int16_t> pending;
  size_t pendingOffset = 0;
};

namespace {

bool isPcmTarget(const WaveFormat& f) {
  return f.tag == tag::Pcm && (f.channels == 1 || f.channels == 2) && (f.bitsPerSample == 8 || f.bitsPerSample == 16) &&
         f.blockAlign == f.channels * f.bitsPerSample / 8 && f.sampleRate > 0;
}

std::unique_ptr<Decoder> decoderFor(const WaveFormat& source) {
  switch (source.tag) {
    case tag::Pcm:
      return makePcmDecoder(source);
    case tag::ALaw:
    case tag::MuLaw:
      return makeCompandedDecoder(source);
    case tag::ImaAdpcm:
      return makeImaAdpcmDecoder(source);
    case tag::MsAdpcm:
      return makeMsAdpcmDecoder(source);
    case tag::MpegLayer3:
      return makeMpegDecoder(source);
    default:
      return nullptr;
  }
}

size_t targetBlock(const Converter& c) { return static_cast<size_t>(c.targetChannels * c.targetBits / 8); }

// Writes one decoded frame in the target's layout.
void emitFrame(const Converter& c, const int16_t* frame, uint8_t* out) {
  int left = frame[0];
  int right = c.sourceChannels == 2 ? frame[1] : left;
  // The sum is an int, so two 16-bit samples cannot overflow it. Halving rounds toward zero: 100
  // and -301 give -100.
  if (c.targetChannels == 1) left = (left + right) / 2;
  const int values[2] = {left, right};
  for (int ch = 0; ch < c.targetChannels; ++ch) {
    const int v = values[ch];
    // 8-bit samples are unsigned around 128: -32768 becomes 0, 0 becomes 128 and 32767 becomes
    // 255.
    if (c.targetBits == 8) {
      *out++ = static_cast<uint8_t>((v >> 8) + 128);
    } else {
      const auto u = static_cast<uint16_t>(v);
      *out++ = static_cast<uint8_t>(u & 0xFF);
      *out++ = static_cast<uint8_t>(u >> 8);
    }
  }
}

}  // namespace

int suggestPcm(const WaveFormat& source, WaveFormat* target) {
  if (target == nullptr || fault::fails("audioconv.suggest")) return -1;
  if (source.channels < 1 || source.channels > 2 || source.sampleRate == 0) return -1;
  if (source.tag == tag::Pcm) {
    if (!isPcmTarget(source)) return -1;
    *target = source;
  } else {
    // The decoder is built only to learn whether the source can be decoded, and is dropped at
    // once.
    if (!decoderFor(source)) return -1;
    *target = WaveFormat{};
    target->tag = tag::Pcm;
    target->channels = source.channels;
    target->sampleRate = source.sampleRate;
    target->bitsPerSample = 16;
    target->blockAlign = static_cast<uint16_t>(source.channels * 2);
    target->bytesPerSecond = source.sampleRate * target->blockAlign;
  }
  // A PCM source was copied whole, so without this the target would still point at the source's
  // extra bytes.
  target->extra = nullptr;
  target->extraSize = 0;
  return 0;
}

Converter* open(const WaveFormat& source, const WaveFormat& target) {
  if (fault::fails("audioconv.open")) return nullptr;
  // Nothing in the conversion resamples, so the two rates have to match.
  if (!isPcmTarget(target) || target.sampleRate != source.sampleRate) return nullptr;
  // Must come before decoderFor: the ADPCM factories divide by the channel count, and emitFrame
  // reads at most two channels.
  if (source.channels < 1 || source.channels > 2) return nullptr;
  std::unique_ptr<Decoder> decoder = decoderFor(source);
  if (!decoder) return nullptr;
  auto* c = new (std::nothrow) Converter;
  if (c == nullptr) return nullptr;
  c->decoder = std::move(decoder);
  c->sourceChannels = source.channels;
  c->targetChannels = target.channels;
  c->targetBits = target.bitsPerSample;
  return c;
}

void close(Converter* converter) { delete converter; }

size_t destinationSize(Converter* c, const void* source, size_t sourceBytes) {
  if (c == nullptr) return 0;
  // Samples become frames here: 12 stereo samples pending with an offset of 4 leave 4 frames
  // waiting.
  const uint64_t waiting = (c->pending.size() - c->pendingOffset) / static_cast<size_t>(c->sourceChannels);
  const uint64_t frames = c->decoder->maxFrames(static_cast<const uint8_t*>(source), sourceBytes) + waiting;
  return static_cast<size_t>(frames * targetBlock(*c));
}

int convert(Converter* c, const void* source, size_t sourceBytes, void* destination, size_t destinationBytes,
            size_t* sourceUsed, size_t* destinationWritten) {
  size_t used = 0;
  size_t written = 0;
  int result = 0;
  if (c == nullptr || (source == nullptr && sourceBytes > 0) || fault::fails("audioconv.convert")) {
    result = -1;
  } else {
    const auto* in = static_cast<const uint8_t*>(source);
    auto* out = static_cast<uint8_t*>(destination);
    const size_t block = targetBlock(*c);
    const auto channels = static_cast<size_t>(c->sourceChannels);
    for (;;) {
      // Only whole frames are written: with 6 bytes of room and 4-byte frames, one goes out and 2
      // bytes stay unused.
      while (c->pendingOffset + channels <= c->pending.size() && written + block <= destinationBytes) {
        emitFrame(*c, c->pending.data() + c->pendingOffset, out + written);
        c->pendingOffset += channels;
        written += block;
      }
      if (c->pendingOffset + channels <= c->pending.size()) break;  // the destination is full
      c->pending.clear();
      c->pendingOffset = 0;
      // Without room for a frame the source is left undecoded, and sourceUsed tells the caller
      // where to resume.
      if (written + block > destinationBytes) break;
      const long took = c->decoder->decode(in + used, sourceBytes - used, c->pending);
      // Frames already written stay counted in destinationWritten, and sourceUsed stops before the
      // input that failed.
      if (took < 0) {
        result = -1;
        break;
      }
      used += static_cast<size_t>(took);
      // Taking no bytes ends the loop only when no samples came out either; otherwise they are
      // drained first. An incomplete block at the end of the source stops here and has to be
      // passed again with the bytes that follow it.
      if (took == 0 && c->pending.empty()) break;
    }
  }
  if (sourceUsed != nullptr) *sourceUsed = used;
  if (destinationWritten != nullptr) *destinationWritten = written;
  return result;
}

}  // namespace platform::audioconv
