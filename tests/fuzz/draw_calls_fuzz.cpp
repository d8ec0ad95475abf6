// Every drawing slot of both halves of the drawing-operation table, and the
// public drawing calls over them: points, lines, boxes, outlines, circles,
// ellipses, triangles, plain, stretched, mirrored, turned, free-quad and
// rotated graphs, tile maps and tile fills, vertex lists (plain, indexed and
// through the 3D matrices), and strings; with draw areas (empty ones too),
// draw targets, blend modes, blend parameters, modulation and filtering
// taken from the input.  Coordinates, sizes, radii, angles, scales and
// colours come from the whole range (see ValueReader), on a 16-bit screen in
// a window (which the input may move, partly off the desktop too) or a 32-bit
// full screen, and on graph targets of both halves.
//
// The first byte picks the screen (bit 0) and how many graphs of sizes from
// the input to make first (bits 1 to 3), by every call that makes one on
// either half: a size no graph can hold must be refused.  Then each step is
// one call, at most kMaxSteps of them, each bounded, so that libFuzzer's time limit per input
// (-timeout) finds a slow call and -max_total_time is kept.  Beside the
// sanitizers, the harness checks that a tile fill with a NaN or infinite
// scale or angle is refused, and that no call changes a pixel of the draw
// target outside the draw area: the pixels are compared before the target or
// the area changes, around the calls that rewrite whole graphs, and at the
// end.  Every input starts from the same state: the graphs hold their
// pictures, the targets are cleared and the drawing state is reset.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/font/font.h"
#include "engine/graphics/d3d_services.h"
#include "engine/graphics/draw_records.h"
#include "engine/graphics/d3d/d3d_renderer.h"
#include "engine/graphics/d3d/d3d_state.h"
#include "engine/graphics/ddraw/ddraw_device.h"
#include "engine/graphics/software_draw/ddraw_lists.h"
#include "engine/graphics/ddraw_services.h"
#include "engine/graphics/software_draw/ddraw_state.h"
#include "engine/graphics/draw_op_table.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/graph_drawing.h"
#include "engine/graphics/graph_from_picture.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/graphics_manager.h"
#include "engine/graphics/pixel_format.h"
#include "engine/graphics/screen.h"
#include "engine/graphics/software_draw/software_shapes.h"
#include "engine/graphics/surface_table.h"
#include "engine/system/message_pump.h"
#include "engine/system/window_mode.h"
#include "platform/device3d.h"
#include "platform/testing/device3d_testing.h"
#include "platform/testing/headless_host.h"
#include "platform/surface.h"
#include "support/fuzz_support.h"
#include "support/value_reader.h"

namespace {

constexpr int kScreenWidth = 96;
constexpr int kScreenHeight = 72;
constexpr int kDesktopWidth = 160;
constexpr int kDesktopHeight = 120;
constexpr int kMaxSteps = 64;
constexpr int kListMax = 12;  // points, lines and vertices of one list
constexpr int kMapMax = 6;    // columns and rows of a tile map

using fuzz::ValueReader;

// --- the graphs ----------------------------------------------------------------------

// A 32-bit picture: a pattern with black (the transparent colour) and, with
// alpha, every alpha level.
GraphImage Picture(int width, int height, bool alpha) {
  GraphImage image{};
  BuildPixelFormatFromMasks(&image.format, 32, 0xFF0000, 0xFF00, 0xFF, alpha ? 0xFF000000u : 0);
  image.width = width;
  image.height = height;
  image.pitch = width * 4;
  image.pixels = std::malloc(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  auto* p = static_cast<uint32_t*>(image.pixels);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t rgb = (x + y) % 5 == 0 ? 0u : 0x10305070u * static_cast<uint32_t>(x + 3 * y + 1);
      p[y * width + x] = (rgb & 0xFFFFFF) | (alpha ? static_cast<uint32_t>((x * 37 + y * 11) & 0xFF) << 24 : 0u);
    }
  }
  return image;
}

struct Source {
  int handle;
  int width, height;
  bool alpha;
};

// Four 8 x 8 pieces of one 16 x 16 sheet.
struct Sheet {
  int half;
  GraphRecord* pieces[4];
};

