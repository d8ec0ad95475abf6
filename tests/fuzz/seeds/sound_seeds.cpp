// Seeds of the sound harnesses: WAVE files of every format the conversion
// takes (PCM, A-law, mu-law, IMA and Microsoft ADPCM) and with extra chunks,
// MPEG audio frames with ID3 tags, a short Ogg Vorbis file, and, where the
// encoder is installed, real MPEG audio; for the whole sound path each file
// also comes with trailing bytes that choose how it is loaded and played;
// and the same formats as raw conversions.
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "seed_maker.h"
#include "support/sound_files.h"

namespace seeds {

namespace {

using soundtest::Chunk;
using soundtest::Le16;
using soundtest::Le32;
using soundtest::Riff;

// The fields of a WAVE format record; extra holds the bytes that follow its size field.
struct Format {
  int tag, channels, rate, bits, blockAlign;
  std::string extra;
};

// PCM gets the 16-byte body. The other formats add a size field even when there is nothing behind
// it, so A-law takes 18 bytes, IMA ADPCM 20 and Microsoft ADPCM 50.
std::string FmtChunk(const Format& f) {
  std::string body = Le16(f.tag) + Le16(f.channels) + Le32(static_cast<uint32_t>(f.rate)) +
                     Le32(static_cast<uint32_t>(f.rate * f.blockAlign)) + Le16(f.blockAlign) + Le16(f.bits);
  if (f.tag != 1) body += Le16(static_cast<int>(f.extra.size())) + f.extra;
  return Chunk("fmt ", body);
}

// A xorshift generator, so the same salt gives the same bytes in each run. Its state must not be
// zero, or it would stay zero; the large start value plus a small salt keeps it away from that.
std::string Noise(size_t bytes, int salt) {
  std::string s(bytes, '\0');
  uint32_t x = 2463534242u + static_cast<uint32_t>(salt);
  for (char& c : s) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    c = static_cast<char>(x & 0xFF);
  }
  return s;
}

// The Microsoft ADPCM extra bytes: samples per block and the seven
// standard coefficient pairs.
std::string MsAdpcmExtra(int samplesPerBlock) {
  const int pairs[7][2] = {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};
  std::string s = Le16(samplesPerBlock) + Le16(7);
  for (const auto& p : pairs) s += Le16(p[0]) + Le16(p[1]);
  return s;
}

// The first entry must stay PCM, as MakeSoundSeeds takes it for its chunk tests. Samples per block
// follow from the block size: IMA mono has a 4-byte header with one sample and 32 bytes of two, so
// 65. Microsoft mono has a 7-byte header with two samples and 57 bytes of two, so 116; in stereo
// 14 header bytes leave 50 per channel, so 52.
const std::vector<Format>& Formats() {
  static const std::vector<Format> formats = {
      {1, 2, 22050, 16, 4, ""},
      {1, 1, 8000, 8, 1, ""},
      {6, 1, 8000, 8, 1, ""},
      {7, 2, 11025, 8, 2, ""},
      {0x11, 1, 11025, 4, 36, Le16(65)},
      {0x11, 2, 22050, 4, 72, Le16(65)},
      {2, 1, 8000, 4, 64, MsAdpcmExtra(116)},
      {2, 2, 8000, 4, 64, MsAdpcmExtra(52)},
  };
  return formats;
}

// A 440 Hz sine in 16-bit mono, two bytes a frame, peaking at 9000 of the possible 32767.
std::string ToneSamples(int frames, int rate) {
  std::string s;
  for (int i = 0; i < frames; ++i) {
    s += Le16(static_cast<int>(9000 * std::sin(2 * std::numbers::pi * 440 * i / rate)));
  }
  return s;
}

// A short Ogg Vorbis file of a tone, mono at 8000 Hz.
std::string OggTone() {
  vorbis_info vi;
  vorbis_info_init(&vi);
  // If the encoder refuses these settings the result is empty, and SoundFile adds no seed for it.
  if (vorbis_encode_init_vbr(&vi, 1, 8000, 0.0f) != 0) return {};
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  // The serial number is fixed so that it does not vary the file from run to run.
  ogg_stream_init(&os, 1);
  std::string out;
  ogg_page page;
  ogg_packet header, comments, codebooks;
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &codebooks);
  // Flushing forces the headers out at once; Vorbis requires the audio to begin on a fresh page.
  while (ogg_stream_flush(&os, &page) != 0) {
    out.append(reinterpret_cast<char*>(page.header), static_cast<size_t>(page.header_len));
    out.append(reinterpret_cast<char*>(page.body), static_cast<size_t>(page.body_len));
  }
  const int frames = 1600;
  float** buffer = vorbis_analysis_buffer(&vd, frames);
  for (int i = 0; i < frames; ++i) buffer[0][i] = 0.3f * std::sin(2 * std::numbers::pi_v<float> * 440 * i / 8000);
  vorbis_analysis_wrote(&vd, frames);
  // A count of zero marks the end of the sound. Without it the encoder would hold back the last
  // blocks and no packet would carry the end mark.
  vorbis_analysis_wrote(&vd, 0);
  ogg_packet packet;
  while (vorbis_analysis_blockout(&vd, &vb) == 1) {
    vorbis_analysis(&vb, nullptr);
    vorbis_bitrate_addblock(&vb);
    while (vorbis_bitrate_flushpacket(&vd, &packet) != 0) ogg_stream_packetin(&os, &packet);
  }
  // The packets were all queued first; flushing also writes a last page that is not full.
  while (ogg_stream_flush(&os, &page) != 0) {
    out.append(reinterpret_cast<char*>(page.header), static_cast<size_t>(page.header_len));
    out.append(reinterpret_cast<char*>(page.body), static_cast<size_t>(page.body_len));
  }
  // The block and the encoder state refer to the info record, so that one is cleared last.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

// MPEG audio from the encoder when it is installed (empty otherwise).
std::string EncodedMpeg(int rate, int channels, int kbps) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vorlix-seeds";
  std::filesystem::create_directories(dir);
  const std::string wave = (dir / "tone.wav").string();
  const std::string mpeg = (dir / "tone.mp3").string();
  // A fifth of a second: 1600 frames at 8000 Hz.
  std::string samples = ToneSamples(rate / 5, rate);
  if (channels == 2) {
    std::string stereo;
    // Each two-byte sample is written twice, once for the left and once for the right channel.
    for (size_t i = 0; i < samples.size(); i += 2) stereo += samples.substr(i, 2) + samples.substr(i, 2);
    samples = stereo;
  }
  {
    // The inner scope closes the file, so its data is on disk before the encoder opens it.
    std::ofstream out(wave, std::ios::binary);
    out << soundtest::PcmWave(channels, rate, 16, samples);
  }
  const std::string command =
      "lame --quiet -b " + std::to_string(kbps) + " '" + wave + "' '" + mpeg + "' > /dev/null 2>&1";
  std::string bytes;
  // A missing or failing encoder gives a non-zero status and leaves the result empty, which the
  // callers must expect.
  if (std::system(command.c_str()) == 0) {
    std::ifstream in(mpeg, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    bytes = ss.str();
  }
  std::filesystem::remove_all(dir);
  return bytes;
}

// The size is stored seven bits to a byte with the top bit clear, and leaves out the ten header
// bytes. A body of 200 is written as 00 00 01 48, since 200 is 128 + 72.
std::string Id3v2(size_t bodyBytes) {
  std::string tag = "ID3";
  tag += std::string("\x03\x00\x00", 3);
  for (int shift = 21; shift >= 0; shift -= 7) tag.push_back(static_cast<char>((bodyBytes >> shift) & 0x7F));
  return tag + std::string(bodyBytes, '\0');
}

// This tag has a fixed size of 128 bytes and belongs at the very end of the file.
std::string Id3v1() { return "TAG" + std::string(125, ' '); }

// How the whole sound path plays a file: the byte after it.
constexpr uint8_t kPlayings[] = {0x00, 0x01, 0x05, 0x06, 0x0E, 0x3D, 0xF5};

// The path harness takes its choices from the last byte, so the bare file is played as its own
// last byte says, and one more seed is made per entry of kPlayings. For example 0x3D selects load
// type 1, looping and three queued repeats.
void SoundFile(const std::string& name, const std::string& bytes) {
  if (bytes.empty()) return;
  AddSeed("sound_decode", name, bytes);
  AddSeed("sound_header", name, bytes);
  AddSeed("sound_path", name, bytes);
  for (uint8_t how : kPlayings) AddSeed("sound_path", name + "." + std::to_string(how), bytes + static_cast<char>(how));
}

// A conversion seed: the source format and schedule as the harness reads
// them from the end, the format's extra bytes and the data in front.
void Conversion(const std::string& name, const Format& f, const std::string& data, bool stereo, bool sixteen) {
  // The order of these calls is the order in which the harness reads; moving one would change the
  // meaning of those after it.
  Tail tail;
  tail.Bool(false).Int(static_cast<uint64_t>(f.tag), 0xFFFF);
  tail.Int(static_cast<uint64_t>(f.channels), 3);
  tail.Bool(false).Int(static_cast<uint64_t>(f.rate), 0xFFFFFFFF);
  tail.Int(static_cast<uint64_t>(f.rate * f.blockAlign), 0xFFFFFFFF);
  tail.Int(static_cast<uint64_t>(f.blockAlign), 0xFFFF).Int(static_cast<uint64_t>(f.bits), 0xFFFF);
  // The harness accepts up to 40 extra bytes; the longest here, for Microsoft ADPCM, is 32.
  tail.Int(f.extra.size(), 40);
  tail.Bool(stereo).Bool(sixteen);
  const uint64_t offers[] = {100, 5000, 7, 1000, 0, 333, 4096, 1};
  const uint64_t rooms[] = {4096, 0, 3, 20000, 64, 1000, 8, 12000};
  // Eight pairs of input offered and room given. Both lists hold a zero and very small values, so
  // steps without input or without room occur.
  for (int i = 0; i < 8; ++i) tail.Int(offers[i], 5000).Int(rooms[i], 20000);
  AddSeed("audioconv", name, tail.After(f.extra + data));
}

}  // namespace

