// Texture tiles: the tile records behind texture handles, the rule that
// cuts a graph's edges into power-of-two tiles, a graph's tiles made plain,
// as pieces of one shared sheet or over a rectangle of another graph,
// deleted, locked and restored, and the graph-level slots that work tile by
// tile.
#include <algorithm>
#include <cstdlib>
#include <limits>

#include "engine/base/app_log.h"
#include "engine/graphics/d3d/d3d_renderer.h"
#include "engine/graphics/surface_table.h"

namespace {

TexDataTable& Tiles() { return Direct3D().texData; }

// Where a tile lies in its graph and the size of its texture.
struct TilePlace {
  int x, y, textureWidth, textureHeight;
};

// With no screen state attached the key is 0. G_D3D_ResetGraphs sets that pointer, and the value
// read here goes into each new surface made by AddTexData or AddSplitTexData.
int TransparentColor() {
  const DrawScreenState* s = Direct3D().drawScreen;
  return s != nullptr ? s->transparentColor : 0;
}

// A tile's record in a free slot with the next check value; the handle, or
// -1 after logging why.
int InsertTile(TexData* tile) {
  TexDataTable& table = Tiles();
  const int slot = table.ChooseSlot();
  if (slot < 0) return -1;
  return table.Insert(slot, tile);
}

// The limit is tested before memory is taken, and the block is zeroed because callers leave some
// fields unset: deleteNotify must start null for DeleteTexData, and a split piece relies on graphX
// and graphY being 0. The caller owns the block until InsertTile has put it in the table.
TexData* AllocateTile() {
  if (Tiles().count >= kTexDataMax) {
    WriteAppLog("３Ｄグラフィックの数が許容量を越えました。\n");
    return nullptr;
  }
  auto* tile = static_cast<TexData*>(std::calloc(1, sizeof(TexData)));
  if (tile == nullptr) WriteAppLog("メモリの確保に失敗しました in AddTexData \n");
  return tile;
}

// Corners go top-left, top-right, bottom-left, bottom-right; cornerFlags uses the same indices.
// Positions are in graph coordinates, while u and v are fractions of the texture.
void SetCorners(TexData* t, int x, int y, int w, int h, float u0, float v0, float u1, float v1) {
  const float l = static_cast<float>(x), top = static_cast<float>(y);
  const float r = static_cast<float>(x + w), b = static_cast<float>(y + h);
  t->corners[0] = TexVertex{l, top, 0.0f, 1.0f, 0xFFFFFFFFu, u0, v0};
  t->corners[1] = TexVertex{r, top, 0.0f, 1.0f, 0xFFFFFFFFu, u1, v0};
  t->corners[2] = TexVertex{l, b, 0.0f, 1.0f, 0xFFFFFFFFu, u0, v1};
  t->corners[3] = TexVertex{r, b, 0.0f, 1.0f, 0xFFFFFFFFu, u1, v1};
}

// 1 for each corner on or above the graph's diagonal from bottom-left to
// top-right.
void SetCornerFlags(TexData* t, int graphWidth, int graphHeight) {
  const double h = graphHeight;
  // A graph of width 0 would divide by zero, so its slope is taken as 0.
  const double slope = graphWidth != 0 ? h / graphWidth : 0.0;
  for (int c = 0; c < 4; ++c) {
    // For a graph of 100 x 50 the slope is 0.5. The corner at (100, 0) passes with 0 <= 0 and (0,
    // 50) with 50 <= 50, but (100, 50) fails with 50 <= 0, so a single tile covering it gets 1, 1,
    // 1, 0.
    t->cornerFlags[c] = t->corners[c].y <= h - t->corners[c].x * slope ? 1 : 0;
  }
}

// Tests every tile of a graph; false at the first invalid one.
bool TilesValid(const GraphRecord* graph) {
  // A null or empty graph has no tiles to fail, so the answer is true.
  for (int i = 0; i < GraphTileCount(graph); ++i) {
    if (GetTexData(graph->subHandles[i]) == nullptr) return false;
  }
  return true;
}

// Takes 64 bits so that a product or sum can be passed unwrapped, then limits it to what a
// uint16_t field holds.
int Clamped16(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, 0, 65535)); }