struct GraphSet {
  std::vector<Source> sources;  // graphs with a picture of their own
  std::vector<Sheet> sheets;
  std::vector<int> all;        // every graph
  std::vector<int> ofHalf[2];  // every graph of each half
  std::vector<int> targets;    // graphs a draw may go into
};

GraphSet g_graphs;

void Keep(int handle, int half) {
  const GraphRecord* record = GetGraphRecord(handle);
  if (record == nullptr) fuzz::Fail(__FILE__, __LINE__, "a graph was not made");
  if (record->settings.backEnd != half) fuzz::Fail(__FILE__, __LINE__, "a graph went to the other half");
  g_graphs.all.push_back(handle);
  g_graphs.ofHalf[half].push_back(handle);
}

int MakeGraph(int width, int height, int half, bool alpha) {
  const int handle = CreateGraphHandle(width, height, half, alpha ? 1 : 0);
  Keep(handle, half);
  g_graphs.sources.push_back({handle, width, height, alpha});
  return handle;
}

// Gives every graph its picture again.
void GivePictures() {
  for (const Source& s : g_graphs.sources) {
    GraphImage image = Picture(s.width, s.height, s.alpha);
    TransferImageToGraph(nullptr, nullptr, nullptr, "", 0, &image, nullptr, 0, 0, s.handle, 0);
    FreeGraphImagePixels(&image);
  }
  for (Sheet& sheet : g_graphs.sheets) {
    GraphImage image = Picture(16, 16, false);
    DrawOps(sheet.half).TransferImageToSplitGraph(nullptr, nullptr, nullptr, sheet.pieces, 4, 0, &image, nullptr);
    FreeGraphImagePixels(&image);
  }
}

// The pieces of a sheet, and a graph derived from `parent` across its first two tiles.
void MakeSharedGraphs(int half, int parent) {
  Sheet sheet{half, {}};
  int handles[4];
  for (int i = 0; i < 4; ++i) handles[i] = AddGraphData(8, 8, half, &sheet.pieces[i], 0);
  const DrawOpTable& ops = DrawOps(half);
  if (ops.CreateSplitGraph(sheet.pieces, 4, 2, 2, 8, 8) != 0) fuzz::Fail(__FILE__, __LINE__, "no split graph");
  for (int handle : handles) Keep(handle, half);
  g_graphs.sheets.push_back(sheet);

  GraphRecord* derived = nullptr;
  const int handle = AddGraphData(20, 12, half, &derived, 0);
  if (ops.DeriveGraph(derived, 120, 20, 20, 12, GetGraphRecord(parent)) != 0) {
    fuzz::Fail(__FILE__, __LINE__, "no derived graph");
  }
  Keep(handle, half);
}

void MakeGraphs() {
  for (int half : {kDrawOpHalfDirectDraw, kDrawOpHalfDirect3D}) {
    MakeGraph(24, 20, half, false);
    MakeGraph(24, 20, half, true);
    // Wider than a texture may be: the Direct3D half cuts it into tiles.
    MakeSharedGraphs(half, MakeGraph(160, 40, half, false));
  }
  // The targets: a Direct3D graph made to be drawn into, and DirectDraw
  // graphs in video and in system memory (the latter drawn in software
  // by both halves).
  DrawScreenState& s = *GetDrawScreenState();
  s.drawValid = 1;
  const int canvas = MakeGraph(48, 40, kDrawOpHalfDirect3D, false);
  s.drawValid = 0;
  const int video = MakeGraph(48, 40, kDrawOpHalfDirectDraw, false);
  SetSystemMemoryFlag(1);
  const int system = MakeGraph(40, 30, kDrawOpHalfDirectDraw, false);
  SetSystemMemoryFlag(0);
  g_graphs.targets = {canvas, video, system};
  GivePictures();
}

// The two screens an input may pick: 16 bits in a window on the 16-bit
// desktop, 32 bits full screen.
struct Screen {
  int bits;
  int windowMode;
  bool operator==(const Screen&) const = default;
};
constexpr Screen kWindow16{16, 1};
constexpr Screen kFull32{32, 0};

Screen g_screen{};
Rect g_startClient;  // where the window's client area lies after the switch
platform::HeadlessHost* g_host = nullptr;

