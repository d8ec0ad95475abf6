// The 3D interface of a display and its devices: what the device offers
// (or a test's profile), device creation, render and stage states with
// their accepted values, the render target, viewport, texture, transforms,
// lights and material, scenes, draws handed to the rasteriser and loads,
// each told to the devices' watcher when one is installed.
#include "platform/device3d.h"

#include <cstdio>
#include <cstring>

#include "platform/device3d/device3d_observer.h"
#include "platform/device3d/device3d_pixels.h"
#include "platform/device3d/device3d_raster.h"
#include "platform/device3d/device3d_settings.h"
#include "platform/display_device.h"
#include "platform/fault.h"

namespace platform {

namespace detail {
// Turns calls on a device into checked, stored state and hands each draw to the rasteriser as one
// job. Graphics3D picks a profile when it is built and makes devices from it; a Device3D keeps
// counted references to its target and texture. A setter validates first, then stores, then tells
// the watcher, so a refused call leaves the state as it was and goes unreported. Draws need
// beginScene() before them, and endScene() shows the picture when the target is the primary
// surface. The fault:: checks let a named step fail on demand.
Device3DObserver* g_device3DObserver = nullptr;
}  // namespace detail

namespace {

// The watcher to tell, rarely one.
inline Device3DObserver* Watcher() {
  // The global is read once into a local, so the test and the returned value are the same pointer.
  // The hint only tells the compiler that null is the usual case.
  Device3DObserver* watcher = detail::g_device3DObserver;
  return __builtin_expect(watcher != nullptr, 0) ? watcher : nullptr;
}

// Both device kinds get the same limits and differ in kind and name alone. snprintf cuts a name
// that is too long and still terminates it.
Device3DDescription MakeDescription(Device3DKind kind, const char* name) {
  Device3DDescription d{};
  d.kind = kind;
  std::snprintf(d.name, sizeof d.name, "%s", name);
  d.renderDepths = kRenders16Bits | kRenders32Bits;
  d.powerOfTwoTextures = true;
  d.squareOnlyTextures = false;
  d.minTextureWidth = 1;
  d.minTextureHeight = 1;
  d.maxTextureWidth = 2048;
  d.maxTextureHeight = 2048;
  return d;
}

bool Flag(uint32_t v) { return v <= 1; }

// Runs before setRenderState() uses the state as an array index, so a state without a case here is
// never stored. Values are unsigned, so an upper bound is enough.
bool AcceptsRenderState(RenderState3D state, uint32_t v) {
  switch (state) {
    case RenderState3D::Lighting:
    case RenderState3D::BlendEnable:
    case RenderState3D::ColorKeyEnable:
    case RenderState3D::DepthEnable:
      return Flag(v);
    case RenderState3D::TexturePerspective:
      return v == 0;
    case RenderState3D::ShadeMode:
      return v == static_cast<uint32_t>(Shade3D::Flat);
    case RenderState3D::SourceBlend:
    case RenderState3D::DestBlend:
      // Leans on the order of the enumeration: a factor declared after SourceColor is refused
      // until this bound moves.
      return v <= static_cast<uint32_t>(Blend3D::SourceColor);
    case RenderState3D::CullMode:
      return v <= static_cast<uint32_t>(Cull3D::CounterClockwise);
    case RenderState3D::Ambient:
      return true;
    default:
      return false;
  }
}

// The same gate for setStageState(). Colour can only be modulated, while the alpha operation may
// also select one of its two arguments.
bool AcceptsStageState(StageState3D state, uint32_t v) {
  switch (state) {
    case StageState3D::Address:
      return v == static_cast<uint32_t>(TextureAddress3D::Clamp);
    case StageState3D::MagFilter:
    case StageState3D::MinFilter:
      return v <= static_cast<uint32_t>(Filter3D::Linear);
    case StageState3D::ColorOp:
      return v == static_cast<uint32_t>(TextureOp3D::Modulate);
    case StageState3D::AlphaOp:
      return v <= static_cast<uint32_t>(TextureOp3D::SelectArg2);
    case StageState3D::ColorArg1:
    case StageState3D::ColorArg2:
    case StageState3D::AlphaArg1:
    case StageState3D::AlphaArg2:
      return v <= static_cast<uint32_t>(TextureArg3D::Diffuse);
    default:
      return false;
  }
}

// Render targets: 16 or 32 bits without a palette, made to be drawn into.
bool Renderable(const Surface* s) {
  // Null has to be tested first because the rest reads through the pointer; callers rely on this
  // and pass their target unchecked.
  if (s == nullptr || (s->caps() & surfacecaps::RenderTarget) == 0) return false;
  const SurfaceFormat& f = s->format();
  return !f.palettised && (f.bitsPerPixel == 16 || f.bitsPerPixel == 32);
}

bool KnownPrimitive(Primitive3D type) {
  // A negative enumerator value becomes a huge unsigned one and fails the upper bound. The range
  // holds only while PointList stays first and TriangleFan last.
  const auto v = static_cast<uint32_t>(type);
  return v >= static_cast<uint32_t>(Primitive3D::PointList) && v <= static_cast<uint32_t>(Primitive3D::TriangleFan);
}

// Bytes per vertex, with 0 for an unknown layout; draw() uses that 0 to refuse the call.
size_t VertexSize(uint32_t layout) {
  switch (layout) {
    case kVertexScreenColor:
      return 20;
    case kVertexScreenColorTexture:
      return 28;
    case kVertexScene:
      return 36;
    default:
      return 0;
  }
}

// world x view x projection, in double precision.
void Combine(const Matrix3D transforms[3], double out[4][4]) {
  // The first product needs its own array, since each element of the second one reads a whole row
  // of it.
  double wv[4][4];
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      double sum = 0.0;
      // The braces widen the factor before the multiplication, so the product itself is formed in
      // double and not merely stored in one.
      for (int k = 0; k < 4; ++k) sum += double{transforms[0].m[r][k]} * transforms[1].m[k][c];
      wv[r][c] = sum;
    }
  }
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      double sum = 0.0;
      for (int k = 0; k < 4; ++k) sum += wv[r][k] * transforms[2].m[k][c];
      out[r][c] = sum;
    }
  }
}

