// Fonts on fontconfig (finding a face) and FreeType (metrics and glyphs).
// Every glyph is rendered into a small level map (0 to 16 a pixel, trimmed to
// its inked pixels) placed against the pen position and the baseline; the
// bold and vertical forms and every output format are made from that map.
#include "platform/font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/fault.h"
#include "platform/text.h"

namespace platform::gdi {

namespace {

constexpr int kDefaultCellHeight = 16;
constexpr size_t kMaxFaceBytes = 255;
constexpr int kBoldWeight = 600;             // this weight and more on a lighter face is made bold
constexpr FT_Fixed kObliqueShear = 0x0366A;  // about 12 degrees, 16.16 fixed point
constexpr int kFullLevel = 16;

// Taken by `create`, `charExtent`, `drawChar` and `glyphBitmap`. Even their const work on a face
// changes it, because FreeType loads each glyph into the one slot the face owns.
std::mutex g_libraryMutex;
FT_Library g_library = nullptr;  // kept for the life of the process
bool g_fontconfigReady = false;
// Widest unscaled advance of the characters each face file maps.
std::map<std::string, int> g_widestAdvance;

FT_Library Library() {
  // A failed start leaves the pointer null, so the next call tries again.
  if (g_library == nullptr && FT_Init_FreeType(&g_library) != 0) g_library = nullptr;
  return g_library;
}

bool FontconfigReady() {
  if (!g_fontconfigReady) g_fontconfigReady = FcInit() == FcTrue;
  return g_fontconfigReady;
}

// Rounds to the nearest whole number, halves upwards, for num >= 0 and den > 0: 7 / 2 gives (7 +
// 1) / 2 = 4.
int64_t RoundDiv(int64_t num, int64_t den) { return (num + den / 2) / den; }

// One rendered character: levels 0 to 16, its first column `left` pixels
// right of the pen and its first row `top` rows above the baseline.
struct Ink {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> level;

  bool blank() const { return width == 0 || height == 0; }
  // Does no range check: x and y must lie inside the map, so a blank one must not be asked at all.
  uint8_t at(int x, int y) const {
    return level[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }
};

// Cuts the map down to the rows and columns that hold a level above 0.
void Trim(Ink* ink) {
  // The limits start inside out, so the first inked pixel sets all four. When there is none, x1 is
  // still -1 after the loops.
  int x0 = ink->width, x1 = -1, y0 = ink->height, y1 = -1;
  for (int y = 0; y < ink->height; ++y) {
    for (int x = 0; x < ink->width; ++x) {
      if (ink->at(x, y) == 0) continue;
      x0 = std::min(x0, x);
      x1 = std::max(x1, x);
      y0 = std::min(y0, y);
      y1 = std::max(y1, y);
    }
  }
  if (x1 < 0) {
    *ink = Ink{};
    return;
  }
  Ink out;
  // `top` counts upwards while rows count downwards, hence the opposite signs. With left 2 and top
  // 10, ink that starts at column 1 and row 3 gives left 3 and top 7, and stays at the same place
  // against the pen.
  out.left = ink->left + x0;
  out.top = ink->top - y0;
  out.width = x1 - x0 + 1;
  out.height = y1 - y0 + 1;
  out.level.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      out.level[static_cast<size_t>(y) * static_cast<size_t>(out.width) + static_cast<size_t>(x)] =
          ink->at(x0 + x, y0 + y);
    }
  }
  *ink = std::move(out);
}

// Overstrikes the map one pixel to the right.
void Embolden(Ink* ink) {
  if (ink->blank()) return;
  Ink out = *ink;
  out.width = ink->width + 1;
  out.level.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height), 0);
  // Each pixel takes the higher level of itself and its left neighbour: a row of 0 16 5 becomes 0
  // 16 16 5. `left` and `top` do not change; the matching extra pixel of advance is added in
  // `advanceOf`.
  for (int y = 0; y < ink->height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      uint8_t here = x < ink->width ? ink->at(x, y) : 0;
      uint8_t left = x > 0 ? ink->at(x - 1, y) : 0;
      out.level[static_cast<size_t>(y) * static_cast<size_t>(out.width) + static_cast<size_t>(x)] =
          std::max(here, left);
    }
  }
  *ink = std::move(out);
}

