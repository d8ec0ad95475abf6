// Software surfaces: locks, fills and copies with their refusals, colour
// keys, depth surfaces, loss and restore, and the video-memory budget.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/display.h"
#include "platform/testing/fault_testing.h"

namespace {

using platform::Surface;
using platform::SurfaceDesc;
using platform::SurfaceFormat;
using platform::SurfaceResult;
namespace caps = platform::surfacecaps;

// Each test gets a new display with its own 1 MiB of video memory, so space taken, losses and the
// screen format don't carry into the next. A test owns the surface that Make returns and gives it
// back with release().
class SurfaceTest : public ::testing::Test {
 protected:
  // Injected faults are not part of the display, so one that was never used up would otherwise
  // fire in a later test.
  void TearDown() override { platform::fault::clearAll(); }

  // Uses EXPECT because gtest's ASSERT macros can't stand in a function that returns a value. A
  // refused creation is reported, but the test runs on with whatever pointer createSurface left.
  Surface* Make(int w, int h, SurfaceFormat f, uint32_t c = caps::OffscreenPlain | caps::SystemMemory) {
    SurfaceDesc d;
    d.width = w;
    d.height = h;
    d.format = f;
    d.caps = c;
    Surface* s = nullptr;
    EXPECT_EQ(display->createSurface(d, &s), SurfaceResult::Ok);
    return s;
  }

  // Copies just the pixel's own bytes into a zeroed word, so the bytes a smaller pixel lacks read
  // as 0. Going through rowPointer also puts any owed pixels in place first.
  uint32_t Pixel(Surface* s, int x, int y) {
    int b = s->format().bytesPerPixel();
    uint32_t v = 0;
    std::memcpy(&v, s->rowPointer(y) + x * b, static_cast<size_t>(b));
    return v;
  }

  // Takes pitch x height bytes, so padding at the row ends is compared too, and two surfaces of
  // one size need equal pitches to match.
  std::vector<uint8_t> Bytes(Surface* s) {
    return std::vector<uint8_t>(s->rowPointer(0), s->rowPointer(0) + s->pitch() * s->height());
  }

  std::unique_ptr<platform::Display> display = platform::Display::create(1 << 20);
};

TEST_F(SurfaceTest, FillWritesEveryFormatsPixelSize) {
  // `stored` is `value` cut to the pixel's size: 8 bits keep 0x34 of 0x1234, and 24 bits drop the
  // 0xAA of 0xAABBCCDD.
  struct Case {
    SurfaceFormat format;
    uint32_t value;
    uint32_t stored;
  } cases[] = {
      {SurfaceFormat::indexed8(), 0x1234, 0x34},           {SurfaceFormat::rgb565(), 0xF800, 0xF800},
      {SurfaceFormat::rgb555(), 0x7C00, 0x7C00},           {SurfaceFormat::rgb888(), 0xAABBCCDD, 0xBBCCDD},
      {SurfaceFormat::xrgb8888(), 0x00FF8040, 0x00FF8040},
  };
  for (const Case& c : cases) {
    Surface* s = Make(5, 4, c.format);
    EXPECT_GE(s->pitch(), 5 * c.format.bytesPerPixel());
    // Right and bottom are exclusive: this covers columns 1 to 3 of rows 1 and 2. The checks take
    // the first and last column inside and the neighbours outside, so an edge off by one shows.
    platform::Rect r{1, 1, 4, 3};
    ASSERT_EQ(s->fill(&r, c.value), SurfaceResult::Ok);
    for (int y : {1, 2}) {
      EXPECT_EQ(Pixel(s, 1, y), c.stored);
      EXPECT_EQ(Pixel(s, 3, y), c.stored);
      EXPECT_EQ(Pixel(s, 0, y), 0u);
      EXPECT_EQ(Pixel(s, 4, y), 0u);
    }
    EXPECT_EQ(Pixel(s, 1, 0), 0u);
    EXPECT_EQ(Pixel(s, 1, 3), 0u);
    s->release();
  }
}

// The loops' 64-byte vectors fall across two cache lines wherever a row
// does not start on one: a small graph's rows must start on a line.
TEST_F(SurfaceTest, PixelsStartOnACacheLineAndStartZeroed) {
  for (uint32_t place : {caps::SystemMemory, caps::VideoMemory}) {
    for (int side : {1, 16, 64, 450}) {
      SCOPED_TRACE(::testing::Message() << "side " << side << (place == caps::VideoMemory ? " in video" : ""));
      // At side 450 the pixels need at least 450 x 450 x 4 = 810,000 of the budget's 1,048,576
      // bytes, so each surface must be released before the next video one is made.
      Surface* s = Make(side, side, SurfaceFormat::xrgb8888(), caps::OffscreenPlain | place);
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(s->rowPointer(0)) % 64, 0u);
      const std::vector<uint8_t> bytes = Bytes(s);
      EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0), static_cast<ptrdiff_t>(bytes.size()));
      s->release();
    }
  }
}

