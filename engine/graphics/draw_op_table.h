// The drawing-operation table: two halves (0 = DirectDraw, 1 = Direct3D) of
// 55 typed slots each, numbered alike.  Every graph and drawing-state
// operation of the graphics core reaches a back end through it; a slot a back
// end does not fill answers 0 and does nothing.
#pragma once

#include <cstdint>

#include "engine/graphics/draw_screen_state.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/graph_image.h"
#include "engine/graphics/pixel_format.h"

namespace platform::gdi {
// Slots 5 to 7 take bitmaps by pointer only, so this declaration is enough and the header need not
// pull in the platform's bitmap code. A back end that looks inside a bitmap has to include the
// full class itself.
class Bitmap;
}

// Records of the back ends that some slots take; each is defined by the code
// that builds or reads it.
struct TexVertex;
// Slots 23 and 24 take these vertices before any transform, unlike the TexVertex of slots 21 and
// 22, which already holds screen positions. The matrices set through slots 47 to 49 therefore
// matter to this type and not to the other. The two also differ in size, 36 bytes against 28, so
// an array of one must never be passed as the other.
struct SceneVertex;
// Slot 41 takes an array of these with its length passed separately, because the pointer carries
// none. The colour inside is already a pixel value of the screen's format, so it has to be
// converted before the call.
struct PointRecord;
// Slot 42 takes an array of these plus its length. The end point is left out when drawing, so a
// line from x 10 to x 20 along one row covers 10 to 19, and joined lines do not draw their shared
// point twice.
struct LineRecord;
// One type serves the world, view and projection slots, 47 to 49, so the compiler cannot catch a
// matrix sent to the wrong one; only the slot's name tells them apart. It derives from the
// platform's matrix, and code that converts between the two needs the full definition from
// draw_records.h.
struct SceneMatrix;
// Slot 50 stores the values of the light at an index and slot 51 switches that index on or off, so
// the same index has to be used in both calls.
struct SceneLight;
// Slot 52 takes no index, unlike the light slots: there is one current material, and setting
// another replaces it.
struct SceneMaterial;

// This is also the fallback: DrawOps and InstallDrawOpTable test only for the Direct3D value, so
// any other number, for instance 7 or -1, selects this half. A wrong argument thus stays inside
// the two-element array but reads or replaces the DirectDraw slots.
constexpr int kDrawOpHalfDirectDraw = 0;
// The drawing-state operations call this half only while direct3DUsable is set, and before the
// DirectDraw half. Its empty form differs from the other in one slot: ResetGraphs answers -1
// instead of 0, which tells the caller that Direct3D is not started.
constexpr int kDrawOpHalfDirect3D = 1;
// Slots are numbered from 0, so the last one is 54. A static_assert in draw_op_table.cpp adds 1
// for each row of the list below and compares the sum with this value; adding or removing a row
// without changing it stops the build.
constexpr int kDrawOpSlotCount = 55;