bool IsFullWidth(uint32_t code, CodeKind kind) {
  // Two-byte codes count as full-width whatever character they name, whereas UTF-16 units are
  // judged by range. A Greek letter is therefore full-width as a Shift-JIS code but not as a
  // UTF-16 unit.
  if (kind == CodeKind::ShiftJis) return code > 0xFF;
  if (code < 0x1100) return false;
  if (code >= 0xFF61 && code <= 0xFFDC) return false;  // half-width forms
  if (code >= 0xFFE8 && code <= 0xFFEE) return false;
  return true;
}

// The face fontconfig finds for a request.
struct FaceChoice {
  std::string file;
  int index = 0;
  std::string family;
  int weight = 400;  // OpenType scale
  bool italic = false;
};

// Asks fontconfig for its closest match, so a name that is not installed normally yields a
// substitute rather than a failure. Weight and slant are wishes as well; `out` reports what the
// chosen face really has, and `create` makes up the difference.
bool FindFace(const std::string& utf8Face, int weight, bool italic, int charset, FaceChoice* out) {
  if (!FontconfigReady()) return false;
  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr) return false;
  // A named face with any other character set gets no language wish, which leaves the name to
  // decide. Only the default face falls back to Japanese.
  const char* lang = charset == kHangeulCharset ? "ko" : charset == kShiftJisCharset ? "ja" : nullptr;
  if (utf8Face.empty()) {
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("monospace"));
    if (lang == nullptr) lang = "ja";
  } else {
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(utf8Face.c_str()));
  }
  if (lang != nullptr) FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(lang));
  // Fontconfig has a weight scale of its own, so the value is converted here and converted back
  // when the match is read.
  FcPatternAddDouble(pattern, FC_WEIGHT, FcWeightFromOpenTypeDouble(weight));
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // Both substitutions must come before the match: they apply the user's configuration and fill in
  // the properties the pattern leaves open.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (match == nullptr) return false;

  bool ok = false;
  FcChar8* file = nullptr;
  if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr) {
    // The file name alone decides success. Other properties the match lacks keep the defaults of
    // `FaceChoice`.
    ok = true;
    // These strings belong to `match`, so they are copied before it is destroyed.
    out->file = reinterpret_cast<const char*>(file);
    int index = 0;
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) out->index = index;
    FcChar8* family = nullptr;
    if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch && family != nullptr) {
      out->family = reinterpret_cast<const char*>(family);
    }
    double faceWeight = 0;
    if (FcPatternGetDouble(match, FC_WEIGHT, 0, &faceWeight) == FcResultMatch) {
      out->weight = static_cast<int>(FcWeightToOpenTypeDouble(faceWeight));
    }
    int slant = FC_SLANT_ROMAN;
    if (FcPatternGetInteger(match, FC_SLANT, 0, &slant) == FcResultMatch) out->italic = slant != FC_SLANT_ROMAN;
  }
  FcPatternDestroy(match);
  return ok;
}

// The widest unscaled advance among the characters of the Basic
// Multilingual Plane that the face maps (the only ones asked for).
int WidestAdvance(FT_Face face, const std::string& key) {
  // The walk below may visit tens of thousands of characters, so its result is kept per face. It
  // is in font units and so serves fonts of every height.
  auto found = g_widestAdvance.find(key);
  if (found != g_widestAdvance.end()) return found->second;
  FT_Fixed widest = 0;
  FT_UInt glyph = 0;
  FT_ULong code = FT_Get_First_Char(face, &glyph);
  // FreeType hands out codes in ascending order and reports glyph 0 at the end, so the first code
  // above 0xFFFF can end the walk.
  while (glyph != 0 && code <= 0xFFFF) {
    FT_Fixed advance = 0;
    if (FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &advance) == 0) widest = std::max(widest, advance);
    code = FT_Get_Next_Char(face, code, &glyph);
  }
  // Reached when the face maps no character or none reports an advance; the face's own stated
  // maximum stands in.
  if (widest == 0) widest = face->max_advance_width;
  int value = static_cast<int>(std::min<FT_Fixed>(widest, 0x7FFF));
  g_widestAdvance[key] = value;
  return value;
}

}  // namespace

struct Font::Impl {
  // Owned here. It stays null when opening fails, which the destructor allows for.
  FT_Face face = nullptr;
  std::string family;
  int unitsPerEm = 1;
  int ppem = 1;
  int ascent = 0;
  int height = 0;
  int emTop = 0;  // the em square's top row in the cell
  bool bold = false;
  bool oblique = false;
  bool vertical = false;

