// Conversions between Shift-JIS (code page 932) and UTF-8 or code points
// through iconv.
#include <iconv.h>

#include <cerrno>
#include <mutex>

#include "platform/text.h"

namespace platform::text {

namespace {

size_t utf8SequenceLength(unsigned char c) {
  if (c < 0x80) return 1;
  if ((c & 0xE0) == 0xC0) return 2;
  if ((c & 0xF0) == 0xE0) return 3;
  if ((c & 0xF8) == 0xF0) return 4;
  return 1;
}

// One converter per direction, opened on first use.  iconv descriptors keep
// shift state, so every conversion resets it first.
class Converter {
 public:
  Converter(const char* to, const char* from) : to_(to), from_(from) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }

  // Converts `in`; an input sequence that fails is replaced by `replacement`
  // and skipped: a UTF-8 source skips the whole sequence, others one byte.
  std::string convert(std::string_view in, std::string_view replacement) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) cd_ = iconv_open(to_, from_);
    std::string out;
    if (cd_ == reinterpret_cast<iconv_t>(-1)) return std::string(in);
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char buffer[1024];
    while (srcLeft > 0) {
      char* dst = buffer;
      size_t dstLeft = sizeof buffer;
      size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
      out.append(buffer, static_cast<size_t>(dst - buffer));
      if (r == static_cast<size_t>(-1)) {
        if (errno == E2BIG) continue;
        // EILSEQ or EINVAL (incomplete sequence at the end)
        out.append(replacement);
        size_t skip = sourceIsUtf8() ? utf8SequenceLength(static_cast<unsigned char>(*src)) : 1;
        size_t n = skip < srcLeft ? skip : srcLeft;
        src += n;
        srcLeft -= n;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
      }
    }
    return out;
  }

 private:
  bool sourceIsUtf8() const { return from_[0] == 'U'; }

  const char* to_;
  const char* from_;
  iconv_t cd_ = reinterpret_cast<iconv_t>(-1);
};

std::mutex g_mutex;  // the audio thread never converts, but keep it safe

Converter& sjisToUtf8Converter() {
  static Converter c("UTF-8", "CP932");
  return c;
}
Converter& utf8ToSjisConverter() {
  static Converter c("CP932", "UTF-8");
  return c;
}

}  // namespace

std::string sjisToUtf8(std::string_view sjis) {
  std::lock_guard lock(g_mutex);
  return sjisToUtf8Converter().convert(sjis, "\xEF\xBF\xBD");
}

std::string utf8ToSjis(std::string_view utf8) {
  std::lock_guard lock(g_mutex);
  return utf8ToSjisConverter().convert(utf8, "?");
}

uint32_t sjisCodeToUnicode(uint32_t code) {
  char bytes[2];
  size_t n = 0;
  if (code > 0xFF) {
    bytes[n++] = static_cast<char>((code >> 8) & 0xFF);
  }
  bytes[n++] = static_cast<char>(code & 0xFF);
  std::string utf8;
  {
    std::lock_guard lock(g_mutex);
    utf8 = sjisToUtf8Converter().convert(std::string_view(bytes, n), std::string());
  }
  if (utf8.empty()) return 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8.data());
  size_t len = utf8SequenceLength(p[0]);
  if (len > utf8.size()) return 0;
  uint32_t cp = len == 1 ? p[0] : len == 2 ? (p[0] & 0x1F) : len == 3 ? (p[0] & 0x0F) : (p[0] & 0x07);
  for (size_t i = 1; i < len; ++i) cp = (cp << 6) | (p[i] & 0x3F);
  return cp;
}

}  // namespace platform::text