// An offset inside a parent tile moved by where the parent's image lies in
// its texture.
int InParentTexture(int parentPlace, int offset) {
  return static_cast<int>(std::clamp<int64_t>(int64_t{parentPlace} + offset, std::numeric_limits<int>::min(),
                                              std::numeric_limits<int>::max()));
}

// Where each tile of a graph lies, in list order; their count, or -1 when
// the graph's record cannot hold them all.
int PlanTiles(const GraphRecord& graph, TilePlace (&places)[kGraphSubHandleMax]) {
  const Direct3DState& s = Direct3D();
  const int single = graph.settings.drawValid;
  const int across = GetTexTileSizes(graph.width, nullptr, single);
  const int down = GetTexTileSizes(graph.height, nullptr, single);
  // The graph keeps at most 64 tile handles: count before making any.
  if (int64_t{across} * down > kGraphSubHandleMax) return -1;
  // GetTexTileSizes returns at least 1, so a product of at most 64 also keeps each count within
  // these arrays.
  int widths[kGraphSubHandleMax];
  int heights[kGraphSubHandleMax];
  GetTexTileSizes(graph.width, widths, single);
  GetTexTileSizes(graph.height, heights, single);
  int count = 0;
  // Row by row, each tile starts where the previous ones end, so x and y are running sums of the
  // texture sizes, not of the visible image sizes.
  for (int r = 0, y = 0; r < down; y += heights[r], ++r) {
    for (int c = 0, x = 0; c < across; x += widths[c], ++c) places[count++] = TilePlace{x, y, widths[c], heights[r]};
  }
  if (!s.deviceDescription.squareOnlyTextures) return count;
  // Square-only textures: each oblong tile is cut into squares, the extra
  // ones appended to the list.
  const int plain = count;
  // Only the tiles planned so far are visited; the squares appended below need no further cutting.
  // A tile of 256 x 64 has side 64 and extra 3: it shrinks to 64 x 64 in place, and three more
  // squares follow at x + 64, x + 128 and x + 192.
  for (int i = 0; i < plain; ++i) {
    TilePlace& p = places[i];
    const int w = p.textureWidth, h = p.textureHeight;
    if (w == h) continue;
    const int side = std::min(w, h);
    const int extra = std::max(w, h) / side - 1;
    // Cutting can push a plan that fitted before over the handle limit, so the count is tested
    // again before anything is appended.
    if (count + extra > kGraphSubHandleMax) return -1;
    for (int k = 1; k <= extra; ++k) {
      places[count++] = w < h ? TilePlace{p.x, p.y + k * side, side, side} : TilePlace{p.x + k * side, p.y, side, side};
    }
    p.textureWidth = side;
    p.textureHeight = side;
  }
  return count;
}

void LogTooManyTiles(const GraphRecord& graph) {
  WriteAppLogFormat("グラフィックを分けるテクスチャの数が許容量を越えました ( %d x %d ) in CreateGraphStorage",
                    graph.width, graph.height);
}

}  // namespace

TexData* GetTexData(int handle) { return Tiles().Get(handle); }

// Runs the same plan as G_D3D_CreateGraphStorage but creates nothing, so a graph can be refused
// before any texture exists. A null graph gives false without a log entry.
bool GraphFitsTextureTiles(const GraphRecord* graph) {
  TilePlace places[kGraphSubHandleMax];
  if (graph == nullptr) return false;
  if (PlanTiles(*graph, places) != -1) return true;
  LogTooManyTiles(*graph);
  return false;
}

