// The software 3D device: creation and its refusals, the states it takes,
// exact 1:1 copies of every texture layout, watertight meshes and fans, the
// left/top-in rule on the screen and, for textured quads turned or mirrored
// onto pixel centres, in the texture, showing only the quad's own texels,
// blending and inversion numbers, the colour key, culling
// and strip parity, scissoring with huge and NaN coordinates, the Busy, Lost
// and outside-scene refusals, loads, the primary shown at the end of a
// scene, and every specialised loop against the generic one; points, lines
// against a plain stepping reference, fans, indexed draws, transformed
// vertices cut at the near plane, linear filtering and the depth test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "platform/cpu_vectors.h"
#include "platform/device3d.h"
#include "platform/display_device.h"
#include "platform/testing/fault_testing.h"
#include "platform/testing/clock_testing.h"
#include "platform/testing/device3d_testing.h"
#include "platform/testing/headless_host.h"
#include "platform/testing/window_testing.h"
#include "platform/window.h"
#include "support/box_edges.h"
#include "support/guarded_surface.h"

namespace {

using platform::Blend3D;
using platform::Device3D;
using platform::Device3DKind;
using platform::Graphics3D;
using platform::Primitive3D;
using platform::RenderState3D;
using platform::Result3D;
using platform::StageState3D;
using platform::Surface;
using platform::SurfaceFormat;
namespace caps = platform::surfacecaps;

// The fields lie in the order the device reads them for kVertexScreenColorTexture: position, rhw,
// colour, then texture coordinates. Draw hands the array over as raw memory, so reordering or
// adding a field here makes the device read the wrong bytes.
struct TexVertex {
  float x, y, z, rhw;
  uint32_t diffuse;
  float u, v;
};
// The same layout without the texture pair, handed over by DrawShape as kVertexScreenColor.
struct ShapeVertex {
  float x, y, z, rhw;
  uint32_t diffuse;
};
// Draw calls pass a pointer and a vertex count but no stride, so the sizes must match the formats
// exactly: 4 x 4 + 4 + 2 x 4 = 28 bytes and 4 x 4 + 4 = 20 bytes, with no padding.
static_assert(sizeof(TexVertex) == 28 && sizeof(ShapeVertex) == 20);

// With z 0 and rhw 1 the vertex is already in screen space and its texture coordinates run evenly
// over the screen. u and v are fractions of the texture, not texels.
TexVertex TV(float x, float y, float u, float v, uint32_t diffuse = 0xFFFFFFFFu) {
  return TexVertex{x, y, 0.0f, 1.0f, diffuse, u, v};
}
ShapeVertex SV(float x, float y, uint32_t diffuse) { return ShapeVertex{x, y, 0.0f, 1.0f, diffuse}; }

// A quad as the renderer queues it: (tl, tr, bl) and (br, bl, tr).
std::vector<TexVertex> Quad(const TexVertex& tl, const TexVertex& tr, const TexVertex& bl, const TexVertex& br) {
  // Both triangles share the edge between tr and bl and name it with the same two vertices. They
  // also turn the same way, so culling keeps or drops the quad as a whole.
  return {tl, tr, bl, br, bl, tr};
}

// An unrotated picture of w x h texels of a W x H texture drawn 1:1 at (x, y).
std::vector<TexVertex> Picture(int x, int y, int w, int h, int textureW, int textureH, uint32_t diffuse = 0xFFFFFFFFu) {
  // Pixel centres lie at whole coordinates, so the edges are moved half a pixel up and left. A
  // picture 32 wide at x = 3 spans 2.5 to 34.5 and covers pixels 3 to 34, and the centre of pixel
  // 3 then falls on the centre of texel 0, half a texel in.
  float l = static_cast<float>(x) - 0.5f, t = static_cast<float>(y) - 0.5f;
  float r = l + static_cast<float>(w), b = t + static_cast<float>(h);
  // The far texture coordinates stop at the part of the texture that is shown, which keeps the
  // scale at one texel per pixel. 20 texels of a texture 40 wide end at u = 0.5.
  float u = static_cast<float>(w) / static_cast<float>(textureW),
        v = static_cast<float>(h) / static_cast<float>(textureH);
  return Quad(TV(l, t, 0, 0, diffuse), TV(r, t, u, 0, diffuse), TV(l, b, 0, v, diffuse), TV(r, b, u, v, diffuse));
}

// Lifts one channel to 0..255 as field x 255 / largest field value, rounded down. A 5-bit field of
// 16 gives 16 x 255 / 31 = 131, and 31 gives 255. A layout without the channel counts as full.
uint32_t Widen(uint32_t bits, uint32_t mask) {
  // This test must come first: with no bit set in the mask, the search for its lowest bit below
  // would not end.
  if (mask == 0) return 255;
  int shift = 0, width = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  while (shift + width < 32 && ((mask >> (shift + width)) & 1) != 0) ++width;
  // The shift by the width needs a mask narrower than 32 bits, which holds for the channel masks
  // used here.
  return ((bits & mask) >> shift) * 255u / ((1u << width) - 1u);
}

// Keeps the top bits of an 8-bit value and puts them in the channel's place. It undoes Widen for
// the same mask: 16 of 31 widens to 131, and 131 >> 3 is 16 again, so a copy between equal layouts
// is expected to be exact.
uint32_t Narrow(uint32_t v8, uint32_t mask) {
  if (mask == 0) return 0;
  int shift = 0, width = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  while (shift + width < 32 && ((mask >> (shift + width)) & 1) != 0) ++width;
  // The mask may be at most 8 bits wide, or the right shift would become negative.
  return ((v8 >> (8 - width)) << shift) & mask;
}

// A texel of format `from` as a target of format `to` shows it drawn opaque.
uint32_t Converted(uint32_t texel, const SurfaceFormat& from, const SurfaceFormat& to) {
  // Alpha takes no part, and bits outside the three colour masks come out 0. Comparing whole
  // pixels with this value therefore also demands that the device writes the spare bits of a
  // target as 0.
  return Narrow(Widen(texel, from.redMask), to.redMask) | Narrow(Widen(texel, from.greenMask), to.greenMask) |
         Narrow(Widen(texel, from.blueMask), to.blueMask);
}

// The random test picks from this table and from the one below with the literal counts 3 and 6, so
// a new entry needs those numbers changed as well.
const SurfaceFormat kTargets[] = {SurfaceFormat::rgb565(), SurfaceFormat::rgb555(), SurfaceFormat::xrgb8888()};
// The order counts: the enumeration test expects the device to report its texture layouts in this
// sequence.
const SurfaceFormat kTextures[] = {SurfaceFormat::rgb565(),         SurfaceFormat::rgb555(),
                                   SurfaceFormat::xrgb8888(),       platform::texformat::argb1555(),
                                   platform::texformat::argb4444(), SurfaceFormat::argb8888()};

// Gives each test a headless host, a display and an opened Graphics3D, and cleans up what Make and
// Device hand out. Tests work with plain pointers and references and release nothing themselves.
class Device3DTest : public ::testing::Test {
 protected:
  // The host must be in place before windows, clock and display are set up on it, and the desktop
  // is described before the display is created. A failed assertion here still leads to TearDown,
  // which copes with members that are still null.
  void SetUp() override {
    auto h = std::make_unique<platform::HeadlessHost>();
    // The plain pointer is taken before ownership moves to the platform, because tests later ask
    // the host about the frames it was shown.
    host_ = h.get();
    platform::setHost(std::move(h));
    platform::resetWindows();
    platform::clock::useManualClock(true);
    host_->setDesktop(platform::DesktopInfo{320, 240, 16, 60});
    display_ = platform::DisplayDevice::create();
    ASSERT_NE(display_, nullptr);
    graphics_.reset(Graphics3D::open(*display_));
    ASSERT_NE(graphics_, nullptr);
  }
  // Undoes the setup from the top down: the device goes before the surfaces it draws with, and
  // these before the display they were created through.
  void TearDown() override {
    delete device_;
    for (Surface* s : surfaces_) s->release();
    graphics_.reset();
    display_.reset();
    // The generic switch, the vector limit, the faults and the clock belong to the whole process,
    // not to the fixture. Left changed, they would leak into the next test, also when this one
    // stopped at a failed assertion.
    platform::setDevice3DGenericOnly(false);
    platform::cpu::limitVectors(platform::cpu::VectorWidth::Bytes64);
    platform::resetDevice3DProfile();
    platform::fault::clearAll();
    platform::resetWindows();
    platform::clock::useManualClock(false);
  }

  // Creates a surface in system memory with the wanted uses. The test fixture holds the reference
  // until TearDown, so surfaces made inside loops pile up for the length of the test but their
  // pointers stay valid.
  Surface* Make(int w, int h, const SurfaceFormat& f, uint32_t c) {
    platform::SurfaceDesc d;
    d.width = w;
    d.height = h;
    d.format = f;
    d.caps = c | caps::SystemMemory;
    Surface* s = nullptr;
    EXPECT_EQ(display_->display().createSurface(d, &s), platform::SurfaceResult::Ok);
    surfaces_.push_back(s);
    return s;
  }
  Surface* Target(int w, int h, const SurfaceFormat& f) {
    return Make(w, h, f, caps::OffscreenPlain | caps::RenderTarget);
  }
  Surface* Texture(int w, int h, const SurfaceFormat& f) { return Make(w, h, f, caps::Texture); }

  // Replaces the fixture's device with a fresh one on the given target. The former device is
  // deleted, so a reference from an earlier call must not be used after this one. Tests call it
  // inside loops to start again from the default states.
  Device3D& Device(Surface* target) {
    delete device_;
    // Cleared before the creation, so that TearDown does not delete the old device a second time
    // if the creation fails and leaves the pointer alone.
    device_ = nullptr;
    EXPECT_EQ(graphics_->createDevice(Device3DKind::Rasterising, target, &device_), Result3D::Ok);
    return *device_;
  }

  // Reads a pixel as a number whatever its size. The value starts at 0 and receives 2 or 4 bytes,
  // so a 16-bit pixel ends up in the low half with zeros above it, which relies on a little-endian
  // machine.
  static uint32_t Pixel(Surface* s, int x, int y) {
    uint32_t v = 0;
    std::memcpy(&v, s->rowPointer(y) + x * s->format().bytesPerPixel(),
                static_cast<size_t>(s->format().bytesPerPixel()));
    return v;
  }
  static void SetPixel(Surface* s, int x, int y, uint32_t v) {
    std::memcpy(s->rowPointer(y) + x * s->format().bytesPerPixel(), &v,
                static_cast<size_t>(s->format().bytesPerPixel()));
  }
  // Writes the value pixel by pixel through the row pointers, without the surface's own clear. One
  // test depends on that difference.
  static void Fill(Surface* s, uint32_t v) {
    for (int y = 0; y < s->height(); ++y)
      for (int x = 0; x < s->width(); ++x) SetPixel(s, x, y, v);
  }
  // Sets spare and alpha bits at random along with the colours. It takes one number from the
  // generator per pixel, so changing a surface's size changes everything random that follows in
  // the test.
  static void Random(Surface* s, std::mt19937& rng) {
    for (int y = 0; y < s->height(); ++y)
      for (int x = 0; x < s->width(); ++x) SetPixel(s, x, y, static_cast<uint32_t>(rng()));
  }

  // Draws in a scene of its own and returns what the draw call said, so tests can expect refusals
  // as well as Ok. The scene is ended in either case, which leaves the device ready for the next
  // call.
  Result3D Draw(Device3D& d, const std::vector<TexVertex>& v, Primitive3D type = Primitive3D::TriangleList) {
    d.beginScene();
    Result3D r = d.drawPrimitive(type, platform::kVertexScreenColorTexture, v.data(), static_cast<int>(v.size()));
    d.endScene();
    return r;
  }
  Result3D DrawShape(Device3D& d, const std::vector<ShapeVertex>& v, Primitive3D type = Primitive3D::TriangleList) {
    d.beginScene();
    Result3D r = d.drawPrimitive(type, platform::kVertexScreenColor, v.data(), static_cast<int>(v.size()));
    d.endScene();
    return r;
  }
  // Turns blending on and leaves it on: nothing here turns it off again, so later draws on the
  // same device blend too until a test sets BlendEnable to 0 or takes a new device.
  static void Blend(Device3D& d, Blend3D source, Blend3D dest) {
    d.setRenderState(RenderState3D::BlendEnable, 1);
    d.setRenderState(RenderState3D::SourceBlend, static_cast<uint32_t>(source));
    d.setRenderState(RenderState3D::DestBlend, static_cast<uint32_t>(dest));
  }