// X(slot number, member name, parameter list) for every slot, in order.  The
// image slots 14, 15 and 17 take the rectangle they are cut to: null for the
// draw area, else a rectangle inside it.
#define DRAW_OP_SLOTS(X)                                                                                            \
  X(0, ResetGraphs, (DrawScreenState * state))                                                                      \
  X(1, CreateGraphStorage, (GraphRecord * graph))                                                                   \
  X(2, CreateSplitGraph, (GraphRecord * *graphs, int count, int across, int down, int pieceWidth, int pieceHeight)) \
  X(3, DeriveGraph, (GraphRecord * graph, int sourceX, int sourceY, int width, int height, GraphRecord* parent))    \
  X(4, DeleteGraphHandle, (GraphRecord * graph))                                                                    \
  X(5, TransferImageToGraph,                                                                                        \
    (const PixelFormat* bitmapFormat, platform::gdi::Bitmap* colorBitmap, platform::gdi::Bitmap* alphaBitmap,       \
     int sourceX, int sourceY, GraphRecord* graph, int sourceKind, const GraphImage* image,                         \
     const GraphImage* alphaImage))                                                                                 \
  X(6, TransferImagePartToGraph,                                                                                    \
    (const PixelFormat* bitmapFormat, platform::gdi::Bitmap* colorBitmap, platform::gdi::Bitmap* alphaBitmap,       \
     const Rect* sourceRect, int destX, int destY, GraphRecord* graph, int sourceKind, const GraphImage* image,     \
     const GraphImage* alphaImage))                                                                                 \
  X(7, TransferImageToSplitGraph,                                                                                   \
    (const PixelFormat* bitmapFormat, platform::gdi::Bitmap* colorBitmap, platform::gdi::Bitmap* alphaBitmap,       \
     GraphRecord** graphs, int count, int sourceKind, const GraphImage* image, const GraphImage* alphaImage))       \
  X(8, RestoreGraph, (GraphRecord * graph))                                                                         \
  X(9, RestoreAllGraphs, ())                                                                                        \
  X(10, SetFilterMode, (int mode))                                                                                  \
  X(11, SetBlendMode, (int mode, int param))                                                                        \
  X(12, Unused12, ())                                                                                               \
  X(13, SetDrawClipRect, (const Rect* area))                                                                        \
  X(14, DrawGraph, (int x, int y, GraphRecord* graph, int transparent, const Rect* clip))                           \
  X(15, DrawExtendGraph, (int x1, int y1, int x2, int y2, GraphRecord* graph, int transparent, const Rect* clip))   \
  X(16, DrawRotaGraph, (int x, int y, double scale, double angle, GraphRecord* graph, int transparent, int turn))   \
  X(17, DrawModiGraph,                                                                                              \
    (int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, GraphRecord* graph, int transparent,           \
     const Rect* clip))                                                                                             \
  X(18, DrawModiGraphFloat,                                                                                         \
    (float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, GraphRecord* graph,            \
     int transparent))                                                                                              \
  X(19, DrawTileMap,                                                                                                \
    (int x, int y, int columns, int rows, const int* map, int pitch, int reserved, GraphRecord** graphs,            \
     int transparent))                                                                                              \
  X(20, DrawTileGraph,                                                                                              \
    (int x1, int y1, int x2, int y2, int offsetX, int offsetY, double scale, double angle, GraphRecord* graph,      \
     int transparent))                                                                                              \
  X(21, DrawPrimitive,                                                                                              \
    (const TexVertex* vertices, int vertexCount, int primitiveType, GraphRecord* graph, int transparent))           \
  X(22, DrawIndexedPrimitive,                                                                                       \
    (const TexVertex* vertices, int vertexCount, int primitiveType, const uint16_t* indices, int indexCount,        \
     GraphRecord* graph, int transparent))                                                                          \
  X(23, DrawScenePrimitive,                                                                                         \
    (const SceneVertex* vertices, int vertexCount, int primitiveType, GraphRecord* graph, int transparent))         \
  X(24, DrawSceneIndexedPrimitive,                                                                                  \
    (const SceneVertex* vertices, int vertexCount, int primitiveType, const uint16_t* indices, int indexCount,      \
     GraphRecord* graph, int transparent))                                                                          \
  X(25, FillGraphSolid, (GraphRecord * graph, int red, int green, int blue, int alpha))                             \
  X(26, GetDrawScreenGraph, (int x1, int y1, int x2, int y2, GraphRecord* graph, int clientFlag))                   \
  /* A screen lock passes the screen code (-4 to -2) and a null graph. */                                           \
  X(27, LockGraph, (int screen, GraphRecord* graph, int* pitch, void** pixels))                                     \
  X(28, UnlockGraph, (int screen, GraphRecord* graph))                                                              \
  X(29, SetDrawTarget, (int target))                                                                                \
  X(30, SetTransparentColor, (GraphRecord * graph, int red, int green, int blue))                                   \
  X(31, SetGraphZBuffer, (GraphRecord * graph, int on))                                                             \
  X(32, GetGraphPixelFormat, (PixelFormat * out, const GraphCreateSettings* settings))                              \
  X(33, ClearDrawTarget, ())                                                                                        \
  X(34, DrawFillBox, (int x1, int y1, int x2, int y2, int color))                                                   \
  X(35, DrawLine, (int x1, int y1, int x2, int y2, int color))                                                      \
  X(36, DrawRectOutline, (int x1, int y1, int x2, int y2, int color))                                               \
  X(37, DrawCircle, (int x, int y, int r, int color, int fill))                                                     \
  X(38, DrawOval, (int x, int y, int rx, int ry, int color, int fill))                                              \
  X(39, DrawTriangleShape, (int x1, int y1, int x2, int y2, int x3, int y3, int color, int fill))                   \
  X(40, DestPixel, (int x, int y, int color))                                                                       \
  X(41, DrawPixel, (const PointRecord* points, int count))                                                          \
  X(42, DrawLineList, (const LineRecord* lines, int count))                                                         \
  X(43, DrawFontString, (int x, int y, const char* text, int color, int font, int edgeColor, int vertical))         \
  X(44, SetScreenTarget, (int maskOn))                                                                              \
  X(45, MaskCopyDrawArea, (int left, int top, int right, int bottom))                                               \
  X(46, MaskApplyDrawArea, (int left, int top, int right, int bottom))                                              \
  X(47, SetTransformWorld, (const SceneMatrix* matrix))                                                             \
  X(48, SetTransformView, (const SceneMatrix* matrix))                                                              \
  X(49, SetTransformProjection, (const SceneMatrix* matrix))                                                        \
  X(50, SetLight, (int index, const SceneLight* light))                                                             \
  X(51, EnableLight, (int index, int on))                                                                           \
  X(52, SetMaterial, (const SceneMaterial* material))                                                               \
  X(53, SetCullMode, (int on))                                                                                      \
  X(54, SetAmbientColor, (uint32_t color))