// The screen with its graphs; a change of screen makes all anew.
void UseScreen(const Screen& screen) {
  if (g_screen == screen) return;
  g_graphs = GraphSet{};
  ChangeWindowMode(screen.windowMode);
  SetScreenMode(kScreenWidth, kScreenHeight, screen.bits, -1);
  if (GetScreenBitDepth() != screen.bits || IsWindowedMode() != screen.windowMode) {
    fuzz::Fail(__FILE__, __LINE__, "no screen");
  }
  if (GraphicsManager().direct3DUsable != 1) fuzz::Fail(__FILE__, __LINE__, "no Direct3D");
  GetClientScreenRect(&g_startClient);
  MakeGraphs();
  g_screen = screen;
}

// Moves the window's client area to (x, y) of the desktop, as its user would.
void MoveWindow(int x, int y) {
  platform::HostEvent e;
  e.type = platform::HostEvent::Type::Moved;
  e.x = x;
  e.y = y;
  g_host->queueEvent(e);
  PumpWindowMessages();
}

// --- the pixels outside the draw area ------------------------------------------------------

// What the draw target is in memory: its surface and where the target's
// (0, 0) lies in it.
struct TargetView {
  platform::Surface* surface = nullptr;
  int x = 0, y = 0;
};

TargetView ViewOfTarget() {
  const int target = GetDrawTarget();
  if (target == kBackScreen) return {GetBackSurface()};
  if (target == kFrontScreen) {
    const Rect& client = GetDrawScreenState()->windowOffset;
    return {GetPrimarySurface(), client.left, client.top};
  }
  const GraphRecord* graph = GetGraphRecord(target);
  if (graph == nullptr || graph->subHandleCount == 0) return {};
  if (graph->settings.backEnd == kDrawOpHalfDirect3D) {
    const TexData* tile = GetTexData(graph->subHandles[0]);
    const SurfaceRecord* record = tile != nullptr ? GetSurfaceRecord(tile->surface) : nullptr;
    if (record == nullptr) return {};
    return {record->surface, tile->textureX, tile->textureY};
  }
  const BmpData* piece = GetBmpData(graph->subHandles[0]);
  const SurfaceRecord* record = piece != nullptr ? GetSurfaceRecord(piece->surface) : nullptr;
  if (record == nullptr) return {};
  return {record->surface, piece->surfaceX, piece->surfaceY};
}

// Holds the target's pixels while the target and the draw area stay, and
// finds any that changed outside the area.
class OutsideGuard {
 public:
  // Takes the pixels of the target as they are now, with the draw area.
  void Take() {
    Settle();
    view_ = ViewOfTarget();
    if (view_.surface == nullptr) return;
    const GraphicsManagerState& g = GraphicsManager();
    const Rect a = g.drawScreen.drawArea;
    area_ =
        g.drawAreaEmpty != 0 ? Rect{} : Rect{a.left + view_.x, a.top + view_.y, a.right + view_.x, a.bottom + view_.y};
    const size_t row = RowBytes();
    pixels_.resize(row * static_cast<size_t>(view_.surface->height()));
    for (int y = 0; y < view_.surface->height(); ++y) {
      std::memcpy(pixels_.data() + static_cast<size_t>(y) * row, view_.surface->rowPointer(y), row);
    }
  }
  // Fails the run when a pixel outside the area taken has changed; called
  // before the target or the area changes.
  void Check() {
    Settle();
    if (view_.surface == nullptr) return;
    FUZZ_CHECK(view_.surface == ViewOfTarget().surface);
    const int bytes = view_.surface->format().bytesPerPixel();
    const size_t row = RowBytes();
    for (int y = 0; y < view_.surface->height(); ++y) {
      const uint8_t* now = view_.surface->rowPointer(y);
      const uint8_t* was = pixels_.data() + static_cast<size_t>(y) * row;
      if (std::memcmp(now, was, row) == 0) continue;
      for (int x = 0; x < view_.surface->width(); ++x) {
        const bool inside = x >= area_.left && x < area_.right && y >= area_.top && y < area_.bottom;
        if (!inside && std::memcmp(now + x * bytes, was + x * bytes, static_cast<size_t>(bytes)) != 0) {
          std::fprintf(stderr, "pixel (%d, %d) of the target changed outside the draw area (%d, %d)-(%d, %d)\n",
                       x - view_.x, y - view_.y, area_.left - view_.x, area_.top - view_.y, area_.right - view_.x,
                       area_.bottom - view_.y);
          fuzz::Fail(__FILE__, __LINE__, "a draw changed the target outside the draw area");
        }
      }
    }
  }

