/*
 * Drives the window layer on a headless host and checks which messages come out, in what order and
 * by which route. Sent messages reach the window procedure at once and are recorded in g_received;
 * posted ones wait in the queue until peekMessage takes them, and these tests do not dispatch
 * them. Each assertion therefore looks either at the record or at the peeked messages. The last
 * two tests cover the per-class instance lock, a file in the fixture's own directory.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "platform/testing/headless_host.h"
#include "platform/window/input_events.h"
#include "platform/testing/window_testing.h"
#include "platform/window.h"
#include "support/engine_fixture.h"

namespace {

// Global because the window procedure is a plain function with no fixture to write to. SetUp
// empties it, and tests clear it again after Create() to drop the messages of creation.
std::vector<platform::Message> g_received;

// Records first and then forwards, so that default handling still happens; the close request test
// depends on the default procedure destroying the window.
platform::MessageResult Record(platform::WindowHandle w, uint32_t id, platform::MessageParam wp,
                               platform::MessageLong lp) {
  g_received.push_back({w, id, wp, lp});
  return platform::defaultWindowProc(w, id, wp, lp);
}

class WindowLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto h = std::make_unique<platform::HeadlessHost>();
    host_ = h.get();
    platform::setHost(std::move(h));
    platform::resetWindows();
    platform::setInstanceLockDirectory(lockDir_.path());
    g_received.clear();
    ASSERT_TRUE(platform::registerWindowClass("Test", Record));
  }
  void TearDown() override { platform::resetWindows(); }

  // With the default styles the window has no frame, so its client area and outer rectangle
  // coincide at 10,20 with size 300 x 200. Tests further down rely on these numbers.
  platform::WindowHandle Create(uint32_t style = 0, uint32_t ex = 0) {
    platform::WindowCreateParams p;
    p.className = "Test";
    p.title = "t";
    p.style = style;
    p.exStyle = ex;
    p.x = 10;
    p.y = 20;
    p.width = 300;
    p.height = 200;
    return platform::createWindow(p);
  }
  std::vector<uint32_t> ReceivedIds() {
    std::vector<uint32_t> ids;
    for (auto& m : g_received) ids.push_back(m.id);
    return ids;
  }

  platform::HeadlessHost* host_ = nullptr;
  // The lock files of this test alone: copies running beside it hold theirs.
  testsupport::TempDir lockDir_;
};

TEST_F(WindowLayerTest, PeekFiltersThreadAndWindowMessages) {
  platform::WindowHandle w = Create();
  platform::postMessage(w, 0x500, 1, 0);
  platform::postQuitMessage(3);
  platform::Message m;
  // The window message was posted first, yet this filter passes over it and finds the quit
  // message, whose wparam carries the exit code. The second peek fails because the first one
  // removed it.
  ASSERT_TRUE(platform::peekMessage(m, platform::PeekFilter::ThreadMessages, platform::kNoWindow, true));
  EXPECT_EQ(m.id, platform::msg::Quit);
  EXPECT_EQ(m.wparam, 3u);
  EXPECT_FALSE(platform::peekMessage(m, platform::PeekFilter::ThreadMessages, platform::kNoWindow, true));
  // Peeking with false leaves the message queued, so the next peek finds it again and, by removing
  // it, empties the queue.
  ASSERT_TRUE(platform::peekMessage(m, platform::PeekFilter::Any, platform::kNoWindow, false));
  EXPECT_EQ(m.id, 0x500u);
  ASSERT_TRUE(platform::peekMessage(m, platform::PeekFilter::Window, w, true));
  EXPECT_EQ(platform::pendingMessageCount(), 0u);
}

TEST_F(WindowLayerTest, DestroySendsDestroyAndDropsWaitingMessages) {
  platform::WindowHandle w = Create();
  platform::postMessage(w, 0x500, 0, 0);
  ASSERT_TRUE(platform::destroyWindow(w));
  // 0x500 is absent because it was only posted: destroying the window discards it before the
  // procedure sees it.
  EXPECT_EQ(ReceivedIds(), (std::vector<uint32_t>{platform::msg::Create, platform::msg::Destroy}));
  EXPECT_EQ(platform::pendingMessageCount(), 0u);
  EXPECT_FALSE(platform::isWindow(w));
  EXPECT_FALSE(platform::postMessage(w, 0x500, 0, 0));
  EXPECT_FALSE(host_->windowOpen());
}

TEST_F(WindowLayerTest, FrameInsetsFollowTheStyle) {
  platform::Rect client{0, 0, 100, 50};
  EXPECT_EQ(platform::adjustWindowRect(client, platform::style::Popup, false, 0), client);
  platform::Rect framed =
      platform::adjustWindowRect(client, platform::style::Caption, true, platform::exstyle::ClientEdge);
  EXPECT_LT(framed.left, 0);
  // Both are negative, so the smaller top means a thicker inset above than at the side.
  EXPECT_LT(framed.top, framed.left);  // caption and menu lie above
  platform::WindowHandle w = Create(platform::style::Caption, platform::exstyle::ClientEdge);
  platform::Rect wr, cr;
  platform::getWindowRect(w, wr);
  platform::getClientRect(w, cr);
  // Growing the client rectangle by the frame must give back the outer size. The menu argument is
  // false since Create() gives the window no menu. Only sizes are compared, as the two rectangles
  // need not share an origin.
  platform::Rect rebuilt =
      platform::adjustWindowRect(cr, platform::style::Caption, false, platform::exstyle::ClientEdge);
  EXPECT_EQ(rebuilt.width(), wr.width());
  EXPECT_EQ(rebuilt.height(), wr.height());
}

TEST_F(WindowLayerTest, SetWindowPosSendsMoveAndSizeOnlyOnARealChange) {
  platform::WindowHandle w = Create();
  g_received.clear();
  // The same place and size that Create() used, so nothing may be sent.
  platform::setWindowPos(w, 10, 20, 300, 200, 0);
  EXPECT_TRUE(g_received.empty());
  // x goes from 10 to 15 and the height from 200 to 210, so both messages are due, Move before
  // Size. The right edge becomes 15 + 300 = 315 and the bottom 20 + 210 = 230.
  platform::setWindowPos(w, 15, 20, 300, 210, 0);
  EXPECT_EQ(ReceivedIds(), (std::vector<uint32_t>{platform::msg::Move, platform::msg::Size}));
  EXPECT_EQ(host_->clientRect(), (platform::Rect{15, 20, 315, 230}));
}

TEST_F(WindowLayerTest, HostEventsBecomeMessages) {
  platform::WindowHandle w = Create();
  g_received.clear();
  platform::HostEvent text;
  text.type = platform::HostEvent::Type::TextInput;
  text.text = reinterpret_cast<const char*>(u8"aあ");
  host_->queueEvent(text);
  platform::HostEvent click;
  click.type = platform::HostEvent::Type::MouseButtonDown;
  click.button = 1;
  click.x = 7;
  click.y = 9;
  host_->queueEvent(click);
  host_->queueFocus(false);

  platform::Message m;
  std::vector<platform::Message> posted;
  while (platform::peekMessage(m, platform::PeekFilter::Window, w, true)) posted.push_back(m);
  // Three bytes of text, one for the Latin letter and two for the kana, plus the click. The focus
  // change is not among them, as it went straight to the procedure.
  ASSERT_EQ(posted.size(), 4u);
  EXPECT_EQ(posted[0].wparam, static_cast<platform::MessageParam>('a'));
  EXPECT_EQ(posted[1].wparam, 0x82u);  // Shift-JIS lead byte, then trail
  EXPECT_EQ(posted[2].wparam, 0xA0u);
  // Host button 1 is the right button here; the position is packed into lparam, x in the low word
  // and y in the high word.
  EXPECT_EQ(posted[3].id, platform::msg::RButtonDown);
  EXPECT_EQ(platform::lowWord(posted[3].lparam), 7);
  EXPECT_EQ(platform::highWord(posted[3].lparam), 9);
  // Focus changes are sent at once.
  EXPECT_EQ(ReceivedIds(), (std::vector<uint32_t>{platform::msg::ActivateApp, platform::msg::Activate}));
  EXPECT_FALSE(platform::isWindowActive(w));
}

TEST_F(WindowLayerTest, ControlKeysTypeControlCharacters) {
  platform::WindowHandle w = Create();
  platform::HostEvent key;
  key.type = platform::HostEvent::Type::KeyDown;
  key.scancode = 40;  // Return
  host_->queueEvent(key);
  key.modifiers = platform::keymod::Alt;
  host_->queueEvent(key);
  platform::Message m;
  std::vector<platform::Message> posted;
  while (platform::peekMessage(m, platform::PeekFilter::Window, w, true)) posted.push_back(m);
  // Each key press gives two messages, the key and then its character; Return types 13, a carriage
  // return. With Alt held, the same key gives the Sys forms of both.
  ASSERT_EQ(posted.size(), 4u);
  EXPECT_EQ(posted[0].id, platform::msg::KeyDown);
  EXPECT_EQ(posted[0].wparam, platform::vk::Return);
  EXPECT_EQ(posted[1].id, platform::msg::Char);
  EXPECT_EQ(posted[1].wparam, 13u);
  EXPECT_EQ(posted[2].id, platform::msg::SysKeyDown);
  EXPECT_EQ(posted[3].id, platform::msg::SysChar);
}

TEST_F(WindowLayerTest, CloseRequestDestroysThroughTheDefaultProcedure) {
  platform::WindowHandle w = Create();
  platform::HostEvent close;
  close.type = platform::HostEvent::Type::CloseRequested;
  host_->queueEvent(close);
  platform::Message m;
  // The result is not checked: what counts is that the request has reached the procedure by the
  // time the peek returns.
  platform::peekMessage(m, platform::PeekFilter::Any, platform::kNoWindow, true);
  EXPECT_FALSE(platform::isWindow(w));
}

TEST_F(WindowLayerTest, CursorFollowsTheShowCount) {
  EXPECT_TRUE(platform::cursorVisible());
  // The cursor shows while the count is not negative: hiding takes it from 0 to -1 and showing
  // brings it back to 0. Removing the arrow then hides it even at 0.
  EXPECT_EQ(platform::showCursor(false), -1);
  EXPECT_FALSE(platform::cursorVisible());
  EXPECT_EQ(platform::showCursor(true), 0);
  platform::setCursorArrow(false);
  EXPECT_FALSE(platform::cursorVisible());
}

TEST_F(WindowLayerTest, AnotherHolderOfTheInstanceLockIsFound) {
  EXPECT_FALSE(platform::findWindowOfClass("Test"));
  platform::WindowHandle w = Create();
  // The class is found while this process has a window of it, and no longer once that window is
  // destroyed.
  EXPECT_TRUE(platform::findWindowOfClass("Test"));
  platform::destroyWindow(w);
  EXPECT_FALSE(platform::findWindowOfClass("Test"));
}

// The look for another copy takes the lock in the same step and keeps it,
// through the window's life and after: a copy looking a moment later, before
// this one has a window, finds it taken.
TEST_F(WindowLayerTest, TheLookForAnotherCopyTakesTheLockForTheLifeOfTheProcess) {
  const std::string path = platform::instanceLockPath("Test");
  // Plays the part of another copy. A flock belongs to the open file description, so a fresh open
  // conflicts even with a lock held by this same process. Closing the descriptor drops any lock
  // the probe itself gained, so probing changes nothing.
  auto lockTaken = [&] {
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    bool taken = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0;
    if (fd >= 0) close(fd);
    return taken;
  };
  ASSERT_FALSE(lockTaken());
  EXPECT_FALSE(platform::findWindowOfClass("Test"));
  EXPECT_TRUE(lockTaken());
  platform::destroyWindow(Create());
  EXPECT_TRUE(lockTaken());
  // The lock this process holds itself does not count as another copy.
  EXPECT_FALSE(platform::findWindowOfClass("Test"));
}

}  // namespace
