// Font handles: the table of 40 fonts in the graphics manager's state,
// creation up to the glyph cache, deletion, re-creation after a device loss,
// the default font and its settings, and the small queries.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/font/font.h"
#include "engine/font/font_record.h"
#include "engine/font/glyph_cache.h"
#include "engine/font/glyph_source.h"
#include "engine/graphics/d3d_services.h"
#include "engine/graphics/ddraw_services.h"
#include "engine/base/engine_handle.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/graphics_manager.h"
#include "engine/base/app_log.h"
#include "engine/graphics/screen.h"

namespace {

// GDI character sets by charset index; index 2 also means UTF-16 strings.
constexpr int FontCharsetTable[3] = {platform::gdi::kDefaultCharset, platform::gdi::kShiftJisCharset,
                                     platform::gdi::kHangeulCharset};
// Has to equal the length of FontCharsetTable, as CreateFontToHandle checks the index against it
// before BuildFont reads the table.
constexpr int kCharsetIndexCount = 3;

FontHandleTable& Fonts() { return GraphicsManager().fonts; }

int FontHandleOf(int slot, int check) { return MakeEngineHandle(kHandleFont, check, slot); }

// Creating fonts needs a running graphics system with its DirectDraw object; callers return -1
// before touching the font table.
bool GraphicsUnavailable() { return IsGraphicsStopped() != 0 || GetDirectDrawObject() == nullptr; }

// 1 when the texture formats for glyphs are exactly 4-4-4-4 with alpha and
// 1-5-5-5 for alpha tests.
bool TextureGlyphFormatsFit() {
  GraphCreateSettings alphaCh{};
  alphaCh.backEnd = 1;
  alphaCh.alphaChFlag = 1;
  alphaCh.colorBitDepth = 16;
  GraphCreateSettings alphaTest{};
  alphaTest.backEnd = 1;
  alphaTest.alphaTestFlag = 1;
  alphaTest.colorBitDepth = 16;
  const PixelFormat* a = GetTexPixelFormat(GetTexFormatKind(&alphaCh));
  const PixelFormat* t = GetTexPixelFormat(GetTexFormatKind(&alphaTest));
  if (a == nullptr || t == nullptr) return false;
  // A depth of 16 bits alone would also admit layouts such as 5-6-5, so each channel width is
  // compared.
  return a->bitsPerPixel == 16 && a->alphaWidth == 4 && a->redWidth == 4 && a->greenWidth == 4 && a->blueWidth == 4 &&
         t->bitsPerPixel == 16 && t->alphaWidth == 1 && t->redWidth == 5 && t->greenWidth == 5 && t->blueWidth == 5;
}

// Decides between a texture cache and a DIB cache for a new font. The answer is stored in the
// record at creation, so a later change of these settings reaches a font only when it is made
// again.
bool ChooseTextureCache() {
  const GraphicsManagerState& g = GraphicsManager();
  if (g.noTextureFontCache != 0 || g.drawScreen.use3D == 0) return false;
  if (g.direct3DUsable == 0 && IsSoftwareOnlyMode() == 1) return false;
  // Without a device (Direct3D ended or released) no texture graph can be
  // made, and a failed graph ends the program.
  if (GetCurrentD3DDevice() == nullptr) return false;
  return TextureGlyphFormatsFit();
}

GlyphSource* MakeGlyphSource(const char* face, int size, int thickness, int charset) {
  platform::gdi::FontRequest request;
  request.face = face;
  request.height = size;
  // Thickness counts in hundreds of GDI weight: 6 gives 600, and 12 would give 1200 but is held at
  // 1000. The product is taken in 64 bits so that a huge thickness cannot overflow before the
  // clamp.
  request.weight = static_cast<int>(std::clamp<int64_t>(int64_t{thickness} * 100, 0, 1000));
  request.charset = charset;
  return CreateGlyphSource(request);
}

// Copies a face name into a buffer of `size` bytes, cut to fit.
void CopyFace(char* out, size_t size, const char* face) {
  // A null face counts as empty. At most size - 1 bytes are looked at, which leaves room for the
  // terminator: a 128-byte buffer takes 127 bytes of name.
  size_t n = face == nullptr ? 0 : strnlen(face, size - 1);
  if (n > 0) std::memcpy(out, face, n);
  out[n] = '\0';
}

// Steps of creation after the record is in its slot: the font with its
// fall-backs, the cell, and the glyph cache with the work screen.  -1 after
// logging why.
int BuildFont(FontRecord* f, int handle, int charsetIndex) {
  const int size = f->size;
  const int thickness = f->thickness;
  if (f->face[0] != '\0') {
    f->font = MakeGlyphSource(f->face, size, thickness, FontCharsetTable[charsetIndex]);
    // A face may not exist in the requested character set, so the default set and then Shift-JIS
    // are tried before giving up.
    if (f->font == nullptr) f->font = MakeGlyphSource(f->face, size, thickness, platform::gdi::kDefaultCharset);
    if (f->font == nullptr) f->font = MakeGlyphSource(f->face, size, thickness, platform::gdi::kShiftJisCharset);
    if (f->font == nullptr) return WriteAppLog("指定のフォントの作成に失敗しました\n");
  } else {
    f->font = MakeGlyphSource(nullptr, size, thickness, FontCharsetTable[charsetIndex]);
    if (f->font == nullptr) f->font = MakeGlyphSource(nullptr, size, thickness, platform::gdi::kDefaultCharset);
    if (f->font == nullptr) return WriteAppLog("フォントの作成に失敗しました\n");
  }
  // GDI marks the vertical variant of a face with a leading '@'.
  f->vertical = f->face[0] == '@' ? 1 : 0;
  const platform::gdi::FontMetrics metrics = f->font->metrics();
  f->ascent = metrics.ascent;
  f->fontHeight = metrics.height;
  f->cell = FontCellSize(metrics, f->fontType);
  if (f->textureCache != 0) {
    // A cache graph that cannot be made leaves the font a DIB cache.
    const int texture = SetUpTextureFontCache(f, handle);
    // Only 1 goes on to the DIB cache below. Any other result, 0 for success included, is final,
    // and the DIB steps are skipped.
    if (texture != 1) return texture;
  }
  if (SetUpDibFontCache(f) != 0) return -1;
  // Marking the work screen as lost makes EnsureFontCacheSurfaces create it for the first time.
  // That call finds the record through its handle, which is why the record must already be in the
  // table.
  f->workScreenLost = 1;
  if (EnsureFontCacheSurfaces(handle) != 0) return WriteAppLog("フォント用描画スクリーンの作成に失敗しました\n");
  return 0;
}

}  // namespace