 private:
  // Lets the device draw what it has gathered.
  static void Settle() {
    FlushD3DVertexBatch();
    EndD3DScene();
  }
  size_t RowBytes() const {
    return static_cast<size_t>(view_.surface->width()) * static_cast<size_t>(view_.surface->format().bytesPerPixel());
  }

  TargetView view_;
  Rect area_;
  std::vector<uint8_t> pixels_;
};

// --- the calls -------------------------------------------------------------------------

// A graph of the half (any of them, the draw target too).
GraphRecord* GraphOfHalf(ValueReader& in, int half) {
  const std::vector<int>& list = g_graphs.ofHalf[half];
  return GetGraphRecord(list[static_cast<size_t>(in.Pick(static_cast<int>(list.size())))]);
}

// A graph of a size from the whole int range, made by one of the calls that
// make one: a blank graph (with or without alpha, or for the font cache), a
// graph for a picture, or a graph derived from a part of another.  A size
// no graph holds must be refused; a graph made is deleted at once.  Sizes a
// graph holds of more than kMadePixelsMax pixels are not asked for: such a
// graph is real and costs what its size costs.
constexpr int64_t kMadePixelsMax = int64_t{1} << 16;

void GraphOfAnySize(ValueReader& in) {
  const int half = in.Pick(2);
  const int kind = in.Pick(4);
  const int width = in.Int(), height = in.Int();
  bool holds = width >= 1 && width <= kGraphSideMax && height >= 1 && height <= kGraphSideMax;
  if (holds && int64_t{width} * height > kMadePixelsMax) return;
  int graph = -1;
  switch (kind) {
    case 0:
      graph = CreateGraphHandle(width, height, half, in.Pick(2));
      break;
    case 1:
      SetUse3DGraphs(half);
      graph = CreateBlankGraph(width, height);
      SetUse3DGraphs(1);
      break;
    case 2: {
      GraphImage image{};
      BuildPixelFormatFromMasks(&image.format, 32, 0xFF0000, 0xFF00, 0xFF, 0);
      image.width = width;
      image.height = height;
      graph = CreateGraphForImage(&image, nullptr, half);
      break;
    }
    default: {
      GraphRecord* parent = GraphOfHalf(in, half);
      const int x = in.Int(), y = in.Int();
      holds = holds && x >= 0 && y >= 0 && int64_t{x} + width <= parent->width && int64_t{y} + height <= parent->height;
      GraphRecord* record = nullptr;
      graph = AddGraphData(1, 1, half, &record, 0);
      if (graph == -1) return;
      if (DrawOps(half).DeriveGraph(record, x, y, width, height, parent) != 0) {
        DeleteGraphHandle(graph, 0);
        graph = -1;
      }
    }
  }
  FUZZ_CHECK(holds || graph == -1);
  if (graph != -1) DeleteGraphHandle(graph, 0);
}

// A handle for the public calls: mostly a graph, sometimes any number.
int AnyHandle(ValueReader& in) {
  const int pick = in.Byte();
  if (pick < 224) return g_graphs.all[static_cast<size_t>(pick) % g_graphs.all.size()];
  return in.Int();
}

int PrimitiveType(ValueReader& in) { return in.Pick(4) == 0 ? in.Int() : in.Pick(8); }

int ListCount(ValueReader& in) { return in.Pick(8) == 0 ? in.Int() % (kListMax + 1) : in.Pick(kListMax + 1); }

TexVertex Vertex(ValueReader& in) {
  TexVertex v;
  v.x = in.Float();
  v.y = in.Float();
  v.z = in.Float();
  v.rhw = in.Float();
  v.diffuse = static_cast<uint32_t>(in.Int());
  v.u = in.Float();
  v.v = in.Float();
  return v;
}

SceneVertex SceneVertexOf(ValueReader& in) {
  SceneVertex v;
  v.x = in.Float();
  v.y = in.Float();
  v.z = in.Float();
  v.nx = in.Float();
  v.ny = in.Float();
  v.nz = in.Float();
  v.diffuse = static_cast<uint32_t>(in.Int());
  v.u = in.Float();
  v.v = in.Float();
  return v;
}

platform::Color3D ColorOf(ValueReader& in) { return {in.Float(), in.Float(), in.Float(), in.Float()}; }