// Takes no null, so setTexture() tests for that first. Unlike Renderable() it asks for no
// capability, only for a usable format.
bool Sampleable(const Surface* s) {
  const SurfaceFormat& f = s->format();
  return !f.palettised && (f.bitsPerPixel == 16 || f.bitsPerPixel == 32);
}

// The new reference is taken before the old one is dropped. If slot and next are the same surface
// with a count of 1, it goes 1, 2, 1; the other order would pass through 0 and could lose the
// surface.
void Hold(Surface*& slot, Surface* next) {
  if (next != nullptr) next->addRef();
  if (slot != nullptr) slot->release();
  slot = next;
}

}  // namespace

namespace texformat {
// Both formats carry the same masks as the entries describeLayout() compares with, so their
// surfaces get a known layout instead of Unsupported.
SurfaceFormat argb1555() { return {16, 0x7C00, 0x03E0, 0x001F, 0x8000, false}; }
SurfaceFormat argb4444() { return {16, 0x0F00, 0x00F0, 0x000F, 0xF000, false}; }
}  // namespace texformat

Device3DProfile defaultDevice3DProfile() {
  Device3DProfile p;
  p.devices = {MakeDescription(Device3DKind::Rasterising, "Software rasteriser"),
               MakeDescription(Device3DKind::Transforming, "Software transformer")};
  // The single depth format has 16 bits, which is also the only depth draw() makes use of.
  p.depthFormats = {DepthFormat3D{16, 0, SurfaceFormat::depth16()}};
  p.textureFormats = {SurfaceFormat::rgb565(), SurfaceFormat::rgb555(), SurfaceFormat::xrgb8888(),
                      texformat::argb1555(),   texformat::argb4444(),   SurfaceFormat::argb8888()};
  return p;
}

