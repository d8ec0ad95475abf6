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
