// Text at the edges: Shift-JIS to UTF-8 and back (texts and paths), single
// character codes, and the alpha picture name made from a Shift-JIS path.
// UTF-8 that comes out is well formed, a round trip settles after one pass,
// and the alpha name is the path with "_a" put in once.
#include <string>

#include "engine/graphics/picture_load.h"
#include "platform/text.h"
#include "support/fuzz_support.h"

namespace {

namespace text = platform::text;

bool IsWellFormedUtf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t n = 0;
    uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      n = 1;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 2;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + n >= s.size()) return false;
    for (size_t k = 1; k <= n; ++k) {
      const auto t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      cp = cp << 6 | (t & 0x3F);
    }
    const uint32_t least[] = {0, 0x80, 0x800, 0x10000};
    if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n + 1;
  }
  return true;
}

// True when `longer` is `s` with `piece` put in at one place.
bool IsInsertedOnce(const std::string& s, const std::string& longer, const std::string& piece) {
  if (longer.size() != s.size() + piece.size()) return false;
  size_t prefix = 0;
  while (prefix < s.size() && s[prefix] == longer[prefix]) ++prefix;
  size_t suffix = 0;
  while (suffix < s.size() && s[s.size() - 1 - suffix] == longer[longer.size() - 1 - suffix]) ++suffix;
  for (size_t at = s.size() - suffix; at <= prefix; ++at) {
    if (longer.compare(at, piece.size(), piece) == 0) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);

  const std::string utf8 = text::sjisToUtf8(input);
  FUZZ_CHECK(IsWellFormedUtf8(utf8));
  const std::string sjis = text::utf8ToSjis(utf8);
  FUZZ_CHECK(text::utf8ToSjis(text::sjisToUtf8(sjis)) == sjis);
  FUZZ_CHECK(IsWellFormedUtf8(text::sjisToUtf8(text::utf8ToSjis(input))));
  FUZZ_CHECK(IsWellFormedUtf8(text::sjisPathToUtf8(input)));
  FUZZ_CHECK(text::utf8PathToSjis(utf8) == sjis);
  if (size >= 2) {
    const uint32_t code = text::sjisCodeToUnicode(uint32_t{data[0]} << 8 | data[1]);
    FUZZ_CHECK(code <= 0x10FFFF);
  }

  if (input.find('\0') == std::string::npos) {
    const std::string alpha = MakeAlphaPicturePath(input.c_str());
    FUZZ_CHECK(IsInsertedOnce(input, alpha, "_a"));
  }
  return 0;
}