// One object for the whole program, built on first use and returned by reference. The profile is
// read when a Graphics3D is built, so a later change reaches only interfaces opened afterwards,
// whereas genericOnly is read at every draw.
Device3DSettings& device3DSettings() {
  static Device3DSettings settings;
  return settings;
}

// --- Graphics3D ------------------------------------------------------------------

Graphics3D::Graphics3D(DisplayDevice& display)
    : display_(&display),
      profile_(device3DSettings().profileReplaced ? device3DSettings().profile : defaultDevice3DProfile()) {}

// The caller receives the only pointer to the new object, or null when the fault check fires.
Graphics3D* Graphics3D::open(DisplayDevice& display) {
  if (fault::fails("device3d.open")) return nullptr;
  return new Graphics3D(display);
}

// The out pointer is cleared before the other checks, so after a failure the caller finds null
// there and not a stale device.
Result3D Graphics3D::createDevice(Device3DKind kind, Surface* target, Device3D** out) {
  if (out == nullptr) return Result3D::InvalidParams;
  *out = nullptr;
  const Device3DDescription* description = nullptr;
  for (const Device3DDescription& d : profile_.devices) {
    // The search does not stop at a match: if a profile lists a kind twice, the later entry wins.
    if (d.kind == kind) description = &d;
  }
  if (description == nullptr || !Renderable(target)) return Result3D::InvalidParams;
  if (fault::fails("device3d.create")) return Result3D::Failed;
  // The constructor tells the watcher of the device before the target is held and the viewport
  // set, and neither of those two is reported separately.
  auto* device = new Device3D(*display_, *description, profile_.textureFormats);
  Hold(device->target_, target);
  // The viewport starts as the whole target, so a 640 by 480 target gives 0, 0, 640, 480. A later
  // setRenderTarget() leaves it alone.
  device->viewport_ = Viewport3D{0, 0, target->width(), target->height(), 0.0f, 1.0f};
  *out = device;
  return Result3D::Ok;
}

// --- Device3D --------------------------------------------------------------------

Device3D::Device3D(DisplayDevice& display, const Device3DDescription& description,
                   std::vector<SurfaceFormat> textureFormats)
    : display_(&display), description_(description), textureFormats_(std::move(textureFormats)) {
  // These helpers write straight into the arrays, past the accept checks and without telling the
  // watcher, so the defaults have to be acceptable values by themselves.
  auto r = [this](RenderState3D s, uint32_t v) { render_[static_cast<int>(s)] = v; };
  auto t = [this](StageState3D s, uint32_t v) { stage_[static_cast<int>(s)] = v; };
  r(RenderState3D::Lighting, 1);
  r(RenderState3D::ShadeMode, static_cast<uint32_t>(Shade3D::Flat));
  // One and Zero replace the destination with the source, so switching blending on without
  // choosing factors changes nothing.
  r(RenderState3D::SourceBlend, static_cast<uint32_t>(Blend3D::One));
  r(RenderState3D::DestBlend, static_cast<uint32_t>(Blend3D::Zero));
  r(RenderState3D::CullMode, static_cast<uint32_t>(Cull3D::CounterClockwise));
  for (Matrix3D& m : transforms_) {
    // Only the diagonal is written; the identity relies on the other elements starting at zero.
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
  }
  t(StageState3D::Address, static_cast<uint32_t>(TextureAddress3D::Clamp));
  t(StageState3D::ColorOp, static_cast<uint32_t>(TextureOp3D::Modulate));
  t(StageState3D::ColorArg1, static_cast<uint32_t>(TextureArg3D::Texture));
  t(StageState3D::ColorArg2, static_cast<uint32_t>(TextureArg3D::Diffuse));
  // Alpha comes from the texture alone at first. The second alpha argument has no effect until the
  // operation is changed to one that reads it.
  t(StageState3D::AlphaOp, static_cast<uint32_t>(TextureOp3D::SelectArg1));
  t(StageState3D::AlphaArg1, static_cast<uint32_t>(TextureArg3D::Texture));
  t(StageState3D::AlphaArg2, static_cast<uint32_t>(TextureArg3D::Diffuse));
  if (Device3DObserver* w = Watcher()) w->created(*this);
}

