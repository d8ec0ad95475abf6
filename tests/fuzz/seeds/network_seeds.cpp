// Seeds of the network harnesses: framed streams cut at each offset of their
// lengths with every kind of read between the pieces, small rings that wrap,
// lengths that no ring holds, and HTTP responses of every kind, with and
// without a length, cut into pieces.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "seed_maker.h"

namespace seeds {

namespace {

std::string Le32(uint32_t value) {
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

std::string Framed(const std::string& payload) { return Le32(static_cast<uint32_t>(payload.size())) + payload; }

// The stream cut into pieces of the given sizes in turn (at most 64 bytes
// each), each followed by the read of the same place in `reads` (0 to 3).
std::string Pieces(const std::string& stream, const std::vector<int>& sizes, const std::vector<int>& reads) {
  std::string out;
  for (size_t at = 0, i = 0; at < stream.size(); ++i) {
    size_t size = std::min<size_t>({static_cast<size_t>(sizes[i % sizes.size()]), 64, stream.size() - at});
    out.push_back(static_cast<char>((size - 1) | reads[i % reads.size()] << 6));
    out += stream.substr(at, size);
    at += size;
  }
  return out;
}

// The receive limit; the size of the block the receive ring starts with (0:
// the layer's own), and whether the frame's pump follows each piece.
std::string Header(int limit, int ringStart = 0, bool framePump = false) {
  return std::string{static_cast<char>((limit - 1) >> 8), static_cast<char>((limit - 1) & 0xFF),
                     static_cast<char>(ringStart | (framePump ? 0x80 : 0))};
}

void FramedReaderSeeds() {
  std::string stream = Framed("abc") + Framed("") + Framed(std::string(200, 'x')) + Framed("tail");
  // Lengths cut after 1, 2 and 3 of their bytes.
  AddSeed("framed_reader", "cut_lengths", Header(4096) + Pieces(stream, {1, 6, 2, 5, 3, 64}, {0, 1, 2, 3}));
  AddSeed("framed_reader", "small_limit", Header(5) + Pieces(stream, {7, 13, 64}, {3, 0, 1}));
  AddSeed("framed_reader", "partial_end", Header(300) + Pieces(stream + Le32(9).substr(0, 3), {64}, {2}));
  AddSeed("framed_reader", "huge", Header(100) + Pieces(Framed("ok") + Le32(0x7FFFFFFFu) + "junk", {3}, {3}));
  AddSeed("framed_reader", "negative", Header(100) + Pieces(Framed("ok") + Le32(0xFFFFFFF0u) + "junk", {64}, {3}));
  // Many small chunks through rings smaller than the limit, read a little at
  // a time: the held bytes wrap round the block's end again and again.
  std::string smalls;
  for (int i = 0; i < 60; ++i) {
    smalls += Framed(std::string(static_cast<size_t>(1 + i % 9), static_cast<char>('a' + i % 26)));
  }
  AddSeed("framed_reader", "small_ring_wraps", Header(4096, 24) + Pieces(smalls, {5, 11, 64, 2}, {1, 0, 2, 1}));
  AddSeed("framed_reader", "small_ring_tight", Header(300, 13, true) + Pieces(smalls, {64, 3}, {1, 1, 0, 2}));
  // A ring of 24 holding 10 bytes up to 4 before its end takes a chunk of 6
  // round the end, and then more small chunks than the 10 bytes of room
  // before the oldest held byte.
  std::string gap = Framed(std::string(20, 'A')) + Framed("BBBBBB");
  for (char c : std::string("CDEFGHPQR")) gap += Framed(std::string(c < 'P' ? 3 : 1, c));
  AddSeed("framed_reader", "wrapped_room", Header(4096, 24, true) + Pieces(gap, {24, 1, 51, 15}, {0, 2, 0, 3}));
  AddSeed("framed_reader", "borderline",
          Header(100) + Pieces(Framed("ok") + Le32(0x7FFFFFFFu - 1000 - 50) + "payload", {5}, {3}));
}

void HttpResponseSeeds() {
  const std::string withLength = "HTTP/1.0 200 OK\r\nContent-Length: 5\r\nServer: t\r\n\r\nhelloEXTRA";
  const std::string untilClose = "HTTP/1.0 200 OK\r\nDate: today\r\n\r\nbody until the end";
  const std::string notFound = "HTTP/1.0 404 Not Found\r\nContent-Length: 3\r\n\r\nabc";
  const std::string longHeader = "HTTP/1.0 200 OK\r\nX: " + std::string(300, 'y') + "\r\nContent-Length: 2\r\n\r\nok";
  const std::string noColon = "HTTP/1.0 200 OK\r\nX-A: 1\r\nno colon\r\nContent-Length: 9\r\n\r\nrest";
  const std::string cutLine = "HTTP/1.0 200 OK\r\nContent-Len";
  struct Seed {
    const char* name;
    int choices;  // kind, and bit 2 for a file
    std::string response;
  };
  const Seed all[] = {
      {"get_memory_length", 0, withLength}, {"get_file_close", 4, untilClose}, {"post_memory_close", 1, untilClose},
      {"post_file_length", 5, withLength},  {"head_length", 2, withLength},    {"get_not_found", 0, notFound},
      {"get_long_header", 4, longHeader},   {"get_no_colon", 0, noColon},      {"head_cut_line", 2, cutLine},
  };
  for (const Seed& s : all) {
    AddSeed("http_response", s.name,
            std::string(1, static_cast<char>(s.choices)) + Pieces(s.response, {9, 64, 1}, {1, 0, 2}));
  }
}

}  // namespace

void MakeNetworkSeeds() {
  FramedReaderSeeds();
  HttpResponseSeeds();
}

}  // namespace seeds