// A matrix: the identity, a 2D placement, or sixteen numbers.
SceneMatrix MatrixOf(ValueReader& in) {
  SceneMatrix m{};
  for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
  switch (in.Pick(3)) {
    case 0:
      break;
    case 1:
      m.m[0][0] = in.Float();
      m.m[1][1] = in.Float();
      m.m[3][0] = in.Float();
      m.m[3][1] = in.Float();
      break;
    default:
      for (auto& row : m.m)
        for (float& v : row) v = in.Float();
  }
  return m;
}

// The lights an input turned on, turned off again before the next.
std::vector<int> g_lightsOn;

void SceneState(ValueReader& in) {
  const DrawOpTable& ops = DrawOps(in.Pick(2));
  switch (in.Pick(7)) {
    case 0: {
      const SceneMatrix m = MatrixOf(in);
      switch (in.Pick(3)) {
        case 0:
          ops.SetTransformWorld(&m);
          break;
        case 1:
          ops.SetTransformView(&m);
          break;
        default:
          ops.SetTransformProjection(&m);
      }
      break;
    }
    case 1: {
      SceneLight light{};
      light.type = static_cast<platform::LightType3D>(in.Pick(2) == 0 ? in.Int() : in.Pick(4));
      light.diffuse = ColorOf(in);
      light.specular = ColorOf(in);
      light.ambient = ColorOf(in);
      light.position = {in.Float(), in.Float(), in.Float()};
      light.direction = {in.Float(), in.Float(), in.Float()};
      light.range = in.Float();
      light.falloff = in.Float();
      light.attenuation0 = in.Float();
      light.attenuation1 = in.Float();
      light.attenuation2 = in.Float();
      light.theta = in.Float();
      light.phi = in.Float();
      ops.SetLight(in.Int(), &light);
      break;
    }
    case 2: {
      const int index = in.Int();
      const int on = in.Int();
      ops.EnableLight(index, on);
      if (on != 0) g_lightsOn.push_back(index);
      break;
    }
    case 3: {
      SceneMaterial material{};
      material.diffuse = ColorOf(in);
      material.ambient = ColorOf(in);
      material.specular = ColorOf(in);
      material.emissive = ColorOf(in);
      material.power = in.Float();
      ops.SetMaterial(&material);
      break;
    }
    case 4:
      SetBackfaceCulling(in.Int());
      break;
    case 5:
      ops.SetAmbientColor(static_cast<uint32_t>(in.Int()));
      break;
    default:
      ops.SetFilterMode(in.Int());
  }
}

void ResetSceneState() {
  SceneMatrix identity{};
  for (int i = 0; i < 4; ++i) identity.m[i][i] = 1.0f;
  for (int half : {kDrawOpHalfDirectDraw, kDrawOpHalfDirect3D}) {
    const DrawOpTable& ops = DrawOps(half);
    ops.SetTransformWorld(&identity);
    ops.SetTransformView(&identity);
    ops.SetTransformProjection(&identity);
    for (int index : g_lightsOn) ops.EnableLight(index, 0);
    ops.SetAmbientColor(0);
    ops.SetFilterMode(0);
  }
  g_lightsOn.clear();
  SetBackfaceCulling(0);
}

// The blend mode: mostly one the halves know.
int BlendModeOf(ValueReader& in) { return in.Pick(4) == 0 ? in.Int() : in.Pick(10); }

void DrawState(ValueReader& in, OutsideGuard& guard) {
  DrawScreenState& s = *GetDrawScreenState();
  switch (in.Pick(8)) {
    case 0: {
      const int x1 = in.Int(), y1 = in.Int(), x2 = in.Int(), y2 = in.Int();
      guard.Check();
      SetDrawClipRect(x1, y1, x2, y2);
      guard.Take();
      break;
    }
    case 1: {
      const int pick = in.Byte();
      const int target = pick < 64    ? kBackScreen
                         : pick < 80  ? kFrontScreen
                         : pick < 240 ? g_graphs.targets[static_cast<size_t>(pick) % g_graphs.targets.size()]
                                      : AnyHandle(in);
      guard.Check();
      SetDrawTarget(target);
      guard.Take();
      break;
    }
    case 2: {
      const int mode = BlendModeOf(in);
      SetBlendMode(mode, in.Int());
      break;
    }
    case 3: {
      // The halves' own blend slot, as the text and subtraction paths use it.
      const int half = in.Pick(2);
      const int mode = BlendModeOf(in);
      DrawOps(half).SetBlendMode(mode, in.Int());
      break;
    }
    case 4:
      s.modulateColor = in.Pick(2) == 0 ? kModulateNone : static_cast<uint32_t>(in.Int());
      break;
    case 5:
      SetFastBlendFlag(in.Int());
      break;
    case 6:
      SetAlphaTestFlag(in.Int());
      break;
    default: {
      // The window moves (partly off the desktop too), and with it the
      // front screen's pixels.
      const int x = in.Int(), y = in.Int();
      guard.Check();
      MoveWindow(x, y);
      guard.Take();
    }
  }
}

