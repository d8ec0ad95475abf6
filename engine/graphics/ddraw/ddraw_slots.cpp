// The DirectDraw half of the drawing-operation table: the slots that keep a
// graph's storage in pieces, move pictures into it, restore and lock it,
// choose and clear the draw target, set a graph's colour key, depth buffer
// and pixel format, copy the screen into a graph and run the mask steps; and
// the table itself, with the drawing slots of the image blitter and the
// software shapes and the stretched draw.
#include <algorithm>

#include "engine/graphics/d3d_services.h"
#include "engine/graphics/ddraw/ddraw_device.h"
#include "engine/graphics/ddraw/ddraw_font_string.h"
#include "engine/graphics/software_draw/ddraw_lists.h"
#include "engine/graphics/software_draw/ddraw_state.h"
#include "engine/graphics/software_draw/image_blitter.h"
#include "engine/graphics/software_draw/stretch_draw.h"
#include "engine/graphics/draw_op_table.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/graphics_manager.h"
#include "engine/graphics/software_draw/software_shapes.h"
#include "engine/graphics/software_draw/transformed_graphs.h"
#include "engine/graphics/surface_table.h"
#include "engine/system/message_pump.h"
#include "platform/display_device.h"

namespace {

// Keeps the storage of DirectDraw graphs and selects the surface that drawing goes to. A graph
// record holds piece handles and each piece names a surface; the slots follow that chain, and a
// missing link is mostly answered with -1. The renderer state behind DirectDraw() is shared:
// G_DDraw_ResetGraphs stores the draw screen and G_DDraw_SetDrawTarget the target surface, and the
// screen copy, the clear and the mask steps work from what was stored, so those two calls come
// first. InstallDirectDrawSlots then publishes the functions as one table.
constexpr int kVideoMemoryCap = 0x4000;  // what the target-in-video-memory field holds for video memory
constexpr uint32_t kDepthFillValue = 0xFFFF;

bool NoObject() { return DirectDraw().object == nullptr; }

// The fill, the screen copy and the clear call this before they touch a surface, so that an open
// Direct3D scene is ended first when the renderer's flag asks for it.
void EndSceneIfWanted() {
  if (DirectDraw().endSceneBeforeSoftwareDraw) EndD3DScene();
}

// The index is held below both the record's count and the size limit kGraphSubHandleMax, so a
// count above the limit cannot lead past the handles. A negative index is not tested: callers pass
// 0 or a loop counter.
BmpData* PieceOf(const GraphRecord* graph, int index) {
  if (graph == nullptr || index >= graph->subHandleCount || index >= kGraphSubHandleMax) return nullptr;
  return GetBmpData(graph->subHandles[index]);
}

// Null passes through, so a caller can feed PieceOf's result straight in and test once at the end.
SurfaceRecord* SurfaceOfPiece(const BmpData* piece) {
  return piece != nullptr ? GetSurfaceRecord(piece->surface) : nullptr;
}

// The modes in which G_DDraw_SetDrawTarget has to change the clipper on the primary surface when
// the target changes.
bool FrontOrCopyClipping() { return IsWindowedMode() != 0 || IsCopyPresentMode() != 0; }

// --- slots ----------------------------------------------------------------------

int G_DDraw_ResetGraphs(DrawScreenState* state) {
  if (NoObject()) return -1;
  // The pointer itself is kept, so the state must outlive its use here; later slots read the draw
  // target and the window offset through it.
  DirectDraw().drawScreen = state;
  return DeleteAllBmpData();
}

// Gives the graph a single piece of its full size. The count is set before the piece is made, so
// after a failure the record holds a count of 1 and the handle -1.
int CreateStorage(GraphRecord* graph) {
  graph->subHandleCount = 1;
  graph->subHandles[0] =
      AddBmpData(graph->width, graph->height, 0, 0, GraphHandleFromRecord(graph), nullptr, 0, 0, &graph->settings);
  return graph->subHandles[0] == -1 ? -1 : 0;
}

int G_DDraw_CreateGraphStorage(GraphRecord* graph) {
  if (NoObject() || graph == nullptr) return -1;
  return CreateStorage(graph);
}

int G_DDraw_CreateSplitGraph(GraphRecord** graphs, int count, int, int, int, int) {
  if (NoObject() || graphs == nullptr) return -1;
  // Each graph gets a piece of its own, sized from its own record. The first failure ends the
  // loop, and graphs already given storage keep it; a count of 0 succeeds.
  for (int i = 0; i < count; ++i) {
    if (graphs[i] == nullptr || CreateStorage(graphs[i]) == -1) return -1;
  }
  return 0;
}

int G_DDraw_DeriveGraph(GraphRecord* graph, int sourceX, int sourceY, int width, int height, GraphRecord* parent) {
  BmpData* parentPiece = PieceOf(parent, 0);
  if (parentPiece == nullptr || graph == nullptr) return -1;
  // The piece shares the parent's surface: it must lie on it.
  if (!CheckDerivedRect(parent, sourceX, sourceY, width, height)) return -1;
  int handle =
      AddBmpData(width, height, 0, 0, GraphHandleFromRecord(graph), parentPiece, sourceX, sourceY, &graph->settings);
  if (handle == -1) return -1;
  // The record is written only once the new handle is good, so a failed derivation leaves the
  // graph as it was.
  graph->subHandles[0] = handle;
  graph->subHandleCount = 1;
  return 0;
}

int G_DDraw_DeleteGraphHandle(GraphRecord* graph) {
  if (NoObject() || graph == nullptr) return -1;
  int result = 0;
  // One failing piece does not stop the rest from being deleted: results are ORed together, and a
  // -1 has all its bits set, so it survives whatever follows. The record's count and handles are
  // not reset here.
  for (int i = 0; i < graph->subHandleCount && i < kGraphSubHandleMax; ++i)
    result |= DeleteBmpData(graph->subHandles[i]);
  return result;
}

int G_DDraw_TransferImageToGraph(const PixelFormat* format, platform::gdi::Bitmap* colorBitmap,
                                 platform::gdi::Bitmap* alphaBitmap, int sourceX, int sourceY, GraphRecord* graph,
                                 int kind, const GraphImage* image, const GraphImage* alphaImage) {
  if (NoObject() || graph == nullptr) return -1;
  // Each piece reads the picture from the source position plus its own place in the graph: with
  // sourceX 10, a piece at graphX 256 starts at picture column 266. A failure returns at once, and
  // pieces before it already have their new pixels.
  for (int i = 0; i < graph->subHandleCount && i < kGraphSubHandleMax; ++i) {
    BmpData* piece = PieceOf(graph, i);
    if (piece == nullptr) return -1;
    if (TransferImageToBmpDataAt(format, colorBitmap, alphaBitmap, sourceX + piece->graphX, sourceY + piece->graphY,
                                 graph->subHandles[i], kind, image, alphaImage) == -1) {
      return -1;
    }
  }
  return 0;
}

int G_DDraw_TransferImagePartToGraph(const PixelFormat* format, platform::gdi::Bitmap* colorBitmap,
                                     platform::gdi::Bitmap* alphaBitmap, const Rect* rect, int destX, int destY,
                                     GraphRecord* graph, int kind, const GraphImage* image,
                                     const GraphImage* alphaImage) {
  if (NoObject() || graph == nullptr || rect == nullptr) return -1;
  for (int i = 0; i < graph->subHandleCount && i < kGraphSubHandleMax; ++i) {
    BmpData* piece = PieceOf(graph, i);
    if (piece == nullptr) return -1;
    int px = piece->graphX;
    int py = piece->graphY;
    int pw = piece->width;
    int ph = piece->height;
    // The piece takes the part of the rectangle that lands on it.
    const Rect landing{destX, destY, platform::addClamped(destX, int64_t{rect->right} - rect->left),
                       platform::addClamped(destY, int64_t{rect->bottom} - rect->top)};
    // A piece the rectangle misses must be skipped, because the cuts below would turn the source
    // rectangle inside out. Landing at 300 on a piece spanning 0 to 256 would give x = 300 and a
    // width of 256 - 300 = -44.
    if (platform::intersect(landing, Rect{px, py, px + pw, py + ph}).empty()) continue;
    Rect r = *rect;
    // x and y are the landing position inside the piece, not inside the graph.
    int x = 0;
    int y = 0;
    // When the landing starts left of the piece, the source gives up the columns that fall on
    // earlier ground: destX 100 and px 256 move r.left by 156 and the copy lands at x 0. When it
    // starts inside, the source keeps its left edge and x takes the distance: destX 300 and px 256
    // give x = 44, and a piece 256 wide then takes at most 212 columns.
    if (destX < px) {
      r.left += px - destX;
    } else {
      x = destX - px;
    }
    if (destY < py) {
      r.top += py - destY;
    } else {
      y = destY - py;
    }
    // The cut at the piece's right and bottom counts from where the copy lands.
    if (pw - x < r.width()) r.right = r.left + pw - x;
    if (ph - y < r.height()) r.bottom = r.top + ph - y;
    if (TransferImageToBmpData(format, colorBitmap, alphaBitmap, &r, x, y, graph->subHandles[i], kind, image,
                               alphaImage) == -1) {
      return -1;
    }
  }
  return 0;
}

int G_DDraw_TransferImageToSplitGraph(const PixelFormat* format, platform::gdi::Bitmap* colorBitmap,
                                      platform::gdi::Bitmap* alphaBitmap, GraphRecord** graphs, int count, int kind,
                                      const GraphImage* image, const GraphImage* alphaImage) {
  if (NoObject() || graphs == nullptr) return -1;
  for (int g = 0; g < count; ++g) {
    GraphRecord* graph = graphs[g];
    if (graph == nullptr) return -1;
    for (int i = 0; i < graph->subHandleCount && i < kGraphSubHandleMax; ++i) {
      BmpData* piece = PieceOf(graph, i);
      if (piece == nullptr) return -1;
      // The graph's own source offset picks its cell from the picture all the graphs share:
      // sourceX 32 and a piece at graphX 0 read from column 32.
      if (TransferImageToBmpDataAt(format, colorBitmap, alphaBitmap, piece->graphX + graph->sourceX,
                                   piece->graphY + graph->sourceY, graph->subHandles[i], kind, image,
                                   alphaImage) == -1) {
        return -1;
      }
    }
  }
  return 0;
}

int G_DDraw_RestoreGraph(GraphRecord* graph) {
  if (NoObject() || graph == nullptr) return -1;
  int result = 0;
  // A failed restore is remembered in the result while the loop goes on, but a missing piece ends
  // it at once. No pixels are transferred here.
  for (int i = 0; i < graph->subHandleCount && i < kGraphSubHandleMax; ++i) {
    BmpData* piece = PieceOf(graph, i);
    if (piece == nullptr) return -1;
    result |= RestoreSurfaceObject(piece->surface);
  }
  return result;
}

int G_DDraw_RestoreAllGraphs() {
  if (NoObject()) return -1;
  const BmpDataTable& table = DirectDraw().bmpData;
  int result = 0;
  // Freed slots below the high-water mark are null and are skipped. Pieces that share a surface,
  // as derived graphs do, ask for its restoration once each.
  for (int slot = 0; slot < table.highWater; ++slot) {
    if (table.slots[slot] != nullptr) result |= RestoreSurfaceObject(table.slots[slot]->surface);
  }
  return result;
}

int G_DDraw_FillGraphSolid(GraphRecord* graph, int red, int green, int blue, int alpha) {
  if (NoObject() || graph == nullptr) return -1;
  EndSceneIfWanted();
  for (int i = 0; i < graph->subHandleCount && i < kGraphSubHandleMax; ++i) {
    BmpData* piece = PieceOf(graph, i);
    if (piece == nullptr) return -1;
    FillSurface(piece->surface, red, green, blue, alpha);
  }
  return 0;
}

int G_DDraw_GetDrawScreenGraph(int x1, int y1, int x2, int y2, GraphRecord* graph, int clientFlag) {
  DirectDrawState& s = DirectDraw();
  if (NoObject() || graph == nullptr || s.drawScreen == nullptr) return -1;
  EndSceneIfWanted();
  int limitWidth = 0;
  int limitHeight = 0;
  int offsetX = 0;
  int offsetY = 0;
  // With clientFlag 0, the front screen of a window is addressed in desktop pixels, so the desktop
  // is the limit and no offset applies. Otherwise the coordinates are relative to the draw target,
  // and the window offset is added later.
  if (clientFlag == 0 && IsWindowedMode() && s.drawScreen->drawTarget == kFrontScreen) {
    GetDesktopMetrics(&limitWidth, &limitHeight, nullptr);
  } else {
    QueryGraphSize(s.drawScreen->drawTarget, &limitWidth, &limitHeight);
    offsetX = s.drawScreen->windowOffset.left;
    offsetY = s.drawScreen->windowOffset.top;
  }
  // The rectangle must not be empty or start below zero, and the graph must be large enough to
  // hold it. Its right and bottom may pass the limit, as the loop cuts each piece there. A start
  // exactly on the limit passes too, but leaves every piece without area, so the answer is 0 with
  // nothing copied.
  if (x1 < 0 || x1 >= x2 || y1 < 0 || y1 >= y2 || x1 > limitWidth || y1 > limitHeight || x2 - x1 > graph->width ||
      y2 - y1 > graph->height) {
    return -1;
  }
  platform::Surface* target = s.drawTargetSurface;
  if (target == nullptr) return -1;
  for (int i = 0; i < graph->subHandleCount && i < kGraphSubHandleMax; ++i) {
    BmpData* piece = PieceOf(graph, i);
    if (piece == nullptr) return -1;
    SurfaceRecord* surface = SurfaceOfPiece(piece);
    if (surface == nullptr || surface->surface == nullptr) return -1;
    int px = piece->graphX;
    int py = piece->graphY;
    if (x1 + px > limitWidth || y1 + py > limitHeight) continue;
    int pw = piece->width;
    int ph = piece->height;
    // With a limit of 640, x1 at 600 and a piece 100 wide at graphX 0, pw becomes 40. The piece's
    // remaining columns are not written.
    if (x1 + px + pw > limitWidth) pw = limitWidth - px - x1;
    if (y1 + py + ph > limitHeight) ph = limitHeight - py - y1;
    if (pw <= 0 || ph <= 0) continue;
    // The offset goes in only after the cuts, since the limits are counted in the draw target's
    // own coordinates.
    Rect source{x1 + px + offsetX, y1 + py + offsetY, x1 + px + offsetX + pw, y1 + py + offsetY + ph};
    if (surface->settings.systemMemory) {
      BlitSurfaceRect(surface->surface, target, piece->surfaceX, piece->surfaceY, &source);
    } else {
      // The last argument asks for an unkeyed copy, so pixels in the key colour are copied like
      // others.
      s.object->bltFast(*surface->surface, piece->surfaceX, piece->surfaceY, *target, source, false);
    }
  }
  return 0;
}

int G_DDraw_LockGraph(int screen, GraphRecord* graph, int* pitch, void** pixels) {
  // Without a graph, the screen identifier itself is handed on as the lock target.
  if (graph == nullptr) return LockBmpData(screen, pitch, pixels);
  if (graph->subHandleCount == 0) return -1;
  int result = LockBmpData(graph->subHandles[0], pitch, pixels);
  // The caller gets the pitch and pixels of the first piece only. The other pieces are locked with
  // no outputs, and their results do not affect the answer.
  for (int i = 1; i < graph->subHandleCount && i < kGraphSubHandleMax; ++i) {
    LockBmpData(graph->subHandles[i], nullptr, nullptr);
  }
  return result;
}

int G_DDraw_UnlockGraph(int screen, GraphRecord* graph) {
  if (graph == nullptr) return UnlockBmpData(screen);
  // Releases the same pieces that G_DDraw_LockGraph took, so the record's handles must not change
  // between the two calls.
  for (int i = 0; i < graph->subHandleCount && i < kGraphSubHandleMax; ++i) UnlockBmpData(graph->subHandles[i]);
  return 0;
}

int G_DDraw_SetTransparentColor(GraphRecord* graph, int red, int green, int blue) {
  if (NoObject() || graph == nullptr) return -1;
  for (int i = 0; i < graph->subHandleCount && i < kGraphSubHandleMax; ++i) {
    BmpData* piece = PieceOf(graph, i);
    SurfaceRecord* surface = SurfaceOfPiece(piece);
    if (surface == nullptr) return -1;
    // Packs the channels as 0xRRGGBB, keeping the low 8 bits of each: 255, 128, 0 gives 0xFF8000,
    // and a red of 256 becomes 0. The key stays in this form whatever the screen depth; the image
    // blitter converts it to a screen pixel for keyed draws through its kernels.
    surface->colorKey = ((red << 16) & 0xFFFFFF) | (((green << 8) | (blue & 0xFF)) & 0xFFFF);
    // Takes only the surface handle, so the record's key has to be stored first.
    SetSurfaceColorKey(piece->surface);
  }
  return 0;
}

int G_DDraw_SetGraphZBuffer(GraphRecord* graph, int on) {
  BmpData* piece = PieceOf(graph, 0);
  if (piece == nullptr) return -1;
  SetSurfaceZBuffer(piece->surface, on);
  return 0;
}

int G_DDraw_GetGraphPixelFormat(PixelFormat* out, const GraphCreateSettings*) {
  // A null output is accepted and counts as success.
  if (out == nullptr) return 0;
  // On an 8-bit screen graphs are described as 24-bit; at other depths they take the screen's own
  // format.
  if (GetScreenBitDepth() == 8) {
    SetPixelFormat24(out);
  } else {
    *out = *GetScreenPixelFormat();
  }
  return 0;
}

int G_DDraw_MaskCopyDrawArea(int left, int top, int right, int bottom) {
  // Works on whatever surface was last made the draw target.
  MaskCopyDrawArea(left, top, right, bottom, DirectDraw().drawTargetSurface);
  return 0;
}

int G_DDraw_MaskApplyDrawArea(int left, int top, int right, int bottom) {
  MaskApplyDrawArea(left, top, right, bottom, DirectDraw().drawTargetSurface);
  return 0;
}

}  // namespace