TEST_F(SurfaceTest, BadRectanglesAreRefusedAndWriteNothing) {
  Surface* src = Make(8, 8, SurfaceFormat::rgb565());
  Surface* dst = Make(8, 8, SurfaceFormat::rgb565());
  src->fill(nullptr, 0xFFFF);
  std::vector<uint8_t> before = Bytes(dst);
  // In turn: no width, left beyond right, top beyond bottom, a negative left edge, and a right
  // edge of 9 on a surface 8 wide. An empty rectangle is thus an error, not a fill of nothing.
  platform::Rect bad[] = {{2, 2, 2, 5}, {5, 2, 2, 5}, {2, 5, 5, 2}, {-1, 0, 3, 3}, {6, 6, 9, 7}};
  for (const platform::Rect& r : bad) {
    EXPECT_EQ(dst->fill(&r, 0x1234), SurfaceResult::InvalidRect);
    EXPECT_EQ(dst->copyFrom(0, 0, *src, r, false), SurfaceResult::InvalidRect);
  }
  // A good source that would land past the destination's edge.
  EXPECT_EQ(dst->copyFrom(6, 0, *src, platform::Rect{0, 0, 4, 4}, false), SurfaceResult::InvalidRect);
  // Pixels of other colour channels, though of the same size, would change colour.
  Surface* other = Make(8, 8, SurfaceFormat::rgb555());
  EXPECT_EQ(dst->copyFrom(0, 0, *other, platform::Rect{0, 0, 4, 4}, false), SurfaceResult::InvalidParams);
  EXPECT_EQ(Bytes(dst), before);
  other->release();
  src->release();
  dst->release();
}

TEST_F(SurfaceTest, CopySkipsTheSourceKeyOnlyWhenAsked) {
  Surface* src = Make(4, 1, SurfaceFormat::xrgb8888());
  Surface* dst = Make(4, 1, SurfaceFormat::xrgb8888());
  for (int x = 0; x < 4; ++x) {
    platform::Rect r{x, 0, x + 1, 1};
    // Even pixels hold the key and odd ones 0x10 * (x + 1), so pixel 1 is 0x20.
    src->fill(&r, x % 2 == 0 ? 0x00FF00FFu : 0x00000010u * (x + 1));
  }
  ASSERT_EQ(src->setColorKey(0x00FF00FF), SurfaceResult::Ok);
  dst->fill(nullptr, 0x7);
  // The last argument turns the key on for this copy alone. Pixels 0 and 2 must keep 0x7, a value
  // the source doesn't contain, which tells a skipped pixel from a copied one.
  ASSERT_EQ(dst->copyFrom(0, 0, *src, platform::Rect{0, 0, 4, 1}, true), SurfaceResult::Ok);
  EXPECT_EQ(Pixel(dst, 0, 0), 0x7u);
  EXPECT_EQ(Pixel(dst, 1, 0), 0x20u);
  EXPECT_EQ(Pixel(dst, 2, 0), 0x7u);
  ASSERT_EQ(dst->copyFrom(0, 0, *src, platform::Rect{0, 0, 4, 1}, false), SurfaceResult::Ok);
  EXPECT_EQ(Pixel(dst, 0, 0), 0x00FF00FFu);
  src->release();
  dst->release();
}

TEST_F(SurfaceTest, OverlappingCopyWithinOneSurfaceKeepsTheSource) {
  Surface* s = Make(1, 4, SurfaceFormat::indexed8());
  for (int y = 0; y < 4; ++y) {
    platform::Rect r{0, y, 1, y + 1};
    s->fill(&r, static_cast<uint32_t>(y + 1));
  }
  // The rows hold 1, 2, 3, 4 and the first three move down by one. Copying top down would
  // overwrite row 1 before it is read and spread the 1 to the bottom; the result must be 1, 1, 2,
  // 3.
  ASSERT_EQ(s->copyFrom(0, 1, *s, platform::Rect{0, 0, 1, 3}, false), SurfaceResult::Ok);
  EXPECT_EQ(Pixel(s, 0, 1), 1u);
  EXPECT_EQ(Pixel(s, 0, 2), 2u);
  EXPECT_EQ(Pixel(s, 0, 3), 3u);
  s->release();
}