Device3D::~Device3D() {
  // Told before the references are dropped, while the watcher can still look at a device that
  // holds its surfaces.
  if (Device3DObserver* w = Watcher()) w->destroyed(*this);
  Hold(target_, nullptr);
  Hold(texture_, nullptr);
}

// Null is refused too, so a target can be exchanged here but not taken away.
Result3D Device3D::setRenderTarget(Surface* target) {
  if (!Renderable(target)) return Result3D::InvalidParams;
  Hold(target_, target);
  if (Device3DObserver* w = Watcher()) w->renderTarget(*this, target);
  return Result3D::Ok;
}

Result3D Device3D::setViewport(const Viewport3D& viewport) {
  // Only the size is checked; position and depth range are stored as given.
  if (viewport.width <= 0 || viewport.height <= 0) return Result3D::InvalidParams;
  if (fault::fails("device3d.viewport")) return Result3D::Failed;
  viewport_ = viewport;
  if (Device3DObserver* w = Watcher()) w->viewport(*this, viewport);
  return Result3D::Ok;
}

Result3D Device3D::setRenderState(RenderState3D state, uint32_t value) {
  if (!AcceptsRenderState(state, value)) return Result3D::InvalidParams;
  render_[static_cast<int>(state)] = value;
  if (Device3DObserver* w = Watcher()) w->renderState(*this, state, value);
  return Result3D::Ok;
}

Result3D Device3D::setStageState(StageState3D state, uint32_t value) {
  if (!AcceptsStageState(state, value)) return Result3D::InvalidParams;
  stage_[static_cast<int>(state)] = value;
  if (Device3DObserver* w = Watcher()) w->stageState(*this, state, value);
  return Result3D::Ok;
}

Result3D Device3D::setTexture(Surface* texture) {
  // Null is accepted and unbinds the texture.
  if (texture != nullptr && !Sampleable(texture)) return Result3D::InvalidParams;
  Hold(texture_, texture);
  if (Device3DObserver* w = Watcher()) w->texture(*this, texture);
  return Result3D::Ok;
}

Result3D Device3D::setTransform(Transform3D which, const Matrix3D& matrix) {
  int index = static_cast<int>(which);
  // The index picks the factor's place in Combine(): 0 is world, 1 view, 2 projection.
  if (index < 0 || index > 2) return Result3D::InvalidParams;
  transforms_[index] = matrix;
  if (Device3DObserver* w = Watcher()) w->transform(*this, which);
  return Result3D::Ok;
}

Result3D Device3D::setLight(int index, const Light3D& light) {
  if (index < 0 || index >= kMaxLights3D) return Result3D::InvalidParams;
  if (light.type != LightType3D::Point && light.type != LightType3D::Spot && light.type != LightType3D::Directional) {
    return Result3D::InvalidParams;
  }
  // Both lists grow together, so the size of one stands for both. Setting light 3 on an empty list
  // makes four entries, of which 0 to 2 are default lights, all switched off. An existing light
  // keeps its on or off state.
  if (static_cast<size_t>(index) >= lights_.size()) {
    lights_.resize(static_cast<size_t>(index) + 1, Light3D{});
    lightsOn_.resize(static_cast<size_t>(index) + 1, false);
  }
  lights_[static_cast<size_t>(index)] = light;
  if (Device3DObserver* w = Watcher()) w->light(*this, index);
  return Result3D::Ok;
}