// The stored count is limited to the size of the handle array, so loops bounded by it stay inside
// subHandles. Null gives 0, which lets those loops run on a null graph without touching it.
int GraphTileCount(const GraphRecord* graph) {
  return graph != nullptr ? std::min<int>(graph->subHandleCount, kGraphSubHandleMax) : 0;
}

// Without a parent the tile gets a new surface of the given texture size. With one it takes a
// further reference on the parent's surface, and textureWidth, textureHeight and settings are not
// used. Returns the tile's handle or -1.
int AddTexData(int textureWidth, int textureHeight, int graphX, int graphY, int width, int height, int sourceX,
               int sourceY, int owner, const TexData* parent, int offsetX, int offsetY,
               const GraphCreateSettings* settings) {
  if (Direct3D().object == nullptr) {
    WriteAppLog("３Ｄグラフィックエンジンが初期化されていません\n");
    return -1;
  }
  // The record comes before the surface, so running out of tiles or memory leaves no surface to
  // undo.
  TexData* tile = AllocateTile();
  if (tile == nullptr) return -1;
  int surface = -1;
  if (parent == nullptr) {
    surface = AddSurfaceData(1, textureWidth, textureHeight, TransparentColor(), settings);
  } else if (AddSurfaceRef(parent->surface) != -1) {
    surface = parent->surface;
  }
  // One test covers both a surface that could not be created and a parent reference that was
  // refused, since surface is still -1 then.
  const SurfaceRecord* record = GetSurfaceRecord(surface);
  if (record == nullptr) {
    std::free(tile);
    return -1;
  }
  tile->graphX = static_cast<uint16_t>(graphX);
  tile->graphY = static_cast<uint16_t>(graphY);
  // Where the image lies in the texture, for a tile derived from it, and for
  // the transfers and captures into this tile.
  tile->textureX = static_cast<uint16_t>(Clamped16(offsetX));
  tile->textureY = static_cast<uint16_t>(Clamped16(offsetY));
  tile->width = static_cast<uint16_t>(width);
  tile->height = static_cast<uint16_t>(height);
  tile->sourceX = static_cast<uint16_t>(sourceX);
  tile->sourceY = static_cast<uint16_t>(sourceY);
  tile->ownerGraph = owner;
  tile->surface = surface;
  // Texture coordinates are divided by the size in the surface's record, because a derived tile
  // passes 0 for its own. An offset of 64 and a width of 32 in a texture 256 wide give u from 0.25
  // to 0.375.
  const float tw = record->width, th = record->height;
  // The far edge is summed in double because InParentTexture can return the largest int, and
  // adding the width to that as an int would overflow.
  SetCorners(tile, graphX, graphY, width, height, static_cast<float>(offsetX) / tw, static_cast<float>(offsetY) / th,
             static_cast<float>(static_cast<double>(offsetX) + width) / tw,
             static_cast<float>(static_cast<double>(offsetY) + height) / th);
  return InsertTile(tile);
}

