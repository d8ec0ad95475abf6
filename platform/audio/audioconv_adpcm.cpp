// The two ADPCM decoders, both block by block: IMA ADPCM (a 4-byte header
// per channel, then 4-byte words of eight nibbles per channel in turn, low
// nibble first) and Microsoft ADPCM (a header of predictor, delta and two
// samples per channel, then nibbles high first, channels alternating).
// Values from the file are bounded so that no arithmetic can overflow.
#include <algorithm>
#include <array>
#include <memory>

#include "platform/audio/audioconv_decoders.h"

namespace platform::audioconv {

namespace {

// Decodes the two ADPCM formats into interleaved 16-bit samples, one whole block per call. The
// factories at the end check the format and work out how many samples a block holds, so the
// decoders can index a block without further checks. Each block's header restarts the predictor
// state, so nothing carries over between blocks and the decoders hold only their settings. In both
// formats a nibble corrects a prediction by a multiple of a step, and then changes the step for
// the next nibble.
constexpr std::array<int, 89> kImaSteps{
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// Indexed by the nibble without its sign bit: small corrections lower the step index by one, large
// ones raise it by up to eight.
constexpr std::array<int, 8> kImaIndexMoves{-1, -1, -1, -1, 2, 4, 6, 8};

int16_t clampSample(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 32767)); }

// Samples in a block as its size allows, or fewer when the format says so.
int samplesPerBlock(int fromSize, const WaveFormat& f) {
  // The declared count can only shorten a block, never make a decoder read past it: with room for
  // 65 samples, 50 is taken as 50, while 0 or 505 gives 65.
  if (f.extraSize >= 2) {
    const int declared = f.extra[0] | (f.extra[1] << 8);
    if (declared >= 1 && declared < fromSize) return declared;
  }
  return fromSize;
}

class ImaAdpcmDecoder : public Decoder {
 public:
  ImaAdpcmDecoder(int channels, int blockAlign, int samplesPerBlock)
      : channels_(channels), blockAlign_(blockAlign), samplesPerBlock_(samplesPerBlock) {}

  long decode(const uint8_t* source, size_t bytes, std::vector<int16_t>& out) override {
    // An incomplete block takes nothing and adds nothing; the caller has to offer it again with
    // the rest of its bytes.
    if (bytes < static_cast<size_t>(blockAlign_)) return 0;
    const size_t base = out.size();
    // Each channel is decoded in full before the next, so the space for all frames must exist
    // before samples are placed at their interleaved positions.
    out.resize(base + static_cast<size_t>(samplesPerBlock_ * channels_));
    int16_t* frames = out.data() + base;
    for (int ch = 0; ch < channels_; ++ch) {
      const uint8_t* header = source + 4 * ch;
      int predictor = readLe16(header);
      // The index comes from the file and is capped at the last entry of kImaSteps.
      int index = std::min<int>(header[2], 88);
      // The header's predictor is itself the first sample, so the nibbles supply one sample fewer
      // than the block holds.
      frames[ch] = static_cast<int16_t>(predictor);
      const uint8_t* data = source + 4 * channels_;
      // For stereo, channel 1 and i = 9, the word is 1 * 2 + 1 = 3, so the byte is data[12], and
      // its high nibble is used because i is odd.
      for (int i = 0; i + 1 < samplesPerBlock_; ++i) {
        // Word i / 8 of this channel; eight nibbles a word, low nibble first.
        const uint8_t byte = data[((i / 8) * channels_ + ch) * 4 + (i % 8) / 2];
        const int nibble = (i % 2 == 0) ? (byte & 0x0F) : (byte >> 4);
        const int step = kImaSteps[static_cast<size_t>(index)];
        // Adds up fractions of the step by the nibble's bits. With step 7, nibble 7 gives 0 + 1 +
        // 3 + 7 = 11, and the index then moves up by 8.
        int diff = step >> 3;
        if (nibble & 1) diff += step >> 2;
        if (nibble & 2) diff += step >> 1;
        if (nibble & 4) diff += step;
        predictor = clampSample((nibble & 8) ? int64_t{predictor} - diff : int64_t{predictor} + diff);
        index = std::clamp(index + kImaIndexMoves[static_cast<size_t>(nibble & 7)], 0, 88);
        frames[(i + 1) * channels_ + ch] = static_cast<int16_t>(predictor);
      }
    }
    return blockAlign_;
  }

  uint64_t maxFrames(const uint8_t*, size_t bytes) const override {
    // Counts whole blocks only, as decode does; the factory's check that blockAlign exceeds the
    // header rules out a division by zero.
    return bytes / static_cast<size_t>(blockAlign_) * static_cast<uint64_t>(samplesPerBlock_);
  }

 private:
  int channels_;
  int blockAlign_;
  int samplesPerBlock_;
};

// Factors in 256ths, indexed by the raw nibble: 230 shrinks the delta to about nine tenths, 768
// triples it.
constexpr std::array<int, 16> kMsAdaptation{230, 230, 230, 230, 307, 409, 512, 614,
                                            768, 614, 512, 409, 307, 230, 230, 230};
constexpr std::array<std::array<int, 2>, 7> kMsStandardCoefficients{
    {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}}};
// Larger deltas only ever clip; bounding them keeps the products in range.
constexpr int64_t kMsMaxDelta = 1 << 24;
// Without a floor the delta could fall to 0 (230 * 1 >> 8) and stay there, and later nibbles would
// correct nothing.
constexpr int kMsMinDelta = 16;