void MakeSoundSeeds() {
  int n = 0;
  for (const Format& f : Formats()) {
    const std::string data = Noise(static_cast<size_t>(f.blockAlign) * 6, n);
    // The counter goes up here, after salting the noise, so the first format reaches Conversion
    // with 1. Over the eight formats the two remainders give all four mixes of stereo and sixteen.
    const std::string name = "fmt" + std::to_string(f.tag) + "_" + std::to_string(n++);
    SoundFile(name + ".wav", Riff("WAVE", FmtChunk(f) + Chunk("data", data)));
    Conversion(name, f, data, n % 2 == 0, n % 3 != 0);
  }
  const Format pcm = Formats()[0];
  const std::string tone = ToneSamples(400, 22050);
  // Two other chunks stand between the format and the data, so a reader has to step over them.
  SoundFile("chunks.wav", Riff("WAVE", FmtChunk(pcm) + Chunk("LIST", "INFOISFT\x05\x00\x00\x00seed") +
                                           Chunk("fact", Le32(100)) + Chunk("data", tone)));
  // The data chunk is put together by hand to announce 100000 bytes while 800 follow.
  SoundFile("short_data.wav", Riff("WAVE", FmtChunk(pcm) + "data" + Le32(100000) + tone));
  SoundFile("silent_frames.mp3", soundtest::Mp3Frames(8));
  SoundFile("tagged.mp3", Id3v2(40) + soundtest::Mp3Frames(5) + Id3v1());
  SoundFile("tone.ogg", OggTone());
  const std::string mono = EncodedMpeg(8000, 1, 8);
  const std::string stereo = EncodedMpeg(44100, 2, 32);
  SoundFile("tone_mono.mp3", mono);
  SoundFile("tone_stereo.mp3", stereo);
  // The tags alone would make the string non-empty, so SoundFile's own test would not catch a
  // missing encoder.
  if (!stereo.empty()) SoundFile("tone_tagged.mp3", Id3v2(20) + stereo + Id3v1());
  Conversion("mpeg_frames", Format{0x55, 2, 44100, 0, 1, ""}, soundtest::Mp3Frames(4), true, true);
  // Conversion has no test for empty data, so it is made here.
  if (!mono.empty()) Conversion("mpeg_tone", Format{0x55, 1, 8000, 0, 1, ""}, mono, false, true);
}

}  // namespace seeds