int G_DDraw_SetDrawTarget(int target) {
  DirectDrawState& s = DirectDraw();
  if (s.object == nullptr) return -1;
  if (target == kFrontScreen) {
    s.direct3DTarget = 0;
    s.drawTargetSurface = s.primary;
    // The clipper comes off for direct drawing to the primary: DirectDraw refuses a fast copy onto
    // a surface with a clipper attached. Selecting the back screen puts it back on.
    if (FrontOrCopyClipping() && s.primary != nullptr) s.object->setClipper(s.primary, nullptr);
  } else if (target == kBackScreen) {
    s.direct3DTarget = 0;
    s.drawTargetSurface = s.backBuffer;
    if (FrontOrCopyClipping() && s.primary != nullptr) s.object->setClipper(s.primary, s.clipper);
  } else {
    GraphRecord* graph = GetGraphRecord(target);
    if (graph == nullptr) return -1;
    if (graph->settings.backEnd != 0) {
      // The flag is set even though the call fails, and G_DDraw_ClearDrawTarget then answers -1
      // until another target is chosen. The previous target surface stays stored.
      s.direct3DTarget = 1;
      return -1;
    }
    s.direct3DTarget = 0;
    SurfaceRecord* surface = DrawTargetSurfaceOf(graph);
    if (surface == nullptr) return -1;
    s.drawTargetSurface = surface->surface;
    if (FrontOrCopyClipping() && s.primary != nullptr) s.object->setClipper(s.primary, nullptr);
  }
  // Reached only after a successful switch. The field must follow the surface, because it records
  // which kind of memory drawing now goes to.
  if (s.drawScreen != nullptr) {
    bool video = s.drawTargetSurface != nullptr && s.drawTargetSurface->inVideoMemory();
    s.drawScreen->targetInVideoMemory = video ? kVideoMemoryCap : 0;
  }
  return 0;
}

