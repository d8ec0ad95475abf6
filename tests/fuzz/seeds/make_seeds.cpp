// The seed maker's entry: make_fuzz_seeds OUTPUT_DIRECTORY.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "seed_maker.h"

namespace seeds {

namespace {
// Set by main before any maker runs, since AddSeed builds each path from it.
std::filesystem::path g_output;
}  // namespace

void AddSeed(const std::string& harness, const std::string& name, const std::string& bytes) {
  const std::filesystem::path dir = g_output / harness;
  std::filesystem::create_directories(dir);
  std::ofstream out(dir / name, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open also leaves the stream in a failed state, so it ends here too.
  if (!out) {
    std::fprintf(stderr, "make_fuzz_seeds: cannot write %s/%s\n", harness.c_str(), name.c_str());
    std::exit(1);
  }
}

// Takes the offset from the range's minimum, in as many bytes as the range needs: 300000 takes
// three, 0 none. The high byte goes first, as FuzzedDataProvider reads it from the input's end.
Tail& Tail::Int(uint64_t offset, uint64_t range) {
  int bytes = 0;
  while (bytes < 8 && (range >> (8 * bytes)) > 0) ++bytes;
  for (int i = bytes - 1; i >= 0; --i) consumed_.push_back(static_cast<char>((offset >> (8 * i)) & 0xFF));
  return *this;
}

// Reversing puts the first value written at the very end, where it is consumed first.
std::string Tail::After(const std::string& front) const {
  return front + std::string(consumed_.rbegin(), consumed_.rend());
}

}  // namespace seeds

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds OUTPUT_DIRECTORY\n");
    return 2;
  }
  seeds::g_output = argv[1];
  seeds::MakePictureSeeds();
  seeds::MakeSoundSeeds();
  seeds::MakeInputSeeds();
  seeds::MakeNetworkSeeds();
  seeds::MakeDrawSeeds();
  return 0;
}
