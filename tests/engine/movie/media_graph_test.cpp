// The media graph over a player made of test doubles: the empty state, the
// events of message 0x522, the loop or end at an ending event, and the pause
// and run that need the whole graph.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "engine/movie/media_graph.h"
#include "engine/movie/movie.h"

namespace {

namespace media = platform::media;

// Every call of every interface, in order, as "name.call".
std::vector<std::string> g_calls;

// Serves for the interfaces on which only release is recorded. The name tells graph, further1 and
// further2 apart in g_calls, which the check of the release order depends on.
class FakeInterface : public media::Interface {
 public:
  explicit FakeInterface(std::string name) : name_(std::move(name)) {}
  void release() override { g_calls.push_back(name_ + ".release"); }

 protected:
  std::string name_;
};

// Recording is all these doubles do: the tests judge the graph code by which calls it makes and in
// what order. As release destroys nothing, an object can be used again after the code under test
// has let go of it.
class FakeControl : public media::Control {
 public:
  void release() override { g_calls.push_back("control.release"); }
  void pause() override { g_calls.push_back("control.pause"); }
  void run() override { g_calls.push_back("control.run"); }
};

class FakeSeeking : public media::Seeking {
 public:
  void release() override { g_calls.push_back("seeking.release"); }
  void rewind() override { g_calls.push_back("seeking.rewind"); }
};

class FakeVideoWindow : public media::VideoWindow {
 public:
  void release() override { g_calls.push_back("video.release"); }
  void hide() override { g_calls.push_back("video.hide"); }
};

class FakeEvents : public media::Events {
 public:
  // Event codes still to be handed out, front first; a test fills this before it sends the
  // message.
  std::deque<int32_t> queued;
  void release() override { g_calls.push_back("events.release"); }
  // Returning false on an empty queue is what tells the caller that no event is left. The timeout
  // is checked on each call, so a caller that waits longer than 1 ms fails the test.
  bool next(int timeoutMs, media::Event* out) override {
    EXPECT_EQ(timeoutMs, 1);
    g_calls.push_back("events.next");
    if (queued.empty()) return false;
    out->code = queued.front();
    queued.pop_front();
    return true;
  }
  // The code is part of the recorded name, in decimal: freeing an event 0x0D is logged as
  // "events.free13".
  void freeParams(const media::Event& e) override { g_calls.push_back("events.free" + std::to_string(e.code)); }
  void notifyWindow(WindowHandle window, uint32_t message) override {
    g_calls.push_back("events.notify" + std::to_string(window) + "," + std::to_string(message));
  }
};

class MediaGraphTest : public ::testing::Test {
 protected:
  // The graph state is global. It is reset before the test so that nothing carries over, and again
  // afterwards because it may still point at members of this fixture, which are destroyed with it.
  void SetUp() override {
    g_calls.clear();
    MediaGraph() = MediaGraphState{};
  }
  void TearDown() override { MediaGraph() = MediaGraphState{}; }

  // Points the global state at the fixture's own doubles. It can be called again in one test to
  // restore pointers that were cleared; timerActive is left as it is.
  void Build(int playType) {
    MediaGraphState& m = MediaGraph();
    m.graph = &graph;
    m.control = &control;
    m.videoWindow = &video;
    m.further1 = &further1;
    m.further2 = &further2;
    m.seeking = &seeking;
    m.events = &events;
    m.playType = playType;
  }
  int Count(const std::string& call) { return static_cast<int>(std::count(g_calls.begin(), g_calls.end(), call)); }