  // Owned by the platform since SetUp handed it over; this is just a way to reach it.
  platform::HeadlessHost* host_ = nullptr;
  std::unique_ptr<platform::DisplayDevice> display_;
  std::unique_ptr<Graphics3D> graphics_;
  // Owned by the fixture. It is a plain pointer because createDevice writes the new device through
  // its address.
  Device3D* device_ = nullptr;
  // One reference for each entry, given up in TearDown.
  std::vector<Surface*> surfaces_;
};

// Goes through the three enumerations first and then the refusals. The callbacks return true to be
// given the next item, so the lists collected here are complete.
TEST_F(Device3DTest, OffersTwoKindsAndTheLayoutsAndRefusesWhatItCannotDraw) {
  std::vector<Device3DKind> kinds;
  graphics_->enumerateDevices([&](const platform::Device3DDescription& d) {
    kinds.push_back(d.kind);
    EXPECT_EQ(d.renderDepths, platform::kRenders16Bits | platform::kRenders32Bits);
    EXPECT_EQ(d.maxTextureWidth, 2048u);
    EXPECT_TRUE(d.powerOfTwoTextures);
    EXPECT_FALSE(d.squareOnlyTextures);
    return true;
  });
  EXPECT_EQ(kinds, (std::vector<Device3DKind>{Device3DKind::Rasterising, Device3DKind::Transforming}));
  int depths = 0;
  graphics_->enumerateDepthFormats([&](const platform::DepthFormat3D& f) {
    EXPECT_EQ(f.depthBits, 16);
    EXPECT_EQ(f.stencilBits, 0);
    // Counts the call and answers true at the same time, so the enumeration goes on and a second
    // depth format would show up in the count.
    return ++depths > 0;
  });
  EXPECT_EQ(depths, 1);

  Device3D* d = nullptr;
  // This surface lacks the RenderTarget use. It is refused both when a device is created on it and
  // when it is offered to a living device as a new target.
  Surface* plain = Make(8, 8, SurfaceFormat::rgb565(), caps::OffscreenPlain);
  EXPECT_EQ(graphics_->createDevice(Device3DKind::Rasterising, plain, &d), Result3D::InvalidParams);
  EXPECT_EQ(graphics_->createDevice(Device3DKind::Rasterising, nullptr, &d), Result3D::InvalidParams);
  // The fault fires once: the next creation fails although its parameters are good, and the one
  // after it, made by Device on the same target, must succeed.
  platform::fault::inject("device3d.create", platform::fault::Mode::Once);
  Surface* target = Target(8, 8, SurfaceFormat::rgb565());
  EXPECT_EQ(graphics_->createDevice(Device3DKind::Transforming, target, &d), Result3D::Failed);
  Device3D& device = Device(target);
  EXPECT_EQ(device.setRenderTarget(plain), Result3D::InvalidParams);
  // A refused target must leave the former one in place.
  EXPECT_EQ(device.renderTarget(), target);
  std::vector<SurfaceFormat> formats;
  device.enumerateTextureFormats([&](const SurfaceFormat& f) {
    formats.push_back(f);
    return true;
  });
  EXPECT_EQ(formats, std::vector<SurfaceFormat>(std::begin(kTextures), std::end(kTextures)));

  platform::fault::inject("device3d.open", platform::fault::Mode::Once);
  EXPECT_EQ(Graphics3D::open(*display_), nullptr);
}

TEST_F(Device3DTest, TakesTheStatesItDrawsAndRefusesOthers) {
  Device3D& d = Device(Target(8, 8, SurfaceFormat::rgb565()));
  // Each row gives a state, a value and the expected answer. The refused values matter as much as
  // the accepted ones: they stand for modes the device does not draw, which must be reported and
  // not silently ignored.
  struct Case {
    RenderState3D state;
    uint32_t value;
    Result3D result;
  } render[] = {
      {RenderState3D::Lighting, 0, Result3D::Ok},
      {RenderState3D::Lighting, 2, Result3D::InvalidParams},
      {RenderState3D::TexturePerspective, 1, Result3D::InvalidParams},
      {RenderState3D::ShadeMode, 1, Result3D::Ok},
      {RenderState3D::ShadeMode, 2, Result3D::InvalidParams},
      {RenderState3D::SourceBlend, 5, Result3D::Ok},
      {RenderState3D::DestBlend, 6, Result3D::InvalidParams},
      {RenderState3D::DepthEnable, 2, Result3D::InvalidParams},
      {RenderState3D::CullMode, 2, Result3D::InvalidParams},
      {RenderState3D::Ambient, 0x12345678, Result3D::Ok},
  };
  for (const Case& c : render) EXPECT_EQ(d.setRenderState(c.state, c.value), c.result) << static_cast<int>(c.state);
  struct StageCase {
    StageState3D state;
    uint32_t value;
    Result3D result;
  } stage[] = {
      {StageState3D::Address, 3, Result3D::Ok},
      {StageState3D::Address, 1, Result3D::InvalidParams},
      {StageState3D::MagFilter, 2, Result3D::InvalidParams},
      {StageState3D::ColorOp, 1, Result3D::InvalidParams},
      {StageState3D::AlphaOp, 2, Result3D::Ok},
      {StageState3D::AlphaOp, 3, Result3D::InvalidParams},
      {StageState3D::AlphaArg1, 2, Result3D::InvalidParams},
  };
  for (const StageCase& c : stage) EXPECT_EQ(d.setStageState(c.state, c.value), c.result) << static_cast<int>(c.state);
  // A viewport without width is refused as a bad parameter, while the good one after it fails
  // because of the injected fault.
  EXPECT_EQ(d.setViewport({0, 0, 0, 4}), Result3D::InvalidParams);
  platform::fault::inject("device3d.viewport", platform::fault::Mode::Once);
  EXPECT_EQ(d.setViewport({0, 0, 4, 4}), Result3D::Failed);
  // Lights count from 0, so an index equal to the maximum is the first one out of range.
  EXPECT_EQ(d.setLight(platform::kMaxLights3D,
                       platform::Light3D{platform::LightType3D::Point, {}, {}, {}, {}, {}, 0, 0, 0, 0, 0, 0, 0}),
            Result3D::InvalidParams);

  // Logging starts here, so the log holds nothing from the calls above. Of the three calls that
  // follow, two are accepted and the log must hold exactly those, in their order.
  platform::setDevice3DCallLog(d, true);
  d.setRenderState(RenderState3D::SourceBlend, static_cast<uint32_t>(Blend3D::InvDestColor));
  d.setStageState(StageState3D::AlphaOp, 0);
  d.setRenderState(RenderState3D::CullMode, 2);  // refused: not logged
  EXPECT_EQ(platform::device3DCallLog(d),
            (std::vector<std::string>{"renderState sourceBlend invDestColor", "stageState alphaOp modulate"}));
}

// Runs the 3 target layouts against the 6 texture layouts, by the specialised and by the generic
// loop. Each result is checked against Converted and not against the other loop, so an error
// common to both would show too.
TEST_F(Device3DTest, OneToOneQuadsReproduceEveryTextureLayoutOnEveryTarget) {
  std::mt19937 rng(7);
  for (const SurfaceFormat& tf : kTargets) {
    for (const SurfaceFormat& xf : kTextures) {
      for (bool generic : {false, true}) {
        SCOPED_TRACE(::testing::Message() << tf.bitsPerPixel << "/" << tf.redMask << " from " << xf.bitsPerPixel << "/"
                                          << xf.alphaMask << (generic ? " generic" : ""));
        platform::setDevice3DGenericOnly(generic);
        Surface* target = Target(40, 30, tf);
        Surface* texture = Texture(32, 16, xf);
        // Alpha bits are random as well. Blending is off on a new device, so they must have no
        // effect on the picture.
        Random(texture, rng);
        Fill(target, 0);
        Device3D& d = Device(target);
        d.setTexture(texture);
        ASSERT_EQ(Draw(d, Picture(3, 5, 32, 16, 32, 16)), Result3D::Ok);
        int wrong = 0;
        for (int y = 0; y < 30; ++y) {
          for (int x = 0; x < 40; ++x) {
            // The picture of 32 x 16 at (3, 5) covers columns 3 to 34 and rows 5 to 20. The margin
            // round it must keep its 0, which catches a quad drawn one pixel too wide or out of
            // place.
            bool inside = x >= 3 && x < 35 && y >= 5 && y < 21;
            uint32_t want = inside ? Converted(Pixel(texture, x - 3, y - 5), xf, tf) : 0u;
            wrong += Pixel(target, x, y) != want;
          }
        }
        EXPECT_EQ(wrong, 0);
      }
    }
  }
}

TEST_F(Device3DTest, MeshesOfRotatedQuadsCoverEveryPixelExactlyOnce) {
  // Each triangle adds 1 to the pixels it covers; inside the grid's outline
  // every pixel must come out 1, outside 0, only pixels whose centre lies
  // on the outline may go either way.
  Surface* target = Target(200, 200, SurfaceFormat::xrgb8888());
  Device3D& d = Device(target);
  // With both factors One a draw adds to what is there. The vertices carry the colour 1, so the
  // blue byte of a pixel counts the triangles that covered it.
  Blend(d, Blend3D::One, Blend3D::One);
  d.setRenderState(RenderState3D::CullMode, static_cast<uint32_t>(platform::Cull3D::None));
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int trial = 0; trial < 20; ++trial) {
    Fill(target, 0);
    // Turned by up to a full circle, with cells of 10 to 30 pixels. At the largest scale a grid
    // corner lies 2.5 x 30 x 1.41, about 106 pixels, from the middle, so some meshes also run off
    // the target.
    const double angle = unit(rng) * 6.283, scale = 10 + unit(rng) * 20;
    const double cx = 100 + unit(rng), cy = 100 + unit(rng);
    const int n = 5;
    // Neighbouring quads get their shared corners from the same call with the same arguments, so
    // the floats are equal to the last bit. Corners computed in another way for each quad could
    // differ slightly and open real gaps that are not the device's doing.
    auto corner = [&](int i, int j) {
      double gx = (i - n / 2.0) * scale, gy = (j - n / 2.0) * scale;
      return std::pair<float, float>{static_cast<float>(cx + gx * std::cos(angle) - gy * std::sin(angle)),
                                     static_cast<float>(cy + gx * std::sin(angle) + gy * std::cos(angle))};
    };
    std::vector<ShapeVertex> v;
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) {
        auto [ax, ay] = corner(i, j);
        auto [bx, by] = corner(i + 1, j);
        auto [ex, ey] = corner(i, j + 1);
        auto [fx, fy] = corner(i + 1, j + 1);
        for (auto p : {SV(ax, ay, 1), SV(bx, by, 1), SV(ex, ey, 1), SV(fx, fy, 1), SV(ex, ey, 1), SV(bx, by, 1)})
          v.push_back(p);
      }
    }
    ASSERT_EQ(DrawShape(d, v), Result3D::Ok);
    auto [x0, y0] = corner(0, 0);
    auto [x1, y1] = corner(n, 0);
    auto [x2, y2] = corner(n, n);
    auto [x3, y3] = corner(0, n);
    // The outline is taken from the rounded float corners that were drawn, not from the exact
    // ones, so the expected shape and the drawn shape agree.
    const double px[4] = {x0, x1, x2, x3}, py[4] = {y0, y1, y2, y3};
    int holes = 0, overlaps = 0, strays = 0;
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 200; ++x) {
        uint32_t count = Pixel(target, x, y) & 0xFF;
        double least = 1e9;
        int side = 0;
        for (int e = 0; e < 4; ++e) {
          double ex = px[(e + 1) % 4] - px[e], ey = py[(e + 1) % 4] - py[e];
          // The signed distance of the pixel centre from the line through one side. The outline is
          // convex, so a centre is inside when it lies on the same side of all four lines, which
          // makes the sum +4 or -4.
          double dist = (ex * (y - py[e]) - ey * (x - px[e])) / std::hypot(ex, ey);
          least = std::min(least, std::fabs(dist));
          side += dist > 0 ? 1 : -1;
        }
        // Counted before the outline is excused: a pixel on the rim may be drawn or not, but even
        // there not twice.
        overlaps += count > 1;
        // Centres within a thousandth of a pixel of a side's line are left out of the two counts
        // below, because rounding decides on which side they fall.
        if (least < 1e-3) continue;
        bool inside = side == 4 || side == -4;
        holes += inside && count == 0;
        strays += !inside && count != 0;
      }
    }
    EXPECT_EQ(holes, 0) << trial;
    EXPECT_EQ(overlaps, 0) << trial;
    EXPECT_EQ(strays, 0) << trial;
  }
}

