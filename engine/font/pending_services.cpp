// Least forms of the font services until the fonts stand: no font exists;
// the default font's size is its initial setting.
#include "engine/font/font.h"

namespace {
constexpr int kDefaultFontSize = 16;
}

int InitFontSystem() { return 0; }
int TermFontSystem() { return 0; }
int RecreateAllFontHandles() { return 0; }
int IsValidFontHandle(int) { return 0; }
int GetStandardFontHandle() { return -1; }
int SyncDefaultFont() { return 0; }
int QueryFontSize(int) { return -1; }
int QueryDefaultFontSize() { return kDefaultFontSize; }