FontRecord* GetFontRecord(int font) { return Fonts().Get(font); }

int IsValidFontHandle(int font) { return GetFontRecord(font) != nullptr ? 1 : 0; }

// Makes a font in a given slot, or in a free one when slot is -1, and returns its handle or -1. A
// size, thickness or type of -1 means the default. A check other than -1 is used as it stands,
// which lets RecreateAllFontHandles give a font back its old handle value.
int CreateFontToHandle(const char* face, int size, int thickness, int fontType, int charsetIndex, int slot, int check) {
  if (GraphicsUnavailable()) return -1;
  if (fontType == -1) fontType = kDefaultFontType;
  if (size == -1) size = kDefaultFontSize;
  if (thickness == -1) thickness = kDefaultFontThickness;
  // The index later selects from FontCharsetTable, so it must be 0 to 2 here.
  if (charsetIndex < 0 || charsetIndex >= kCharsetIndexCount) return WriteAppLog("フォントの作成に失敗しました\n");

  FontHandleTable& table = Fonts();
  if (slot == -1) {
    // Fonts take the first free slot, not the one after the highest in use.
    slot = table.FirstFreeSlot();
    if (slot < 0) return WriteAppLogFormat("作成できるフォントハンドル数 %d の限界を超えました", kFontMax);
  } else if (slot < 0 || slot >= kFontMax || table.slots[slot] != nullptr) {  // a font made again in its slot
    return -1;
  }

  auto* f = static_cast<FontRecord*>(std::calloc(1, sizeof(FontRecord)));
  if (f == nullptr) return WriteAppLog("フォント管理用メモリ領域の確保に失敗しました\n");
  const int handle = check == -1 ? table.Insert(slot, f) : table.InsertWithCheck(slot, f, check);
  // The zeroed record would look as if it owned surfaces with handle 0. Both are set to -1 before
  // anything can fail, because DeleteFontHandle frees whatever is not -1.
  f->workScreen = -1;
  f->cacheGraph = -1;

  // Done before the type is stored, since the cell size and the cache layout follow from it: on an
  // 8-bit screen type 3 becomes 1, edged only.
  if (GetScreenBitDepth() == 8) fontType &= ~kFontTypeAntialias;
  f->size = size;
  f->thickness = thickness;
  f->fontType = fontType;
  f->textureCache = ChooseTextureCache() ? 1 : 0;
  f->charsetIndex = charsetIndex;

  CopyFace(f->face, sizeof f->face, face);
  if (BuildFont(f, handle, charsetIndex) != 0) {
    // With check set to 0, the handle built from the slot and 0 matches the record, and the usual
    // deletion cleans up a half-built font.
    f->check = 0;
    DeleteFontHandle(FontHandleOf(slot, 0));
    return -1;
  }
  ClearFontCacheRecord(f);
  f->deleteNotify = nullptr;
  return handle;
}

