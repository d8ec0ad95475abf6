// The software triangle on a started engine, drawing into plain memory: the
// refusals, flat fills with and without the span's own colour scaling, the
// destination copy read and never written, textured triangles with the key,
// and 8-bit index copies.
#include "engine/graphics/software/raster_triangle.h"

#include <cstring>
#include <vector>

#include "../ddraw/ddraw_fixture.h"
#include "engine/graphics/ddraw_services.h"
#include "engine/graphics/software_draw/ddraw_state.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/graphics_manager.h"
#include "engine/graphics/surface_table.h"

namespace {

DrawScreenState& State() { return GraphicsManager().drawScreen; }

constexpr int kW = 16, kH = 12;

// A draw area's worth of pixels of `bytes` bytes, all `fill`.
struct Image {
  int bytes;
  std::vector<uint8_t> data;
  Image(int b, uint32_t fill) : bytes(b), data(static_cast<size_t>(kW * kH * b)) {
    for (int i = 0; i < kW * kH; ++i) std::memcpy(&data[static_cast<size_t>(i * b)], &fill, static_cast<size_t>(b));
  }
  int pitch() const { return kW * bytes; }
  uint8_t* at() { return data.data(); }
  uint32_t Get(int x, int y) const {
    uint32_t v = 0;
    std::memcpy(&v, &data[static_cast<size_t>((y * kW + x) * bytes)], static_cast<size_t>(bytes));
    return v;
  }
  int CountNot(uint32_t v) const {
    int n = 0;
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) n += Get(x, y) != v;
    }
    return n;
  }
};

const RasterVertex kExample[3] = {{0, 0, 0, 0}, {4, 0, 4, 0}, {0, 4, 0, 4}};

class RasterTriangleTest : public DirectDrawTest {
 protected:
  void StartAt(int bits) {
    Start(kW, kH, bits, 1, 320, 240, bits);
    SetDrawTarget(kBackScreen);
    SetBlendMode(BlendNone, 0);
  }
  int Flat(Image& dst, const Image& copy, uint32_t colour, FlatColorScaling scaling = FlatColorScaling::BySpan,
           const RasterVertex* v = kExample) {
    return G_DDraw_RasterTriangle(v, nullptr, 0, dst.at(), dst.pitch(), nullptr, 0, copy.data.data(), copy.pitch(),
                                  colour, scaling);
  }
  // A 4 x 4 graph whose texel (x, y) is 0x100 + 16 y + x, but texel (1, 1),
  // which is `keyTexel`; its colour key is `key` (0x00RRGGBB).
  GraphRecord* Graph(uint32_t keyTexel, int key) {
    int g = CreateGraphHandle(4, 4, 0, 0);
    GraphRecord* graph = GetGraphRecord(g);
    BmpData* piece = GetBmpData(graph->subHandles[0]);
    record_ = GetSurfaceRecord(piece->surface);
    record_->colorKey = key;
    platform::Surface* s = record_->surface;
    int bytes = s->format().bytesPerPixel();
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 4; ++x) {
        uint32_t v = x == 1 && y == 1 ? keyTexel : 0x100u + 16u * y + x;
        std::memcpy(s->rowPointer(piece->surfaceY + y) + (piece->surfaceX + x) * bytes, &v, static_cast<size_t>(bytes));
      }
    }
    texels_ = s->rowPointer(piece->surfaceY) + piece->surfaceX * bytes;
    texelPitch_ = static_cast<int>(s->rowPointer(1) - s->rowPointer(0));
    return graph;
  }
  int Textured(Image& dst, const GraphRecord* graph, int transparent) {
    return G_DDraw_RasterTriangle(kExample, graph, transparent, dst.at(), dst.pitch(), texels_, texelPitch_, dst.at(),
                                  dst.pitch(), 0);
  }

  SurfaceRecord* record_ = nullptr;
  const uint8_t* texels_ = nullptr;
  int texelPitch_ = 0;
};