// Puts all pieces on one surface and gives each graph a single tile. The first count entries of
// graphs must point to records, as they are used untested. Returns 0, or -1 with the tiles made so
// far deleted again.
int AddSplitTexData(int textureWidth, int textureHeight, int count, int across, int down, int pieceWidth,
                    int pieceHeight, GraphRecord** graphs, const GraphCreateSettings* settings) {
  if (Direct3D().object == nullptr) {
    WriteAppLog("３Ｄグラフィックエンジンが初期化されていません\n");
    return -1;
  }
  // The pieces must lie on the sheet.
  if (graphs == nullptr || count <= 0 || across <= 0 || down <= 0 || count > int64_t{across} * down) return -1;
  // The surface is made with count for its tiles, because DeleteTexData gives back one reference
  // for each tile it deletes.
  const int surface = AddSurfaceData(count, textureWidth, textureHeight, TransparentColor(), settings);
  const SurfaceRecord* record = GetSurfaceRecord(surface);
  if (record == nullptr) return -1;
  const float tw = record->width, th = record->height;
  for (int i = 0; i < count; ++i) {
    // Pieces run left to right, then down: with 4 across, piece 5 is in column 1 of row 1.
    const int c = i % across, r = i / across;
    TexData* tile = AllocateTile();
    const int handle = tile != nullptr ? InsertTile(tile) : -1;
    if (handle == -1) {
      // The tile may exist without a handle if no slot was free, so it is freed here; after a
      // failed allocation it is null and free does nothing.
      std::free(tile);
      for (int k = 0; k < i; ++k) {
        DeleteTexData(graphs[k]->subHandles[0]);
        graphs[k]->subHandles[0] = -1;
      }
      // Only i of the count tiles gave back a reference, so the surface has to be deleted
      // explicitly.
      DeleteSurfaceHandle(surface);
      return -1;
    }
    tile->textureX = static_cast<uint16_t>(c * pieceWidth);
    tile->textureY = static_cast<uint16_t>(r * pieceHeight);
    tile->width = static_cast<uint16_t>(pieceWidth);
    tile->height = static_cast<uint16_t>(pieceHeight);
    tile->ownerGraph = GraphHandleFromRecord(graphs[i]);
    tile->surface = surface;
    // Positions start at 0, 0 because each piece is a graph of its own; only the texture
    // coordinates say where it lies on the sheet.
    SetCorners(tile, 0, 0, pieceWidth, pieceHeight, static_cast<float>(c * pieceWidth) / tw,
               static_cast<float>(r * pieceHeight) / th, static_cast<float>((c + 1) * pieceWidth) / tw,
               static_cast<float>(r * pieceHeight + pieceHeight) / th);
    tile->cornerFlags[3] = 1;
    graphs[i]->subHandles[0] = handle;
    graphs[i]->subHandleCount = 1;
  }
  return 0;
}

int DeleteTexData(int handle) {
  TexDataTable& table = Tiles();
  TexData* tile = table.Get(handle);
  if (tile == nullptr) return -1;
  // Tiles of derived and split graphs share surfaces, so the surface goes only with its last
  // reference.
  if (ReleaseSurfaceRef(tile->surface) == 0) DeleteSurfaceHandle(tile->surface);
  table.Remove(EngineHandleSlot(handle));
  // The notify pointer is stored in the record, so it has to be used before the record is freed.
  if (tile->deleteNotify != nullptr) *tile->deleteNotify = 1;
  std::free(tile);
  return 0;
}

int FreeAllTexData() {
  TexDataTable& table = Tiles();
  // The bound is read once, so the walk does not depend on what the deletions do to the table.
  const int highWater = table.highWater;
  for (int slot = 0; slot < highWater; ++slot) {
    if (table.slots[slot] != nullptr) DeleteTexData(table.HandleAt(slot));
  }
  return 0;
}

int DeleteAllTexData() {
  if (Direct3D().object == nullptr) return -1;
  return FreeAllTexData();
}

int LockTexData(int handle, int* pitch, void** pixels) {
  const TexData* tile = GetTexData(handle);
  if (tile == nullptr) return -1;
  // The surface table answers 1 for a nested lock, which is -1 here.
  return LockSurface(tile->surface, pitch, pixels) == 0 ? 0 : -1;
}

int UnlockTexData(int handle) {
  const TexData* tile = GetTexData(handle);
  if (tile == nullptr) return -1;
  return UnlockSurface(tile->surface);
}