void Shape(ValueReader& in) {
  const int half = in.Pick(2);
  switch (in.Pick(9)) {
    case 0: {
      const int x = in.Int(), y = in.Int();
      DrawOps(half).DestPixel(x, y, in.Int());
      break;
    }
    case 1: {
      PointRecord points[kListMax];
      const int count = ListCount(in);
      for (int i = 0; i < count; ++i) points[i] = {in.Int(), in.Int(), static_cast<uint32_t>(in.Int()), in.Int()};
      DrawOps(half).DrawPixel(points, count);
      break;
    }
    case 2: {
      const int x1 = in.Int(), y1 = in.Int(), x2 = in.Int(), y2 = in.Int();
      DrawOps(half).DrawFillBox(x1, y1, x2, y2, in.Int());
      break;
    }
    case 3: {
      const int x1 = in.Int(), y1 = in.Int(), x2 = in.Int(), y2 = in.Int();
      DrawOps(half).DrawLine(x1, y1, x2, y2, in.Int());
      break;
    }
    case 4: {
      const int x1 = in.Int(), y1 = in.Int(), x2 = in.Int(), y2 = in.Int();
      DrawOps(half).DrawRectOutline(x1, y1, x2, y2, in.Int());
      break;
    }
    case 5: {
      const int x = in.Int(), y = in.Int(), r = in.Int(), color = in.Int(), fill = in.Int();
      DrawOps(half).DrawCircle(x, y, r, color, fill);
      break;
    }
    case 6: {
      const int x = in.Int(), y = in.Int(), rx = in.Int(), ry = in.Int(), color = in.Int(), fill = in.Int();
      DrawOps(half).DrawOval(x, y, rx, ry, color, fill);
      break;
    }
    case 7: {
      const int x1 = in.Int(), y1 = in.Int(), x2 = in.Int(), y2 = in.Int(), x3 = in.Int(), y3 = in.Int();
      const int color = in.Int();
      DrawOps(half).DrawTriangleShape(x1, y1, x2, y2, x3, y3, color, in.Int());
      break;
    }
    default: {
      LineRecord lines[kListMax];
      const int count = ListCount(in);
      for (int i = 0; i < count; ++i) {
        lines[i] = {in.Int(), in.Int(), in.Int(), in.Int(), static_cast<uint32_t>(in.Int()), in.Int()};
      }
      DrawOps(half).DrawLineList(lines, count);
    }
  }
}

void Image(ValueReader& in) {
  const int half = in.Pick(2);
  GraphRecord* graph = GraphOfHalf(in, half);
  switch (in.Pick(6)) {
    case 0: {
      const int x = in.Int(), y = in.Int();
      DrawOps(half).DrawGraph(x, y, graph, in.Int(), nullptr);
      break;
    }
    case 1: {
      const int x1 = in.Int(), y1 = in.Int(), x2 = in.Int(), y2 = in.Int();
      DrawOps(half).DrawExtendGraph(x1, y1, x2, y2, graph, in.Int(), nullptr);
      break;
    }
    case 2: {
      const int x = in.Int(), y = in.Int();
      const double scale = in.Double(), angle = in.Double();
      const int transparent = in.Int();
      DrawOps(half).DrawRotaGraph(x, y, scale, angle, graph, transparent, in.Int());
      break;
    }
    case 3: {
      int c[8];
      for (int& v : c) v = in.Int();
      DrawOps(half).DrawModiGraph(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], graph, in.Int(), nullptr);
      break;
    }
    case 4: {
      float c[8];
      for (float& v : c) v = in.Float();
      DrawOps(half).DrawModiGraphFloat(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], graph, in.Int());
      break;
    }
    default: {
      const int x1 = in.Int(), y1 = in.Int(), x2 = in.Int(), y2 = in.Int(), dx = in.Int(), dy = in.Int();
      const double scale = in.Double(), angle = in.Double();
      const int result = DrawOps(half).DrawTileGraph(x1, y1, x2, y2, dx, dy, scale, angle, graph, in.Int());
      FUZZ_CHECK(result == -1 || (std::isfinite(scale) && std::isfinite(angle)));
    }
  }
}

