// The Direct3D renderer's own interface across its files: the device
// records and their cached setters, scenes, the vertex batch and the quad
// writer, the texture tiles, the viewport and targets, the transfers into
// tiles, and the slots of the Direct3D half of the drawing-operation table.
// Only the renderer and its tests include it; the rest of the engine calls
// d3d_services.h.
#pragma once

#include "engine/graphics/d3d_services.h"
#include "engine/graphics/d3d/d3d_state.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/graph_image.h"

namespace platform::gdi {
class Bitmap;
}
struct PointRecord;
struct LineRecord;
struct TileFillGrid;

// --- device records (d3d_devices.cpp) ------------------------------------------------
enum class DeviceCall { Done, Refused, NoDevice };

// Every call into a device goes through here: a record without its device
// object (lost with the display, or not made again) is never called.
template <typename Call>
DeviceCall CallD3DDevice(D3DDeviceRecord* r, Call call) {
  if (r == nullptr || r->device == nullptr) return DeviceCall::NoDevice;
  return call(*r->device) == platform::Result3D::Ok ? DeviceCall::Done : DeviceCall::Refused;
}

// The record of a device number, or null when its low 16 bits name no slot.
D3DDeviceRecord* GetD3DDeviceRecord(int device);
// The record of a device in use while the renderer is started, else null.
D3DDeviceRecord* GetUsableD3DDevice(int device);
int CreateD3DDevice(platform::Surface* surface);
int DeleteD3DDevice(int device);
int DeleteAllD3DDevices();
int RecreateD3DDevice(int device);
int ReleaseD3DDeviceObject(int device);

int SetD3DDeviceTexture(platform::Surface* texture, int device);
int SetD3DDeviceFilter(int mode, int device);
int SetD3DDeviceBlendMode(int mode, int param, int device);
int SetD3DDeviceRenderTarget(platform::Surface* surface, int device);
int SetD3DDeviceViewport(const platform::Viewport3D* viewport, int device);
int SetD3DDeviceZEnable(int flag, int device);
int SetD3DDeviceTextureAddress(int mode, int device);
int SetD3DDeviceBatching(int flag, int device);
int SetD3DDeviceColorKeyEnable(int flag, int device);
int SetCurrentD3DTextureAddress(int mode);
int SetCurrentD3DZEnable(int flag);
int SetD3DDeviceStageDefaults(int device);
int ReapplyD3DDeviceStates(int device);
int BeginD3DDeviceScene(int device);
int EndD3DDeviceScene(int device);
int CreateD3DZBuffer();
int DeleteD3DZBuffer();

// --- the vertex batch (d3d_batch.cpp) ---------------------------------------------------
int FlushD3DDeviceBatch(int device);
// Reserves room for a quad on the device: the four vertices to fill, or
// null without the object or the record.
TexVertex* ReserveD3DQuad(int device);
// Draws the quad written into the reserved room, or queues it.
int CommitD3DQuad(int device);
// Applies a graph's colour key, blend mode and texture alpha before its
// first tile is drawn (trans non-zero honours the colour key).
int ApplyD3DImageState(int firstTile, int trans);
// A draw in BlendNone: the device's blending is switched off unless it is the
// blending that a graph taking alpha from its texture switched on and
// `textureAlpha` says the draw's graph does so too.
void ApplyD3DBlendNone(bool textureAlpha);
// A's colour with the blend strength of an image (A << 24 | ModulateColor).
uint32_t D3DImageColor();

// --- texture tiles (d3d_tiles.cpp) -------------------------------------------------------
TexData* GetTexData(int handle);
int AddTexData(int textureWidth, int textureHeight, int graphX, int graphY, int width, int height, int sourceX,
               int sourceY, int owner, const TexData* parent, int offsetX, int offsetY,
               const GraphCreateSettings* settings);
int AddSplitTexData(int textureWidth, int textureHeight, int count, int across, int down, int pieceWidth,
                    int pieceHeight, GraphRecord** graphs, const GraphCreateSettings* settings);
int DeleteTexData(int handle);
int DeleteAllTexData();
// Deletes every tile whether or not the renderer is started.
int FreeAllTexData();
int LockTexData(int handle, int* pitch, void** pixels);
int UnlockTexData(int handle);
int GetTexTileSizes(int length, int* sizes, int single);
// Tiles of a graph: the count of the record and each valid tile in order.
int GraphTileCount(const GraphRecord* graph);