// Frees what the font owns, then its slot and the record. Pieces that were never made are skipped,
// so it also serves a creation that failed midway.
int DeleteFontHandle(int font) {
  FontRecord* f = GetFontRecord(font);
  if (f == nullptr) return -1;
  FreeGraphImagePixels(&f->glyphImage);
  FreeGraphImagePixels(&f->verticalImage);
  // The graph and the work screen were given addresses of flags inside this record, so both must
  // go before the record is freed.
  if (f->cacheGraph != -1) {
    DeleteGraphHandle(f->cacheGraph, 0);
    f->cacheGraph = -1;
  }
  ReleaseDibFontCache(f);
  delete f->font;
  f->font = nullptr;
  if (f->workScreen != -1) {
    DeleteBmpData(f->workScreen);
    f->workScreen = -1;
  }
  // Tells the owner that the handle is dead; this also happens when the font is only being made
  // again.
  if (f->deleteNotify != nullptr) *f->deleteNotify = 1;
  Fonts().Remove(EngineHandleSlot(font));
  std::free(f);
  return 0;
}

// Registers an int that is set to 0 now and to 1 when the font is deleted. It must outlive the
// font or be replaced first; null ends the notification. A font made again starts without one.
int SetFontDeleteNotify(int font, int* notify) {
  FontRecord* f = GetFontRecord(font);
  if (f == nullptr) return -1;
  f->deleteNotify = notify;
  if (notify != nullptr) *notify = 0;
  return 0;
}

// Deletes every font and makes the default font anew, with its former settings if it existed.
// Handles held by callers are invalid afterwards.
int InitFontSystem() {
  if (GraphicsUnavailable()) return -1;
  WriteAppLog("フォントの初期化を行います\n");
  AppLogIndentIn();
  FontHandleTable& table = Fonts();

  // The default font keeps its settings across the re-start.
  bool keep = false;
  char face[kFontFaceSize] = {};
  int size = kDefaultFontSize;
  int thickness = kDefaultFontThickness;
  int fontType = kDefaultFontType;
  int charsetIndex = kDefaultCharsetIndex;
  if (const FontRecord* d = GetFontRecord(table.defaultFont); d != nullptr) {
    keep = true;
    // Copied out because the loop below frees the record that these values come from.
    CopyFace(face, sizeof face, d->face);
    size = d->size;
    thickness = d->thickness;
    fontType = d->fontType;
    charsetIndex = d->charsetIndex;
  }
  for (int slot = 0; slot < kFontMax; ++slot) {
    if (table.slots[slot] != nullptr) DeleteFontHandle(FontHandleOf(slot, table.slots[slot]->check));
  }
  table.defaultFont = CreateFontToHandle(keep ? face : "", size, thickness, fontType, charsetIndex, -1, -1);

  AppLogIndentOut();
  WriteAppLog("フォントの初期化は正常に終了しました\n");
  return 0;
}