int G_DDraw_ClearDrawTarget() {
  DirectDrawState& s = DirectDraw();
  if (s.direct3DTarget || s.object == nullptr) return -1;
  // While graphics are stopped the clear is skipped and reported as success.
  if (IsGraphicsStopped()) return 0;
  EndSceneIfWanted();
  // With no draw screen stored yet, the front screen is assumed.
  int target = s.drawScreen != nullptr ? s.drawScreen->drawTarget : kFrontScreen;
  if (target == kFrontScreen || target == kBackScreen) {
    platform::Surface* surface = s.drawTargetSurface;
    if (surface == nullptr) return 0;
    Rect rect{0, 0, s.screenWidth, s.screenHeight};
    // A window's front screen lies at its client area on the desktop: a client corner at 200, 100
    // with a 640 by 480 screen gives the rectangle 200, 100 to 840, 580.
    if (target == kFrontScreen && IsWindowedMode()) {
      Rect client;
      GetClientScreenRect(&client);
      rect = Rect{client.left, client.top, client.left + s.screenWidth, client.top + s.screenHeight};
    }
    // A window partly off the desktop clears only what lies on it.
    rect = platform::intersect(rect, Rect{0, 0, surface->width(), surface->height()});
    if (!rect.empty()) s.object->clear(*surface, &rect, 0);
    return 0;
  }
  GraphRecord* graph = GetGraphRecord(target);
  if (graph == nullptr) return -1;
  if (graph->settings.backEnd != 0) return 0;
  // A graph used as a target is cleared through its first piece, over the whole of that piece's
  // surface.
  SurfaceRecord* surface = SurfaceOfPiece(PieceOf(graph, 0));
  if (surface == nullptr || surface->surface == nullptr) return -1;
  Rect rect{0, 0, surface->width, surface->height};
  // The depth surface, where there is one, is reset over the same rectangle, so that old depths do
  // not outlast the cleared picture.
  if (surface->zSurface != nullptr) s.object->fill(*surface->zSurface, &rect, kDepthFillValue);
  s.object->clear(*surface->surface, &rect, 0);
  return 0;
}

