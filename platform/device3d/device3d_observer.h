// What a watcher of the 3D devices is told: each device's coming and going,
// each call a device accepted and what each draw assembled.  Nothing watches
// in the program; the tests' call log and counts
// (platform/testing/device3d_testing.h) do.  A device asks the one pointer
// below before it tells anything, so an unwatched device makes no text and
// keeps no counts.
#pragma once

#include <cstdint>

#include "platform/device3d.h"

namespace platform {

class Device3DObserver {
 public:
  virtual ~Device3DObserver() = default;
  virtual void created(const Device3D& device) = 0;
  virtual void destroyed(const Device3D& device) = 0;

  virtual void renderTarget(const Device3D& device, const Surface* target) = 0;
  virtual void viewport(const Device3D& device, const Viewport3D& viewport) = 0;
  virtual void renderState(const Device3D& device, RenderState3D state, uint32_t value) = 0;
  virtual void stageState(const Device3D& device, StageState3D state, uint32_t value) = 0;
  virtual void texture(const Device3D& device, const Surface* texture) = 0;
  virtual void transform(const Device3D& device, Transform3D which) = 0;
  virtual void light(const Device3D& device, int index) = 0;
  virtual void lightEnable(const Device3D& device, int index, bool on) = 0;
  virtual void material(const Device3D& device) = 0;
  virtual void beginScene(const Device3D& device) = 0;
  virtual void endScene(const Device3D& device) = 0;
  // A draw refused because no scene was open.
  virtual void drawOutsideScene(const Device3D& device) = 0;
  // An accepted draw of `count` vertices (or indices, `indexed`), before it
  // is rasterised.
  virtual void draw(const Device3D& device, Primitive3D type, uint32_t vertexLayout, int count, bool indexed) = 0;
  // What the draw handed to the rasteriser.
  virtual void drawn(const Device3D& device, int triangles, int lines, int points) = 0;
  virtual void load(const Device3D& device, Point destPoint, const Rect& sourceRect) = 0;
};

namespace detail {
// The watcher of every device (null: none).
extern Device3DObserver* g_device3DObserver;
}  // namespace detail

}  // namespace platform
