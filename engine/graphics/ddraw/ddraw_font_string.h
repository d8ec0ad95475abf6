// The DirectDraw half's string slot: strings in a font handle drawn through
// the font's glyph cache into the draw target.
#pragma once

int G_DDraw_DrawFontString(int x, int y, const char* text, int color, int font, int edgeColor, int vertical);