TEST_F(SurfaceTest, LockIsExclusiveAndALostSurfaceRefusesUntilRestored) {
  // No place is asked for, and the surface goes into video memory while there is room; loseAll()
  // below relies on that.
  Surface* s = Make(4, 4, SurfaceFormat::rgb565(), caps::OffscreenPlain);
  int pitch = 0;
  void* bits = nullptr;
  ASSERT_EQ(s->lock(&pitch, &bits), SurfaceResult::Ok);
  EXPECT_EQ(bits, s->rowPointer(0));
  EXPECT_EQ(pitch, s->pitch());
  EXPECT_EQ(s->lock(&pitch, &bits), SurfaceResult::AlreadyLocked);
  EXPECT_EQ(s->unlock(), SurfaceResult::Ok);
  EXPECT_EQ(s->unlock(), SurfaceResult::NotLocked);

  s->fill(nullptr, 0xABCD);
  display->videoMemory().loseAll();
  EXPECT_TRUE(s->isLost());
  EXPECT_EQ(s->lock(&pitch, &bits), SurfaceResult::Lost);
  EXPECT_EQ(s->fill(nullptr, 1), SurfaceResult::Lost);
  // A failed restore leaves the surface lost but can be tried again.
  platform::fault::inject("surface.restore", platform::fault::Mode::Once);
  EXPECT_EQ(s->restore(), SurfaceResult::Failed);
  EXPECT_EQ(s->restore(), SurfaceResult::Ok);
  EXPECT_FALSE(s->isLost());
  EXPECT_EQ(Pixel(s, 0, 0), 0u);  // the memory came back empty

  platform::fault::inject("surface.lost", platform::fault::Mode::Once);
  EXPECT_EQ(s->lock(&pitch, &bits), SurfaceResult::Lost);
  // Restored before the next fault is set, so that the coming lock is refused with Failed for that
  // fault and not with Lost.
  s->restore();
  platform::fault::inject("surface.lock", platform::fault::Mode::Once);
  EXPECT_EQ(s->lock(&pitch, &bits), SurfaceResult::Failed);
  EXPECT_FALSE(s->locked());
  s->release();
}

TEST_F(SurfaceTest, PixelsMovedIntoAnotherBlockStayAndLiveThere) {
  // Large enough that a whole copy into the moved pixels streams past the caches.
  Surface* s = Make(160, 120, SurfaceFormat::xrgb8888(), caps::OffscreenPlain | caps::VideoMemory);
  s->fill(nullptr, 0x1234);
  // moveInto needs pitch x height bytes. The block has 8 more, and a block larger than needed is
  // accepted.
  const size_t bytes = static_cast<size_t>(s->pitch()) * 120;
  auto block = std::shared_ptr<uint8_t>(new uint8_t[bytes + 8], std::default_delete<uint8_t[]>());
  std::weak_ptr<uint8_t> watch = block;
  int pitch = 0;
  void* bits = nullptr;
  // Refused: no block, one byte short, or while the old pixels are locked.
  EXPECT_FALSE(s->moveInto(nullptr, bytes));
  EXPECT_FALSE(s->moveInto(block, bytes - 1));
  ASSERT_EQ(s->lock(&pitch, &bits), SurfaceResult::Ok);
  // A move now would leave the caller of lock() holding a pointer to the place the pixels have
  // left.
  EXPECT_FALSE(s->moveInto(block, bytes));
  s->unlock();
  EXPECT_NE(s->rowPointer(0), block.get());

  ASSERT_TRUE(s->moveInto(block, bytes + 8));
  // From here the surface's own reference is the one that keeps the pixels alive; `watch` sees the
  // block without holding it.
  block.reset();
  ASSERT_EQ(s->lock(&pitch, &bits), SurfaceResult::Ok);
  EXPECT_EQ(bits, watch.lock().get());
  s->unlock();
  EXPECT_EQ(Pixel(s, 0, 0), 0x1234u);
  EXPECT_EQ(Pixel(s, 159, 119), 0x1234u);
  Surface* source = Make(160, 120, SurfaceFormat::xrgb8888());
  for (int y = 0; y < 120; ++y) {
    for (int x = 0; x < 160 * 4; ++x) source->rowPointer(y)[x] = static_cast<uint8_t>(x * 7 + y);
  }
  ASSERT_EQ(s->copyFrom(0, 0, *source, platform::Rect{0, 0, 160, 120}, false), SurfaceResult::Ok);
  EXPECT_EQ(Bytes(s), Bytes(source));
  source->release();
  display->videoMemory().loseAll();
  ASSERT_EQ(s->restore(), SurfaceResult::Ok);
  EXPECT_EQ(Pixel(s, 159, 119), 0u);
  s->release();
  EXPECT_TRUE(watch.expired());
}