TEST_F(RasterTriangleTest, Refusals) {
  Image dst(2, 0);
  EXPECT_EQ(Flat(dst, dst, 0xFFFF), -1);  // not started
  StartAt(16);
  const RasterVertex line[3] = {{0, 0, 0, 0}, {2, 2, 0, 0}, {5, 5, 0, 0}};
  EXPECT_EQ(Flat(dst, dst, 0xFFFF, FlatColorScaling::BySpan, line), -1);
  GraphRecord* graph = Graph(0, 0);
  GraphRecord broken = *graph;
  broken.subHandles[0] = 0;
  EXPECT_EQ(Textured(dst, &broken, 0), -1);
  // A depth without loops walks nothing and answers 0.
  DirectDraw().screenBits = 24;
  EXPECT_EQ(Flat(dst, dst, 0xFFFF), 0);
  DirectDraw().screenBits = 16;
  EXPECT_EQ(dst.CountNot(0), 0);
  // So does a flat triangle in BlendMul.
  SetBlendMode(BlendMul, 255);
  EXPECT_EQ(Flat(dst, dst, 0xFFFF), 0);
  EXPECT_EQ(dst.CountNot(0), 0);
}

// Fourteen pixels (row 0 spans 0..4); blends read the copy and write the
// destination; the span scales the colour unless the caller did.
TEST_F(RasterTriangleTest, FlatFillsReadTheCopyAndScaleTheColourOnce) {
  StartAt(32);
  Image dst(4, 0x00102030), copy(4, 0x00010101);
  SetBlendMode(BlendAdd, 255);
  EXPECT_EQ(Flat(dst, copy, 0x00101010), 0);
  EXPECT_EQ(dst.CountNot(0x00102030), 14);
  // Row 255 turns 0x10 into 0x0F; blue adds 1, green and red only OR their
  // lowest bits.
  EXPECT_EQ(dst.Get(4, 0), 0x000F0F10u);
  EXPECT_EQ(dst.Get(1, 3), 0x000F0F10u);
  EXPECT_EQ(dst.Get(2, 3), 0x00102030u);
  EXPECT_EQ(copy.CountNot(0x00010101), 0);

  SetBlendMode(BlendNone, 0);
  State().modulateColor = 0x00FF0000;  // keeps red (255 scales v to v - 1), clears green and blue
  Image a(4, 0), b(4, 0);
  Flat(a, a, 0x00808080);
  Flat(b, b, 0x00808080, FlatColorScaling::AlreadyScaled);
  State().modulateColor = kModulateNone;
  EXPECT_EQ(a.Get(0, 0), 0x007F0000u);
  EXPECT_EQ(b.Get(0, 0), 0x00808080u);
}

TEST_F(RasterTriangleTest, TexturedTrianglesShowTheirTexelsAndHonourTheKey) {
  StartAt(16);
  GraphRecord* graph = Graph(0xF81F, 0xFF00FF);
  for (int transparent : {0, 1, 2}) {
    Image dst(2, 0);
    EXPECT_EQ(Textured(dst, graph, transparent), 0);
    EXPECT_EQ(dst.CountNot(0), transparent == 1 ? 12 : 13) << transparent;
    EXPECT_EQ(dst.Get(3, 0), 0x103u);
    EXPECT_EQ(dst.Get(0, 3), 0x130u);
    EXPECT_EQ(dst.Get(4, 0), 0u);  // texel column 4 lies outside the graph
    EXPECT_EQ(dst.Get(1, 1), transparent == 1 ? 0u : 0xF81Fu);
  }
  // Draw-area cut: the rows and columns outside are not drawn, the others
  // show the same texels.
  State().drawArea = Rect{1, 1, 3, 16};
  Image dst(2, 0);
  Textured(dst, graph, 0);
  EXPECT_EQ(dst.CountNot(0), 5);
  EXPECT_EQ(dst.Get(2, 1), 0x112u);
  EXPECT_EQ(dst.Get(1, 3), 0x131u);
}

TEST_F(RasterTriangleTest, EightBitScreensCopyIndicesWhateverTheBlend) {
  StartAt(8);
  GraphRecord* graph = Graph(0x00, 0);
  SetBlendMode(BlendAlpha, 0);
  for (int transparent : {0, 2}) {
    Image dst(1, 0xEE);
    EXPECT_EQ(Textured(dst, graph, transparent), 0);
    // Texels (0, 0) and (1, 1) hold index 0.
    EXPECT_EQ(dst.CountNot(0xEE), transparent != 0 ? 11 : 13);
    EXPECT_EQ(dst.Get(2, 1), 0x12u);  // the index's low byte
  }
  Image dst(1, 0xEE);
  EXPECT_EQ(Flat(dst, dst, 0x1A7), 0);
  EXPECT_EQ(dst.Get(0, 0), 0xA7u);
  EXPECT_EQ(dst.CountNot(0xEE), 14);
}

}  // namespace