class MsAdpcmDecoder : public Decoder {
 public:
  MsAdpcmDecoder(int channels, int blockAlign, int samplesPerBlock, std::vector<std::array<int, 2>> coefficients)
      : channels_(channels),
        blockAlign_(blockAlign),
        samplesPerBlock_(samplesPerBlock),
        coefficients_(std::move(coefficients)) {}

  long decode(const uint8_t* source, size_t bytes, std::vector<int16_t>& out) override {
    if (bytes < static_cast<size_t>(blockAlign_)) return 0;
    const int n = channels_;
    struct State {
      int c1, c2;
      int64_t delta;
      int s1, s2;
    };
    std::array<State, 2> st{};
    for (int ch = 0; ch < n; ++ch) {
      const size_t predictor = source[ch];
      // The predictor byte selects a coefficient pair and may lie beyond the table. Failing here,
      // before anything is appended, leaves out as it was.
      if (predictor >= coefficients_.size()) return -1;
      st[ch].c1 = coefficients_[predictor][0];
      st[ch].c2 = coefficients_[predictor][1];
      st[ch].delta = readLe16(source + n + 2 * ch);
      st[ch].s1 = readLe16(source + 3 * n + 2 * ch);
      st[ch].s2 = readLe16(source + 5 * n + 2 * ch);
    }
    // s2 is the older of the two header samples, so it goes out first.
    for (int ch = 0; ch < n; ++ch) out.push_back(static_cast<int16_t>(st[ch].s2));
    for (int ch = 0; ch < n; ++ch) out.push_back(static_cast<int16_t>(st[ch].s1));
    const uint8_t* data = source + 7 * n;
    const int nibbles = (samplesPerBlock_ - 2) * n;
    for (int k = 0; k < nibbles; ++k) {
      const uint8_t byte = data[k / 2];
      const int code = (k % 2 == 0) ? (byte >> 4) : (byte & 0x0F);
      // Nibbles alternate between channels: in stereo the high nibble of each byte is the left
      // channel's and the low one the right's.
      State& s = st[static_cast<size_t>(k % n)];
      // Coefficients are in 256ths. With samples 100 and 50 and the pair 512, -256, the prediction
      // is (51200 - 12800) >> 8 = 150.
      const int64_t predicted = (int64_t{s.s1} * s.c1 + int64_t{s.s2} * s.c2) >> 8;
      const int signedCode = code >= 8 ? code - 16 : code;
      // Uses the delta from before this nibble's adaptation. Continuing from 150 with delta 16,
      // code 14 means -2 and gives 118; the delta then becomes 230 * 16 >> 8 = 14, raised to 16.
      const int16_t sample = clampSample(predicted + signedCode * s.delta);
      s.delta =
          std::clamp<int64_t>((kMsAdaptation[static_cast<size_t>(code)] * s.delta) >> 8, kMsMinDelta, kMsMaxDelta);
      s.s2 = s.s1;
      s.s1 = sample;
      out.push_back(sample);
    }
    return blockAlign_;
  }

  uint64_t maxFrames(const uint8_t*, size_t bytes) const override {
    return bytes / static_cast<size_t>(blockAlign_) * static_cast<uint64_t>(samplesPerBlock_);
  }

 private:
  int channels_;
  int blockAlign_;
  int samplesPerBlock_;
  std::vector<std::array<int, 2>> coefficients_;
};

}  // namespace

std::unique_ptr<Decoder> makeImaAdpcmDecoder(const WaveFormat& f) {
  const int header = 4 * f.channels;
  // The data after the headers is whole 4-byte words for every channel.
  if (f.bitsPerSample != 4 || f.blockAlign <= header || (f.blockAlign - header) % header != 0) return nullptr;
  // One sample from the header plus two per data byte, shared among the channels: a mono block of
  // 36 bytes holds 1 + 32 * 2 = 65.
  const int fromSize = 1 + (f.blockAlign - header) * 2 / f.channels;
  return std::make_unique<ImaAdpcmDecoder>(f.channels, f.blockAlign, samplesPerBlock(fromSize, f));
}

std::unique_ptr<Decoder> makeMsAdpcmDecoder(const WaveFormat& f) {
  const int header = 7 * f.channels;
  if (f.bitsPerSample != 4 || f.blockAlign <= header) return nullptr;
  // Two samples per channel come from the header: a stereo block of 70 bytes holds 2 + 56 * 2 / 2
  // = 58.
  const int fromSize = 2 + (f.blockAlign - header) * 2 / f.channels;
  std::vector<std::array<int, 2>> coefficients(kMsStandardCoefficients.begin(), kMsStandardCoefficients.end());
  if (f.extraSize >= 4) {
    const int count = f.extra[2] | (f.extra[3] << 8);
    // The table must fit in the extra bytes: 7 pairs need 4 + 28 = 32. A table that is present
    // replaces the standard one entirely.
    if (count < 1 || f.extraSize < 4 + 4 * static_cast<size_t>(count)) return nullptr;
    coefficients.clear();
    for (int i = 0; i < count; ++i) {
      const uint8_t* p = f.extra + 4 + 4 * i;
      coefficients.push_back({readLe16(p), readLe16(p + 2)});
    }
  }
  // decode always emits the two header samples, so a declared count of 1 is raised to 2; otherwise
  // maxFrames would promise too few frames and the nibble count would be negative.
  const int perBlock = std::max(samplesPerBlock(fromSize, f), 2);
  return std::make_unique<MsAdpcmDecoder>(f.channels, f.blockAlign, perBlock, std::move(coefficients));
}

}  // namespace platform::audioconv