Result3D Device3D::enableLight(int index, bool on) {
  if (index < 0 || index >= kMaxLights3D) return Result3D::InvalidParams;
  if (static_cast<size_t>(index) >= lights_.size()) {
    // A light switched on before it was set shines as a plain white
    // directional light.
    Light3D white{};
    white.type = LightType3D::Directional;
    white.diffuse = Color3D{1.0f, 1.0f, 1.0f, 0.0f};
    white.direction = Vector3D{0.0f, 0.0f, 1.0f};
    // The fill covers skipped indices as well: enabling light 2 on an empty list makes 0, 1 and 2
    // white, with only 2 switched on. Entries that already exist, even those setLight() added as
    // filler, are not turned white.
    lights_.resize(static_cast<size_t>(index) + 1, white);
    lightsOn_.resize(static_cast<size_t>(index) + 1, false);
  }
  lightsOn_[static_cast<size_t>(index)] = on;
  if (Device3DObserver* w = Watcher()) w->lightEnable(*this, index, on);
  return Result3D::Ok;
}

Result3D Device3D::setMaterial(const Material3D& material) {
  material_ = material;
  if (Device3DObserver* w = Watcher()) w->material(*this);
  return Result3D::Ok;
}

Result3D Device3D::beginScene() {
  // Scenes do not nest; a second begin is refused and the open scene stays open.
  if (inScene_) return Result3D::InvalidParams;
  inScene_ = true;
  if (Device3DObserver* w = Watcher()) w->beginScene(*this);
  return Result3D::Ok;
}

Result3D Device3D::endScene() {
  if (!inScene_) return Result3D::InvalidParams;
  inScene_ = false;
  if (Device3DObserver* w = Watcher()) w->endScene(*this);
  // The target bound at this moment decides, not the one bound at beginScene(). The watcher hears
  // of the end before the picture is presented.
  if (target_ != nullptr && target_ == display_->primary()) display_->presentPrimary();
  return Result3D::Ok;
}

Result3D Device3D::drawPrimitive(Primitive3D type, uint32_t vertexLayout, const void* vertices, int count) {
  // Without indices the number of vertices is also the number of elements to walk, hence the count
  // twice.
  return draw(type, vertexLayout, vertices, count, nullptr, count);
}

Result3D Device3D::drawIndexedPrimitive(Primitive3D type, uint32_t vertexLayout, const void* vertices, int vertexCount,
                                        const uint16_t* indices, int indexCount) {
  if (vertexCount < 0 || indexCount < 0 || (indexCount > 0 && indices == nullptr)) return Result3D::InvalidParams;
  for (int i = 0; i < indexCount; ++i) {
    // Each index is checked before anything is drawn, so one bad index refuses the whole call.
    // With 4 vertices the highest index accepted is 3; with none, any index is refused.
    if (indices[i] >= vertexCount) return Result3D::InvalidParams;
  }
  return draw(type, vertexLayout, vertices, vertexCount, indices, indexCount);
}

