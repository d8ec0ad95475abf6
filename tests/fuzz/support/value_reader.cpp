/*
 * Turns fuzz input into ints, floats, doubles and texts, and writes the same byte format for
 * seeds. The reader's tag byte either picks an entry from the tables or tells which bytes follow,
 * and the writer searches those same tables. The order of the entries is therefore part of the
 * format: moving one changes what stored inputs mean. Reads go through Byte(), which moves one
 * shared position on, so values must be read in the order they were written.
 */
#include "value_reader.h"

#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>

namespace fuzz {

namespace {
constexpr float kFloatNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kFloatInf = std::numeric_limits<float>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kPi = 3.14159265358979323846;
}  // namespace

// 46340 is the largest int whose square still fits (2147395600); the square of 46341 overflows. A
// tag has six bits for the index, so an entry after the 64th could not be reached.
const int ValueReader::kInts[] = {
    0,           1,           -1,          2,        -2,         INT_MIN,    INT_MAX,    INT_MIN + 1,
    INT_MAX - 1, 1 << 15,     -(1 << 15),  1 << 16,  -(1 << 16), 1 << 24,    -(1 << 24), 1 << 30,
    -(1 << 30),  46340,       46341,       -46341,   32767,      65535,      65537,      255,
    256,         1024,        1025,        -1025,    3,          7,          8,          16,
    64,          72,          96,          95,       71,         100,        1000,       -1000,
    0x7FFF0000,  INT_MIN / 2, INT_MAX / 2, 0xFFFFFF, 0x00FF00FF, 0x7F7F7F7F, 0x01000000, -65537,
};
const int ValueReader::kIntCount = sizeof kInts / sizeof kInts[0];

const float ValueReader::kFloats[] = {
    0.0f,           -0.0f,          1.0f,          -1.0f,       0.5f,        -0.5f,        kFloatNaN, -kFloatNaN,
    kFloatInf,      -kFloatInf,     FLT_MAX,       -FLT_MAX,    FLT_MIN,     FLT_TRUE_MIN, 1e30f,     -1e30f,
    2147483648.0f,  -2147483648.0f, 2147483520.0f, 16777216.0f, 16777217.0f, 1e10f,        -1e10f,    0.99999994f,
    1.0000001f,     65536.0f,       -65536.0f,     1e-30f,      3e9f,        95.5f,        71.5f,     4294967296.0f,
    -4294967296.0f, 0.25f,          100.25f,       -100.75f,    1e5f,        -1e5f,        1e-6f,     8388608.5f,
};
const int ValueReader::kFloatCount = sizeof kFloats / sizeof kFloats[0];

// 9007199254740992 is 2^53, above which doubles skip integers, and 9.2233720368547758e18 is 2^63,
// one past the int64_t maximum.
const double ValueReader::kDoubles[] = {
    0.0,
    -0.0,
    1.0,
    -1.0,
    0.5,
    2.0,
    kNaN,
    -kNaN,
    kInf,
    -kInf,
    DBL_MAX,
    -DBL_MAX,
    DBL_MIN,
    DBL_TRUE_MIN,
    1e300,
    -1e300,
    2147483648.0,
    -2147483648.0,
    2147483647.0,
    9007199254740992.0,
    9.2233720368547758e18,
    1e10,
    -1e10,
    kPi,
    kPi / 2,
    -kPi / 2,
    2 * kPi,
    -2 * kPi,
    1e-300,
    1e-9,
    1e9,
    3e9,
    1024.0,
    1025.0,
    46341.0,
    65536.0,
    0.001,
    100.0,
    -0.001,
    1e-5,
    kPi / 4,
    3 * kPi / 2,
    kPi / 3,
    0.999999999,
    1e6,
    -1e6,
    4096.0,
    1.0 / 1024,
};
const int ValueReader::kDoubleCount = sizeof kDoubles / sizeof kDoubles[0];

// Takes at most 8 bytes, since a longer count would shift by 64 bits or more. The bytes 34 12
// (hex) give 0x1234.
uint64_t ValueReader::Raw(int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= uint64_t{Byte()} << (8 * i);
  return v;
}

int ValueReader::Int() {
  const uint8_t tag = Byte();
  switch (tag & 3) {
    case 0:
      // The table has 48 entries, so indexes 48 to 63 wrap: tag 0xC0 holds index 48 and reads
      // entry 0.
      return kInts[(tag >> 2) % kIntCount];
    case 1:
      return Byte() - 32;
    case 2:
      return static_cast<int>(static_cast<uint32_t>(Raw(4)));
    default:
      // The narrowing to int16_t brings the sign back: FF FF is 65535 in Raw and -1 here.
      return static_cast<int16_t>(Raw(2));
  }
}

float ValueReader::Float() {
  const uint8_t tag = Byte();
  switch (tag & 3) {
    case 0:
      return kFloats[(tag >> 2) % kFloatCount];
    case 1: {
      // Read in a statement of its own because the operands of + have no fixed order, and the two
      // bytes could swap. Bytes 42 and 128 give 10 + 0.5 = 10.5; bytes 31 and 128 give -1 + 0.5 =
      // -0.5.
      const int whole = Byte() - 32;
      return static_cast<float>(whole) + static_cast<float>(Byte()) / 256.0f;
    }
    case 2:
      return std::bit_cast<float>(static_cast<uint32_t>(Raw(4)));
    default:
      return static_cast<float>(static_cast<int16_t>(Raw(2))) / 16.0f;
  }
}

double ValueReader::Double() {
  const uint8_t tag = Byte();
  switch (tag & 3) {
    case 0:
      return kDoubles[(tag >> 2) % kDoubleCount];
    case 1: {
      const int whole = Byte() - 32;
      return whole + Byte() / 256.0;
    }
    case 2:
      return std::bit_cast<double>(Raw(8));
    default:
      return static_cast<int16_t>(Raw(2)) / 64.0;
  }
}

std::string ValueReader::Text(int most) {
  // The count is one byte modulo most + 1, so `most` has to be at least 0, and above 255 it adds
  // no length. With most = 10, a count byte of 12 gives one character.
  const int length = Pick(most + 1);
  std::string text;
  for (int i = 0; i < length; ++i) {
    const char c = static_cast<char>(Byte());
    text.push_back(c != '\0' ? c : ' ');
  }
  return text;
}

namespace {

// The index of `v` among `list`, comparing bits (so that -0 and NaN are
// found as themselves); -1 when it is not listed.
template <typename T, typename Bits>
int IndexOf(const T* list, int count, T v) {
  for (int i = 0; i < count; ++i) {
    if (std::bit_cast<Bits>(list[i]) == std::bit_cast<Bits>(v)) return i;
  }
  return -1;
}

}  // namespace

// Keeps only the low eight bits of b.
ValueWriter& ValueWriter::Byte(int b) {
  bytes_.push_back(static_cast<char>(b));
  return *this;
}

ValueWriter& ValueWriter::Raw(uint64_t bits, int bytes) {
  for (int i = 0; i < bytes; ++i) Byte(static_cast<int>((bits >> (8 * i)) & 0xFF));
  return *this;
}

ValueWriter& ValueWriter::Int(int v) {
  // Tried from the shortest form to the longest: 5 becomes 1, 37; 300 becomes 3, 2C 01 (hex);
  // 70000 needs the tag and four bytes.
  if (int i = IndexOf<int, uint32_t>(ValueReader::kInts, ValueReader::kIntCount, v); i >= 0) return Byte(i << 2);
  if (v >= -32 && v <= 223) return Byte(1).Byte(v + 32);
  if (v >= INT16_MIN && v <= INT16_MAX) return Byte(3).Raw(static_cast<uint16_t>(v), 2);
  return Byte(2).Raw(static_cast<uint32_t>(v), 4);
}

ValueWriter& ValueWriter::Float(float v) {
  if (int i = IndexOf<float, uint32_t>(ValueReader::kFloats, ValueReader::kFloatCount, v); i >= 0) {
    return Byte(i << 2);
  }
  // Unlisted values go out as raw bits, without trying the fraction kinds.
  return Byte(2).Raw(std::bit_cast<uint32_t>(v), 4);
}

ValueWriter& ValueWriter::Double(double v) {
  if (int i = IndexOf<double, uint64_t>(ValueReader::kDoubles, ValueReader::kDoubleCount, v); i >= 0) {
    return Byte(i << 2);
  }
  return Byte(2).Raw(std::bit_cast<uint64_t>(v), 8);
}

ValueWriter& ValueWriter::Text(const std::string& text) {
  // The length has to fit one byte and be no more than the `most` given to the reader, or the
  // modulo there yields another count.
  Byte(static_cast<int>(text.size()));
  for (char c : text) Byte(static_cast<unsigned char>(c));
  return *this;
}

}  // namespace fuzz
