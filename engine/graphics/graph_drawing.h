// The image and text drawing calls of the game and the fonts: each checks the
// stopped flag, the draw area and the handle, waits while the window is
// inactive, and calls the slot of the graph's half of the drawing-operation
// table with the mask steps around it.
#pragma once

struct MovieRecord;

int DrawGraph(int x, int y, int handle, int transparent);
int DrawExtendGraph(int x1, int y1, int x2, int y2, int handle, int transparent);
int DrawMirroredGraph(int x, int y, int handle, int transparent);
int DrawGraphPart(int x, int y, int srcX, int srcY, int width, int height, int handle, int transparent, int mirror);
int FillGraphSolid(int handle, int red, int green, int blue, int alpha);
int DrawStringWithFont(int x, int y, const char* text, int color, int font, int edgeColor, int vertical);
int DrawStringDefault(int x, int y, const char* text, int color, int edgeColor);
int DrawLabeledNumberWithFont(int x, int y, const char* label, int value, int radix, int color, int font,
                              int edgeColor);
int DrawLabeledNumber(int x, int y, const char* label, int value, int radix, int color, int edgeColor);
int ShowMovieOverlay(int x, int y, int scale, MovieRecord* movie, int show);