void TileMap(ValueReader& in) {
  const int half = in.Pick(2);
  GraphRecord* graphs[4];
  for (GraphRecord*& g : graphs) g = GraphOfHalf(in, half);
  const int columns = in.Pick(8) == 0 ? -in.Pick(3) : in.Pick(kMapMax + 1);
  const int rows = in.Pick(8) == 0 ? -in.Pick(3) : in.Pick(kMapMax + 1);
  const int pitch = columns + in.Pick(3);
  int map[kMapMax * (kMapMax + 2)];
  for (int& cell : map) cell = static_cast<int>(in.Byte() % 5) - 1;  // -1 is an empty cell
  const int x = in.Int(), y = in.Int(), reserved = in.Int();
  DrawOps(half).DrawTileMap(x, y, columns, rows, map, pitch, reserved, graphs, in.Int());
}

void VertexList(ValueReader& in) {
  const int half = in.Pick(2);
  GraphRecord* graph = in.Pick(3) == 0 ? nullptr : GraphOfHalf(in, half);
  const int type = PrimitiveType(in);
  const int count = ListCount(in);
  uint16_t indices[kListMax];
  const int indexCount = ListCount(in);
  for (int i = 0; i < indexCount; ++i) {
    indices[i] = static_cast<uint16_t>(in.Pick(2) == 0 ? in.Int() : in.Pick(kListMax));
  }
  const int transparent = in.Int();
  if (in.Pick(2) == 0) {
    TexVertex vertices[kListMax];
    for (int i = 0; i < count; ++i) vertices[i] = Vertex(in);
    if (in.Pick(2) == 0) {
      DrawOps(half).DrawPrimitive(vertices, count, type, graph, transparent);
    } else {
      DrawOps(half).DrawIndexedPrimitive(vertices, count, type, indices, indexCount, graph, transparent);
    }
  } else {
    SceneVertex vertices[kListMax];
    for (int i = 0; i < count; ++i) vertices[i] = SceneVertexOf(in);
    if (in.Pick(2) == 0) {
      DrawOps(half).DrawScenePrimitive(vertices, count, type, graph, transparent);
    } else {
      DrawOps(half).DrawSceneIndexedPrimitive(vertices, count, type, indices, indexCount, graph, transparent);
    }
  }
}

int FontOf(ValueReader& in) { return in.Pick(4) != 0 ? GetStandardFontHandle() : in.Int(); }

void Text(ValueReader& in) {
  const std::string text = in.Text(24);
  const int x = in.Int(), y = in.Int(), color = in.Int(), edge = in.Int();
  switch (in.Pick(3)) {
    case 0: {
      const int font = FontOf(in);
      const int half = in.Pick(2);
      DrawOps(half).DrawFontString(x, y, text.c_str(), color, font, edge, in.Int());
      break;
    }
    case 1: {
      const int font = FontOf(in);
      DrawStringWithFont(x, y, text.c_str(), color, font, edge, in.Int());
      break;
    }
    default: {
      const int value = in.Int();
      DrawLabeledNumber(x, y, text.c_str(), value, in.Pick(2) == 0 ? in.Int() : in.Pick(40), color, edge);
    }
  }
}

// The public image calls, by handle.
void PublicImage(ValueReader& in) {
  const int handle = AnyHandle(in);
  switch (in.Pick(4)) {
    case 0: {
      const int x = in.Int(), y = in.Int();
      DrawGraph(x, y, handle, in.Int());
      break;
    }
    case 1: {
      const int x1 = in.Int(), y1 = in.Int(), x2 = in.Int(), y2 = in.Int();
      DrawExtendGraph(x1, y1, x2, y2, handle, in.Int());
      break;
    }
    case 2: {
      const int x = in.Int(), y = in.Int();
      DrawMirroredGraph(x, y, handle, in.Int());
      break;
    }
    default: {
      const int x = in.Int(), y = in.Int(), sx = in.Int(), sy = in.Int(), w = in.Int(), h = in.Int();
      const int transparent = in.Int();
      DrawGraphPart(x, y, sx, sy, w, h, handle, transparent, in.Int());
    }
  }
}