// Returns how many tiles cover length, and fills sizes when it is not null. Callers first ask with
// null, because sizes must have room for every entry. The sum can exceed length, leaving part of
// the last texture unused.
int GetTexTileSizes(int length, int* sizes, int single) {
  const Direct3DState& s = Direct3D();
  const int smallest = s.smallestTextureEdge;
  const int largest = std::max(1, s.largestTextureEdge);
  // Halves down to the first size below length, or to the smallest allowed. With sizes from 16 to
  // 2048, a length of 300 gives 256, and a length of exactly 256 gives 128.
  int e = largest;
  while (e > smallest && e >= length) e /= 2;
  // One tile is possible only if doubling e stays within the largest size. A length above the
  // largest size leaves e there, so it is split even when a single tile was asked for.
  if ((single == 1 || s.singleTexturePreference != 0) && 2 * e <= largest) {
    // A length of 300 becomes 512. If e stopped at the smallest size and already covers the
    // length, as 16 does for 10, it is used undoubled.
    if (sizes != nullptr) sizes[0] = e < length ? 2 * e : e;
    return 1;
  }
  // Takes the biggest piece that fits, then continues with the rest. With sizes from 16 to 2048,
  // 300 becomes 256, 32 and 16: 44 remain after the first, 12 after the second, and the smallest
  // texture covers those.
  for (int i = 0;; ++i) {
    if (sizes != nullptr) sizes[i] = e;
    length -= e;
    if (length <= 0) return i + 1;
    // When more than three quarters of e would remain, one texture of double size replaces this
    // piece and the rest. For 500, 244 remain after 256, which is over 192, so the result is a
    // single 512. Exact powers of two come out whole the same way: 256 starts as 128 with 128
    // left.
    if (length > (3 * e) / 4 && e < largest) {
      if (sizes != nullptr) sizes[i] = 2 * e;
      return i + 1;
    }
    while (length < e && e > smallest) e /= 2;
  }
}

// --- slots ----------------------------------------------------------------------------------

int G_D3D_ResetGraphs(DrawScreenState* state) {
  // Stored before the deletion, so the new state is in place even when DeleteAllTexData returns -1
  // for want of a device.
  Direct3D().drawScreen = state;
  return DeleteAllTexData();
}

int G_D3D_CreateGraphStorage(GraphRecord* graph) {
  if (Direct3D().object == nullptr || graph == nullptr) return -1;
  TilePlace places[kGraphSubHandleMax];
  const int count = PlanTiles(*graph, places);
  if (count == -1) {
    LogTooManyTiles(*graph);
    return -1;
  }
  const int handle = GraphHandleFromRecord(graph);
  for (int i = 0; i < count; ++i) {
    const TilePlace& p = places[i];
    // The texture can reach past the graph's edge, so the tile's image is cut to what is left: a
    // graph 300 wide in one 512 texture gets a tile 300 wide.
    const int w = std::min(p.textureWidth, graph->width - p.x);
    const int h = std::min(p.textureHeight, graph->height - p.y);
    const int tile =
        AddTexData(p.textureWidth, p.textureHeight, p.x, p.y, w, h, p.x, p.y, handle, nullptr, 0, 0, &graph->settings);
    if (tile == -1) {
      // The tiles made so far stay listed, so that deleting the graph frees them.
      graph->subHandleCount = static_cast<uint8_t>(i);
      return -1;
    }
    graph->subHandles[i] = tile;
    SetCornerFlags(GetTexData(tile), graph->width, graph->height);
  }
  graph->subHandleCount = static_cast<uint8_t>(count);
  return 0;
}

int G_D3D_CreateSplitGraph(GraphRecord** graphs, int count, int across, int down, int pieceWidth, int pieceHeight) {
  if (graphs == nullptr || count <= 0 || graphs[0] == nullptr) return 0;
  // Pieces beyond the sheet would read texels that are not there.
  if (across <= 0 || down <= 0 || count > int64_t{across} * down) return -1;
  if (!CheckGraphSize(pieceWidth, pieceHeight, "グラフィック")) return -1;
  // The first graph's settings decide for the whole sheet.
  const int single = graphs[0]->settings.drawValid;
  const int sheetWidth = Clamped16(int64_t{across} * pieceWidth);
  const int sheetHeight = Clamped16(int64_t{down} * pieceHeight);
  int width = 0;
  int height = 0;
  // A shared sheet is used only if each side fits one texture. With drawValid and the
  // single-texture preference at 0 and sizes from 16 to 2048, four pieces of 120 make 480, which
  // rounds up to 512; four of 100 make 400, which splits, so each graph gets its own storage.
  if (GetTexTileSizes(sheetWidth, nullptr, single) == 1 && GetTexTileSizes(sheetHeight, nullptr, single) == 1) {
    GetTexTileSizes(sheetWidth, &width, single);
    GetTexTileSizes(sheetHeight, &height, single);
    AddSplitTexData(width, height, count, across, down, pieceWidth, pieceHeight, graphs, &graphs[0]->settings);
    return 0;
  }
  for (int i = 0; i < count; ++i) G_D3D_CreateGraphStorage(graphs[i]);
  return 0;
}

