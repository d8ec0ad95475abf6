// The display device: the desktop-sized primary of window mode at every
// desktop depth, scripted full-screen modes with the display-change message,
// the flip that moves memory round the chain, fast copies that refuse a
// clipper and copies clipped to the window, presentation of the client area,
// and the vertical blank.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/testing/clock_testing.h"
#include "platform/display_device.h"
#include "platform/testing/fault_testing.h"
#include "platform/testing/headless_host.h"
#include "platform/testing/window_testing.h"
#include "platform/window.h"
#include "support/engine_fixture.h"

namespace {

using platform::DisplayDevice;
using platform::DisplayResult;
using platform::Surface;
using platform::SurfaceFormat;
namespace caps = platform::surfacecaps;

platform::MessageResult Proc(platform::WindowHandle w, uint32_t id, platform::MessageParam wp,
                             platform::MessageLong lp) {
  return platform::defaultWindowProc(w, id, wp, lp);
}

class SharingHost : public platform::HeadlessHost {
 public:
  explicit SharingHost(size_t offered) : offered_(offered) {}
  std::shared_ptr<uint8_t> sharedFrameMemory(size_t bytes) override {
    asked = bytes;
    if (bytes > offered_) return nullptr;
    auto* block = new uint8_t[offered_];
    std::memset(block, 0xAB, offered_);
    start = block;
    return std::shared_ptr<uint8_t>(block, [this](uint8_t* b) {
      released = true;
      delete[] b;
    });
  }
  void presentFrame(const platform::FrameView& frame) override {
    shownFrom = frame.pixels;
    HeadlessHost::presentFrame(frame);
  }
  size_t asked = 0;
  const uint8_t* start = nullptr;
  const uint8_t* shownFrom = nullptr;
  bool released = false;

 private:
  size_t offered_;
};

class DisplayDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto h = std::make_unique<platform::HeadlessHost>();
    host_ = h.get();
    platform::setHost(std::move(h));
    platform::resetWindows();
    platform::setInstanceLockDirectory(lockDir_.path());
    platform::clock::useManualClock(true);
    platform::clock::setManualNs(1000000000ull);
    host_->setDesktop(platform::DesktopInfo{320, 240, 16, 60});
    ASSERT_TRUE(platform::registerWindowClass("DisplayTest", Proc));
  }
  void TearDown() override {
    device_.reset();
    platform::resetWindows();
    platform::fault::clearAll();
    platform::clock::useManualClock(false);
  }

  // A window whose client area is (x, y, x + w, y + h) on the desktop.
  platform::WindowHandle Window(int x, int y, int w, int h) {
    platform::WindowCreateParams p;
    p.className = "DisplayTest";
    p.title = "t";
    p.style = platform::style::Popup;
    p.x = x;
    p.y = y;
    p.width = w;
    p.height = h;
    return platform::createWindow(p);
  }

  DisplayDevice& Open() {
    device_ = DisplayDevice::create();
    EXPECT_NE(device_, nullptr);
    return *device_;
  }

  // A host sharing blocks of up to `offered` bytes, a 40 x 30 window at
  // (100, 50) on its 320 x 240 desktop, and the primary of a device opened
  // for that window (null when refused).
  Surface* PrimaryOnSharingHost(size_t offered, SharingHost** host) {
    auto owned = std::make_unique<SharingHost>(offered);
    *host = owned.get();
    platform::setHost(std::move(owned));
    (*host)->setDesktop(platform::DesktopInfo{320, 240, 16, 60});
    platform::WindowHandle w = Window(100, 50, 40, 30);
    DisplayDevice& dev = Open();
    Surface* primary = nullptr;
    EXPECT_EQ(dev.setCooperativeLevel(w, platform::Cooperation::Normal), DisplayResult::Ok);
    EXPECT_EQ(dev.createPrimary(0, 0, &primary), DisplayResult::Ok);
    return primary;
  }

  static uint32_t Pixel(Surface* s, int x, int y) {
    uint32_t v = 0;
    std::memcpy(&v, s->rowPointer(y) + x * s->format().bytesPerPixel(),
                static_cast<size_t>(s->format().bytesPerPixel()));
    return v;
  }

  // The display-change messages waiting for the window, as (bits, width, height).
  std::vector<std::vector<int>> DisplayChanges(platform::WindowHandle w) {
    std::vector<std::vector<int>> out;
    platform::Message m;
    while (platform::peekMessage(m, platform::PeekFilter::Window, w, true)) {
      if (m.id == platform::msg::DisplayChange) {
        out.push_back({static_cast<int>(m.wparam), platform::lowWord(m.lparam), platform::highWord(m.lparam)});
      }
    }
    return out;
  }

  platform::HeadlessHost* host_ = nullptr;
  // The lock files of this test alone: copies running beside it hold theirs.
  testsupport::TempDir lockDir_;
  std::unique_ptr<DisplayDevice> device_;
};