  ~Impl() {
    if (face != nullptr) FT_Done_Face(face);
  }

  uint32_t unicodeOf(uint32_t code, CodeKind kind) const {
    return kind == CodeKind::ShiftJis ? text::sjisCodeToUnicode(code & 0xFFFF) : (code & 0xFFFF);
  }

  // Glyph 0 is the missing-glyph shape. A code without a Unicode value and a character the face
  // does not map both end there.
  FT_UInt glyphOf(uint32_t code, CodeKind kind) const {
    uint32_t unicode = unicodeOf(code, kind);
    return unicode == 0 ? 0 : FT_Get_Char_Index(face, unicode);
  }

  // Scales the design advance rather than reading the loaded glyph's, so measuring needs no
  // rendering and agrees with drawing. An advance of 500 in an em of 1000 at ppem 16 gives 8, or 9
  // when bold.
  int advanceOf(FT_UInt glyph) const {
    FT_Fixed unscaled = 0;
    if (FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &unscaled) != 0) unscaled = 0;
    return static_cast<int>(RoundDiv(static_cast<int64_t>(unscaled) * ppem, unitsPerEm)) + (bold ? 1 : 0);
  }

  bool rotates(uint32_t code, CodeKind kind) const { return vertical && IsFullWidth(code, kind); }

  // Renders the character upright: false when FreeType fails.
  bool renderUpright(FT_UInt glyph, bool grey, Ink* ink) const {
    FT_Int32 flags = grey ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO;
    // A bitmap stored in the face cannot be sheared, so an oblique font has to load the outline.
    if (oblique) flags |= FT_LOAD_NO_BITMAP;
    if (FT_Load_Glyph(face, glyph, flags) != 0) return false;
    FT_GlyphSlot slot = face->glyph;
    if (oblique && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
      // Moves each point right by about 0.21 of its height above the baseline: 100 units up shifts
      // by 21, while points on the baseline stay put.
      FT_Matrix shear{0x10000, kObliqueShear, 0, 0x10000};
      FT_Outline_Transform(&slot->outline, &shear);
    }
    // A stored bitmap arrives ready made; only the other formats need rendering.
    if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
        FT_Render_Glyph(slot, grey ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0) {
      return false;
    }
    const FT_Bitmap& bitmap = slot->bitmap;
    *ink = Ink{};
    ink->left = slot->bitmap_left;
    ink->top = slot->bitmap_top;
    ink->width = static_cast<int>(bitmap.width);
    ink->height = static_cast<int>(bitmap.rows);
    ink->level.assign(static_cast<size_t>(ink->width) * static_cast<size_t>(ink->height), 0);
    for (int y = 0; y < ink->height; ++y) {
      // Rows are stepped by `pitch`, not by width, because they may be padded.
      const unsigned char* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
      for (int x = 0; x < ink->width; ++x) {
        int v = 0;
        if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
          // Eight pixels share a byte, the leftmost in the highest bit: x = 10 is byte 1, mask
          // 0x20.
          v = (row[x >> 3] & (0x80 >> (x & 7))) != 0 ? kFullLevel : 0;
        } else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
          int grays = bitmap.num_grays > 1 ? bitmap.num_grays - 1 : 255;
          // Rounded scaling from 0..grays to 0..16. With grays = 255, coverage 7 gives 0, 8 gives
          // 1, 128 gives 8 and 255 gives 16.
          v = (row[x] * kFullLevel + grays / 2) / grays;
        }
        // A monochrome request keeps every pixel that is at least half covered.
        if (!grey) v = v >= kFullLevel / 2 ? kFullLevel : 0;
        ink->level[static_cast<size_t>(y) * static_cast<size_t>(ink->width) + static_cast<size_t>(x)] =
            static_cast<uint8_t>(v);
      }
    }
    // Trimmed before it is made bold: the doubled last column is inked too, so the wider map needs
    // no second trim.
    Trim(ink);
    if (bold) Embolden(ink);
    return true;
  }

  // The upright glyph turned a quarter turn counter-clockwise about its
  // column: the em square, centred in a column as wide as the font is high,
  // becomes a box `advance` wide and `height` high.
  Ink rotate(const Ink& upright, int advance) const {
    if (upright.blank()) return upright;
    // Centres the advance in the column: height 16 and advance 12 leave 2 pixels on each side. It
    // goes negative for a glyph wider than the font is high.
    const int off = (height - advance) / 2;
    // A pixel at (x, y) of the upright cell (y from the cell's top) lands at
    // (y - emTop, height - 1 - x - off) of the turned cell.
    const int cellY0 = ascent - upright.top;
    Ink out;
    out.width = upright.height;
    out.height = upright.width;
    // Distance below the em's top becomes distance from the pen. With ascent 14, emTop 0 and
    // upright.top 12, the ink starts in cell row 2 and so lands 2 pixels right of the pen.
    out.left = cellY0 - emTop;
    const int lastX = upright.left + upright.width - 1;
    // The rightmost upright column becomes the top row. With height 16, off 0, left 1 and width
    // 13, lastX is 13 and the top row is 2; at ascent 14 that makes `top` 12.
    const int outTopRow = height - 1 - lastX - off;
    out.top = ascent - outTopRow;
    out.level.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height), 0);
    for (int y = 0; y < upright.height; ++y) {
      for (int x = 0; x < upright.width; ++x) {
        // Upright rows turn into columns from left to right, and the last upright column becomes
        // row 0.
        int ox = y;
        int oy = upright.width - 1 - x;
        out.level[static_cast<size_t>(oy) * static_cast<size_t>(out.width) + static_cast<size_t>(ox)] =
            upright.at(x, y);
      }
    }
    return out;
  }

  // The caller must hold `g_libraryMutex`, since the face's slot is overwritten. Turning comes
  // last, so the bold doubling still runs along the character's own horizontal. `advance` stays
  // that of the upright glyph.
  bool render(uint32_t code, CodeKind kind, bool grey, Ink* ink, int* advance) const {
    FT_UInt glyph = glyphOf(code, kind);
    *advance = advanceOf(glyph);
    if (!renderUpright(glyph, grey, ink)) return false;
    if (rotates(code, kind)) *ink = rotate(*ink, *advance);
    return true;
  }
};

