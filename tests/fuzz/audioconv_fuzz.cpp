// The audio format conversion fed any source format and bytes in pieces of
// changing sizes into destinations of changing room: it never takes more
// than it is offered, never writes more than there is room for, writes
// whole target frames, ends, and gives no more than it promised (MPEG audio
// promises an estimate only).
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <vector>

#include "platform/audioconv.h"
#include "support/fuzz_support.h"

namespace {

namespace conv = platform::audioconv;

constexpr uint16_t kTags[] = {conv::tag::Pcm,   conv::tag::MsAdpcm,  conv::tag::ALaw,
                              conv::tag::MuLaw, conv::tag::ImaAdpcm, conv::tag::MpegLayer3};
constexpr uint32_t kRates[] = {8000, 11025, 22050, 32000, 44100, 48000};
constexpr int kSchedule = 8;
// A conversion still giving output after this many calls does not end.
constexpr int kMaxCalls = 1 << 20;

struct Step {
  size_t offer;
  size_t room;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  conv::WaveFormat source;
  source.tag = in.ConsumeBool() ? in.PickValueInArray(kTags) : in.ConsumeIntegral<uint16_t>();
  source.channels = in.ConsumeIntegralInRange<uint16_t>(0, 3);
  source.sampleRate = in.ConsumeBool() ? in.PickValueInArray(kRates) : in.ConsumeIntegral<uint32_t>();
  source.bytesPerSecond = in.ConsumeIntegral<uint32_t>();
  source.blockAlign = in.ConsumeIntegral<uint16_t>();
  source.bitsPerSample = in.ConsumeIntegral<uint16_t>();
  const std::vector<uint8_t> extra = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange(0, 40));
  source.extra = extra.data();
  source.extraSize = extra.size();
  conv::WaveFormat target;
  target.tag = conv::tag::Pcm;
  target.channels = in.ConsumeBool() ? 2 : 1;
  target.bitsPerSample = in.ConsumeBool() ? 16 : 8;
  target.blockAlign = static_cast<uint16_t>(target.channels * target.bitsPerSample / 8);
  target.sampleRate = source.sampleRate;
  target.bytesPerSecond = target.sampleRate * target.blockAlign;
  Step schedule[kSchedule];
  for (Step& s : schedule) {
    s.offer = in.ConsumeIntegralInRange<size_t>(0, 5000);
    s.room = in.ConsumeIntegralInRange<size_t>(0, 20000);
  }
  const std::vector<uint8_t> bytes = in.ConsumeRemainingBytes<uint8_t>();

  conv::Converter* converter = conv::open(source, target);
  if (converter == nullptr) return 0;
  const size_t promised = conv::destinationSize(converter, bytes.data(), bytes.size());
  size_t at = 0;
  size_t total = 0;
  int idle = 0;  // calls in a row that neither took nor gave
  for (int call = 0;; ++call) {
    FUZZ_CHECK(call < kMaxCalls);
    const Step& s = schedule[call % kSchedule];
    // Once the scheduled pieces stall, everything left is offered with room.
    const size_t offer = idle > kSchedule ? bytes.size() - at : std::min(s.offer, bytes.size() - at);
    const size_t room = idle > kSchedule ? 1 << 16 : s.room;
    std::vector<uint8_t> out(room);
    size_t used = 0;
    size_t written = 0;
    const int rc = conv::convert(converter, bytes.data() + at, offer, out.data(), room, &used, &written);
    FUZZ_CHECK(used <= offer);
    FUZZ_CHECK(written <= room);
    FUZZ_CHECK(written % target.blockAlign == 0);
    at += used;
    total += written;
    if (rc != 0) break;
    idle = used == 0 && written == 0 ? idle + 1 : 0;
    if (idle > kSchedule + 1) break;  // everything offered with room: the end
  }
  if (source.tag != conv::tag::MpegLayer3) FUZZ_CHECK(total <= promised);
  conv::close(converter);
  return 0;
}