// A fan of triangles round a corner on a pixel centre draws that pixel,
// whichever triangles have it as their top, middle or bottom corner, and
// every pixel inside it, exactly once: untextured, and textured by one
// plane of texels over the screen, turned, mirrored or sheared.  With
// whole-pixel corners every edge runs through pixel centres.
TEST_F(Device3DTest, FansDrawTheirSharedCornerAndEveryPixelInsideOnce) {
  constexpr int kSide = 128, kCentre = 64;
  Surface* target = Target(kSide, kSide, SurfaceFormat::xrgb8888());
  Surface* texture = Texture(64, 64, SurfaceFormat::xrgb8888());
  // The texel colour equals the colour given to the untextured fans, so both kinds add 1 per
  // triangle. The texture is the same everywhere, so coordinates outside it, as the turned planes
  // give, cannot disturb the count.
  Fill(texture, 0x010101);
  Device3D& d = Device(target);
  d.setRenderState(RenderState3D::CullMode, static_cast<uint32_t>(platform::Cull3D::None));
  Blend(d, Blend3D::One, Blend3D::One);
  // Texel position (u, v) = (x ux + y uy, x vx + y vy), exact for float
  // corners but for the shear; none: untextured.
  struct Plane {
    double ux, uy, vx, vy;
  };
  const Plane planes[] = {{0.25, 0, 0, 0.25}, {0, 0.25, -0.25, 0}, {-0.25, 0, 0, 0.25}, {0.25, 0.5, -0.5, 0.25}};
  std::mt19937 rng(70);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  int fans = 0;
  // Runs until 80 fans were good enough to draw, while the trial number also counts the rejected
  // ones. Even trials use whole-pixel corners, odd ones float corners, and the plane changes every
  // second trial: trial 13 is a float fan with plane 13 / 2 % 5 = 1.
  for (int trial = 0; fans < 80; ++trial) {
    const bool whole = trial % 2 == 0;
    const int plane = trial / 2 % 5;  // 4: untextured
    if (!whole && plane == 3) continue;
    // Corners round the centre by angle, no gap of half a turn.
    const int k = 3 + static_cast<int>(unit(rng) * 7);
    std::vector<double> angles;
    for (int i = 0; i < k; ++i) angles.push_back(unit(rng) * 6.283185307179586);
    std::sort(angles.begin(), angles.end());
    // The gap from the last angle round to the first has to be looked at separately. With a gap of
    // half a turn or more the centre would not lie inside the fan, and a triangle across that gap
    // would face the other way.
    bool gap = angles[0] + 6.283185307179586 - angles[k - 1] >= 3.14;
    for (int i = 1; i < k; ++i) gap = gap || angles[i] - angles[i - 1] >= 3.14;
    if (gap) continue;
    std::vector<std::pair<float, float>> outer;
    for (double a : angles) {
      // The radius stays between 6 and 56, so round the centre at 64 the corners fall within 8 to
      // 120 and no fan is clipped by the target's edge.
      const double r = 6 + unit(rng) * 50;
      double x = kCentre + r * std::cos(a), y = kCentre + r * std::sin(a);
      if (whole) x = std::round(x), y = std::round(y);
      outer.emplace_back(static_cast<float>(x), static_cast<float>(y));
    }
    auto cross = [](double ox, double oy, double ax, double ay, double bx, double by) {
      return (ax - ox) * (by - oy) - (ay - oy) * (bx - ox);
    };
    // Rounding to whole pixels can move two close corners onto one ray or past each other. Such a
    // fan would have a triangle without area or one lying over its neighbour, so it is dropped and
    // not counted.
    bool turning = true;
    for (int i = 0; i < k; ++i) {
      const auto [ax, ay] = outer[i];
      const auto [bx, by] = outer[(i + 1) % k];
      turning = turning && cross(kCentre, kCentre, ax, ay, bx, by) > 0;
    }
    if (!turning) continue;
    ++fans;
    SCOPED_TRACE(::testing::Message() << "fan " << trial << (whole ? " whole" : " float") << ", plane " << plane);
    auto corner = [&](float x, float y) {
      if (plane == 4) return TV(x, y, 0, 0, 0xFF010101u);
      const Plane& m = planes[plane];
      // Divided by the texture's size of 64 to turn texels into the fractions a vertex holds. One
      // linear rule gives the coordinates of all corners, so the triangles of a fan continue each
      // other's texture without a break.
      return TV(x, y, static_cast<float>((x * m.ux + y * m.uy) / 64), static_cast<float>((x * m.vx + y * m.vy) / 64));
    };
    std::vector<TexVertex> v;
    for (int i = 0; i < k; ++i) {
      const auto [ax, ay] = outer[i];
      const auto [bx, by] = outer[(i + 1) % k];
      for (const TexVertex& t : {corner(kCentre, kCentre), corner(ax, ay), corner(bx, by)}) v.push_back(t);
    }
    d.setTexture(plane == 4 ? nullptr : texture);
    Fill(target, 0);
    ASSERT_EQ(Draw(d, v), Result3D::Ok);
    // The shared corner lies exactly on the centre of this pixel, and each triangle of the fan has
    // it as a corner. Just one of them may claim it.
    EXPECT_EQ(Pixel(target, kCentre, kCentre) & 0xFF, 1u);
    int overlaps = 0, holes = 0, strays = 0;
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        const uint32_t count = Pixel(target, x, y) & 0xFF;
        overlaps += count > 1;
        // For float corners only the doubled pixels and the shared corner are judged. With whole
        // corners the test below works in whole numbers and is exact, so there holes and strays
        // can be judged too.
        if (!whole) continue;
        // Pixels on the fan's outline may go either way.
        bool outline = false, inside = false;
        for (int i = 0; i < k; ++i) {
          const auto [ax, ay] = outer[i];
          const auto [bx, by] = outer[(i + 1) % k];
          // The centre is on a side when the cross product is 0 and it lies within the side's box.
          // The second part is needed because the product is 0 along the whole infinite line.
          outline = outline || (cross(ax, ay, bx, by, x, y) == 0 && std::min(ax, bx) <= x && x <= std::max(ax, bx) &&
                                std::min(ay, by) <= y && y <= std::max(ay, by));
          // The comparisons include 0, so a centre on a spoke between two triangles counts as
          // inside and must have been drawn.
          inside = inside || (cross(kCentre, kCentre, ax, ay, x, y) >= 0 && cross(ax, ay, bx, by, x, y) >= 0 &&
                              cross(bx, by, kCentre, kCentre, x, y) >= 0);
        }
        if (outline) continue;
        holes += inside && count == 0;
        strays += !inside && count != 0;
      }
    }
    EXPECT_EQ(overlaps, 0);
    EXPECT_EQ(holes, 0);
    EXPECT_EQ(strays, 0);
  }
  // A bottom corner on a pixel centre that its two edges, reckoned from
  // float corners, pass a hair to either side of: its pixel stays out.
  d.setTexture(nullptr);
  Fill(target, 0);
  ASSERT_EQ(Draw(d, {TV(0.31621065735816956f, 60.37083053588867f, 0, 0, 0xFF010101u),
                     TV(27.220369338989258f, 69.4211654663086f, 0, 0, 0xFF010101u), TV(76, 75, 0, 0, 0xFF010101u)}),
            Result3D::Ok);
  EXPECT_EQ(Pixel(target, 69, 74), 0x010101u);
  EXPECT_EQ(Pixel(target, 76, 75), 0u);
}

// An edge from a corner millions of pixels off the target through pixel
// centres on it, (60 + 7j, 20 + 3j), which reckoned from its slope comes
// out a few billionths of a pixel right of them: as a left edge it takes
// them, as a right edge it leaves them.
TEST_F(Device3DTest, EdgesFromFarCornersTakeTheCentresOnThemByTheRule) {
  Surface* target = Target(128, 64, SurfaceFormat::xrgb8888());
  Device3D& d = Device(target);
  d.setRenderState(RenderState3D::CullMode, static_cast<uint32_t>(platform::Cull3D::None));
  d.setTexture(nullptr);
  for (const bool left : {true, false}) {
    SCOPED_TRACE(left ? "left edge" : "right edge");
    Fill(target, 0);
    ASSERT_EQ(Draw(d, {TV(-29360068.0f, -12582892.0f, 0, 0, 0xFFFFFFFFu), TV(116, 44, 0, 0, 0xFFFFFFFFu),
                       TV(left ? 400.0f : -400.0f, 44, 0, 0, 0xFFFFFFFFu)}),
              Result3D::Ok);
    for (int j = 0; j < 8; ++j) {
      // The edge runs 7 right for 3 down, so j = 7 gives (109, 41), the last such centre before
      // the corner at (116, 44).
      const int x = 60 + 7 * j, y = 20 + 3 * j;
      EXPECT_EQ(Pixel(target, x, y) != 0, left) << x << "," << y;
      // The neighbour on the inner side must be drawn in both cases. Without this check, a
      // triangle that was dropped altogether would pass as a right edge.
      EXPECT_NE(Pixel(target, left ? x + 1 : x - 1, y), 0u) << x << "," << y;
    }
  }
}

TEST_F(Device3DTest, BoxEdgesTakeLeftAndTopAndLeaveRightAndBottom) {
  // The expected bounds are the edges rounded up: a span from 10.01 to 20.01 starts at pixel 11
  // and still takes pixel 20, so it ends before 21. The box from 9.99 to 10.0 takes nothing,
  // because the one centre it reaches lies on its right and bottom edges.
  struct Case {
    float left, top, right, bottom;
    int x0, y0, x1, y1;  // covered pixels [x0, x1) x [y0, y1)
  } cases[] = {
      {10, 10, 20, 15, 10, 10, 20, 15},         {9.5f, 9.5f, 19.5f, 14.5f, 10, 10, 20, 15},
      {10.01f, 10, 20.01f, 15, 11, 10, 21, 15}, {9.99f, 9.99f, 10.0f, 10.0f, 10, 10, 10, 10},
      {2.5f, 3.0f, 3.0f, 4.0f, 3, 3, 3, 4},
  };
  Surface* target = Target(40, 40, SurfaceFormat::rgb565());
  Device3D& d = Device(target);
  for (const Case& c : cases) {
    Fill(target, 0);
    ShapeVertex tl = SV(c.left, c.top, 0xFFFFFFFF), tr = SV(c.right, c.top, 0xFFFFFFFF),
                bl = SV(c.left, c.bottom, 0xFFFFFFFF), br = SV(c.right, c.bottom, 0xFFFFFFFF);
    for (bool generic : {false, true}) {
      platform::setDevice3DGenericOnly(generic);
      Fill(target, 0);
      DrawShape(d, {tl, tr, bl, br, bl, tr});
      for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
          bool in = x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1;
          ASSERT_EQ(Pixel(target, x, y), in ? 0xFFFFu : 0u) << c.left << " " << c.top << " at " << x << "," << y;
        }
      }
    }
  }
}

// A textured quad whose edges pass through pixel centres, turned, mirrored
// and sheared onto whole-pixel corners: it covers exactly the pixels whose
// centres lie in its texel rectangle [a, a + w) x [b, b + h) of a larger
// texture, each once, showing the texel under the centre (or, for a centre
// on an edge between two of its texels, the one before), never one beyond
// the rectangle, whichever way the quad faces.  A texel spread over
// thousands of pixels, a corner of it on the target, has its coordinates
// walked far along the rows, where rounding gathers, up to the edges.
TEST_F(Device3DTest, QuadsOnPixelCentresShowTheirOwnTexelsWhicheverWayTheyFace) {
  constexpr int kSide = 256, kTexture = 32;
  Surface* target = Target(kSide, kSide, SurfaceFormat::xrgb8888());
  Surface* texture = Texture(kTexture, kTexture, SurfaceFormat::xrgb8888());
  // Channels below 128, so that a pixel drawn twice (added) shows.
  auto colour = [](int i, int j) { return static_cast<uint32_t>((4 * i + 1) << 16 | (4 * j + 1) << 8 | 0x40); };
  // The colours tell each texel from the others and from a doubled one. Red and green are odd, 4 x
  // 31 + 1 = 125 at most, so their doubles are even and do not saturate, and the fixed blue of
  // 0x40 becomes 0x80.
  for (int j = 0; j < kTexture; ++j)
    for (int i = 0; i < kTexture; ++i) SetPixel(texture, i, j, colour(i, j));
  Device3D& d = Device(target);
  d.setTexture(texture);
  d.setRenderState(RenderState3D::CullMode, static_cast<uint32_t>(platform::Cull3D::None));
  Blend(d, Blend3D::One, Blend3D::One);
  // One texel covers the parallelogram spanned by the steps a and b, given in whole pixels.
  // Corners are thereby whole too, and the expected picture can be worked out in integers.
  struct Case {
    int px, py;  // TL
    int ax, ay;  // TL to TR is w steps of a, TL to BL h steps of b
    int bx, by;
    int a, b, w, h;  // the texel rectangle
  };
  std::vector<Case> cases = {
      // The left edge through (30, 17), where 1 + 7 x (58 / 14) comes out
      // a little above 30, and the right edge through (32, 17), where
      // 61 - 7 x (58 / 14) comes out a little below 32.
      {1, 10, 1, 0, 29, 7, 3, 3, 4, 2},
      {61, 10, -1, 0, -29, 7, 3, 3, 3, 2},
  };
  // The eight quarter turns and mirrors at scales 1 to 3, the rectangle
  // well inside the texture and at its corner.
  const int turns[8][4] = {{1, 0, 0, 1},  {0, 1, -1, 0}, {-1, 0, 0, -1}, {0, -1, 1, 0},
                           {-1, 0, 0, 1}, {0, 1, 1, 0},  {1, 0, 0, -1},  {0, -1, -1, 0}};
  for (const auto& t : turns) {
    for (int k = 1; k <= 3; ++k) {
      cases.push_back({181, 97, k * t[0], k * t[1], k * t[2], k * t[3], 9, 5, 5, 3});
      // Starts at the texture's first row and column, so a coordinate rounded just below the
      // rectangle would also leave the texture.
      cases.push_back({130, 130, k * t[0], k * t[1], k * t[2], k * t[3], 0, 0, 7, 7});
    }
  }
  std::mt19937 rng(69);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto sign = [&] { return pick(0, 1) != 0 ? 1 : -1; };
  // The quads reach at most 6 x 3 + 6 x 3 = 36 pixels from a start between 60 and 200, so they
  // stay between 24 and 236 on a target of 256 and none is clipped.
  for (int k = 0; k < 400; ++k) {
    Case c{pick(60, 200), pick(60, 200), pick(-3, 3), pick(-3, 3), pick(-3, 3), pick(-3, 3), 0, 0,
           pick(1, 6),    pick(1, 6)};
    // Parallel steps span no area. The test comes after the picks, so a dropped case has still
    // used its random numbers.
    if (c.ax * c.by == c.ay * c.bx) continue;
    // Keeps at least one texel between the rectangle and the texture's edges. A coordinate that
    // slips over the rim then finds a texel of another colour and is noticed, where wrapping or
    // clamping at the texture's edge might hide it.
    c.a = pick(1, kTexture - 1 - c.w);
    c.b = pick(1, kTexture - 1 - c.h);
    cases.push_back(c);
  }
  for (int k = 0; k < 100; ++k) {
    // One texel blown up to between 500 and 30000 pixels a side, very slightly sheared. The
    // exchange of coordinates below turns half of them by a quarter, so the long side also runs
    // down the screen.
    Case c{0, 0, sign() * pick(500, 30000), pick(-2, 2), pick(-2, 2), sign() * pick(500, 30000), 1, 1, 1, 1};
    if (pick(0, 1) != 0) {
      std::swap(c.ax, c.ay);
      std::swap(c.bx, c.by);
    }
    if (int64_t{c.ax} * c.by == int64_t{c.ay} * c.bx) continue;
    // TR, BL or BR on the target.
    const int corner = pick(1, 3);
    // The two bits of the corner number say whether the step across and the step down are taken
    // off. For 3 both are, which puts the bottom right corner at the picked point between 20 and
    // 230 and the start far outside.
    c.px = pick(20, 230) - ((corner & 1) != 0 ? c.ax : 0) - ((corner & 2) != 0 ? c.bx : 0);
    c.py = pick(20, 230) - ((corner & 1) != 0 ? c.ay : 0) - ((corner & 2) != 0 ? c.by : 0);
    cases.push_back(c);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "TL " << c.px << "," << c.py << " across " << c.ax << "," << c.ay << " down "
                                      << c.bx << "," << c.by << " texels " << c.a << "," << c.b << " " << c.w << " x "
                                      << c.h);
    // The corner i texel widths across and j heights down, each 0 or 1. Dividing by 32 loses
    // nothing in a float, so the texture coordinates are exact.
    auto corner = [&](int i, int j) {
      return TV(static_cast<float>(c.px + i * c.w * c.ax + j * c.h * c.bx),
                static_cast<float>(c.py + i * c.w * c.ay + j * c.h * c.by),
                static_cast<float>(c.a + i * c.w) / kTexture, static_cast<float>(c.b + j * c.h) / kTexture);
    };
    Fill(target, 0);
    ASSERT_EQ(Draw(d, Quad(corner(0, 0), corner(1, 0), corner(0, 1), corner(1, 1))), Result3D::Ok);
    // Pixel q = TL + s a + t b, solved in whole numbers: s = S / n.
    const int64_t det = int64_t{c.ax} * c.by - int64_t{c.ay} * c.bx, n = std::abs(det), turn = det < 0 ? -1 : 1;
    // The texels a centre may show: its own, and on an edge between two of
    // the rectangle's texels, the one before.
    auto texels = [n](int64_t at) {
      // With n = 7 a value of 7 lies exactly between texels 0 and 1 and may show either, while 8
      // must show texel 1. At 0 there is no texel before within the rectangle, so no choice is
      // given.
      const int own = static_cast<int>(at / n);
      return std::vector<int>{own, at % n == 0 && own > 0 ? own - 1 : own};
    };
    int wrong = 0, drawn = 0;
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        const int64_t dx = x - c.px, dy = y - c.py;
        const int64_t s = (dx * c.by - dy * c.bx) * turn, t = (c.ax * dy - c.ay * dx) * turn;
        const uint32_t got = Pixel(target, x, y) & 0xFFFFFF;
        // The near sides belong to the quad and the far sides do not, in the texture's directions
        // and not in the screen's. A centre on the first texel's edge must be drawn even where
        // that edge is on the right of the screen.
        if (s < 0 || t < 0 || s >= c.w * n || t >= c.h * n) {
          wrong += got != 0;
          continue;
        }
        ++drawn;
        bool shown = false;
        for (int i : texels(s))
          for (int j : texels(t)) shown = shown || got == colour(c.a + i, c.b + j);
        wrong += !shown;
      }
    }
    // The small quads lie on the target whole.
    if (n <= 9) {
      // A parallelogram with whole corners that takes two of its sides and leaves the other two
      // holds as many centres as its area, here w x h texels of n pixels. For the first case that
      // is 4 x 2 x 7 = 56. This checks the expectation itself, not the device.
      ASSERT_EQ(drawn, c.w * c.h * n);
    }
    ASSERT_EQ(wrong, 0);
  }
}