Font::Font(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {
  // `maxCharWidth` is still 0 after this; `create` fills it in.
  metrics_.height = impl_->height;
  metrics_.ascent = impl_->ascent;
  vertical_ = impl_->vertical;
}

// Defined here because destroying `impl_` needs the complete `Impl`.
Font::~Font() = default;

// The text belongs to the font and is gone once the font is destroyed.
const char* Font::familyName() const { return impl_->family.c_str(); }

Font* Font::create(const FontRequest& request) {
  if (fault::fails("gdi.createFont")) return nullptr;
  int height = request.height == 0 ? kDefaultCellHeight : request.height;
  // Tested on both sides before any arithmetic, so negating the height further down cannot
  // overflow.
  if (height > kMaxFontHeight || height < -kMaxFontHeight) return nullptr;

  std::string sjisFace;
  // Reads at most 255 bytes of the name, even when no terminator comes sooner.
  if (request.face != nullptr) sjisFace.assign(request.face, strnlen(request.face, kMaxFaceBytes));
  const bool vertical = !sjisFace.empty() && sjisFace[0] == '@';
  // The mark is taken off because fontconfig must see the plain name. A lone "@" leaves an empty
  // name, which means the default face in its vertical form.
  if (vertical) sjisFace.erase(0, 1);
  const int weight = request.weight <= 0 ? 400 : std::min(request.weight, 1000);

  // Declared before `impl`, so on an early return the face is released while the lock is still
  // held.
  std::lock_guard lock(g_libraryMutex);
  FT_Library library = Library();
  if (library == nullptr) return nullptr;
  FaceChoice choice;
  if (!FindFace(text::sjisToUtf8(sjisFace), weight, request.italic, request.charset, &choice)) return nullptr;

  auto impl = std::make_unique<Impl>();
  if (FT_New_Face(library, choice.file.c_str(), choice.index, &impl->face) != 0) {
    impl->face = nullptr;
    return nullptr;
  }
  FT_Face face = impl->face;
  // The sizes below divide by the em, and any height may be asked for, so faces with only fixed
  // bitmaps are refused.
  if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) return nullptr;

  // Cell extent above and below the baseline, in font units.
  int above = face->ascender;
  // FreeType gives the descender as a negative number; here it is a positive depth.
  int below = -face->descender;
  int emAbove = face->ascender;
  int emBelow = -face->descender;
  // The OS/2 table's figures are preferred: its win pair bounds the cell and its typo pair places
  // the em square. Each pair is taken only when its extent is positive, otherwise the face's
  // general ascender and descender stay.
  if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)); os2 != nullptr) {
    if (os2->usWinAscent + os2->usWinDescent > 0) {
      above = os2->usWinAscent;
      below = os2->usWinDescent;
    }
    if (os2->sTypoAscender - os2->sTypoDescender > 0) {
      emAbove = os2->sTypoAscender;
      emBelow = -os2->sTypoDescender;
    }
  }
  if (above + below <= 0) {
    // With no usable extent the em is split four to one: 1000 units give 800 above and 200 below.
    above = face->units_per_EM * 4 / 5;
    below = face->units_per_EM - above;
  }
  if (emAbove + emBelow <= 0) {
    emAbove = above;
    emBelow = below;
  }
  const int upem = face->units_per_EM;
  Impl& f = *impl;
  f.unitsPerEm = upem;
  if (height > 0) {
    // The cell is given, so the em is worked out from it. With height 16, 880 above, 220 below and
    // an em of 1000, ppem is 16000 / 1100, rounded to 15, and the ascent is 13. The lower limit of
    // 1 keeps tiny cells from asking for size 0.
    f.ppem = static_cast<int>(std::max<int64_t>(1, RoundDiv(int64_t{height} * upem, above + below)));
    f.height = height;
    f.ascent = static_cast<int>(std::clamp<int64_t>(RoundDiv(int64_t{above} * f.ppem, upem), 0, height));
  } else {
    // The em is given, so the cell follows from it. With -16 and the same face, the ascent is 14,
    // the depth 4 and the height 18.
    f.ppem = -height;
    f.ascent = static_cast<int>(RoundDiv(int64_t{above} * f.ppem, upem));
    f.height = f.ascent + static_cast<int>(RoundDiv(int64_t{below} * f.ppem, upem));
  }
  // With ascent 14, ppem 16 and an em split 800 to 200, the em reaches 13 rows above the baseline,
  // so it starts at row 1. `rotate` measures from there.
  f.emTop = f.ascent - static_cast<int>(RoundDiv(int64_t{emAbove} * f.ppem, emAbove + emBelow));
  // Has to precede any glyph loading at this size; a width of 0 means the same as the height.
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(f.ppem)) != 0) return nullptr;
  f.family = choice.family;
  // Bold and slant are imitated only where the chosen face lacks them: weight 700 on a 400 face is
  // doubled, on a 700 face it is drawn as it is.
  f.bold = weight >= kBoldWeight && choice.weight < kBoldWeight;
  f.oblique = request.italic && !choice.italic;
  f.vertical = vertical;

  const int widest = WidestAdvance(face, choice.file + "#" + std::to_string(choice.index));
  // The caller owns the result. `impl` is empty from here on, so the next statement goes through
  // `font->impl_`.
  Font* font = new Font(std::move(impl));
  font->metrics_.maxCharWidth =
      static_cast<int>(RoundDiv(int64_t{widest} * font->impl_->ppem, upem)) + (font->impl_->bold ? 1 : 0);
  return font;
}