// Pixels owed (rows from a block, or a clear of the whole surface) end as if
// they had been written at once, whatever touches the surface first: a read,
// a part overwritten, the whole overwritten (the owed pixels are dropped), a
// copy within the surface, a loss.
TEST_F(SurfaceTest, OwedPixelsEndAsAnImmediateWriteWouldWhateverComesFirst) {
  using platform::Rect;
  // Columns 2 to 6 of rows 1 to 3, which leaves pixels on all four sides that are not owed.
  const Rect owedArea{2, 1, 7, 4};
  // Every pixel of `r` written without being read, as a draw that says so.
  auto overwrite = [](Surface* s, const Rect& r) {
    // Must come before the row pointers are asked for: rowPointer() puts owed pixels in place,
    // while this call lets those about to be overwritten be dropped.
    s->overwriting(r);
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) reinterpret_cast<uint16_t*>(s->rowPointer(y))[x] = 0x0808;
    }
  };
  // Each act runs on the lazy and the eager surface alike, with `other` as the source for copies
  // from outside.
  struct Case {
    const char* name;
    void (*act)(Surface* s, Surface* other);
  } cases[] = {
      {"read", [](Surface*, Surface*) {}},
      {"lock",
       [](Surface* s, Surface*) {
         int pitch = 0;
         void* bits = nullptr;
         ASSERT_EQ(s->lock(&pitch, &bits), SurfaceResult::Ok);
         static_cast<uint16_t*>(bits)[3] = 0x0F0F;
         s->unlock();
       }},
      {"part filled",
       [](Surface* s, Surface*) {
         const Rect r{3, 0, 5, 2};
         s->fill(&r, 0x0505);
       }},
      {"whole area filled",
       [](Surface* s, Surface*) {
         const Rect r{1, 1, 8, 4};
         s->fill(&r, 0x0606);
       }},
      {"whole surface filled", [](Surface* s, Surface*) { s->fill(nullptr, 0x0707); }},
      {"whole area copied over",
       [](Surface* s, Surface* o) {
         s->copyFrom(2, 0, *o, Rect{0, 0, 6, 5}, false);
       }},
      {"area copied over with a key",
       [](Surface* s, Surface* o) {
         // Pixel (1, 1) of `other` holds the key and lands on (3, 1), inside the owed area. The
         // owed pixel must show through there, so a keyed copy can't drop what it covers, as the
         // plain copy above can.
         s->copyFrom(2, 0, *o, Rect{0, 0, 6, 5}, true);
       }},
      {"part copied over",
       [](Surface* s, Surface* o) {
         s->copyFrom(4, 2, *o, Rect{0, 0, 3, 3}, false);
       }},
      {"copied within",
       [](Surface* s, Surface*) {
         s->copyFrom(0, 0, *s, Rect{0, 0, 10, 5}, false);
       }},
      {"shifted within",
       [](Surface* s, Surface*) {
         // The owed area is part of the source here, so its pixels must be in place before the
         // shift reads them.
         s->copyFrom(1, 1, *s, Rect{0, 0, 9, 4}, false);
       }},
      {"lost and restored",
       [](Surface* s, Surface*) {
         // Pixels still owed at the loss must fare like those already written: both surfaces have
         // to match again after the restore.
         s->markLost();
         ASSERT_EQ(s->restore(), SurfaceResult::Ok);
       }},
  };
  for (bool owedFill : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.name << (owedFill ? ", a clear owed" : ", rows owed"));
      Surface* other = Make(6, 5, SurfaceFormat::rgb565());
      for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 6; ++x) {
          const Rect p{x, y, x + 1, y + 1};
          // The values run from 0x100 to 0x145 without repeats, so the key set below, 0x111,
          // matches pixel (1, 1) alone.
          other->fill(&p, static_cast<uint32_t>(0x100 + y * 16 + x));
        }
      }
      other->setColorKey(0x100 + 16 + 1);
      // The block's rows: 5 pixels a row, 12 bytes apart, each pixel its own.
      auto block = std::shared_ptr<uint8_t>(new uint8_t[36], std::default_delete<uint8_t[]>());
      // Rows are six values long but five are owed: the sixth of each (0x2005, 0x200B, 0x2011)
      // lies in the gap and must not reach the surface.
      for (int i = 0; i < 18; ++i) reinterpret_cast<uint16_t*>(block.get())[i] = static_cast<uint16_t>(0x2000 + i);
      Surface* lazy = Make(10, 5, SurfaceFormat::rgb565());
      Surface* eager = Make(10, 5, SurfaceFormat::rgb565());
      for (Surface* s : {lazy, eager}) {
        const Rect all{0, 0, 10, 5};
        s->fill(&all, 0x1111);
        s->rowPointer(0);  // made now
      }
      std::weak_ptr<uint8_t> watch = block;
      if (owedFill) {
        lazy->clear(nullptr, 0x3333);
        for (int y = 0; y < 5; ++y) {
          for (int x = 0; x < 10; ++x) reinterpret_cast<uint16_t*>(eager->rowPointer(y))[x] = 0x3333;
        }
        // A clear doesn't use the block, so it is let go here for the expiry check below to hold
        // in both passes.
        block.reset();
      } else {
        for (int y = 0; y < owedArea.height(); ++y) {
          std::memcpy(eager->rowPointer(owedArea.top + y) + owedArea.left * 2, block.get() + y * 12, 10);
        }
        // The surface gets the sole reference, so the expiry check shows when it lets go. `watch`
        // supplies the address because `block` may already be moved from when that argument is
        // evaluated.
        lazy->copyLater(std::move(block), watch.lock().get(), 12, owedArea);
      }
      c.act(lazy, other);
      c.act(eager, other);
      EXPECT_EQ(Bytes(lazy), Bytes(eager));
      EXPECT_TRUE(watch.expired());  // taken in or dropped, the block is let go
      for (Surface* s : {lazy, eager, other}) s->release();
    }
    // Overwritten by draws that say so: whole, in part, in strips that
    // cover it all, or in scattered pixels (more parts than are kept).
    std::vector<std::vector<Rect>> draws = {
        {Rect{0, 0, 10, 5}}, {owedArea}, {Rect{2, 1, 7, 3}}, {Rect{0, 0, 3, 5}, Rect{3, 0, 6, 5}, Rect{6, 0, 10, 5}}};
    std::vector<Rect> scattered;
    // The positions repeat after ten steps, so 24 draws hit ten different pixels. Three of them,
    // (4, 1), (3, 2) and (2, 3), lie in the owed area, and the owed pixels around them must
    // survive.
    for (int i = 0; i < 24; ++i)
      scattered.push_back(Rect{(i * 7) % 10, (i * 3) % 5, (i * 7) % 10 + 1, (i * 3) % 5 + 1});
    draws.push_back(scattered);
    for (const std::vector<Rect>& rects : draws) {
      Surface* lazy = Make(10, 5, SurfaceFormat::rgb565());
      Surface* eager = Make(10, 5, SurfaceFormat::rgb565());
      auto block = std::shared_ptr<uint8_t>(new uint8_t[36], std::default_delete<uint8_t[]>());
      std::memset(block.get(), 0x44, 36);
      if (owedFill) {
        lazy->clear(nullptr, 0x3333);
        for (int y = 0; y < 5; ++y) {
          for (int x = 0; x < 10; ++x) reinterpret_cast<uint16_t*>(eager->rowPointer(y))[x] = 0x3333;
        }
      } else {
        for (int y = 0; y < owedArea.height(); ++y) {
          std::memcpy(eager->rowPointer(owedArea.top + y) + owedArea.left * 2, block.get() + y * 12, 10);
        }
        lazy->copyLater(block, block.get(), 12, owedArea);
      }
      for (const Rect& r : rects) {
        overwrite(lazy, r);
        overwrite(eager, r);
      }
      EXPECT_EQ(Bytes(lazy), Bytes(eager)) << rects.size() << " draws";
      lazy->release();
      eager->release();
    }
  }
}