TEST_F(Device3DTest, BlendsEachFactorPairByTheRule) {
  Surface* target = Target(4, 4, SurfaceFormat::xrgb8888());
  Device3D& d = Device(target);
  // No texture is set, so the alpha operation is switched to the second argument. The expected
  // values below rely on the blend alpha being the top byte of the vertex colour.
  d.setStageState(StageState3D::AlphaOp, static_cast<uint32_t>(platform::TextureOp3D::SelectArg2));
  const uint32_t sources[] = {0x00FF8040, 0x00000000, 0x00FFFFFF};
  const uint32_t dests[] = {0x00204080, 0x00FFFFFF};
  for (uint32_t sf = 0; sf < 6; ++sf) {
    for (uint32_t df = 0; df < 6; ++df) {
      Blend(d, static_cast<Blend3D>(sf), static_cast<Blend3D>(df));
      for (uint32_t alpha : {0u, 1u, 128u, 255u}) {
        for (uint32_t s : sources) {
          for (uint32_t dv : dests) {
            for (bool generic : {false, true}) {
              platform::setDevice3DGenericOnly(generic);
              Fill(target, dv);
              uint32_t diffuse = alpha << 24 | s;
              DrawShape(d, {SV(0, 0, diffuse), SV(4, 0, diffuse), SV(0, 4, diffuse)});
              uint32_t want = 0;
              for (int shift : {16, 8, 0}) {
                uint32_t sc = (s >> shift) & 255, dc = (dv >> shift) & 255;
                auto factor = [&](uint32_t f) -> uint32_t {
                  // Indexed by the value of Blend3D, so the order of this list must follow the
                  // order of that enumeration.
                  const uint32_t values[] = {0, 255, alpha, 255 - alpha, 255 - dc, sc};
                  return values[f];
                };
                // The two products are added first and rounded once to the nearest, then held to
                // 255. Source 255 over 32 at alpha 128 with SourceAlpha and InvSourceAlpha gives
                // 255 x 128 + 32 x 127 = 36704, and (36704 + 127) / 255 = 144.
                want |= std::min<uint32_t>(255, (sc * factor(sf) + dc * factor(df) + 127) / 255) << shift;
              }
              // Pixel (1, 1) lies well inside the triangle with corners at 0 and 4, so coverage
              // rules play no part here.
              ASSERT_EQ(Pixel(target, 1, 1), want) << sf << "/" << df << " alpha " << alpha << " " << std::hex << s
                                                   << " over " << dv << (generic ? " generic" : "");
            }
          }
        }
      }
    }
  }
}

TEST_F(Device3DTest, WhiteOverInverseDestinationInvertsExactlyAndBack) {
  std::mt19937 rng(3);
  for (const SurfaceFormat& f : kTargets) {
    Surface* target = Target(16, 16, f);
    Random(target, rng);
    std::vector<uint32_t> before;
    // The random fill also set spare bits. They are masked off because a drawn pixel is expected
    // to come back with them cleared.
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) before.push_back(Pixel(target, x, y) & (f.redMask | f.greenMask | f.blueMask));
    Device3D& d = Device(target);
    // With a white source the result is 255 - destination, and nothing of the old pixel is added.
    // A 5-bit channel of 10 becomes 21 and on the second draw 10 again.
    Blend(d, Blend3D::InvDestColor, Blend3D::Zero);
    std::vector<ShapeVertex> box = {SV(0, 0, 0xFFFFFFFF),   SV(16, 0, 0xFFFFFFFF), SV(0, 16, 0xFFFFFFFF),
                                    SV(16, 16, 0xFFFFFFFF), SV(0, 16, 0xFFFFFFFF), SV(16, 0, 0xFFFFFFFF)};
    DrawShape(d, box);
    EXPECT_EQ(Pixel(target, 3, 3), ~before[3 * 16 + 3] & (f.redMask | f.greenMask | f.blueMask));
    DrawShape(d, box);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(Pixel(target, i % 16, i / 16), before[static_cast<size_t>(i)]) << i;
  }
}

TEST_F(Device3DTest, KeyedTexelsAreLeftOutByTheirColourBits) {
  for (bool generic : {false, true}) {
    platform::setDevice3DGenericOnly(generic);
    Surface* target = Target(8, 1, SurfaceFormat::rgb555());
    Surface* texture = Texture(8, 1, SurfaceFormat::rgb555());
    // The key has 15 colour bits. Texels 0x001F and 0x801F differ just in the spare bit and must
    // both be left out, while 0x8001 is another colour and is drawn as 0x0001.
    texture->setColorKey(0x001F);
    const uint32_t texels[8] = {0x001F, 0x801F, 0x1234, 0x001F, 0x7FFF, 0x801F, 0x0000, 0x8001};
    for (int x = 0; x < 8; ++x) SetPixel(texture, x, 0, texels[x]);
    Device3D& d = Device(target);
    d.setTexture(texture);
    // The second pass draws the same texture with the key still set on it but the state off, and
    // the key-coloured texels must appear.
    for (uint32_t enable : {1u, 0u}) {
      Fill(target, 0x5555);
      d.setRenderState(RenderState3D::ColorKeyEnable, enable);
      Draw(d, Picture(0, 0, 8, 1, 8, 1));
      for (int x = 0; x < 8; ++x) {
        bool keyed = enable == 1 && (texels[x] & 0x7FFF) == 0x001F;
        EXPECT_EQ(Pixel(target, x, 0), keyed ? 0x5555u : texels[x] & 0x7FFF) << x << " enable " << enable;
      }
    }
  }
}

TEST_F(Device3DTest, CullsCounterClockwiseTrianglesAndReversesOddStripTriangles) {
  Surface* target = Target(20, 20, SurfaceFormat::rgb565());
  Device3D& d = Device(target);
  const uint32_t c = 0xFFFFFFFF;
  // 55 is 10 + 9 + ... + 1: a row takes the pixels left of the slanted edge and leaves the one on
  // it. In the first strip the second triangle, (10, 0), (0, 10), (10, 10), turns
  // counter-clockwise as listed. Unless its turn is reversed it would be culled and 55 pixels
  // would remain of the 100.
  struct Case {
    std::vector<ShapeVertex> v;
    Primitive3D type;
    uint32_t cull;
    int covered;
  } cases[] = {
      {{SV(0, 0, c), SV(10, 0, c), SV(0, 10, c)}, Primitive3D::TriangleList, 1, 55},  // clockwise on the screen
      {{SV(0, 0, c), SV(0, 10, c), SV(10, 0, c)}, Primitive3D::TriangleList, 1, 0},   // counter-clockwise
      {{SV(0, 0, c), SV(0, 10, c), SV(10, 0, c)}, Primitive3D::TriangleList, 0, 55},
      {{SV(0, 0, c), SV(10, 0, c), SV(0, 10, c), SV(10, 10, c)}, Primitive3D::TriangleStrip, 1, 100},
      {{SV(0, 0, c), SV(0, 10, c), SV(10, 0, c), SV(10, 10, c)}, Primitive3D::TriangleStrip, 1, 0},
      {{SV(0, 0, c), SV(10, 0, c), SV(10, 0, c)}, Primitive3D::TriangleList, 0, 0},  // no area
  };
  for (const Case& k : cases) {
    for (bool generic : {false, true}) {
      platform::setDevice3DGenericOnly(generic);
      Fill(target, 0);
      d.setRenderState(RenderState3D::CullMode, k.cull);
      DrawShape(d, k.v, k.type);
      int covered = 0;
      for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) covered += Pixel(target, x, y) != 0;
      EXPECT_EQ(covered, k.covered) << &k - cases;
    }
  }
}

TEST_F(Device3DTest, ScissorsToViewportAndTargetWhateverTheCoordinates) {
  Surface* target = Target(30, 30, SurfaceFormat::rgb565());
  Device3D& d = Device(target);
  // The viewport shows columns 5 to 14 and rows 6 to 17, 10 x 12 = 120 pixels, which is what a
  // shape covering it completely must light.
  ASSERT_EQ(d.setViewport({5, 6, 10, 12}), Result3D::Ok);
  const float big = 1e30f, nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const uint32_t c = 0xFFFFFFFF;
  // Huge finite corners are cut to the viewport, while a triangle with a corner that is NaN or
  // infinite draws nothing. The last shape is two billion pixels wide and one high, so it fills
  // just row 8 across the viewport, 10 pixels.
  struct Case {
    std::vector<ShapeVertex> v;
    int covered;
  } cases[] = {
      {{SV(-big, -big, c), SV(big, -big, c), SV(-big, big, c), SV(big, big, c), SV(-big, big, c), SV(big, -big, c)},
       120},
      {{SV(-100, -100, c), SV(1000, -100, c), SV(-100, 1000, c)}, 120},
      {{SV(nan, 0, c), SV(20, 0, c), SV(0, 20, c)}, 0},
      {{SV(0, 0, c), SV(inf, 0, c), SV(0, 20, c)}, 0},
      {{SV(-1e9f, 8, c), SV(1e9f, 8, c), SV(-1e9f, 9, c)}, 10},
  };
  for (const Case& k : cases) {
    for (bool generic : {false, true}) {
      platform::setDevice3DGenericOnly(generic);
      Fill(target, 0x1234);
      DrawShape(d, k.v);
      int covered = 0, canary = 0;
      for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 30; ++x) {
          bool inViewport = x >= 5 && x < 15 && y >= 6 && y < 18;
          if (Pixel(target, x, y) == 0xFFFF) {
            ++covered;
            // Counts lit pixels outside the viewport but still on the target, where a loop that
            // clips to the target alone would write.
            canary += !inViewport;
          }
        }
      }
      EXPECT_EQ(canary, 0) << &k - cases;
      EXPECT_EQ(covered, k.covered) << &k - cases;
    }
  }
}