// --- targets and viewport (d3d_targets.cpp) ------------------------------------------------
void ApplyD3DViewport();
// Whether the draw area holds no pixel.  An empty area never reaches the
// device, which keeps the viewport of the last area that held some, so the
// drawing slots test this and draw nothing.
bool D3DDrawAreaEmpty();
// The rectangle an image is cut to: `clip`, or the draw area when it is null
// (none without a draw screen).
Rect D3DClipArea(const Rect* clip);
// The current device's viewport cut to `clip` (draw-area coordinates, inside
// the draw area) while the object lives: the free quads, which only the
// viewport cuts, drawn meanwhile keep to it, and the draw area is not
// touched.  The viewport from before comes back at the end.  Nothing is done
// for a null or empty clip, without a device, or on a system-memory target.
class D3DClipViewport {
 public:
  explicit D3DClipViewport(const Rect* clip);
  ~D3DClipViewport();
  D3DClipViewport(const D3DClipViewport&) = delete;
  D3DClipViewport& operator=(const D3DClipViewport&) = delete;

 private:
  int device_ = 0;
  platform::Viewport3D saved_{};
  bool narrowed_ = false;
};
int CopyD3DDeviceState(int destDevice, int sourceDevice);

// --- transfers (d3d_transfer.cpp) -----------------------------------------------------------
int TransferImageToTexData(const PixelFormat* format, platform::gdi::Bitmap* colorBitmap,
                           platform::gdi::Bitmap* alphaBitmap, const Rect* sourceRect, int destX, int destY, int handle,
                           int mode, const GraphImage* image, const GraphImage* alphaImage);

// --- the Direct3D half of the drawing-operation table (d3d_slots.cpp) ---------------------
int InstallDirect3DSlots();

int G_D3D_ResetGraphs(DrawScreenState* state);
int G_D3D_CreateGraphStorage(GraphRecord* graph);
int G_D3D_CreateSplitGraph(GraphRecord** graphs, int count, int across, int down, int pieceWidth, int pieceHeight);
int G_D3D_DeriveGraph(GraphRecord* graph, int sourceX, int sourceY, int width, int height, GraphRecord* parent);
int G_D3D_DeleteGraphHandle(GraphRecord* graph);
int G_D3D_TransferImageToGraph(const PixelFormat* bitmapFormat, platform::gdi::Bitmap* colorBitmap,
                               platform::gdi::Bitmap* alphaBitmap, int sourceX, int sourceY, GraphRecord* graph,
                               int sourceKind, const GraphImage* image, const GraphImage* alphaImage);
int G_D3D_TransferImagePartToGraph(const PixelFormat* bitmapFormat, platform::gdi::Bitmap* colorBitmap,
                                   platform::gdi::Bitmap* alphaBitmap, const Rect* sourceRect, int destX, int destY,
                                   GraphRecord* graph, int sourceKind, const GraphImage* image,
                                   const GraphImage* alphaImage);
int G_D3D_TransferImageToSplitGraph(const PixelFormat* bitmapFormat, platform::gdi::Bitmap* colorBitmap,
                                    platform::gdi::Bitmap* alphaBitmap, GraphRecord** graphs, int count, int sourceKind,
                                    const GraphImage* image, const GraphImage* alphaImage);
int G_D3D_RestoreGraph(GraphRecord* graph);
int G_D3D_RestoreAllGraphs();
int G_D3D_SetFilterMode(int mode);
int G_D3D_SetBlendMode(int mode, int param);
int G_D3D_SetDrawClipRect(const Rect* area);
int G_D3D_DrawGraph(int x, int y, GraphRecord* graph, int trans, const Rect* clip = nullptr);
int G_D3D_FillGraphSolid(GraphRecord* graph, int red, int green, int blue, int alpha);
int G_D3D_LockGraph(int screen, GraphRecord* graph, int* pitch, void** pixels);
int G_D3D_UnlockGraph(int screen, GraphRecord* graph);
int G_D3D_SetDrawTarget(int target);
int G_D3D_SetTransparentColor(GraphRecord* graph, int red, int green, int blue);
int G_D3D_SetGraphZBuffer(GraphRecord* graph, int on);
int G_D3D_GetGraphPixelFormat(PixelFormat* out, const GraphCreateSettings* settings);
int G_D3D_ClearDrawTarget();
int G_D3D_DrawFillBox(int x1, int y1, int x2, int y2, int color);
// Shapes (d3d_shapes.cpp): the diffuse colour of a shape of a screen
// colour, and the window offset while drawing onto the window's front.
uint32_t D3DShapeColor(int color);
void GetD3DWindowFrontOffset(int* x, int* y);
int G_D3D_DrawLine(int x1, int y1, int x2, int y2, int color);
int G_D3D_DrawRectOutline(int x1, int y1, int x2, int y2, int color);
int G_D3D_DrawCircle(int x, int y, int r, int color, int fill);
int G_D3D_DrawOval(int x, int y, int rx, int ry, int color, int fill);
int G_D3D_DrawTriangleShape(int x1, int y1, int x2, int y2, int x3, int y3, int color, int fill);
int G_D3D_DestPixel(int x, int y, int color);
// The diffuse colour of a point or line record: its screen pixel value read
// through the screen's layout, its alpha's low byte.
uint32_t D3DRecordColor(uint32_t color, int alpha);
int G_D3D_DrawPixel(const PointRecord* points, int count);
int G_D3D_DrawLineList(const LineRecord* lines, int count);
// Text from a font's glyph cache (d3d_text.cpp).
int G_D3D_DrawFontString(int x, int y, const char* text, int color, int font, int edgeColor, int vertical);
// Screen capture into a graph's tiles (d3d_capture.cpp).
int G_D3D_GetDrawScreenGraph(int x1, int y1, int x2, int y2, GraphRecord* graph, int windowRelative);
// Transformed graphs (d3d_transformed.cpp).  The mesh draws a row-major
// grid as indexed strips; exchanged rows wind every strip the other way.
int DrawD3DQuadMesh(const TexVertex* grid, int columns, int rows, int device, int exchangeRows);
int G_D3D_DrawExtendGraph(int x1, int y1, int x2, int y2, GraphRecord* graph, int trans, const Rect* clip = nullptr);
int G_D3D_DrawRotaGraph(int x, int y, double scale, double angle, GraphRecord* graph, int trans, int turn);
int G_D3D_DrawModiGraph(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, GraphRecord* graph, int trans,
                        const Rect* clip = nullptr);