// A surface with two frame blocks hands over the one holding its pixels and
// goes on in the other with the same pixels.
TEST_F(SurfaceTest, FrameBlocksTakeTurnsAndTheSurfaceKeepsItsPixels) {
  Surface* s = Make(8, 4, SurfaceFormat::rgb565());
  const size_t bytes = static_cast<size_t>(s->pitch()) * 4;
  auto block = [&] { return std::shared_ptr<uint8_t>(new uint8_t[bytes], std::default_delete<uint8_t[]>()); };
  EXPECT_EQ(s->handOverFrame(), nullptr);  // no blocks yet
  EXPECT_FALSE(s->takeFrameBlocks(block(), nullptr, bytes));
  EXPECT_FALSE(s->takeFrameBlocks(block(), block(), bytes - 1));
  s->fill(nullptr, 0x1234);
  ASSERT_TRUE(s->takeFrameBlocks(block(), block(), bytes));
  std::shared_ptr<uint8_t> first = s->handOverFrame();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(reinterpret_cast<uint16_t*>(first.get())[0], 0x1234);
  // Handed over twice with nothing drawn between: both blocks hold the frame.
  std::shared_ptr<uint8_t> second = s->handOverFrame();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  // Index 8 * 3 + 7 = 31 is the last pixel, (7, 3), when rows are 16 bytes apart, so the frame
  // must have reached the second block whole.
  EXPECT_EQ(reinterpret_cast<uint16_t*>(second.get())[8 * 3 + 7], 0x1234);
  // The surface is back in the first block and will draw there next, so whoever received that
  // frame must be done with it by then.
  EXPECT_EQ(s->rowPointer(0), first.get());
  EXPECT_EQ(Pixel(s, 7, 3), 0x1234u);
  int pitch = 0;
  void* bits = nullptr;
  ASSERT_EQ(s->lock(&pitch, &bits), SurfaceResult::Ok);
  EXPECT_EQ(s->handOverFrame(), nullptr);  // not while locked
  s->unlock();
  s->release();
}