void Font::charExtent(uint32_t code, CodeKind kind, int* width, int* height) const {
  std::lock_guard lock(g_libraryMutex);
  // Either pointer may be null when that measure is not wanted. A turned character reports its
  // upright advance.
  if (width != nullptr) *width = impl_->advanceOf(impl_->glyphOf(code, kind));
  if (height != nullptr) *height = impl_->height;
}

bool Font::drawChar(const TextTarget& target, int x, int y, uint32_t code, CodeKind kind, uint8_t ink,
                    uint8_t background, bool opaque, const Rect& clip) const {
  if (target.bitCount != 1 && target.bitCount != 8) return false;
  Ink glyph;
  int advance = 0;
  {
    // The lock covers rendering only; `glyph` is a copy of its own, so the pixels are written
    // without holding up other fonts.
    std::lock_guard lock(g_libraryMutex);
    if (!impl_->render(code, kind, false, &glyph, &advance)) return false;
  }
  // Limits the clip to the target, so no later step can leave the pixel memory. When the two do
  // not meet, nothing is drawn and the result is still true.
  Rect bounds{std::max(clip.left, 0), std::max(clip.top, 0), std::min(clip.right, target.width),
              std::min(clip.bottom, target.height)};
  auto put = [&](int px, int py, uint8_t value) {
    if (px < bounds.left || px >= bounds.right || py < bounds.top || py >= bounds.bottom) return;
    uint8_t* row = target.top + static_cast<ptrdiff_t>(py) * target.pitch;
    if (target.bitCount == 8) {
      row[px] = value;
    } else if (value != 0) {
      // Changes one bit and keeps the other seven pixels of the byte.
      row[px >> 3] = static_cast<uint8_t>(row[px >> 3] | (0x80 >> (px & 7)));
    } else {
      row[px >> 3] = static_cast<uint8_t>(row[px >> 3] & ~(0x80 >> (px & 7)));
    }
  };
  // The background goes first, or it would wipe out the ink. It covers advance by height only, so
  // ink that hangs over that box is drawn on what was there before.
  if (opaque) {
    // Worked out in 64 bits, so a pen position near the int limit does not wrap round.
    const int64_t right = std::min<int64_t>(int64_t{x} + advance, bounds.right);
    const int64_t bottom = std::min<int64_t>(int64_t{y} + impl_->height, bounds.bottom);
    for (int64_t py = std::max(y, bounds.top); py < bottom; ++py) {
      for (int64_t px = std::max(x, bounds.left); px < right; ++px)
        put(static_cast<int>(px), static_cast<int>(py), background);
    }
  }
  const int64_t originX = int64_t{x} + glyph.left;
  // With y 10, ascent 14 and glyph.top 12, the first inked row is 12.
  const int64_t originY = int64_t{y} + impl_->ascent - glyph.top;
  for (int gy = 0; gy < glyph.height; ++gy) {
    const int64_t py = originY + gy;
    if (py < bounds.top || py >= bounds.bottom) continue;
    for (int gx = 0; gx < glyph.width; ++gx) {
      const int64_t px = originX + gx;
      if (glyph.at(gx, gy) != 0 && px >= bounds.left && px < bounds.right) {
        put(static_cast<int>(px), static_cast<int>(py), ink);
      }
    }
  }
  return true;
}

