// Seeds of the text, line-edit and file-layer harnesses: Shift-JIS and
// UTF-8 texts and paths, short scripts of typing and editing, and scripts
// of reads and seeks over files of a few read-ahead buffers.
#include <string>

#include "seed_maker.h"

namespace seeds {

namespace {

// A string as ConsumeRandomLengthString reads it from the front: a
// backslash is doubled, and a backslash with another byte ends it.
std::string Front(const std::string& s) {
  std::string out;
  for (char c : s) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return out + "\\\n";
}

void TextSeeds() {
  const char* texts[] = {
      "\x83\x65\x83\x58\x83\x67",              // katakana, one trail byte a backslash
      "pic\\\x95\x5c\\a.bmp",                  // a path whose kanji ends in a backslash byte
      "\xB1\xB2\xB3 halfwidth",                // single-byte katakana
      "\x87\x40\xED\x40\xFA\x5C\xEE\xEF",      // NEC and IBM extensions
      "\x81",                                  // a lead byte alone
      "\xE3\x81\x82\xE3\x81\x84 utf-8",        // UTF-8 that is not Shift-JIS
      "\xF0\x9F\x98\x80\xC0\xAF\xED\xA0\x80",  // UTF-8 beyond the BMP and malformed
      "dir.name\\file",                        // a dot before the last separator
  };
  int n = 0;
  for (const char* t : texts) AddSeed("text_convert", "text" + std::to_string(n++), t);
}

void LineEditSeeds() {
  // Make an edit of 12 bytes, type "abc", Left, Backspace, type two kana,
  // compose two more and end the composition, push a Shift-JIS character
  // byte by byte, move the cursor, read the text.
  Tail t;
  std::string front;
  t.Int(0, 9).Bool(true).Int(11, 11).Bool(true).Bool(false).Bool(false);
  t.Int(1, 9);
  front += Front("abc");
  t.Int(3, 9).Int(2, 11);
  t.Int(3, 9).Int(0, 11);
  t.Int(1, 9);
  front += Front("\xE3\x81\x82\xE3\x81\x84");
  t.Int(2, 9).Int(4, 32).Int(3, 32);
  front += Front("\xE3\x81\x8B\xE3\x81\xAA");
  t.Int(2, 9).Int(2, 32).Int(2, 32);
  front += Front("");
  t.Int(4, 9).Int(0x82, 255).Int(4, 9).Int(0xA0, 255);
  t.Int(6, 9).Int(5, 70003);
  t.Int(9, 9).Int(16, 16);
  AddSeed("line_edit", "typing", t.After(front));

  // A digits-only edit of 4 bytes given a text, Enter, and a second edit.
  Tail d;
  std::string digits;
  d.Int(0, 9).Bool(true).Int(3, 11).Bool(false).Bool(false).Bool(true);
  d.Int(5, 9);
  digits += Front("-12345x");
  d.Int(3, 9).Int(6, 11);
  d.Int(0, 9).Bool(false).Int(65537, 65539).Bool(false).Bool(true).Bool(false);
  d.Int(0, 1).Int(1, 9);
  digits += Front("\xEF\xBD\xB1wide");
  d.Int(1, 1).Int(8, 9);
  AddSeed("line_edit", "digits", d.After(digits));
}

void FileLayerSeeds() {
  std::string content;
  for (int i = 0; i < 256; ++i) content.push_back(static_cast<char>(i));
  for (int blocking : {0, 1}) {
    for (bool readAhead : {false, true}) {
      Tail t;
      t.Int(200000, 300000).Int(static_cast<uint64_t>(blocking), 3).Bool(readAhead);
      t.Int(1, 4).Int(0, 7).Int(100, 140000);            // 100 single bytes
      t.Int(2, 4).Int(6, 7).Int(20, 140000 / 4096);      // twenty 4096-byte elements
      t.Int(0, 4).Int(0, 3).Int(65530 + 70000, 440000);  // to 65530 from the start
      t.Int(1, 4).Int(4, 7).Int(3, 140000 / 7);          // three 7-byte elements
      t.Int(3, 4);                                       // a service pass
      t.Int(2, 4).Int(7, 7).Int(2, 2);                   // two 64 KB elements
      t.Int(4, 4).Int(2, 2);                             // a failed asynchronous read
      t.Int(0, 4).Int(2, 3).Int(70000 - 10, 440000);     // ten bytes before the end
      t.Int(1, 4).Int(5, 7).Int(1, 140000 / 512);        // one element too many
      AddSeed("file_layer", "script" + std::to_string(blocking) + (readAhead ? "a" : ""), t.After(content));
    }
  }
}

}  // namespace

void MakeInputSeeds() {
  TextSeeds();
  LineEditSeeds();
  FileLayerSeeds();
}

}  // namespace seeds