int G_D3D_DeriveGraph(GraphRecord* graph, int sourceX, int sourceY, int width, int height, GraphRecord* parent) {
  if (graph == nullptr || parent == nullptr) return -1;
  if (!CheckDerivedRect(parent, sourceX, sourceY, width, height)) return -1;
  // The count starts at 0 and grows only after a tile is stored, so after a failure the graph
  // lists exactly the tiles it owns.
  graph->subHandleCount = 0;
  const int handle = GraphHandleFromRecord(graph);
  const int tiles = GraphTileCount(parent);
  if (tiles == 1) {
    const TexData* t = GetTexData(parent->subHandles[0]);
    if (t == nullptr) return -1;
    // The new tile holds its own reference on the parent's surface, so those texels outlive the
    // parent graph. The offset adds the tile's place in its texture, which is not 0 when the
    // parent is a split piece or itself derived.
    const int tile = AddTexData(0, 0, 0, 0, width, height, sourceX, sourceY, handle, t,
                                InParentTexture(t->textureX, sourceX), InParentTexture(t->textureY, sourceY), nullptr);
    graph->subHandles[0] = tile;
    if (tile == -1) return -1;
    SetCornerFlags(GetTexData(tile), graph->width, graph->height);
    graph->subHandleCount = 1;
    return 0;
  }
  for (int i = 0; i < tiles; ++i) {
    const TexData* t = GetTexData(parent->subHandles[i]);
    if (t == nullptr) return -1;
    // The overlap of the tile with the rectangle, along one axis.
    auto overlap = [](int at, int size, int from, int length, int* place, int* offset, int* source, int* extent) {
      // The tile begins inside the rectangle. With a tile at 320 of size 64 and a rectangle from
      // 300 of length 100, place is 20, offset 0 and extent 64.
      if (from <= at && at < from + length) {
        *place = at - from;
        *offset = 0;
        *source = at;
        *extent = std::min(size, from + length - at);
        return true;
      }
      // The rectangle begins inside the tile. With a tile at 256 of size 64 and the same
      // rectangle, place is 0, offset 44 and extent 20. Ranges that merely touch match neither
      // case.
      if (at < from && from < at + size) {
        *place = 0;
        *offset = from - at;
        *source = from;
        *extent = std::min(at + size - from, length);
        return true;
      }
      return false;
    };
    int x = 0, y = 0, ox = 0, oy = 0, sx = 0, sy = 0, w = 0, h = 0;
    if (!overlap(t->graphX, t->width, sourceX, width, &x, &ox, &sx, &w)) continue;
    if (!overlap(t->graphY, t->height, sourceY, height, &y, &oy, &sy, &h)) continue;
    const int tile = AddTexData(0, 0, x, y, w, h, sx, sy, handle, t, InParentTexture(t->textureX, ox),
                                InParentTexture(t->textureY, oy), nullptr);
    if (tile == -1) return -1;
    graph->subHandles[graph->subHandleCount] = tile;
    SetCornerFlags(GetTexData(tile), graph->width, graph->height);
    ++graph->subHandleCount;
  }
  return 0;
}