  FakeInterface graph{"graph"};
  FakeInterface further1{"further1"};
  FakeInterface further2{"further2"};
  FakeControl control;
  FakeSeeking seeking;
  FakeVideoWindow video;
  FakeEvents events;
};

TEST_F(MediaGraphTest, TheEmptyStateChangesNothingButTheTimerFlag) {
  // Set by hand so that the check at the end can tell a cleared flag from one that was never set.
  MediaGraph().timerActive = 1;
  EXPECT_EQ(HandleMediaGraphEvent(), 0);
  EXPECT_EQ(PauseMediaGraph(), 0);
  EXPECT_EQ(RunMediaGraph(), 0);
  EXPECT_EQ(StopMediaGraph(), 0);
  EndMediaGraph();
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(MediaGraph().timerActive, 0);
}

TEST_F(MediaGraphTest, TenEventsAMessageAndTheEndingOneEndsTheGraph) {
  Build(0);
  // Twelve events in all. The first message takes ten and leaves two, so the ending event is
  // reached only by the second.
  for (int i = 0; i < 11; ++i) events.queued.push_back(0x0D);  // not ending
  events.queued.push_back(media::event::Complete);
  HandleMediaGraphEvent();
  EXPECT_EQ(Count("events.next"), 10);
  EXPECT_EQ(Count("events.free13"), 10);
  EXPECT_EQ(events.queued.size(), 2u);
  EXPECT_EQ(MediaGraph().events, &events);

  g_calls.clear();
  HandleMediaGraphEvent();
  // One more ordinary event and then the ending one: the queue is not asked again once the graph
  // has ended.
  EXPECT_EQ(Count("events.next"), 2);
  const std::vector<std::string> released = {"video.hide",      "seeking.release", "further1.release",
                                             "control.release", "video.release",   "graph.release",
                                             "events.release",  "further2.release"};
  // Only the last eight calls are compared, as the fetching of the two events comes before them.
  // Hiding the window comes first, while the video interface is still held.
  EXPECT_EQ(std::vector<std::string>(g_calls.end() - 8, g_calls.end()), released);
  EXPECT_EQ(MediaGraph().events, nullptr);
  EXPECT_EQ(MediaGraph().graph, nullptr);

  // Released, the graph answers the next message at once.
  g_calls.clear();
  HandleMediaGraphEvent();
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(MediaGraphTest, EachEndingCodeRewindsALoopingGraph) {
  Build(kMediaGraphPlayLoop);
  const int32_t ending[] = {1, 2, 3, 6, 7, 8, 0x1C};
  for (int32_t code : ending) {
    g_calls.clear();
    // Assigning replaces the whole queue, so each message sees just this one code.
    events.queued = {code};
    HandleMediaGraphEvent();
    EXPECT_EQ(Count("seeking.rewind"), 1) << code;
    EXPECT_EQ(Count("graph.release"), 0) << code;
  }
  EXPECT_EQ(MediaGraph().seeking, &seeking);
}

TEST_F(MediaGraphTest, PauseAndRunNeedAllFiveInterfacesAndTheTimerStopsItsNotices) {
  Build(0);
  PauseMediaGraph();
  RunMediaGraph();
  // Comparing the whole list also shows that pausing and running touch no interface but the
  // control.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"control.pause", "control.run"}));
  // The two further interfaces are not needed; each of the five is.
  MediaGraph().further1 = nullptr;
  MediaGraph().further2 = nullptr;
  void (*const removeOne[])(MediaGraphState&) = {
      [](MediaGraphState& m) { m.graph = nullptr; },
      [](MediaGraphState& m) { m.events = nullptr; },
      [](MediaGraphState& m) { m.seeking = nullptr; },
      [](MediaGraphState& m) { m.videoWindow = nullptr; },
  };
  for (auto remove : removeOne) {
    // Puts back the pointer removed in the previous pass, so that one is missing at a time.
    Build(0);
    remove(MediaGraph());
    g_calls.clear();
    PauseMediaGraph();
    RunMediaGraph();
    EXPECT_TRUE(g_calls.empty());
  }

  Build(0);
  MediaGraph().timerActive = 1;
  g_calls.clear();
  StopMediaGraph();
  // With the timer flag set, stopping first calls notifyWindow with window 0 and message 0. This
  // has to precede the releases, since it goes through the events interface.
  EXPECT_EQ(g_calls.front(), "events.notify0,0");
  EXPECT_EQ(MediaGraph().timerActive, 0);
  EXPECT_EQ(MediaGraph().control, nullptr);
}

}  // namespace