// A viewport reaching past the target, off its right and bottom edges and
// off its left and top: every kind of draw, by every loop, reaches the
// target's edge column and row and writes nothing past its pixels (the
// guard rows around them stay as they were).
TEST_F(Device3DTest, DrawsKeepToTheTargetWhereTheViewportReachesPastIt) {
  using testsupport::Corner;
  Surface* target = Target(40, 30, SurfaceFormat::rgb565());
  testsupport::GuardedSurface guard(target);
  ASSERT_TRUE(guard.Made());
  Surface* texture = Texture(20, 20, SurfaceFormat::rgb565());
  Fill(texture, 0xFFFF);
  Device3D& d = Device(target);
  const uint32_t c = 0xFFFFFFFF;
  // The rectangle is the part of the viewport that lies on the target. A viewport from (20, 15) of
  // 40 x 40 would end at (60, 55) and is cut to (40, 30); the one from (-10, -10) of 30 x 30
  // leaves the 20 x 20 pixels at the origin.
  struct Reach {
    platform::Viewport3D viewport;
    Corner corner;
    platform::Rect shown;
  } reaches[] = {
      {{20, 15, 40, 40, 0.0f, 1.0f}, Corner::BottomRight, {20, 15, 40, 30}},
      {{-10, -10, 30, 30, 0.0f, 1.0f}, Corner::TopLeft, {0, 0, 20, 20}},
  };
  for (const Reach& r : reaches) {
    ASSERT_EQ(d.setViewport(r.viewport), Result3D::Ok);
    const int x = testsupport::CornerX(r.shown, r.corner), y = testsupport::CornerY(r.shown, r.corner);
    // The shapes reach from 8 before the corner's coordinates to 9 past them, so they cross the
    // border there in both directions and have to be cut.
    const float l = static_cast<float>(x - 8), t = static_cast<float>(y - 8);
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    const float rt = static_cast<float>(x + 9), b = static_cast<float>(y + 9);
    struct Shape {
      const char* name;
      Primitive3D type;
      std::vector<ShapeVertex> v;
    } shapes[] = {
        {"box",
         Primitive3D::TriangleList,
         {SV(l, t, c), SV(rt, t, c), SV(l, b, c), SV(rt, b, c), SV(l, b, c), SV(rt, t, c)}},
        {"triangles",
         Primitive3D::TriangleList,
         {SV(l, t, c), SV(rt + 2, t, c), SV(l, b + 2, c), SV(rt, b, c), SV(l - 2, b, c), SV(rt, t - 2, c)}},
        {"lines",
         Primitive3D::LineList,
         {SV(l, fy, c), SV(rt, fy, c), SV(fx, t, c), SV(fx, b, c), SV(l, t, c), SV(rt, b, c)}},
        {"points",
         Primitive3D::PointList,
         {SV(fx - 1, fy - 1, c), SV(fx, fy - 1, c), SV(fx + 1, fy - 1, c), SV(fx - 1, fy, c), SV(fx, fy, c),
          SV(fx + 1, fy, c), SV(fx - 1, fy + 1, c), SV(fx, fy + 1, c), SV(fx + 1, fy + 1, c)}},
    };
    for (bool generic : {false, true}) {
      platform::setDevice3DGenericOnly(generic);
      for (const Shape& s : shapes) {
        SCOPED_TRACE(::testing::Message()
                     << s.name << ", " << testsupport::NameOf(r.corner) << (generic ? ", generic" : ""));
        Fill(target, 0);
        DrawShape(d, s.v, s.type);
        testsupport::ExpectKeptToTheBox(r.shown, r.corner, 40, 30,
                                        [&](int px, int py) { return Pixel(target, px, py) != 0; });
        // Looked at after each shape and fatal, so the trace names the shape that wrote outside
        // the target's pixels.
        ASSERT_TRUE(guard.Intact());
      }
      // An unscaled picture, copied row by row where the loops allow.
      SCOPED_TRACE(::testing::Message() << "picture, " << testsupport::NameOf(r.corner)
                                        << (generic ? ", generic" : ""));
      Fill(target, 0);
      d.setTexture(texture);
      Draw(d, Picture(x - 8, y - 8, 20, 20, 20, 20));
      // The shapes of the next round carry no texture coordinates and are meant to be drawn in
      // their plain colour, so the texture is taken off again.
      d.setTexture(nullptr);
      testsupport::ExpectKeptToTheBox(r.shown, r.corner, 40, 30,
                                      [&](int px, int py) { return Pixel(target, px, py) != 0; });
      ASSERT_TRUE(guard.Intact());
    }
  }
}

TEST_F(Device3DTest, RefusesBusyLostAndOutsideSceneDrawsWithoutWriting) {
  Surface* target = Target(8, 8, SurfaceFormat::rgb565());
  Surface* texture = Texture(8, 8, SurfaceFormat::rgb565());
  Fill(texture, 0xFFFF);
  Device3D& d = Device(target);
  d.setTexture(texture);
  std::vector<TexVertex> quad = Picture(0, 0, 8, 8, 8, 8);
  auto untouched = [&] { return Pixel(target, 4, 4) == 0; };

  // This one goes straight to the device without a scene; the Draw helper would open one.
  EXPECT_EQ(d.drawPrimitive(Primitive3D::TriangleList, platform::kVertexScreenColorTexture, quad.data(), 6),
            Result3D::OutsideScene);
  EXPECT_EQ(platform::device3DCounters(d).drawsOutsideScene, 1);
  int pitch = 0;
  void* bits = nullptr;
  // Either surface being locked must stop the draw: the target because it is written, the texture
  // because it is read.
  for (Surface* locked : {target, texture}) {
    ASSERT_EQ(locked->lock(&pitch, &bits), platform::SurfaceResult::Ok);
    EXPECT_EQ(Draw(d, quad), Result3D::Busy);
    locked->unlock();
    EXPECT_TRUE(untouched());
  }
  // Fires for the next draw and is then used up, so the draws after it meet the real conditions.
  platform::fault::inject("device3d.draw", platform::fault::Mode::Once);
  EXPECT_EQ(Draw(d, quad), Result3D::Failed);
  texture->markLost();
  EXPECT_EQ(Draw(d, quad), Result3D::Lost);
  EXPECT_TRUE(untouched());
  texture->restore();
  // The texture is filled again after it is restored, so the final picture does not depend on what
  // restoring leaves in it.
  Fill(texture, 0xFFFF);
  EXPECT_EQ(Draw(d, quad), Result3D::Ok);
  EXPECT_EQ(Pixel(target, 4, 4), 0xFFFFu);
  // Five draws were refused before this one. The counters must hold the accepted draw alone, with
  // the two triangles of its quad.
  EXPECT_EQ(platform::device3DCounters(d).draws, 1);
  EXPECT_EQ(platform::device3DCounters(d).triangles, 2);
}

TEST_F(Device3DTest, LoadsRectanglesBetweenTexturesOfOneLayout) {
  Surface* target = Target(8, 8, SurfaceFormat::rgb565());
  Surface* from = Texture(8, 8, SurfaceFormat::rgb565());
  Surface* to = Texture(16, 16, SurfaceFormat::rgb565());
  Surface* other = Texture(8, 8, SurfaceFormat::xrgb8888());
  Fill(from, 0x0F0F);
  Device3D& d = Device(target);
  // The source rectangle ends before its right and bottom values, so this copies 3 x 2 texels to
  // columns 4 to 6 and rows 5 to 6. Texel (7, 5) is the first one to the right and must be
  // untouched.
  EXPECT_EQ(d.load(*to, {4, 5}, *from, {1, 1, 4, 3}), Result3D::Ok);
  EXPECT_EQ(Pixel(to, 4, 5), 0x0F0Fu);
  EXPECT_EQ(Pixel(to, 6, 6), 0x0F0Fu);
  EXPECT_EQ(Pixel(to, 7, 5), 0u);
  // Three bad requests: another pixel layout, a destination that would end at 14 + 4 = 18 in a
  // texture 16 wide, and a source rectangle reaching past its 8 x 8 texture. The last is refused
  // and not cut to fit.
  EXPECT_EQ(d.load(*other, {0, 0}, *from, {0, 0, 2, 2}), Result3D::InvalidParams);
  EXPECT_EQ(d.load(*to, {14, 0}, *from, {0, 0, 4, 4}), Result3D::InvalidParams);
  EXPECT_EQ(d.load(*to, {0, 0}, *from, {6, 6, 10, 10}), Result3D::InvalidParams);
  int pitch = 0;
  void* bits = nullptr;
  from->lock(&pitch, &bits);
  EXPECT_EQ(d.load(*to, {0, 0}, *from, {0, 0, 2, 2}), Result3D::Busy);
  from->unlock();
  platform::fault::inject("device3d.load", platform::fault::Mode::Once);
  EXPECT_EQ(d.load(*to, {0, 0}, *from, {0, 0, 2, 2}), Result3D::Failed);
  to->markLost();
  EXPECT_EQ(d.load(*to, {0, 0}, *from, {0, 0, 2, 2}), Result3D::Lost);
  // The one good load at the top is counted, the refused ones are not.
  EXPECT_EQ(platform::device3DCounters(d).loads, 1);
}

// Leaves each message to the default handling; the window is there just because the primary
// surface needs one.
platform::MessageResult Proc(platform::WindowHandle w, uint32_t id, platform::MessageParam wp,
                             platform::MessageLong lp) {
  return platform::defaultWindowProc(w, id, wp, lp);
}

TEST_F(Device3DTest, APrimaryTargetIsShownAtTheEndOfEachScene) {
  ASSERT_TRUE(platform::registerWindowClass("Device3DTest", Proc));
  platform::WindowCreateParams p;
  p.className = "Device3DTest";
  p.title = "t";
  p.style = platform::style::Popup;
  p.width = 64;
  p.height = 48;
  platform::WindowHandle w = platform::createWindow(p);
  ASSERT_EQ(display_->setCooperativeLevel(w, platform::Cooperation::Normal), platform::DisplayResult::Ok);
  Surface* primary = nullptr;
  ASSERT_EQ(display_->createPrimary(0, caps::RenderTarget, &primary), platform::DisplayResult::Ok);
  // Handed to the fixture's list, so TearDown releases it before the display it came from.
  surfaces_.push_back(primary);
  Device3D& d = Device(primary);
  int before = host_->presentedFrames();
  d.beginScene();
  std::vector<ShapeVertex> v = {SV(0, 0, 0xFFFF0000), SV(8, 0, 0xFFFF0000), SV(0, 8, 0xFFFF0000)};
  d.drawPrimitive(Primitive3D::TriangleList, platform::kVertexScreenColor, v.data(), 3);
  // Nothing may reach the screen while the scene is open, or half-finished pictures would be seen.
  EXPECT_EQ(host_->presentedFrames(), before);
  d.endScene();
  EXPECT_EQ(host_->presentedFrames(), before + 1);
  EXPECT_EQ(host_->lastFrame().at(1, 1), 0xFF0000u);
  // The device moves to an off-screen target, and ending a scene there must not present a frame.
  // Showing the screen is tied to the target and not to the end of a scene as such.
  d.setRenderTarget(Target(8, 8, SurfaceFormat::rgb565()));
  d.beginScene();
  d.endScene();
  EXPECT_EQ(host_->presentedFrames(), before + 1);
  platform::destroyWindow(w);
}

// The rows of unscaled quads, copied or blended at one alpha, give the
// generic loop's pixels at every width (vector bodies and tails), keyed or
// not, spare bits or not.
TEST_F(Device3DTest, RowsOfUnscaledQuadsEqualTheGenericLoop) {
  const struct {
    SurfaceFormat target, texture;
  } pairs[] = {{SurfaceFormat::rgb565(), SurfaceFormat::rgb565()},
               {SurfaceFormat::rgb555(), SurfaceFormat::rgb555()},
               {SurfaceFormat::rgb555(), platform::texformat::argb1555()},
               {SurfaceFormat::xrgb8888(), SurfaceFormat::xrgb8888()},
               {SurfaceFormat::xrgb8888(), SurfaceFormat::argb8888()}};
  std::mt19937 rng(99);
  for (const auto& pair : pairs) {
    // Widths below, at and between multiples of the vector sizes, so a row may be all tail, all
    // body or both.
    for (int width : {1, 7, 16, 33, 64, 100}) {
      for (int keyed = 0; keyed < 2; ++keyed) {
        for (int blend = 0; blend < 3; ++blend) {
          // The three values of `blend` are three set-ups: 0 copies with the widest vectors, 1
          // copies with vectors held to 16 bytes, and 2 blends at a random alpha with the widest.
          // Only the last turns blending on.
          const bool wide = blend != 1;
          const uint32_t alpha = blend == 2 ? rng() % 256 : 255;
          SCOPED_TRACE(::testing::Message() << pair.target.redMask << " from " << pair.texture.alphaMask << " width "
                                            << width << " keyed " << keyed << " blend " << blend << " alpha " << alpha);
          Surface* texture = Texture(128, 4, pair.texture);
          Random(texture, rng);
          // Runs of the key colour, with and without spare bits set.
          const uint32_t key =
              Pixel(texture, 0, 0) & (pair.texture.redMask | pair.texture.greenMask | pair.texture.blueMask);
          // Thirty texels in a row get the key colour, even columns with their alpha bits set and
          // odd ones without. Random texels alone would hardly give a vector in which each lane is
          // left out.
          for (int x = 10; x < 40; ++x) SetPixel(texture, x, 1, key | (x % 2 == 0 ? pair.texture.alphaMask : 0u));
          texture->setColorKey(key);
          Surface* out[2] = {Target(120, 6, pair.target), Target(120, 6, pair.target)};
          Random(out[0], rng);
          // Both targets start with the same random pixels. Whole rows can then be compared,
          // including keyed pixels and the margin round the quad, which must still show the
          // background.
          for (int y = 0; y < 6; ++y)
            std::memcpy(out[1]->rowPointer(y), out[0]->rowPointer(y), static_cast<size_t>(out[0]->pitch()));
          for (int i = 0; i < 2; ++i) {
            // The first target is drawn by the generic loop and serves as the reference for the
            // second.
            platform::setDevice3DGenericOnly(i == 0);
            platform::cpu::limitVectors(wide ? platform::cpu::VectorWidth::Bytes64
                                             : platform::cpu::VectorWidth::Bytes16);
            // A new device for each target, so blending left on by one set-up does not carry over
            // to the next.
            Device3D& d = Device(out[i]);
            d.setTexture(texture);
            d.setRenderState(RenderState3D::ColorKeyEnable, static_cast<uint32_t>(keyed));
            if (blend == 2) {
              Blend(d, Blend3D::SourceAlpha, Blend3D::InvSourceAlpha);
              d.setStageState(StageState3D::AlphaOp, static_cast<uint32_t>(platform::TextureOp3D::Modulate));
            }
            Draw(d, Picture(3, 1, width, 4, 128, 4, alpha << 24 | 0xFFFFFF));
          }
          for (int y = 0; y < 6; ++y) {
            ASSERT_EQ(std::memcmp(out[0]->rowPointer(y), out[1]->rowPointer(y), static_cast<size_t>(out[0]->pitch())),
                      0)
                << "row " << y;
          }
        }
      }
    }
  }
  platform::cpu::limitVectors(platform::cpu::VectorWidth::Bytes64);
}