TEST_F(SurfaceTest, VideoMemoryBudgetRefusesOrFallsBackToSystemMemory) {
  auto& vm = display->videoMemory();
  // 512 x 512 x 2 bytes takes half of the 1 MiB budget.
  Surface* a = Make(512, 512, SurfaceFormat::rgb565(), caps::OffscreenPlain | caps::VideoMemory);
  Surface* b = Make(512, 512, SurfaceFormat::rgb565(), caps::OffscreenPlain | caps::VideoMemory);
  ASSERT_TRUE(a->inVideoMemory() && b->inVideoMemory());
  EXPECT_EQ(vm.available(), 0u);
  SurfaceDesc d{16, 16, SurfaceFormat::rgb565(), caps::OffscreenPlain | caps::VideoMemory};
  Surface* c = nullptr;
  // With the budget used up, even 16 x 16 x 2 = 512 bytes are refused: a surface that asks for
  // video memory is not moved to system memory.
  EXPECT_EQ(display->createSurface(d, &c), SurfaceResult::OutOfVideoMemory);
  EXPECT_EQ(c, nullptr);
  d.caps = caps::OffscreenPlain;  // no place asked: system memory takes it
  ASSERT_EQ(display->createSurface(d, &c), SurfaceResult::Ok);
  EXPECT_FALSE(c->inVideoMemory());
  vm.loseAll();
  EXPECT_FALSE(c->isLost());  // only video memory is lost
  EXPECT_TRUE(a->isLost());
  a->release();
  // A lost surface keeps its share of the budget until it is released: `a` gives back 512 KiB,
  // while `b`, lost too, still counts.
  EXPECT_EQ(vm.available(), 512u * 1024u);
  // The 512 bytes would fit in the free half, so this refusal comes from the fault.
  platform::fault::inject("surface.create.video", platform::fault::Mode::Once);
  d.caps = caps::OffscreenPlain | caps::VideoMemory;
  Surface* refused = nullptr;
  EXPECT_EQ(display->createSurface(d, &refused), SurfaceResult::OutOfVideoMemory);
  b->release();
  c->release();
  EXPECT_EQ(vm.used(), 0u);
}