// Shared end of both draw calls. The refusals come in a fixed order: arguments, injected fault, no
// scene, no target, locked surface, lost surface. A call with several problems reports the first.
Result3D Device3D::draw(Primitive3D type, uint32_t vertexLayout, const void* vertices, int vertexCount,
                        const uint16_t* indices, int count) {
  if (!KnownPrimitive(type) || VertexSize(vertexLayout) == 0) return Result3D::InvalidParams;
  if (vertexCount < 0 || count < 0 || (vertexCount > 0 && vertices == nullptr)) return Result3D::InvalidParams;
  if (fault::fails("device3d.draw")) return Result3D::Failed;
  if (!inScene_) {
    if (Device3DObserver* w = Watcher()) w->drawOutsideScene(*this);
    return Result3D::OutsideScene;
  }
  if (target_ == nullptr) return Result3D::InvalidParams;
  // For the colour-only layout the bound texture is left out altogether, so its being locked or
  // lost cannot refuse such a draw.
  Surface* texture = vertexLayout != kVertexScreenColor ? texture_ : nullptr;
  Surface* depth = nullptr;
  if (render_[static_cast<int>(RenderState3D::DepthEnable)] != 0 && target_->depth() != nullptr) {
    Surface* z = target_->depth();
    // A depth surface smaller than the target, or not of 16 bits, is not used.
    if (z->format().bitsPerPixel == 16 && z->width() >= target_->width() && z->height() >= target_->height()) depth = z;
  }
  // Only surfaces this draw will use are asked. One that is both locked and lost gives Busy, as
  // this test comes first.
  if (target_->locked() || (texture != nullptr && texture->locked()) || (depth != nullptr && depth->locked())) {
    return Result3D::Busy;
  }
  if (target_->isLost() || (texture != nullptr && texture->isLost()) || (depth != nullptr && depth->isLost())) {
    return Result3D::Lost;
  }
  if (Device3DObserver* w = Watcher()) w->draw(*this, type, vertexLayout, count, indices != nullptr);

  raster3d::DrawJob job;
  job.target = target_;
  job.texture = texture;
  job.viewport = viewport_;
  job.render = render_;
  job.stage = stage_;
  job.type = type;
  job.vertexLayout = vertexLayout;
  // Vertices and indices go on as the caller's own pointers; no copy is made here.
  job.vertices = static_cast<const uint8_t*>(vertices);
  job.vertexCount = vertexCount;
  job.indices = indices;
  job.count = count;
  // The matrices are combined for the scene layout alone, afresh at each draw, so a setTransform()
  // counts from the next draw on.
  if (vertexLayout == kVertexScene) Combine(transforms_, job.transform);
  job.depth = depth;
  job.genericOnly = device3DSettings().genericOnly;
  const raster3d::DrawCounts drawn = raster3d::draw(job);
  if (Device3DObserver* w = Watcher()) w->drawn(*this, drawn.triangles, drawn.lines, drawn.points);
  return Result3D::Ok;
}

Result3D Device3D::load(Surface& dest, Point destPoint, Surface& source, const Rect& sourceRect) {
  if (!(dest.format() == source.format())) return Result3D::InvalidParams;
  Rect sourceBounds{0, 0, source.width(), source.height()};
  // The sums are clamped so that a far-off destination point cannot wrap round to a position that
  // looks valid.
  Rect destRect{destPoint.x, destPoint.y, addClamped(destPoint.x, sourceRect.width()),
                addClamped(destPoint.y, sourceRect.height())};
  Rect destBounds{0, 0, dest.width(), dest.height()};
  // A rectangle lies inside the bounds exactly when intersecting leaves it unchanged. Copying 64
  // columns to x = 200 of a surface 256 wide ends at 264, is cut to 256, differs and is refused;
  // nothing is clipped to fit.
  if (sourceRect.empty() || intersect(sourceRect, sourceBounds) != sourceRect ||
      intersect(destRect, destBounds) != destRect) {
    return Result3D::InvalidParams;
  }
  if (fault::fails("device3d.load")) return Result3D::Failed;
  if (dest.locked() || source.locked()) return Result3D::Busy;
  if (dest.isLost() || source.isLost()) return Result3D::Lost;
  SurfaceResult r = dest.copyFrom(destPoint.x, destPoint.y, source, sourceRect, false);
  // The copy can still report a loss after the test above passed, and that stays distinct from
  // other failures. The watcher hears only of loads that succeeded.
  if (r == SurfaceResult::Lost) return Result3D::Lost;
  if (r != SurfaceResult::Ok) return Result3D::Failed;
  if (Device3DObserver* w = Watcher()) w->load(*this, destPoint, sourceRect);
  return Result3D::Ok;
}

}  // namespace platform