// Meant to be called twice: with a null buffer to learn the size, then with memory for it. Both
// calls render the glyph afresh.
int64_t Font::glyphBitmap(uint32_t code, CodeKind kind, GlyphFormat format, GlyphMetrics* metrics, void* buffer,
                          size_t bufferSize) const {
  if (fault::fails("gdi.glyphOutline")) return -1;
  Ink glyph;
  int advance = 0;
  {
    std::lock_guard lock(g_libraryMutex);
    if (!impl_->render(code, kind, format == GlyphFormat::Gray17, &glyph, &advance)) return -1;
  }
  GlyphMetrics m;
  m.cellIncX = advance;
  // A space, for example, succeeds with 0 bytes: its metrics carry the real advance and the
  // default 1 x 1 box.
  if (glyph.blank()) {
    if (metrics != nullptr) *metrics = m;
    return 0;
  }
  m.blackBoxWidth = glyph.width;
  m.blackBoxHeight = glyph.height;
  m.originX = glyph.left;
  m.originY = glyph.top;
  // Filled in before the buffer is looked at, so a size query and a buffer that is too small get
  // the metrics as well.
  if (metrics != nullptr) *metrics = m;
  // Rounds rows up to whole groups of 4 bytes: a width of 33 takes 8 bytes in Mono and 36 in
  // Gray17.
  const size_t stride = format == GlyphFormat::Mono ? static_cast<size_t>((glyph.width + 31) / 32) * 4
                                                    : static_cast<size_t>((glyph.width + 3) / 4) * 4;
  const size_t size = stride * static_cast<size_t>(glyph.height);
  if (buffer == nullptr) return static_cast<int64_t>(size);
  if (bufferSize < size) return -1;
  auto* out = static_cast<uint8_t*>(buffer);
  // Clears the row padding, and lets the Mono loop set bits without ever clearing one.
  std::memset(out, 0, size);
  for (int y = 0; y < glyph.height; ++y) {
    uint8_t* row = out + stride * static_cast<size_t>(y);
    for (int x = 0; x < glyph.width; ++x) {
      uint8_t v = glyph.at(x, y);
      if (format == GlyphFormat::Gray17) {
        row[x] = v;
      } else if (v != 0) {
        row[x >> 3] = static_cast<uint8_t>(row[x >> 3] | (0x80 >> (x & 7)));
      }
    }
  }
  return static_cast<int64_t>(size);
}

}  // namespace platform::gdi