int G_D3D_DeleteGraphHandle(GraphRecord* graph) {
  for (int i = 0; i < GraphTileCount(graph); ++i) DeleteTexData(graph->subHandles[i]);
  return 0;
}

int G_D3D_RestoreGraph(GraphRecord* graph) {
  // All tiles are tested first because the loop below uses each record without a null test.
  if (Direct3D().object == nullptr || !TilesValid(graph)) return -1;
  int result = 0;
  for (int i = 0; i < GraphTileCount(graph); ++i)
    result |= RestoreSurfaceObject(GetTexData(graph->subHandles[i])->surface);
  return result;
}

int G_D3D_RestoreAllGraphs() {
  if (Direct3D().object == nullptr) return -1;
  const TexDataTable& table = Tiles();
  // Walks tiles rather than surfaces, so a shared surface is restored once for each tile on it.
  // Single failures do not change the result.
  for (int slot = 0; slot < table.highWater; ++slot) {
    if (table.slots[slot] != nullptr) RestoreSurfaceObject(table.slots[slot]->surface);
  }
  return 0;
}

int G_D3D_FillGraphSolid(GraphRecord* graph, int red, int green, int blue, int alpha) {
  if (Direct3D().object == nullptr) return -1;
  if (Direct3D().softwareTarget) return 0;
  // Quads still waiting may read these texels.
  FlushD3DVertexBatch();
  for (int i = 0; i < GraphTileCount(graph); ++i) {
    const TexData* t = GetTexData(graph->subHandles[i]);
    if (t == nullptr) return -1;
    FillSurface(t->surface, red, green, blue, alpha);
  }
  return 0;
}

int G_D3D_LockGraph(int, GraphRecord* graph, int* pitch, void** pixels) {
  // The screens are locked by the DirectDraw half.
  if (graph == nullptr) return -1;
  ApplyD3DViewport();
  FlushD3DVertexBatch();
  int result = 0;
  // Results are 0 or -1, so the OR gives -1 if any tile fails, while the loop still goes through
  // the rest.
  for (int i = 0; i < GraphTileCount(graph); ++i) result |= LockTexData(graph->subHandles[i], pitch, pixels);
  return result;
}

int G_D3D_UnlockGraph(int, GraphRecord* graph) {
  if (graph == nullptr) return -1;
  for (int i = 0; i < GraphTileCount(graph); ++i) UnlockTexData(graph->subHandles[i]);
  return 0;
}

int G_D3D_SetTransparentColor(GraphRecord* graph, int red, int green, int blue) {
  // Quads still waiting were meant with the old key.
  FlushD3DVertexBatch();
  for (int i = 0; i < GraphTileCount(graph); ++i) {
    const TexData* t = GetTexData(graph->subHandles[i]);
    if (t == nullptr) return -1;
    SurfaceRecord* s = GetSurfaceRecord(t->surface);
    if (s == nullptr) return -1;
    // Packed as 0xRRGGBB from the low 8 bits of each part: 255, 0, 255 gives 0xFF00FF. The record
    // is written before SetSurfaceColorKey is called for it, and the change reaches every graph
    // sharing this surface.
    s->colorKey = (red & 0xFF) << 16 | (green & 0xFF) << 8 | (blue & 0xFF);
    SetSurfaceColorKey(t->surface);
  }
  return 0;
}

int G_D3D_SetGraphZBuffer(GraphRecord* graph, int on) {
  // Acts on the first tile's surface; a null or empty graph gives -1.
  const TexData* t = GraphTileCount(graph) > 0 ? GetTexData(graph->subHandles[0]) : nullptr;
  if (t == nullptr) return -1;
  return SetSurfaceZBuffer(t->surface, on);
}

int G_D3D_GetGraphPixelFormat(PixelFormat* out, const GraphCreateSettings* settings) {
  if (out == nullptr || settings == nullptr) return -1;
  *out = *GetTexPixelFormatForRequest(settings);
  return 0;
}