// Large copies into memory a display reads store past the caches: at every
// start within a vector and every vector width they give the generic loop's
// pixels, and leave the target's pixels around them as they were.
TEST_F(Device3DTest, LargeUnscaledCopiesForADisplayEqualTheGenericLoop) {
  const struct {
    SurfaceFormat target, texture;
  } pairs[] = {{SurfaceFormat::rgb565(), SurfaceFormat::rgb565()},
               {SurfaceFormat::rgb555(), platform::texformat::argb1555()},
               {SurfaceFormat::xrgb8888(), SurfaceFormat::argb8888()}};
  const platform::cpu::VectorWidth widths[] = {platform::cpu::VectorWidth::Bytes64, platform::cpu::VectorWidth::Bytes32,
                                               platform::cpu::VectorWidth::Bytes16};
  std::mt19937 rng(7);
  for (const auto& pair : pairs) {
    Surface* texture = Texture(512, 128, pair.texture);
    Random(texture, rng);
    for (const auto width : widths) {
      // The starts in bytes are 2, 4, 6, 16 and 26 at 16 bits and 4, 8, 12, 32 and 52 at 32 bits,
      // so the rows begin at different places within a vector. The right end stays at pixel 500
      // for each of them.
      for (int x : {1, 2, 3, 8, 13}) {
        const int w = 500 - x;  // 70 rows of 487 pixels or more: past 64 KiB at 16 bits
        SCOPED_TRACE(::testing::Message()
                     << pair.target.redMask << " at " << x << " vectors " << static_cast<int>(width));
        Surface* out[2] = {Target(520, 80, pair.target), Target(520, 80, pair.target)};
        const size_t bytes = static_cast<size_t>(out[1]->pitch()) * 80;
        // Only the second target, the one drawn by the specialised loops, is moved into memory of
        // its own. The assertion after it makes sure the surface counts as read by the display,
        // since otherwise the path under test would not be taken.
        ASSERT_TRUE(
            out[1]->moveInto(std::shared_ptr<uint8_t>(new uint8_t[bytes], std::default_delete<uint8_t[]>()), bytes));
        ASSERT_TRUE(out[1]->readByDisplay());
        // The background is written after the move, so it does not matter what the move left in
        // the new memory.
        Random(out[0], rng);
        for (int y = 0; y < 80; ++y)
          std::memcpy(out[1]->rowPointer(y), out[0]->rowPointer(y), static_cast<size_t>(out[0]->pitch()));
        for (int i = 0; i < 2; ++i) {
          platform::setDevice3DGenericOnly(i == 0);
          platform::cpu::limitVectors(width);
          Device3D& d = Device(out[i]);
          d.setTexture(texture);
          Draw(d, Picture(x, 5, w, 70, 512, 128));
        }
        for (int y = 0; y < 80; ++y) {
          ASSERT_EQ(std::memcmp(out[0]->rowPointer(y), out[1]->rowPointer(y), static_cast<size_t>(out[0]->pitch())), 0)
              << "row " << y;
        }
      }
    }
  }
}

// A clear of the whole target is made only where a draw reads or leaves some
// of it: draws after it give the pixels they give on a target cleared at
// once, whether they cover it all or not, copy, key or blend.
TEST_F(Device3DTest, DrawsAfterAWholeClearGiveThePixelsOfAClearMadeAtOnce) {
  // A part of the picture given in target pixels, with the way it is drawn. The target is 40 x 12,
  // so a piece of that size covers it completely.
  struct Piece {
    int x, y, w, h;
    bool keyed = false, blended = false, stretched = false;
  };
  const struct {
    const char* name;
    std::vector<Piece> pieces;
    // States hold for a whole call, so the cases drawn in one call have no keyed or blended
    // pieces: the last piece's states would apply to the others too.
    bool oneDraw;  // the pieces in one call, else a call each
  } cases[] = {
      {"copy over it all", {{0, 0, 40, 12}}, false},
      {"copy over all but a row", {{0, 0, 40, 11}}, false},
      {"copy over all but a column", {{1, 0, 39, 12}}, false},
      {"keyed over it all", {{0, 0, 40, 12, true}}, false},
      {"blended over it all", {{0, 0, 40, 12, false, true}}, false},
      {"two copies side by side", {{0, 0, 24, 12}, {24, 0, 16, 12}}, false},
      {"two copies side by side in one call", {{0, 0, 24, 12}, {24, 0, 16, 12}}, true},
      {"a copy, then a blend over it and the rest", {{0, 0, 24, 12}, {20, 2, 20, 8, false, true}}, false},
      {"a copy, then a keyed copy beside it", {{0, 0, 24, 12}, {24, 0, 16, 12, true}}, false},
      {"a copy, then a stretched copy beside it in one call",
       {{0, 0, 24, 12}, {26, 1, 12, 10, false, false, true}},
       true},
  };
  // The piece's quad: texels 1:1, or half as many stretched over it.
  auto quad = [](const Piece& p, uint32_t diffuse) {
    if (!p.stretched) return Picture(p.x, p.y, p.w, p.h, 64, 16, diffuse);
    // Half as many texels as pixels in each direction: 12 / 128 of a texture 64 wide is 6 texels
    // over 12 pixels. The scale rules out copying rows.
    float l = static_cast<float>(p.x) - 0.5f, t = static_cast<float>(p.y) - 0.5f;
    float r = l + static_cast<float>(p.w), b = t + static_cast<float>(p.h);
    float u = static_cast<float>(p.w) / 128.0f, v = static_cast<float>(p.h) / 32.0f;
    return Quad(TV(l, t, 0, 0, diffuse), TV(r, t, u, 0, diffuse), TV(l, b, 0, v, diffuse), TV(r, b, u, v, diffuse));
  };
  std::mt19937 rng(7);
  for (const SurfaceFormat& format : {SurfaceFormat::rgb565(), SurfaceFormat::xrgb8888()}) {
    for (const auto& k : cases) {
      SCOPED_TRACE(::testing::Message() << k.name << ", " << format.bitsPerPixel << " bits");
      Surface* texture = Texture(64, 16, format);
      Random(texture, rng);
      // The key is the colour of a texel near the texture's corner, which the pieces at (0, 0)
      // show, so keyed draws have at least one pixel through which the cleared colour must be
      // seen.
      const uint32_t key = Pixel(texture, 2, 2) & (format.redMask | format.greenMask | format.blueMask);
      texture->setColorKey(key);
      Surface* out[2] = {Target(40, 12, format), Target(40, 12, format)};
      // Old random contents lie under both clears. If a clear that was put off is forgotten where
      // a draw leaves pixels, they show through and the rows differ.
      for (Surface* o : out) Random(o, rng);
      // The two targets are to end up alike although one is cleared through the surface, which may
      // put the work off, and the other is written pixel by pixel.
      out[0]->clear(nullptr, 0x1234);  // made later, or never
      Fill(out[1], 0x1234);            // made now
      for (Surface* o : out) {
        Device3D& d = Device(o);
        d.setTexture(texture);
        std::vector<TexVertex> all;
        for (const Piece& p : k.pieces) {
          d.setRenderState(RenderState3D::ColorKeyEnable, p.keyed ? 1u : 0u);
          if (p.blended) {
            // Blending is not turned off again for this device, so a blended piece has to be the
            // last of its case, as it is in the table.
            Blend(d, Blend3D::SourceAlpha, Blend3D::InvSourceAlpha);
            d.setStageState(StageState3D::AlphaOp, static_cast<uint32_t>(platform::TextureOp3D::Modulate));
          }
          std::vector<TexVertex> v = quad(p, p.blended ? 0x80FFFFFFu : 0xFFFFFFFFu);
          if (k.oneDraw) {
            all.insert(all.end(), v.begin(), v.end());
          } else {
            ASSERT_EQ(Draw(d, v), Result3D::Ok);
          }
        }
        if (k.oneDraw) {
          ASSERT_EQ(Draw(d, all), Result3D::Ok);
        }
      }
      for (int y = 0; y < 12; ++y) {
        ASSERT_EQ(std::memcmp(out[0]->rowPointer(y), out[1]->rowPointer(y), static_cast<size_t>(out[0]->pitch())), 0)
            << "row " << y;
      }
    }
  }
}

// Every specialised loop and the row copies give the generic loop's pixels:
// random layouts, keys, blend factors, stage operations, colours, quads
// (rotated, scaled, unscaled, clipped) and backgrounds, drawn both ways.
TEST_F(Device3DTest, EverySpecialisedLoopEqualsTheGenericLoop) {
  std::mt19937 rng(2024);
  // A number from 0 to n - 1. The choices below take their chances from it: below(4) == 0 is one
  // in four.
  auto below = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (int trial = 0; trial < 600; ++trial) {
    const SurfaceFormat tf = kTargets[below(3)];
    const bool textured = below(5) != 0;
    const SurfaceFormat xf = kTextures[below(6)];
    // Both sides are powers of two from 4 to 64, chosen independently, so most textures are not
    // square.
    const int tw = 1 << (2 + below(5)), th = 1 << (2 + below(5));
    Surface* texture = textured ? Texture(tw, th, xf) : nullptr;
    if (texture != nullptr) {
      Random(texture, rng);
      // The key is taken from the texture itself, so there is at least one texel in it that has
      // the key's colour.
      if (below(2) != 0) texture->setColorKey(Pixel(texture, static_cast<int>(below(static_cast<uint32_t>(tw))), 0));
    }
    Surface* a = Target(48, 40, tf);
    Surface* b = Target(48, 40, tf);
    Random(a, rng);
    for (int y = 0; y < 40; ++y) std::memcpy(b->rowPointer(y), a->rowPointer(y), static_cast<size_t>(a->pitch()));

    const uint32_t diffuse = below(3) == 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(rng());
    std::vector<TexVertex> v;
    float x = unit(rng) * 40 - 8, y = unit(rng) * 34 - 8;
    switch (below(3)) {
      case 0: {  // unscaled, at pixel centres or clipped to whole pixels
        // The top edge always lies half a pixel before a centre, while the left edge does so half
        // the time and otherwise runs through centres, where each centre falls between two texels.
        float l = std::floor(x) - (below(2) ? 0.5f : 0.0f), t = std::floor(y) - 0.5f;
        // Starts at any texel column, and the width may be as large as the texture, so some quads
        // run past its right edge. A texture 16 wide read from column 10 over 16 pixels ends at u
        // = 1.625.
        float u0 = static_cast<float>(below(static_cast<uint32_t>(tw))) / static_cast<float>(tw);
        float w = static_cast<float>(1 + below(static_cast<uint32_t>(tw))),
              h = static_cast<float>(1 + below(static_cast<uint32_t>(th)));
        v = Quad(TV(l, t, u0, 0, diffuse), TV(l + w, t, u0 + w / static_cast<float>(tw), 0, diffuse),
                 TV(l, t + h, u0, h / static_cast<float>(th), diffuse),
                 TV(l + w, t + h, u0 + w / static_cast<float>(tw), h / static_cast<float>(th), diffuse));
        break;
      }
      default: {  // turned and scaled, texture coordinates past the edges now and then
        float angle = unit(rng) * 6.3f, s = 0.3f + unit(rng) * 2.0f, w = static_cast<float>(tw) * s,
              h = static_cast<float>(th) * s;
        float ca = std::cos(angle), sa = std::sin(angle), over = below(4) == 0 ? 1.25f : 1.0f;
        auto at = [&](float gx, float gy, float u, float vv) {
          return TV(x + gx * ca - gy * sa, y + gx * sa + gy * ca, u * over, vv * over, diffuse);
        };
        v = Quad(at(0, 0, 0, 0), at(w, 0, 1, 0), at(0, h, 0, 1), at(w, h, 1, 1));
        break;
      }
    }
    // Sets the device up from the shared generator, so it yields the same states twice only if the
    // generator is set back in between. The calls and their order are part of that: each one uses
    // up numbers.
    auto states = [&](Device3D& d) {
      d.setTexture(texture);
      d.setRenderState(RenderState3D::ColorKeyEnable, below(2));
      d.setRenderState(RenderState3D::CullMode, below(2));
      d.setRenderState(RenderState3D::BlendEnable, below(4) != 0);
      // Pairs as values of Blend3D: source alpha with its inverse, source alpha added, inversion,
      // multiplication and plain copy. Each factor is replaced by a random one a third of the
      // time, which also reaches pairs without a loop of their own.
      const uint32_t pairs[][2] = {{2, 3}, {2, 1}, {4, 0}, {0, 5}, {1, 0}};
      const uint32_t* pair = pairs[below(5)];
      uint32_t sf = below(3) == 0 ? below(6) : pair[0], df = below(3) == 0 ? below(6) : pair[1];
      d.setRenderState(RenderState3D::SourceBlend, sf);
      d.setRenderState(RenderState3D::DestBlend, df);
      d.setStageState(StageState3D::ColorArg1, below(4) == 0 ? below(2) : 0);
      d.setStageState(StageState3D::ColorArg2, below(4) == 0 ? below(2) : 1);
      d.setStageState(StageState3D::AlphaOp, below(3));
      d.setStageState(StageState3D::AlphaArg1, below(2));
      d.setStageState(StageState3D::AlphaArg2, below(2));
      // The width may reach past the target: a viewport from 7 with a width of 59 ends at 66 on a
      // target 48 wide, so clipping to both is needed.
      d.setViewport({static_cast<int>(below(8)), static_cast<int>(below(8)), 30 + static_cast<int>(below(30)),
                     25 + static_cast<int>(below(30))});
    };
    const Primitive3D type = below(2) == 0 ? Primitive3D::TriangleList : Primitive3D::TriangleStrip;
    // The first four vertices of a quad are its corners in strip order, so the strip shows the
    // same quad.
    if (type == Primitive3D::TriangleStrip) v = {v[0], v[1], v[2], v[3]};
    // Saved right before the states are chosen for the first device and put back before the
    // second. Without it the two devices would draw with different states and the comparison would
    // mean nothing.
    const std::mt19937 saved = rng;
    Device3D& da = Device(a);
    states(da);
    platform::setDevice3DGenericOnly(true);
    Draw(da, v, type);
    rng = saved;
    Device3D& db = Device(b);
    states(db);
    platform::setDevice3DGenericOnly(false);
    // The 16-byte row copies too.
    platform::cpu::limitVectors(trial % 2 == 0 ? platform::cpu::VectorWidth::Bytes64
                                               : platform::cpu::VectorWidth::Bytes16);
    Draw(db, v, type);
    int differ = 0;
    for (int yy = 0; yy < 40; ++yy) {
      // Compares the 48 pixels of a row and leaves out any bytes the pitch adds after them.
      differ +=
          std::memcmp(a->rowPointer(yy), b->rowPointer(yy), static_cast<size_t>(48 * a->format().bytesPerPixel())) != 0;
    }
    ASSERT_EQ(differ, 0) << "trial " << trial;
  }
}