int InstallDirectDrawSlots() {
  // Starting from the empty table leaves any slot not assigned below at its empty default. The
  // slots local to this file are reached only through this table, so a new one has no effect until
  // it is assigned here.
  DrawOpTable t = MakeEmptyDrawOpTable();
  t.ResetGraphs = &G_DDraw_ResetGraphs;
  t.CreateGraphStorage = &G_DDraw_CreateGraphStorage;
  t.CreateSplitGraph = &G_DDraw_CreateSplitGraph;
  t.DeriveGraph = &G_DDraw_DeriveGraph;
  t.DeleteGraphHandle = &G_DDraw_DeleteGraphHandle;
  t.TransferImageToGraph = &G_DDraw_TransferImageToGraph;
  t.TransferImagePartToGraph = &G_DDraw_TransferImagePartToGraph;
  t.TransferImageToSplitGraph = &G_DDraw_TransferImageToSplitGraph;
  t.RestoreGraph = &G_DDraw_RestoreGraph;
  t.RestoreAllGraphs = &G_DDraw_RestoreAllGraphs;
  t.DrawGraph = &G_DDraw_DrawGraphSlot;
  t.DrawExtendGraph = &G_DDraw_DrawExtendGraph;
  t.DrawRotaGraph = &G_DDraw_DrawRotaGraph;
  t.DrawModiGraph = &G_DDraw_DrawModiGraph;
  t.DrawModiGraphFloat = &G_DDraw_DrawModiGraphFloat;
  t.FillGraphSolid = &G_DDraw_FillGraphSolid;
  t.GetDrawScreenGraph = &G_DDraw_GetDrawScreenGraph;
  t.LockGraph = &G_DDraw_LockGraph;
  t.UnlockGraph = &G_DDraw_UnlockGraph;
  t.SetDrawTarget = &G_DDraw_SetDrawTarget;
  t.SetTransparentColor = &G_DDraw_SetTransparentColor;
  t.SetGraphZBuffer = &G_DDraw_SetGraphZBuffer;
  t.GetGraphPixelFormat = &G_DDraw_GetGraphPixelFormat;
  t.ClearDrawTarget = &G_DDraw_ClearDrawTarget;
  t.MaskCopyDrawArea = &G_DDraw_MaskCopyDrawArea;
  t.MaskApplyDrawArea = &G_DDraw_MaskApplyDrawArea;
  t.DrawFontString = &G_DDraw_DrawFontString;
  t.DrawFillBox = &G_DDraw_DrawFillBox;
  t.DrawLine = &G_DDraw_DrawLine;
  t.DrawRectOutline = &G_DDraw_DrawRectOutline;
  t.DrawCircle = &G_DDraw_DrawCircle;
  t.DrawOval = &G_DDraw_DrawOval;
  t.DrawTriangleShape = &G_DDraw_DrawTriangleShape;
  t.DestPixel = &G_DDraw_DestPixel;
  t.DrawLineList = &G_DDraw_DrawLineList;
  t.DrawTileMap = &G_DDraw_DrawTileMap;
  t.DrawTileGraph = &G_DDraw_DrawTileGraph;
  t.DrawPrimitive = &G_DDraw_DrawPrimitive;
  t.DrawPixel = &G_DDraw_DrawPixel;
  // Installed in one step after all the assignments, under the DirectDraw half's index.
  InstallDrawOpTable(kDrawOpHalfDirectDraw, t);
  return 0;
}