// Calls that write a whole graph or target: the guard takes the pixels again.
void Rewrite(ValueReader& in, OutsideGuard& guard) {
  guard.Check();
  switch (in.Pick(4)) {
    case 0:
      ClearDrawTarget();
      break;
    case 1: {
      const int handle = AnyHandle(in);
      const int r = in.Int(), g = in.Int(), b = in.Int();
      FillGraphSolid(handle, r, g, b, in.Int());
      break;
    }
    case 2: {
      const int half = in.Pick(2);
      GraphRecord* graph = GraphOfHalf(in, half);
      const int x1 = in.Int(), y1 = in.Int(), x2 = in.Int(), y2 = in.Int();
      DrawOps(half).GetDrawScreenGraph(x1, y1, x2, y2, graph, in.Int());
      break;
    }
    default: {
      const int half = in.Pick(2);
      GraphRecord* graph = in.Pick(2) == 0 ? GraphOfHalf(in, half) : nullptr;
      const int screen = in.Pick(2) == 0 ? -2 - in.Pick(3) : in.Int();
      int pitch = 0;
      void* pixels = nullptr;
      if (DrawOps(half).LockGraph(screen, graph, &pitch, &pixels) == 0) DrawOps(half).UnlockGraph(screen, graph);
    }
  }
  guard.Take();
}

// The same start for every input.
void ResetDrawing(OutsideGuard& guard) {
  Rect client;
  GetClientScreenRect(&client);
  if (IsWindowedMode() && client != g_startClient) MoveWindow(g_startClient.left, g_startClient.top);
  SetDrawTarget(kBackScreen);
  SetDrawClipRect(0, 0, kScreenWidth, kScreenHeight);
  SetBlendMode(BlendNone, 0);
  DrawScreenState& s = *GetDrawScreenState();
  s.modulateColor = kModulateNone;
  SetFastBlendFlag(0);
  SetAlphaTestFlag(0);
  ResetSceneState();
  GivePictures();
  for (int target : g_graphs.targets) {
    SetDrawTarget(target);
    ClearDrawTarget();
  }
  SetDrawTarget(kBackScreen);
  ClearDrawTarget();
  guard.Take();
}

void StartOnce() {
  static bool started = false;
  if (started) return;
  started = true;
  fuzz::StartEngine();
  auto& host = static_cast<platform::HeadlessHost&>(platform::host());
  host.setDesktop(platform::DesktopInfo{kDesktopWidth, kDesktopHeight, 16, 60});
  // Small textures: a graph of 160 pixels across takes several tiles.
  platform::Device3DProfile profile = platform::defaultDevice3DProfile();
  for (platform::Device3DDescription& d : profile.devices) d.maxTextureWidth = d.maxTextureHeight = 128;
  platform::setDevice3DProfile(profile);
  SetUse3DGraphs(1);
  g_host = &fuzz::StartEngineWithWindow(kScreenWidth, kScreenHeight, kWindow16.bits, kWindow16.windowMode);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartOnce();
  ValueReader in(data, size);
  const int first = in.Byte();
  UseScreen((first & 1) != 0 ? kFull32 : kWindow16);
  OutsideGuard guard;
  ResetDrawing(guard);
  for (int i = 0; i < (first >> 1 & 7); ++i) GraphOfAnySize(in);
  for (int step = 0; step < kMaxSteps && !in.empty(); ++step) {
    switch (in.Pick(8)) {
      case 0:
        DrawState(in, guard);
        break;
      case 1:
      case 2:
        Shape(in);
        break;
      case 3:
        Image(in);
        break;
      case 4:
        in.Pick(2) == 0 ? TileMap(in) : VertexList(in);
        break;
      case 5:
        in.Pick(2) == 0 ? Text(in) : PublicImage(in);
        break;
      case 6:
        SceneState(in);
        break;
      default:
        Rewrite(in, guard);
    }
  }
  guard.Check();
  return 0;
}
