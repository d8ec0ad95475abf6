/*
 * Checks that cutting Shift_JIS text to a given room never splits a double-byte character, both
 * when measuring the length and when copying.
 */
#include "engine/base/shift_jis.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(ShiftJisTest, TextsAreCutOnlyAtCharacterBoundaries) {
  struct Case {
    const char* text;
    size_t room;
    size_t fit;
  };
  // "\x82\xA0" is one double-byte character; "\x82" alone at the end is a
  // lead byte without its trail.
  const Case cases[] = {
      {"abc", 10, 3},
      {"abc", 2, 2},
      {"a\x82\xA0"
       "b",
       2, 1},
      {"a\x82\xA0"
       "b",
       3, 3},
      {"a\x82\xA0"
       "b",
       4, 4},
      {"ab\x82", 3, 3},
      {"\x82\xA0", 1, 0},
      {"", 5, 0},
      {"abc", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.room));
    EXPECT_EQ(ShiftJisFitLength(c.text, std::strlen(c.text), c.room), c.fit);
    char field[16];
    // The filler makes a missing terminator visible. The copy gets room + 1 bytes because its size
    // includes the terminator, so both functions must give the same length.
    std::memset(field, 'x', sizeof field);
    EXPECT_EQ(CopyShiftJisBounded(field, c.room + 1, c.text), c.fit);
    EXPECT_EQ(std::string(field), std::string(c.text, c.fit));
  }
}

}  // namespace