// One half: a typed function pointer per slot.
struct DrawOpTable {
// Turns one row into one member: X(10, SetFilterMode, (int mode)) becomes int(*SetFilterMode)(int
// mode). The parameter list brings its own parentheses, which also keep its commas from splitting
// the macro's arguments. The number goes unused here; the position comes from the row order alone,
// and draw_op_table.cpp checks that both agree. With 8-byte pointers, slot 10 must lie at offset
// 80.
#define DRAW_OP_MEMBER(number, name, params) int(*name) params;
  // The members get no initial value, so a plain local DrawOpTable holds indeterminate pointers,
  // and callers invoke a slot without testing it for null. A back end should therefore start from
  // MakeEmptyDrawOpTable and overwrite the slots it supports. Installing copies the whole struct,
  // so later changes to the back end's own table have no effect until it is installed again.
  DRAW_OP_SLOTS(DRAW_OP_MEMBER)
#undef DRAW_OP_MEMBER
};

// Answers 0 and does nothing; fills every slot a back end leaves empty.
template <typename... Args>
int EmptyDrawSlot(Args...) {
  // The arguments are ignored, so output parameters keep what they held: an empty LockGraph
  // answers 0 without writing pitch or pixels, and callers should set such variables beforehand.
  // The value also counts as success where only -1 means refusal. OfferDrawTarget, for example,
  // takes an empty SetDrawTarget slot as having accepted the target.
  return 0;
}

// A half with every slot empty.
DrawOpTable MakeEmptyDrawOpTable();

// The two halves in force (0 = DirectDraw, 1 = Direct3D); written only
// through InstallDrawOpTable and ResetDrawOpTables.
extern DrawOpTable g_drawOpHalves[2];

// The half's current slots (0 = DirectDraw, 1 = Direct3D).  (Inline: every
// draw call goes through it.)
inline const DrawOpTable& DrawOps(int half) { return g_drawOpHalves[half == kDrawOpHalfDirect3D ? 1 : 0]; }
// Replaces a half; the back ends install theirs, tests a recording one.
void InstallDrawOpTable(int half, const DrawOpTable& table);
// Puts both halves back to empty slots.
void ResetDrawOpTables();
