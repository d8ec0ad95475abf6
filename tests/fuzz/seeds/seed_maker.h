// The seed maker: writes the seeds of every harness into a folder of its
// own under the output directory.  Each Make...Seeds function below fills
// the harnesses of one family.
#pragma once

#include <cstdint>
#include <string>

namespace seeds {

void AddSeed(const std::string& harness, const std::string& name, const std::string& bytes);

// The trailing bytes that the harnesses' FuzzedDataProvider reads for its
// numbers, written in the order the harness asks for them (numbers are
// taken from the end of the input, most significant byte first).
class Tail {
 public:
  // A value of ConsumeIntegralInRange(min, max) given as value - min.
  Tail& Int(uint64_t offset, uint64_t range);
  Tail& Bool(bool value) { return Int(value ? 1 : 0, 255); }
  // Appended to the front part of the input.
  std::string After(const std::string& front) const;

 private:
  std::string consumed_;  // in the order they are read
};

void MakePictureSeeds();
void MakeSoundSeeds();
void MakeInputSeeds();
void MakeNetworkSeeds();
void MakeDrawSeeds();

}  // namespace seeds
