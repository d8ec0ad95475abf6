// Numbers for harnesses of calls that take coordinates, sizes, angles and
// colours: read from the front of the input, each drawn from the whole range
// of its type with the values that break arithmetic given a byte of their
// own (0, 1, -1, the int limits, NaN, infinities, huge and tiny floats).
// An exhausted input reads as zeros.  ValueWriter writes what ValueReader
// reads back (for seeds).
//
// Each number starts with a tag byte whose two low bits choose its kind:
//   0  a listed value, tag >> 2 its index (wrapping)
//   1  a small value: the next byte, less 32 (for ints: -32 .. 223; for
//      floats the byte after it adds 1/256ths)
//   2  the raw bits, little endian (4 bytes, 8 for a double)
//   3  a 16-bit signed value, little endian (for floats: over 16, for
//      doubles: over 64, so that 1.0 is 64 and pi about 201)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

class ValueReader {
 public:
  ValueReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool empty() const { return at_ >= size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  // A byte taken modulo n (n > 0).
  int Pick(int n) { return Byte() % n; }
  int Int();
  float Float();
  double Double();
  // Up to `most` bytes, their count first; no NUL inside.
  std::string Text(int most);

  // The listed values of each kind (the index a tag of kind 0 carries).
  static const int kInts[];
  static const int kIntCount;
  static const float kFloats[];
  static const int kFloatCount;
  static const double kDoubles[];
  static const int kDoubleCount;

 private:
  uint64_t Raw(int bytes);

  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// Writes bytes that ValueReader reads back as the same calls and values
// (listed values by their index, the rest in the shortest kind that holds
// them).
class ValueWriter {
 public:
  ValueWriter& Byte(int b);
  ValueWriter& Int(int v);
  ValueWriter& Float(float v);
  ValueWriter& Double(double v);
  ValueWriter& Text(const std::string& text);
  const std::string& bytes() const { return bytes_; }

 private:
  ValueWriter& Raw(uint64_t bits, int bytes);

  std::string bytes_;
};

}  // namespace fuzz