TEST_F(SurfaceTest, DepthSurfaceAndPaletteAreHeldByReference) {
  Surface* s = Make(8, 8, SurfaceFormat::rgb565(), caps::OffscreenPlain | caps::VideoMemory);
  Surface* z = Make(8, 8, SurfaceFormat::depth16(), caps::DepthBuffer | caps::VideoMemory);
  Surface* wrongSize = Make(4, 8, SurfaceFormat::depth16(), caps::DepthBuffer);
  // A depth surface must match in size, which 4 x 8 against 8 x 8 does not, and a colour surface
  // can't serve as one.
  EXPECT_EQ(s->attachDepth(wrongSize), SurfaceResult::InvalidParams);
  EXPECT_EQ(s->attachDepth(s), SurfaceResult::InvalidParams);
  ASSERT_EQ(s->attachDepth(z), SurfaceResult::Ok);
  EXPECT_EQ(z->refCount(), 2);
  EXPECT_EQ(s->detachDepth(), SurfaceResult::Ok);
  EXPECT_EQ(z->refCount(), 1);
  EXPECT_EQ(s->detachDepth(), SurfaceResult::InvalidParams);
  // Attached again so that the surface holds the last reference once the test's own is released.
  s->attachDepth(z);
  EXPECT_EQ(z->release(), 1);  // the surface still holds it

  platform::PaletteEntry entries[256] = {};
  entries[5] = {1, 2, 3, 0};
  platform::Palette* p = platform::Palette::create(entries);
  s->setPalette(p);
  EXPECT_EQ(p->release(), 1);
  EXPECT_EQ(s->palette()->entry(5), (platform::PaletteEntry{1, 2, 3, 0}));
  // 250 + 7 = 257 runs past the 256 entries. `p` is still valid here because the surface holds a
  // reference.
  EXPECT_FALSE(p->setEntries(250, 7, entries));
  // Neither `z` nor `p` may be used after this.
  EXPECT_EQ(s->release(), 0);  // frees the depth surface and the palette too
  wrongSize->release();
}

TEST_F(SurfaceTest, CreationRefusesBadDescriptionsAndInjectedFaults) {
  Surface* s = nullptr;
  SurfaceDesc zero{0, 4, SurfaceFormat::rgb565(), 0};
  EXPECT_EQ(display->createSurface(zero, &s), SurfaceResult::InvalidParams);
  SurfaceDesc odd{4, 4, SurfaceFormat{12}, 0};
  EXPECT_EQ(display->createSurface(odd, &s), SurfaceResult::InvalidParams);
  SurfaceDesc both{4, 4, SurfaceFormat::rgb565(), caps::VideoMemory | caps::SystemMemory};
  EXPECT_EQ(display->createSurface(both, &s), SurfaceResult::InvalidParams);
  platform::fault::inject("surface.create", platform::fault::Mode::Once);
  // An empty format stands for the screen's: after setScreenFormat() the same description gives an
  // xrgb8888 surface. The injected fault is spent on the first try, so the second can succeed.
  SurfaceDesc screen{4, 4, SurfaceFormat{}, 0};
  EXPECT_EQ(display->createSurface(screen, &s), SurfaceResult::Failed);
  display->setScreenFormat(SurfaceFormat::xrgb8888());
  ASSERT_EQ(display->createSurface(screen, &s), SurfaceResult::Ok);
  EXPECT_EQ(s->format(), SurfaceFormat::xrgb8888());
  s->release();
}

#if !defined(__SANITIZE_ADDRESS__)
// The sanitizer's shadow memory cannot live under an address-space limit.
TEST_F(SurfaceTest, PixelsTheSystemCannotGiveAreAFailureNotAnEnd) {
  // In a child whose address space is limited, the largest surface cannot
  // have its 17 GB: creating it must answer Failed and the child go on.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The limit is 2 GiB, against 65535 x 65535 x 4 = 17,179,344,900 bytes of pixels. It is set in
    // a child because it would otherwise bind the test process for the tests that follow.
    rlimit limit{1ull << 31, 1ull << 31};
    setrlimit(RLIMIT_AS, &limit);
    Surface* s = nullptr;
    SurfaceDesc huge{65535, 65535, SurfaceFormat::xrgb8888(), caps::OffscreenPlain | caps::SystemMemory};
    SurfaceResult r = display->createSurface(huge, &s);
    // _exit skips the exit handlers and buffered output inherited from the parent; the answer
    // travels back as the exit status.
    _exit(r == SurfaceResult::Failed && s == nullptr ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Checked first because WEXITSTATUS has a meaning only for a child that exited by itself.
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
#endif

}  // namespace