// --- points, lines, fans, indices, transforms, filtering, depth ---------------------

// The pixels a line lights: every step from the start, end left out, and
// those inside `clip` kept.
std::vector<std::pair<int, int>> SteppedLine(int x1, int y1, int x2, int y2, int left, int top, int right, int bottom) {
  // The reference gives the pixels in the order of drawing, from the start on, while Lit lists
  // them by rows. Callers have to sort before they compare.
  std::vector<std::pair<int, int>> out;
  const int dx = x2 - x1, dy = y2 - y1;
  // One step per pixel along the longer direction. Equal end points give no steps, so the division
  // by the longer length below cannot meet a 0.
  const int n = std::max(std::abs(dx), std::abs(dy));
  // An exact diagonal counts as running along x, and either choice gives the same pixels there.
  const bool xMajor = std::abs(dx) >= std::abs(dy);
  const int major = xMajor ? std::abs(dx) : std::abs(dy), minor = xMajor ? std::abs(dy) : std::abs(dx);
  const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  for (int k = 0; k < n; ++k) {
    // The shorter direction follows by whole division, rounded down. From (10, 10) to (13, 11) the
    // steps 0, 1 and 2 give 0 x 1 / 3, 1 / 3 and 2 / 3, each 0, so the line stays in row 10 up to
    // its left-out end.
    const int q = static_cast<int>(static_cast<int64_t>(k) * minor / major);
    const int x = x1 + sx * (xMajor ? k : q), y = y1 + sy * (xMajor ? q : k);
    // Pixels are dropped one by one and the stepping is not restarted at the border, so the
    // visible part of a line is the same as it would be without the clip.
    if (x >= left && x < right && y >= top && y < bottom) out.emplace_back(x, y);
  }
  return out;
}

// Lists the pixels with any byte set, row by row from the left. It assumes the surface was filled
// with 0 before the draw, and a pixel drawn black is not seen.
std::vector<std::pair<int, int>> Lit(Surface* s) {
  std::vector<std::pair<int, int>> out;
  for (int y = 0; y < s->height(); ++y)
    for (int x = 0; x < s->width(); ++x)
      for (int b = 0; b < s->format().bytesPerPixel(); ++b)
        if (s->rowPointer(y)[x * s->format().bytesPerPixel() + b] != 0) {
          out.emplace_back(x, y);
          break;
        }
  return out;
}

TEST_F(Device3DTest, LinesStepFromTheStartLeaveTheEndOutAndAreCutPerPixel) {
  Surface* target = Target(40, 30, SurfaceFormat::rgb565());
  Device3D& d = Device(target);
  ASSERT_EQ(d.setViewport({3, 2, 30, 25}), Result3D::Ok);
  const uint32_t c = 0xFFFFFFFF;
  using P = std::vector<std::pair<int, int>>;
  // The expected pixels stand in the row order of Lit, not in drawing order. A line from (14, 10)
  // to (10, 10) starts at 14 and leaves out 10, but is listed from 11 upwards.
  struct Case {
    int x1, y1, x2, y2;
    P expected;
  } cases[] = {
      {10, 10, 14, 10, {{10, 10}, {11, 10}, {12, 10}, {13, 10}}},
      {14, 10, 10, 10, {{11, 10}, {12, 10}, {13, 10}, {14, 10}}},
      {10, 10, 13, 11, {{10, 10}, {11, 10}, {12, 10}}},  // the y step comes after the third pixel
      {10, 10, 12, 12, {{10, 10}, {11, 11}}},
      {10, 10, 10, 10, {}},
      {5, 3, 5, 0, {{5, 2}, {5, 3}}},  // rows above the viewport cut away
  };
  for (const Case& k : cases) {
    for (bool generic : {false, true}) {
      platform::setDevice3DGenericOnly(generic);
      Fill(target, 0);
      DrawShape(d, {SV(float(k.x1), float(k.y1), c), SV(float(k.x2), float(k.y2), c)}, Primitive3D::LineList);
      EXPECT_EQ(Lit(target), k.expected) << &k - cases;
    }
  }

  // Random lines, many far outside, against the plain stepping reference.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> near(-20, 60), far(-3000, 3000);
  for (int i = 0; i < 300; ++i) {
    // Every third line takes its end points from the wide range, up to 3000 pixels away. Most of
    // its steps then fall outside the viewport, yet the ones inside must be exactly those of the
    // full line.
    auto coordinate = [&] { return i % 3 == 0 ? far(rng) : near(rng); };
    const int x1 = coordinate(), y1 = coordinate(), x2 = coordinate(), y2 = coordinate();
    Fill(target, 0);
    DrawShape(d, {SV(float(x1), float(y1), c), SV(float(x2), float(y2), c)}, Primitive3D::LineStrip);
    // The viewport from (3, 2) of 30 x 25 given as bounds: it ends before column 33 and row 27.
    P expected = SteppedLine(x1, y1, x2, y2, 3, 2, 33, 27);
    std::sort(expected.begin(), expected.end(),
              [](auto& a, auto& b) { return std::make_pair(a.second, a.first) < std::make_pair(b.second, b.first); });
    ASSERT_EQ(Lit(target), expected) << x1 << "," << y1 << " " << x2 << "," << y2;
  }
  // End points beyond the walker's reach or not finite draw nothing; far
  // ones within it draw what lies inside.
  Fill(target, 0);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  DrawShape(d, {SV(-1e13f, 5, c), SV(1e13f, 5, c), SV(nan, 5, c), SV(8, 5, c), SV(-5e8f, 6, c), SV(5e8f, 6, c)},
            Primitive3D::LineList);
  // Of the three lines the first is too far away and the second has a NaN end, and both would have
  // lit row 5. The third, at row 6, must fill the viewport's full width, columns 3 to 32.
  P row6;
  for (int x = 3; x < 33; ++x) row6.emplace_back(x, 6);
  EXPECT_EQ(Lit(target), row6);
  // Lines are counted as handed in, whether or not they light a pixel: 6 cases by two loops, 300
  // random ones and the 3 above make 315.
  EXPECT_EQ(platform::device3DCounters(d).lines, 6 + 6 + 300 + 3);
}

TEST_F(Device3DTest, PointsLightTheNearestPixelAndStripsAndListsCountTheirPieces) {
  Surface* target = Target(10, 10, SurfaceFormat::xrgb8888());
  Device3D& d = Device(target);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  DrawShape(d,
            {SV(2.4f, 3.6f, 0xFF102030), SV(-0.6f, 1, 0xFFFFFFFF), SV(9.49f, 0, 0xFF0000FF), SV(nan, 1, 0xFFFFFFFF),
             SV(10.5f, 1, 0xFFFFFFFF)},
            Primitive3D::PointList);
  // Coordinates go to the nearest whole pixel: (2.4, 3.6) lights (2, 4) and 9.49 stays in column
  // 9. -0.6 and 10.5 round to columns off the target and NaN draws nothing, but the count below
  // still takes in all five.
  EXPECT_EQ(Lit(target), (std::vector<std::pair<int, int>>{{9, 0}, {2, 4}}));
  EXPECT_EQ(Pixel(target, 2, 4), 0x102030u);
  EXPECT_EQ(platform::device3DCounters(d).points, 5);

  // A closed outline as a strip: each corner drawn once, by the side it starts.
  Fill(target, 0);
  const uint32_t c = 0xFFFFFFFF;
  DrawShape(d, {SV(1, 1, c), SV(5, 1, c), SV(5, 4, c), SV(1, 4, c), SV(1, 1, c)}, Primitive3D::LineStrip);
  // Each side leaves out its end, which the next side starts with: 4 + 3 + 4 + 3 = 14 pixels. Five
  // vertices make four lines, since the strip closes by naming its first corner again.
  EXPECT_EQ(Lit(target).size(), 14u);
  EXPECT_EQ(platform::device3DCounters(d).lines, 4);
}

TEST_F(Device3DTest, FansAndIndexedDrawsEqualTheTrianglesTheyName) {
  Surface* target = Target(24, 24, SurfaceFormat::rgb565());
  Surface* reference = Target(24, 24, SurfaceFormat::rgb565());
  Device3D& d = Device(target);
  // The corners are random, so the triangles turn either way. With culling on, many would not be
  // drawn and the comparison would say less.
  d.setRenderState(RenderState3D::CullMode, 0);
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> coordinate(-4.0f, 28.0f);
  for (int round = 0; round < 20; ++round) {
    std::vector<ShapeVertex> v;
    for (int i = 0; i < 7; ++i) v.push_back(SV(coordinate(rng), coordinate(rng), 0xFF000000u | (rng() & 0xFFFFFF)));
    std::vector<ShapeVertex> list;
    // A fan of 7 vertices written out as a list: vertex 0 with each neighbouring pair, 5
    // triangles.
    for (int i = 1; i + 1 < 7; ++i) list.insert(list.end(), {v[0], v[i], v[i + 1]});
    // As a list this names the triangles (6, 2, 4), (0, 1, 5) and (3, 3, 2), the last of them
    // without area. Repeated and unordered indices show that vertices are looked up and not read
    // in sequence.
    const std::vector<uint16_t> indices = {6, 2, 4, 0, 1, 5, 3, 3, 2};
    std::vector<ShapeVertex> picked;
    for (uint16_t i : indices) picked.push_back(v[i]);

    // The same device draws both pictures and just changes its target, so the states cannot differ
    // between them.
    d.setRenderTarget(reference);
    Fill(reference, 0);
    DrawShape(d, list);
    d.setRenderTarget(target);
    Fill(target, 0);
    DrawShape(d, v, Primitive3D::TriangleFan);
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 24; ++x) ASSERT_EQ(Pixel(target, x, y), Pixel(reference, x, y)) << round;

    for (Primitive3D type : {Primitive3D::TriangleList, Primitive3D::TriangleStrip, Primitive3D::LineStrip}) {
      d.setRenderTarget(reference);
      Fill(reference, 0);
      DrawShape(d, picked, type);
      d.setRenderTarget(target);
      Fill(target, 0);
      d.beginScene();
      EXPECT_EQ(d.drawIndexedPrimitive(type, platform::kVertexScreenColor, v.data(), 7, indices.data(), 9),
                Result3D::Ok);
      d.endScene();
      for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) ASSERT_EQ(Pixel(target, x, y), Pixel(reference, x, y)) << round;
    }
  }
  // Each round draws 5 triangles as a list and 5 as a fan, then the nine picked vertices twice as
  // a list of 3 and twice as a strip of 7. The triangle without area counts and the line strips do
  // not: 20 x 30 = 600.
  EXPECT_EQ(platform::device3DCounters(d).triangles, 20 * (5 + 5 + 2 * (3 + 7)));

  // An index beyond the vertices, or a type outside 1 to 6, is refused before anything is drawn.
  Fill(target, 0);
  const std::vector<ShapeVertex> v = {SV(0, 0, 0xFFFFFFFF), SV(20, 0, 0xFFFFFFFF), SV(0, 20, 0xFFFFFFFF)};
  // With three vertices the highest good index is 2. The first two entries are good, so the check
  // has to look at the whole list before drawing.
  const uint16_t bad[] = {0, 1, 3};
  d.beginScene();
  EXPECT_EQ(d.drawIndexedPrimitive(Primitive3D::TriangleList, platform::kVertexScreenColor, v.data(), 3, bad, 3),
            Result3D::InvalidParams);
  for (uint32_t type : {0u, 7u}) {
    EXPECT_EQ(d.drawPrimitive(static_cast<Primitive3D>(type), platform::kVertexScreenColor, v.data(), 3),
              Result3D::InvalidParams);
  }
  EXPECT_EQ(d.drawPrimitive(Primitive3D::TriangleList, 0x142, v.data(), 3), Result3D::InvalidParams);
  d.endScene();
  // The triangle would cover a large part of the target, so any of the refused calls that still
  // drew would leave a trace here.
  EXPECT_TRUE(Lit(target).empty());
}