int G_D3D_DrawModiGraphFloat(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                             GraphRecord* graph, int trans);
// Only tile `tile` of the graph's share of G_D3D_DrawModiGraphFloat on the
// corners x, y (top-left, top-right, bottom-left, bottom-right).
int DrawD3DModiGraphTile(const float x[4], const float y[4], GraphRecord* graph, int tile, int trans);
// A part of the graph on the parallelogram of corners x, y (top-left,
// top-right, bottom-left, bottom-right): its texels from (part[0],
// part[1]) to (part[2], part[3]), each tile's share one quad.
int DrawD3DGraphPart(const float x[4], const float y[4], const double part[4], GraphRecord* graph, int trans);
// Tile maps and vertex lists (d3d_vertex_lists.cpp).
int G_D3D_DrawTileMap(int x, int y, int columns, int rows, const int* map, int pitch, int reserved,
                      GraphRecord** graphs, int trans);
// The tile fill (d3d_tile_fill.cpp).
int G_D3D_DrawTileGraph(int x1, int y1, int x2, int y2, int offsetX, int offsetY, double scale, double angle,
                        GraphRecord* graph, int trans);
// How a planned tile fill of the graph is drawn: cell by cell as quads, a
// point a pixel, whichever costs less, or not at all where both cost more
// than the fill of one texture with the most cells the planner takes over
// the same rectangle; with what each way and that fill are reckoned to
// cost, in nanoseconds of the processor they were measured on.
enum class D3DTileFillWay { Cells, Points, Refused };
struct D3DTileFillChoice {
  D3DTileFillWay way;
  double cellsCost, pointsCost, budget;
};
D3DTileFillChoice ChooseD3DTileFillWay(const TileFillGrid& grid, GraphRecord* graph);
int G_D3D_DrawPrimitive(const TexVertex* vertices, int vertexCount, int primitiveType, GraphRecord* graph, int trans);
int G_D3D_DrawIndexedPrimitive(const TexVertex* vertices, int vertexCount, int primitiveType, const uint16_t* indices,
                               int indexCount, GraphRecord* graph, int trans);
int G_D3D_DrawScenePrimitive(const SceneVertex* vertices, int vertexCount, int primitiveType, GraphRecord* graph,
                             int trans);
int G_D3D_DrawSceneIndexedPrimitive(const SceneVertex* vertices, int vertexCount, int primitiveType,
                                    const uint16_t* indices, int indexCount, GraphRecord* graph, int trans);
int G_D3D_SetScreenTarget(int maskOn);
int G_D3D_SetTransformWorld(const SceneMatrix* matrix);
int G_D3D_SetTransformView(const SceneMatrix* matrix);
int G_D3D_SetTransformProjection(const SceneMatrix* matrix);
int G_D3D_SetLight(int index, const SceneLight* light);
int G_D3D_EnableLight(int index, int on);
int G_D3D_SetMaterial(const SceneMaterial* material);
int G_D3D_SetCullMode(int on);
int G_D3D_SetAmbientColor(uint32_t color);