TEST_F(DisplayDeviceTest, OpeningCanBeRefused) {
  platform::fault::inject("ddraw.create", platform::fault::Mode::Once);
  EXPECT_EQ(DisplayDevice::create(), nullptr);
  EXPECT_NE(DisplayDevice::create(), nullptr);
}

TEST_F(DisplayDeviceTest, WindowPrimaryIsTheDesktopAtEveryDepth) {
  struct Case {
    int bits;
    bool rgb555;
    SurfaceFormat format;
  } cases[] = {
      {16, false, SurfaceFormat::rgb565()},
      {16, true, SurfaceFormat::rgb555()},
      {32, false, SurfaceFormat::xrgb8888()},
      {8, false, SurfaceFormat::indexed8()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    platform::DesktopInfo d{320, 240, c.bits, 60};
    d.rgb555 = c.rgb555;
    host_->setDesktop(d);
    DisplayDevice& dev = Open();
    EXPECT_EQ(dev.display().screenFormat(), c.format);
    Surface* primary = nullptr;
    ASSERT_EQ(dev.createPrimary(0, caps::RenderTarget, &primary), DisplayResult::Ok);
    EXPECT_EQ(primary->width(), 320);
    EXPECT_EQ(primary->height(), 240);
    EXPECT_EQ(primary->format(), c.format);
    Surface* second = nullptr;
    EXPECT_EQ(dev.createPrimary(0, 0, &second), DisplayResult::AlreadyExists);
    EXPECT_EQ(dev.createPrimary(1, 0, &second), DisplayResult::AlreadyExists);
    primary->release();
    EXPECT_EQ(dev.createPrimary(1, 0, &second), DisplayResult::NotExclusive);
    device_.reset();
  }
}

TEST_F(DisplayDeviceTest, ScriptedModesAndTheDisplayChangeMessage) {
  platform::WindowHandle w = Window(0, 0, 100, 100);
  host_->setDisplayModes({{640, 480, 16, 60}, {800, 600, 32, 75}});
  DisplayDevice& dev = Open();
  EXPECT_EQ(dev.setDisplayMode(640, 480, 16, 0), DisplayResult::NotExclusive);
  ASSERT_EQ(dev.setCooperativeLevel(w, platform::Cooperation::ExclusiveFullScreen), DisplayResult::Ok);
  DisplayChanges(w);
  EXPECT_EQ(dev.setDisplayMode(800, 600, 16, 0), DisplayResult::Refused);
  EXPECT_EQ(dev.setDisplayMode(800, 600, 32, 60), DisplayResult::Refused);
  EXPECT_TRUE(DisplayChanges(w).empty());
  ASSERT_EQ(dev.setDisplayMode(800, 600, 32, 0), DisplayResult::Ok);
  EXPECT_EQ(dev.currentMode(), (platform::DisplayModeInfo{800, 600, 32, 0}));
  EXPECT_EQ(dev.display().screenFormat(), SurfaceFormat::xrgb8888());
  EXPECT_TRUE(host_->fullScreen());
  EXPECT_EQ(host_->fullScreenWidth(), 800);
  EXPECT_EQ(DisplayChanges(w), (std::vector<std::vector<int>>{{32, 800, 600}}));

  ASSERT_EQ(dev.restoreDisplayMode(), DisplayResult::Ok);
  EXPECT_FALSE(host_->fullScreen());
  EXPECT_EQ(dev.display().screenFormat(), SurfaceFormat::rgb565());
  EXPECT_EQ(DisplayChanges(w), (std::vector<std::vector<int>>{{16, 320, 240}}));
  dev.restoreDisplayMode();  // nothing was set: nothing to tell
  EXPECT_TRUE(DisplayChanges(w).empty());
}

TEST_F(DisplayDeviceTest, FlipMovesMemoryRoundTheChainAndShowsTheFront) {
  platform::WindowHandle w = Window(0, 0, 100, 100);
  DisplayDevice& dev = Open();
  ASSERT_EQ(dev.setCooperativeLevel(w, platform::Cooperation::ExclusiveFullScreen), DisplayResult::Ok);
  ASSERT_EQ(dev.setDisplayMode(64, 32, 16, 0), DisplayResult::Ok);
  Surface* front = nullptr;
  ASSERT_EQ(dev.createPrimary(2, 0, &front), DisplayResult::Ok);
  ASSERT_EQ(dev.backBufferCount(), 2);
  Surface* back = dev.attachedBackBuffer();
  ASSERT_NE(back, nullptr);
  front->fill(nullptr, 1);
  back->fill(nullptr, 0xF800);
  int before = host_->presentedFrames();
  ASSERT_EQ(dev.flip(), DisplayResult::Ok);
  EXPECT_EQ(Pixel(front, 5, 5), 0xF800u);
  EXPECT_EQ(Pixel(back, 5, 5), 0u);  // the second back buffer's pixels (still black)
  EXPECT_EQ(host_->presentedFrames(), before + 1);
  EXPECT_EQ(host_->lastFrame().width, 64);
  EXPECT_EQ(host_->lastFrame().at(3, 3), 0xFF0000u);
  ASSERT_EQ(dev.flip(), DisplayResult::Ok);
  ASSERT_EQ(dev.flip(), DisplayResult::Ok);
  EXPECT_EQ(Pixel(front, 5, 5), 1u);  // three flips bring the first front back

  int pitch = 0;
  void* pixels = nullptr;
  back->lock(&pitch, &pixels);
  EXPECT_EQ(dev.flip(), DisplayResult::Busy);
  back->unlock();
  back->release();
  front->release();
}

TEST_F(DisplayDeviceTest, CopiesIntoTheScreenAndTheClipper) {
  platform::WindowHandle w = Window(100, 50, 40, 30);
  DisplayDevice& dev = Open();
  ASSERT_EQ(dev.setCooperativeLevel(w, platform::Cooperation::Normal), DisplayResult::Ok);
  Surface* primary = nullptr;
  ASSERT_EQ(dev.createPrimary(0, 0, &primary), DisplayResult::Ok);
  platform::SurfaceDesc desc{320, 240, {}, caps::OffscreenPlain | caps::SystemMemory};
  Surface* source = nullptr;
  ASSERT_EQ(dev.display().createSurface(desc, &source), platform::SurfaceResult::Ok);
  source->fill(nullptr, 0x07E0);

  platform::Clipper* clipper = platform::Clipper::create();
  clipper->setWindow(w);
  ASSERT_EQ(dev.setClipper(primary, clipper), DisplayResult::Ok);
  clipper->release();  // the primary holds it
  EXPECT_EQ(dev.bltFast(*primary, 0, 0, *source, platform::Rect{0, 0, 10, 10}, false), DisplayResult::CannotClip);
  ASSERT_EQ(dev.blt(*primary, nullptr, *source, nullptr), DisplayResult::Ok);
  EXPECT_EQ(Pixel(primary, 99, 60), 0u);
  EXPECT_EQ(Pixel(primary, 100, 50), 0x07E0u);
  EXPECT_EQ(Pixel(primary, 139, 79), 0x07E0u);
  EXPECT_EQ(Pixel(primary, 140, 79), 0u);
  EXPECT_EQ(Pixel(primary, 120, 80), 0u);
  // What the window shows is its client area of the primary.
  EXPECT_EQ(host_->lastFrame().width, 40);
  EXPECT_EQ(host_->lastFrame().height, 30);
  EXPECT_EQ(host_->lastFrame().at(0, 0), 0x00FF00u);

  dev.setClipper(primary, nullptr);
  EXPECT_EQ(dev.bltFast(*primary, 0, 0, *source, platform::Rect{0, 0, 10, 10}, false), DisplayResult::Ok);
  EXPECT_EQ(dev.bltFast(*primary, 315, 0, *source, platform::Rect{0, 0, 10, 10}, false), DisplayResult::InvalidRect);
  platform::Rect small{0, 0, 10, 10};
  EXPECT_EQ(dev.blt(*primary, nullptr, *source, &small), DisplayResult::InvalidRect);
  source->release();
  primary->release();
}

TEST_F(DisplayDeviceTest, AWindowPartlyOffTheDesktopShowsBlackBeyondIt) {
  platform::WindowHandle w = Window(-10, 230, 20, 20);
  DisplayDevice& dev = Open();
  dev.setCooperativeLevel(w, platform::Cooperation::Normal);
  Surface* primary = nullptr;
  ASSERT_EQ(dev.createPrimary(0, 0, &primary), DisplayResult::Ok);
  ASSERT_EQ(dev.fill(*primary, nullptr, 0xFFFF), DisplayResult::Ok);
  const platform::HeadlessHost::Frame& f = host_->lastFrame();
  ASSERT_EQ(f.width, 20);
  EXPECT_EQ(f.at(9, 0), 0u);
  EXPECT_EQ(f.at(10, 0), 0xFFFFFFu);
  EXPECT_EQ(f.at(10, 9), 0xFFFFFFu);
  EXPECT_EQ(f.at(10, 10), 0u);
  primary->release();
}

// A host that offers memory to show frames from, of a given size, and notes
// where the pixels of each frame it shows lie.

TEST_F(DisplayDeviceTest, ThePrimaryLivesInMemoryTheHostShowsFramesFrom) {
  constexpr size_t kDesktopBytes = 320 * 2 * 240;
  for (size_t offered : {kDesktopBytes, kDesktopBytes - 1}) {
    SCOPED_TRACE(offered);
    SharingHost* h = nullptr;
    Surface* primary = PrimaryOnSharingHost(offered, &h);
    ASSERT_NE(primary, nullptr);
    DisplayDevice& dev = *device_;
    int pitch = 0;
    void* pixels = nullptr;
    ASSERT_EQ(primary->lock(&pitch, &pixels), platform::SurfaceResult::Ok);
    primary->unlock();
    const bool shared = offered >= h->asked;
    EXPECT_EQ(h->asked, static_cast<size_t>(pitch) * 240u);
    EXPECT_EQ(pixels == h->start, shared);
    // Moved in, the primary starts as black as one of its own.
    EXPECT_EQ(Pixel(primary, 319, 239), 0u);

    const platform::Rect client{100, 50, 140, 80};
    ASSERT_EQ(dev.fill(*primary, &client, 0x001F), DisplayResult::Ok);
    EXPECT_EQ(Pixel(primary, 139, 79), 0x001Fu);
    // The window's client area is shown from where it lies in the primary.
    EXPECT_EQ(h->shownFrom, static_cast<const uint8_t*>(pixels) + 50 * pitch + 100 * 2);
    EXPECT_EQ(h->lastFrame().at(39, 29), 0x0000FFu);
    primary->release();
    device_.reset();
    EXPECT_EQ(h->released, shared);
  }
}

// A window's frame copied whole into the primary is shown from the memory
// it was drawn in; the surface it was drawn on and the primary hold it
// whenever they are read, and a host without shared memory gets the copy.
TEST_F(DisplayDeviceTest, AWindowFrameIsShownWhereItWasDrawnAndBothSurfacesHoldIt) {
  for (size_t offered : {size_t{1} << 20, size_t{0}}) {
    SCOPED_TRACE(offered);
    const bool shared = offered != 0;
    SharingHost* h = nullptr;
    Surface* primary = PrimaryOnSharingHost(offered, &h);
    ASSERT_NE(primary, nullptr);
    DisplayDevice& dev = *device_;
    const uint8_t* primaryRows = primary->rowPointer(0);
    const uint8_t* primaryEnd = primaryRows + primary->pitch() * 240;
    platform::SurfaceDesc desc{40, 30, {}, caps::OffscreenPlain | caps::SystemMemory};
    Surface* back = nullptr;
    ASSERT_EQ(dev.display().createSurface(desc, &back), platform::SurfaceResult::Ok);
    const platform::Rect client{100, 50, 140, 80};
    const platform::Rect mark{3, 4, 5, 6};
    auto present = [&] { ASSERT_EQ(dev.blt(*primary, &client, *back, nullptr), DisplayResult::Ok); };
    auto shownFromPrimary = [&] { return h->shownFrom >= primaryRows && h->shownFrom < primaryEnd; };

    back->fill(nullptr, 0x001F);
    back->fill(&mark, 0xF800);
    present();
    EXPECT_EQ(shownFromPrimary(), !shared);
    const uint8_t* firstShown = h->shownFrom;
    EXPECT_EQ(h->lastFrame().at(0, 0), 0x0000FFu);
    EXPECT_EQ(h->lastFrame().at(3, 4), 0xFF0000u);
    // The next frame, cleared whole first, is drawn and shown elsewhere.
    back->fill(nullptr, 0x07E0);
    present();
    EXPECT_EQ(h->shownFrom != firstShown, shared);
    EXPECT_EQ(h->lastFrame().at(3, 4), 0x00FF00u);
    // Drawn on without a clear, the surface still holds the frame it showed.
    const platform::Rect dot{10, 10, 11, 11};
    back->fill(&dot, 0xF800);
    EXPECT_EQ(Pixel(back, 0, 0), 0x07E0u);
    present();
    EXPECT_EQ(h->lastFrame().at(0, 0), 0x00FF00u);
    EXPECT_EQ(h->lastFrame().at(10, 10), 0xFF0000u);
    // The window shown again (a repaint) shows the same frame.
    dev.presentPrimary();
    EXPECT_EQ(h->lastFrame().at(10, 10), 0xFF0000u);
    // The primary holds the last frame when read, and what is drawn on it after.
    EXPECT_EQ(Pixel(primary, 100, 50), 0x07E0u);
    EXPECT_EQ(Pixel(primary, 110, 60), 0xF800u);
    EXPECT_EQ(Pixel(primary, 99, 50), 0u);
    const platform::Rect corner{100, 50, 101, 51};
    ASSERT_EQ(dev.fill(*primary, &corner, 0x001F), DisplayResult::Ok);
    EXPECT_TRUE(shownFromPrimary());
    EXPECT_EQ(h->lastFrame().at(0, 0), 0x0000FFu);
    EXPECT_EQ(h->lastFrame().at(10, 10), 0xFF0000u);
    back->release();
    primary->release();
    device_.reset();
  }
}

// A host whose display reads a frame in shared memory only when the
// program waits for it (as a server that has fallen behind does): until
// then each such frame waits with a copy of what was presented, and a frame
// whose memory has changed when it is read would show other than it was
// presented.
class LateReadingHost : public SharingHost {
 public:
  using SharingHost::SharingHost;
  std::shared_ptr<uint8_t> sharedFrameMemory(size_t bytes) override {
    std::shared_ptr<uint8_t> block = SharingHost::sharedFrameMemory(bytes);
    if (block != nullptr) blocks_.push_back({block.get(), bytes});
    return block;
  }
  void presentFrame(const platform::FrameView& frame) override {
    SharingHost::presentFrame(frame);
    const size_t rowBytes = static_cast<size_t>(frame.width) * static_cast<size_t>(frame.bitsPerPixel / 8);
    if (!Shared(frame.pixels)) return;
    Waiting w{frame.pixels, frame.pitch, rowBytes, frame.height, {}};
    for (int y = 0; y < frame.height; ++y) {
      const uint8_t* row = frame.pixels + static_cast<size_t>(y) * static_cast<size_t>(frame.pitch);
      w.presented.insert(w.presented.end(), row, row + rowBytes);
    }
    waiting_.push_back(std::move(w));
  }
  void awaitFrameReads() override {
    for (const Waiting& w : waiting_) {
      bool same = true;
      for (int y = 0; y < w.height; ++y) {
        same = same && std::memcmp(w.at + static_cast<size_t>(y) * static_cast<size_t>(w.pitch),
                                   w.presented.data() + static_cast<size_t>(y) * w.rowBytes, w.rowBytes) == 0;
      }
      ++(same ? shownAsPresented : shownDrawnOver);
    }
    waiting_.clear();
  }
  int shownAsPresented = 0;
  int shownDrawnOver = 0;

 private:
  struct Waiting {
    const uint8_t* at;
    int pitch;
    size_t rowBytes;
    int height;
    std::vector<uint8_t> presented;
  };
  bool Shared(const uint8_t* p) const {
    for (const auto& [start, bytes] : blocks_) {
      if (p >= start && p < start + bytes) return true;
    }
    return false;
  }
  std::vector<std::pair<const uint8_t*, size_t>> blocks_;
  std::vector<Waiting> waiting_;
};

// Memory the display may still read a frame from is not drawn over before
// the display has read it: neither the block a window's frame was shown
// from, which the next frame but one is drawn in, nor the primary's own
// memory drawn on and shown at once.
TEST_F(DisplayDeviceTest, AFrameIsNotDrawnOverBeforeTheDisplayHasReadIt) {
  const platform::Rect client{100, 50, 140, 80};
  struct Case {
    const char* name;
    // Draws and presents frame `i` (its colour differs from the last one's).
    void (*drawFrame)(DisplayDevice& dev, Surface& primary, Surface& back, int i);
  };
  const Case cases[] = {
      {"frames copied whole from the surface they were drawn on",
       [](DisplayDevice& dev, Surface& primary, Surface& back, int i) {
         const platform::Rect client{100, 50, 140, 80};
         const platform::Rect mark{i, 4, i + 5, 9};
         back.clear(nullptr, static_cast<uint32_t>(0x0800 * i));
         back.fill(&mark, 0xFFFF);
         ASSERT_EQ(dev.blt(primary, &client, back, nullptr), DisplayResult::Ok);
       }},
      {"frames drawn on the primary",
       [](DisplayDevice& dev, Surface& primary, Surface&, int i) {
         const platform::Rect client{100, 50, 140, 80};
         ASSERT_EQ(dev.fill(primary, &client, static_cast<uint32_t>(0x0800 * i)), DisplayResult::Ok);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto owned = std::make_unique<LateReadingHost>(size_t{1} << 20);
    LateReadingHost* h = owned.get();
    platform::setHost(std::move(owned));
    h->setDesktop(platform::DesktopInfo{320, 240, 16, 60});
    platform::WindowHandle w = Window(client.left, client.top, client.width(), client.height());
    DisplayDevice& dev = Open();
    Surface* primary = nullptr;
    ASSERT_EQ(dev.setCooperativeLevel(w, platform::Cooperation::Normal), DisplayResult::Ok);
    ASSERT_EQ(dev.createPrimary(0, 0, &primary), DisplayResult::Ok);
    platform::SurfaceDesc desc{40, 30, {}, caps::OffscreenPlain | caps::SystemMemory};
    Surface* back = nullptr;
    ASSERT_EQ(dev.display().createSurface(desc, &back), platform::SurfaceResult::Ok);
    constexpr int kFrames = 6;
    for (int i = 1; i <= kFrames; ++i) c.drawFrame(dev, *primary, *back, i);
    h->awaitFrameReads();
    EXPECT_EQ(h->shownDrawnOver, 0);
    EXPECT_EQ(h->shownAsPresented, kFrames);
    back->release();
    primary->release();
    device_.reset();
    platform::resetWindows();
    ASSERT_TRUE(platform::registerWindowClass("DisplayTest", Proc));
  }
}

TEST_F(DisplayDeviceTest, VerticalBlankIsAShortWindowOfEachPeriod) {
  DisplayDevice& dev = Open();
  const uint64_t period = 1000000000ull / 60;
  uint64_t start = (platform::displayClockNs() / period + 1) * period;
  platform::clock::setManualNs(start);
  EXPECT_TRUE(dev.inVerticalBlank());
  platform::clock::setManualNs(start + period / 2);
  EXPECT_FALSE(dev.inVerticalBlank());
  dev.waitForVerticalBlank();
  uint64_t now = platform::displayClockNs();
  EXPECT_GE(now, start + period);
  EXPECT_LT(now, start + period + 1000000ull);
  EXPECT_TRUE(dev.inVerticalBlank());
}

}  // namespace