// A vertex before transformation: position, normal, colour and texture coordinates. It is passed
// as kVertexScene and, as with the screen vertices, the field order and the 36 bytes are fixed by
// that format.
struct SceneVertex {
  float x, y, z, nx, ny, nz;
  uint32_t diffuse;
  float u, v;
};
static_assert(sizeof(SceneVertex) == 36);
SceneVertex SceneV(float x, float y, float z, uint32_t diffuse = 0xFFFFFFFFu) {
  return SceneVertex{x, y, z, 0, 0, -1, diffuse, 0, 0};
}

TEST_F(Device3DTest, TransformsByWorldViewProjectionCutsAtTheNearPlaneAndMapsThroughTheViewport) {
  Surface* target = Target(40, 40, SurfaceFormat::rgb565());
  Surface* reference = Target(40, 40, SurfaceFormat::rgb565());
  Device3D& d = Device(target);
  d.setRenderState(RenderState3D::CullMode, 0);
  // The viewport is 32 pixels square from (4, 4), so clip space -1 to 1 is mapped to 4 to 36 and
  // its middle to 20.
  ASSERT_EQ(d.setViewport({4, 4, 32, 32}), Result3D::Ok);
  auto drawScene = [&](const std::vector<SceneVertex>& v, Primitive3D type) {
    d.beginScene();
    EXPECT_EQ(d.drawPrimitive(type, platform::kVertexScene, v.data(), static_cast<int>(v.size())), Result3D::Ok);
    d.endScene();
  };
  auto same = [&] {
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x)
        if (Pixel(target, x, y) != Pixel(reference, x, y)) return false;
    return true;
  };
  // Draws the expected picture from screen vertices, then clears the real target and makes it
  // current. It therefore has to be called before drawScene, whose result would otherwise be
  // wiped.
  auto drawReference = [&](const std::vector<ShapeVertex>& v, Primitive3D type) {
    d.setRenderTarget(reference);
    Fill(reference, 0);
    DrawShape(d, v, type);
    d.setRenderTarget(target);
    Fill(target, 0);
  };
  // World scales by 2, view moves by (-1, 0), projection halves x and y:
  // x = (2 x0 - 1) / 2 in clip space, mapped to 4 + (1 + x) x 16 and 4 + (1 - y) x 16.
  platform::Matrix3D world{}, view{}, projection{};
  for (int i = 0; i < 4; ++i) world.m[i][i] = view.m[i][i] = projection.m[i][i] = 1.0f;
  world.m[0][0] = world.m[1][1] = 2.0f;
  // Vectors are multiplied from the left, so the fourth row holds the translation.
  view.m[3][0] = -1.0f;
  projection.m[0][0] = projection.m[1][1] = 0.5f;
  d.setTransform(platform::Transform3D::World, world);
  d.setTransform(platform::Transform3D::View, view);
  d.setTransform(platform::Transform3D::Projection, projection);
  // World x of 0 goes to 4 + 0.5 x 16 = 12 and 1 goes to 28. In the other direction 0.5 goes to 12
  // and -0.5 to 28, because y points up in clip space and down on the screen.
  auto screenX = [](float x0) { return 4.0f + (1.0f + (2.0f * x0 - 1.0f) / 2.0f) * 16.0f; };
  auto screenY = [](float y0) { return 4.0f + (1.0f - y0) * 16.0f; };
  const uint32_t red = 0xFFFF0000;
  drawReference(
      {SV(screenX(0), screenY(0.5f), red), SV(screenX(1), screenY(0.5f), red), SV(screenX(0), screenY(-0.5f), red)},
      Primitive3D::TriangleList);
  drawScene({SceneV(0, 0.5f, 0.5f, red), SceneV(1, 0.5f, 0.5f, red), SceneV(0, -0.5f, 0.5f, red)},
            Primitive3D::TriangleList);
  EXPECT_TRUE(same());
  drawReference({SV(screenX(0), screenY(0), red), SV(screenX(1), screenY(0.25f), red)}, Primitive3D::LineList);
  drawScene({SceneV(0, 0, 0.5f, red), SceneV(1, 0.25f, 0.5f, red)}, Primitive3D::LineList);
  EXPECT_TRUE(same());

  // Perspective: w = z, so z = 0 is the near plane.  A triangle wholly
  // behind it draws nothing; one reaching behind it is cut along it.
  projection = platform::Matrix3D{};
  projection.m[0][0] = projection.m[1][1] = 1.0f;
  projection.m[2][2] = 1.0f;
  projection.m[3][2] = -1.0f;  // z' = z - 1: the near plane at z = 1
  projection.m[2][3] = 1.0f;   // w = z
  world = view = platform::Matrix3D{};
  for (int i = 0; i < 4; ++i) world.m[i][i] = view.m[i][i] = 1.0f;
  d.setTransform(platform::Transform3D::World, world);
  d.setTransform(platform::Transform3D::View, view);
  d.setTransform(platform::Transform3D::Projection, projection);
  // Draws nothing but is still needed: it clears both targets before the next scene.
  drawReference({}, Primitive3D::TriangleList);
  // The three depths come out as z - 1 = -0.5, -0.5 and -0.1, each before the near plane although
  // w is positive.
  drawScene({SceneV(-1, -1, 0.5f), SceneV(1, -1, 0.5f), SceneV(0, 1, 0.9f)}, Primitive3D::TriangleList);
  EXPECT_TRUE(Lit(target).empty());
  // A (-1, -1, 2) and B (1, -1, 2) in front, C (2, 2, 0) behind: the cut
  // meets B-C and C-A at w = 1, (1.5, 0.5) and (0.5, 0.5), so the kept
  // part is the screen quad A B I1 I2.
  drawReference({SV(12, 28, red), SV(28, 28, red), SV(44, 12, red), SV(12, 28, red), SV(44, 12, red), SV(28, 12, red)},
                Primitive3D::TriangleList);
  // B has z - 1 = 1 and C has -1, so the cut is halfway between them at (1.5, 0.5, 1), which maps
  // to x = 4 + 2.5 x 16 = 44 and y = 4 + 0.5 x 16 = 12. That lies right of the viewport's end at
  // 36, so the piece is clipped on the screen as well.
  drawScene({SceneV(-1, -1, 2, red), SceneV(1, -1, 2, red), SceneV(2, 2, 0, red)}, Primitive3D::TriangleList);
  // Two empty pictures would also be the same, so this makes sure that something was drawn.
  EXPECT_FALSE(Lit(target).empty());
  EXPECT_TRUE(same());
}

TEST_F(Device3DTest, LinearFilteringWeighsTheFourNearestTexelsAndHoldsToTheEdges) {
  Surface* target = Target(8, 4, SurfaceFormat::xrgb8888());
  Surface* texture = Texture(2, 2, SurfaceFormat::xrgb8888());
  // The two rows of the texture are alike, so weighing between rows changes nothing and the
  // expected values depend on x alone.
  SetPixel(texture, 0, 0, 0x000000);
  SetPixel(texture, 1, 0, 0xFFFFFF);
  SetPixel(texture, 0, 1, 0x000000);
  SetPixel(texture, 1, 1, 0xFFFFFF);
  Device3D& d = Device(target);
  d.setTexture(texture);
  ASSERT_EQ(d.setStageState(StageState3D::MagFilter, 1), Result3D::Ok);
  ASSERT_EQ(d.setStageState(StageState3D::MinFilter, 1), Result3D::Ok);
  // Two texels stretched over four pixels: centres at 0.25, 0.75, 1.25 and
  // 1.75 texels, weighed at 0.25 below each.
  Draw(d, Quad(TV(-0.5f, -0.5f, 0, 0), TV(3.5f, -0.5f, 1, 0), TV(-0.5f, 3.5f, 0, 1), TV(3.5f, 3.5f, 1, 1)));
  // Texel centres lie at 0.5 and 1.5. The pixel at 0.75 is a quarter of the way to the white
  // texel, 0.25 x 255 = 63.75, rounded to 0x40, and the one at 1.25 gives 191.25, 0xBF. The outer
  // two lie beyond the last centres and take the edge texel as it is.
  const uint32_t expected[] = {0x000000, 0x404040, 0xBFBFBF, 0xFFFFFF};
  for (int x = 0; x < 4; ++x) EXPECT_EQ(Pixel(target, x, 1), expected[x]) << x;
  // 1:1 at texel centres gives the texels themselves.
  Fill(target, 0x123456);
  Draw(d, Picture(4, 0, 2, 2, 2, 2));
  EXPECT_EQ(Pixel(target, 4, 0), 0x000000u);
  EXPECT_EQ(Pixel(target, 5, 1), 0xFFFFFFu);
}

TEST_F(Device3DTest, DepthTestKeepsTheNearerPixelWhenADepthSurfaceIsAttached) {
  Surface* target = Target(16, 16, SurfaceFormat::rgb565());
  Surface* depth = Make(16, 16, SurfaceFormat::depth16(), caps::DepthBuffer);
  Device3D& d = Device(target);
  // Two triangles at one constant depth, covering pixels 2 to 11 both ways. Pixel (7, 7) is inside
  // and (1, 1) just outside.
  auto square = [](float z, uint32_t colour) {
    std::vector<ShapeVertex> v = {SV(2, 2, colour),   SV(12, 2, colour), SV(2, 12, colour),
                                  SV(12, 12, colour), SV(2, 12, colour), SV(12, 2, colour)};
    for (ShapeVertex& p : v) p.z = z;
    return v;
  };
  // The red square is drawn first and the blue one second, so 0xF800 means the second was rejected
  // and 0x001F that it was drawn over the first.
  struct Case {
    bool attached;
    uint32_t enable;
    float firstZ, secondZ;
    uint32_t expected;  // the colour at the centre
  } cases[] = {
      {true, 1, 0.25f, 0.75f, 0xF800},                                  // the second lies behind
      {true, 1, 0.75f, 0.25f, 0x001F},  {true, 1, 0.5f, 0.5f, 0x001F},  // equal depth passes
      {true, 0, 0.25f, 0.75f, 0x001F},                                  // test off: the last draw wins
      {false, 1, 0.25f, 0.75f, 0x001F},                                 // nothing attached
  };
  for (const Case& k : cases) {
    if (k.attached) {
      target->attachDepth(depth);
    } else {
      target->detachDepth();
    }
    // The largest depth value stands for the farthest distance, so the first square passes
    // wherever it lies. Without the refill, depths left by the case before would decide.
    Fill(depth, 0xFFFF);
    Fill(target, 0);
    ASSERT_EQ(d.setRenderState(RenderState3D::DepthEnable, k.enable), Result3D::Ok);
    DrawShape(d, square(k.firstZ, 0xFFFF0000));
    DrawShape(d, square(k.secondZ, 0xFF0000FF));
    EXPECT_EQ(Pixel(target, 7, 7), k.expected) << &k - cases;
    EXPECT_EQ(Pixel(target, 1, 1), 0u);
  }
  target->attachDepth(depth);
  int pitch = 0;
  void* bits = nullptr;
  ASSERT_EQ(depth->lock(&pitch, &bits), platform::SurfaceResult::Ok);
  // The depth test is still on from the last case, so the locked depth surface is needed by the
  // draw and must stop it like a locked target does.
  EXPECT_EQ(DrawShape(d, square(0, 0xFFFFFFFF)), Result3D::Busy);
  depth->unlock();
  // Detached before the test ends, so the target holds no depth surface when TearDown releases the
  // two.
  target->detachDepth();
}

}  // namespace

// A surface that is both the texture and the target, drawn onto itself one
// pixel to the right and one row down: the unscaled rows overlap their
// texels, so the row copies leave them to the generic loop, which the other
// copy of the surface is drawn with.
TEST_F(Device3DTest, ATextureDrawnOntoItselfOverlappingGivesTheGenericLoopsPixels) {
  std::mt19937 rng(7);
  for (const SurfaceFormat& format : {SurfaceFormat::rgb565(), SurfaceFormat::xrgb8888()}) {
    // One surface needs both uses, Texture to be read and RenderTarget to be drawn on. There are
    // two of them with equal contents, one for each way of drawing.
    Surface* both[2] = {Make(64, 8, format, caps::Texture | caps::OffscreenPlain | caps::RenderTarget),
                        Make(64, 8, format, caps::Texture | caps::OffscreenPlain | caps::RenderTarget)};
    Random(both[0], rng);
    for (int y = 0; y < 8; ++y)
      std::memcpy(both[1]->rowPointer(y), both[0]->rowPointer(y), static_cast<size_t>(both[0]->pitch()));
    for (int i = 0; i < 2; ++i) {
      platform::setDevice3DGenericOnly(i == 0);
      Device3D& d = Device(both[i]);
      d.setTexture(both[i]);
      // The second draw works on what the first left. As pixels are written that are still to be
      // read as texels, the result depends on the order of reading and writing: a copy that loads
      // a whole vector before it stores would give other pixels than one that goes pixel by pixel.
      for (const auto& [x, y] : {std::pair{1, 0}, std::pair{0, 1}}) {
        ASSERT_EQ(Draw(d, Picture(x, y, 32, 6, 64, 8)), Result3D::Ok);
      }
    }
    for (int y = 0; y < 8; ++y) {
      ASSERT_EQ(std::memcmp(both[0]->rowPointer(y), both[1]->rowPointer(y), static_cast<size_t>(both[0]->pitch())), 0)
          << "row " << y;
    }
  }
}