// InitFontSystem clears the whole table and leaves just the default font, which is then deleted
// here.
int TermFontSystem() {
  InitFontSystem();
  DeleteFontHandle(Fonts().defaultFont);
  return 0;
}

// Makes each font again in its own slot with its old check value, so handles held by callers, the
// default font's among them, keep their value.
int RecreateAllFontHandles() {
  FontHandleTable& table = Fonts();
  for (int slot = 0; slot < kFontMax; ++slot) {
    const FontRecord* f = table.slots[slot];
    if (f == nullptr) continue;
    char face[kFontFaceSize];
    // The settings are copied first, since DeleteFontHandle frees the record they are read from.
    CopyFace(face, sizeof face, f->face);
    const int check = f->check;
    const int fontType = f->fontType;
    const int size = f->size;
    const int thickness = f->thickness;
    const int charsetIndex = f->charsetIndex;
    DeleteFontHandle(FontHandleOf(slot, check));
    CreateFontToHandle(face, size, thickness, fontType, charsetIndex, slot, check);
  }
  return 0;
}

// Brings the default font in line with the settings in the table. If type, size, thickness and
// character set already match it does nothing; otherwise the font is replaced and its handle may
// change.
int SyncDefaultFont() {
  FontHandleTable& table = Fonts();
  // A setting of -1 stands for the built-in default. It is resolved before comparing because the
  // record holds the resolved value: -1 for size matches a font of size 16.
  const int fontType = table.defaultFontType == -1 ? kDefaultFontType : table.defaultFontType;
  const int size = table.defaultSize == -1 ? kDefaultFontSize : table.defaultSize;
  const int thickness = table.defaultThickness == -1 ? kDefaultFontThickness : table.defaultThickness;
  const FontRecord* d = GetFontRecord(table.defaultFont);
  if (d != nullptr && d->fontType == fontType && d->size == size && d->thickness == thickness &&
      d->charsetIndex == table.defaultCharsetIndex) {
    return 0;
  }
  DeleteFontHandle(table.defaultFont);
  char face[kDefaultFaceSize];
  CopyFace(face, sizeof face, table.defaultFace);
  table.defaultFont = CreateFontToHandle(face, table.defaultSize, table.defaultThickness, table.defaultFontType,
                                         table.defaultCharsetIndex, -1, -1);
  return 0;
}

// Stores the new settings and lets SyncDefaultFont rebuild the font if they differ; -1 selects a
// built-in default.
int ResetDefaultFont(const char*, int size, int thickness) {
  if (GraphicsUnavailable()) return -1;
  Fonts().defaultSize = size;
  Fonts().defaultThickness = thickness;
  return SyncDefaultFont();
}

// Each output may be null to skip it. The face buffer must hold kFontFaceSize (256) bytes, since a
// name is cut only at that length.
int QueryFontSettings(char* faceOut, int* sizeOut, int* thicknessOut, int font) {
  const FontRecord* f = GetFontRecord(font);
  if (f == nullptr) return -1;
  if (faceOut != nullptr) CopyFace(faceOut, kFontFaceSize, f->face);
  if (sizeOut != nullptr) *sizeOut = f->size;
  if (thicknessOut != nullptr) *thicknessOut = f->thickness;
  return 0;
}

int GetStandardFontHandle() { return Fonts().defaultFont; }

int QueryFontSize(int font) {
  const FontRecord* f = GetFontRecord(font);
  return f == nullptr ? -1 : f->size;
}

int QueryDefaultFontSize() {
  // Settings changed since the last use are applied first, so the size returned is that of the
  // font now in force.
  SyncDefaultFont();
  return QueryFontSize(Fonts().defaultFont);
}
