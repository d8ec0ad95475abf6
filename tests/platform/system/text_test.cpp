#include <gtest/gtest.h>

#include <string>

#include "platform/text.h"

namespace {

std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

TEST(Text, ShiftJisAndUtf8RoundTrip) {
  const std::string sjis = "\x83\x5C\x83\x74\x83\x67";  // ソフト; the first trail byte is 0x5C
  EXPECT_EQ(platform::text::sjisToUtf8(sjis), U8(u8"ソフト"));
  EXPECT_EQ(platform::text::utf8ToSjis(U8(u8"ソフト")), sjis);
  EXPECT_EQ(platform::text::utf8ToSjis("a\xF0\x9F\x98\x80"
                                       "b"),
            "a?b");
  EXPECT_EQ(platform::text::sjisToUtf8("\x82"), "\xEF\xBF\xBD");  // a lead byte without its trail
}

TEST(Text, PathBackslashesBecomeSlashesOutsideDoubleByteCharacters) {
  // "..\pic\表\a.bmp": the trail byte of 表 (0x95 0x5C) stays.
  const std::string path = "..\\pic\\\x95\x5C\\a.bmp";
  EXPECT_EQ(platform::text::sjisPathToUtf8(path), U8(u8"../pic/表/a.bmp"));
}

TEST(Text, APathKeepsEveryDoubleByteCharacterWhoseTrailByteIsABackslash) {
  struct Case {
    const char* name;
    std::string sjis;
    std::string utf8;
  };
  const std::string unknown = "\xEF\xBF\xBD";  // U+FFFD
  const Case cases[] = {
      {"lead 0x81", "\x81\x5C", U8(u8"―")},
      {"lead 0x9F", "\x9F\x5C", U8(u8"歃")},
      {"lead 0xE0", "\xE0\x5C", U8(u8"濬")},
      {"lead 0xEA", "\xEA\x5C", U8(u8"鷭")},
      {"lead 0xED", "\xED\x5C", U8(u8"偆")},
      {"lead 0xEE", "\xEE\x5C", U8(u8"砡")},
      {"lead 0xF0, a character of the user's own", "\xF0\x5C", "\xEE\x80\x9C"},
      {"lead 0xFA", "\xFA\x5C", U8(u8"纊")},
      {"lead 0xFB", "\xFB\x5C", U8(u8"犾")},
      // A pair that names no character stays a pair: its trail byte is no separator.
      {"lead 0xFC", "\xFC\x5C", unknown + "\\"},
      {"a pair and a separator", "\xE0\x5C\x5C", U8(u8"濬/")},
      // Not lead bytes: the backslash after them separates.
      {"half-width 0xDF", "\xDF\x5C", U8(u8"ﾟ/")},
      {"0xA0", "\xA0\x5C", unknown + "/"},
      {"0xFD", "\xFD\x5C", unknown + "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::text::sjisPathToUtf8("..\\d\\" + c.sjis + "\\a.bmp"), "../d/" + c.utf8 + "/a.bmp");
  }
}

TEST(Text, CodesConvertToCodePoints) {
  EXPECT_EQ(platform::text::sjisCodeToUnicode('A'), 0x41u);
  EXPECT_EQ(platform::text::sjisCodeToUnicode(0x82A0), 0x3042u);  // あ
  EXPECT_EQ(platform::text::sjisCodeToUnicode(0x82), 0u);
  EXPECT_TRUE(platform::text::isSjisLeadByte(0x81));
  EXPECT_TRUE(platform::text::isSjisLeadByte(0xFC));
  EXPECT_FALSE(platform::text::isSjisLeadByte(0xA0));
  EXPECT_FALSE(platform::text::isSjisLeadByte(0x5C));
}

}  // namespace
