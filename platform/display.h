// The display object that surfaces are made on: the screen's pixel format and
// the video memory whose budget the surfaces placed there draw on.  The
// display's modes, main surfaces and presentation build on this object.
//
// Fault: "display.create" (the object cannot be made).
#pragma once

#include <cstddef>
#include <memory>

#include "platform/palette.h"
#include "platform/surface.h"

namespace platform {

class Display {
 public:
  static constexpr size_t kDefaultVideoMemory = 64u * 1024u * 1024u;

  // Null when refused.
  static std::unique_ptr<Display> create(size_t videoMemoryBytes = kDefaultVideoMemory);

  const SurfaceFormat& screenFormat() const { return screenFormat_; }
  void setScreenFormat(const SurfaceFormat& format) { screenFormat_ = format; }
  VideoMemory& videoMemory() { return *videoMemory_; }

  // A surface with a reference count of 1 in *out; a description without a
  // pixel format takes the screen's.
  SurfaceResult createSurface(const SurfaceDesc& desc, Surface** out) {
    return videoMemory_->create(desc, screenFormat_, out);
  }

 private:
  explicit Display(size_t videoMemoryBytes) : videoMemory_(std::make_shared<VideoMemory>(videoMemoryBytes)) {}
  std::shared_ptr<VideoMemory> videoMemory_;
  SurfaceFormat screenFormat_ = SurfaceFormat::rgb565();
};

}  // namespace platform
