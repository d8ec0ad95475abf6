// The mouse and the window's moves as the SDL host translates SDL's events
// (pushed into SDL's queue under its dummy video driver): the host's own
// events, and what the engine then reads.
#include <SDL2/SDL.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "input_fixture.h"
#include "platform/sdl/sdl_host.h"

namespace {

using T = platform::HostEvent::Type;

class SdlHostInputTest : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    platform::setHost(std::make_unique<platform::SdlHost>());
  }
  void TearDown() override {
    InputTest::TearDown();
    platform::setHost(std::make_unique<platform::HeadlessHost>());
  }

  // The host's events for what waits in SDL's queue.  The host reads SDL
  // at most once a millisecond.
  static std::vector<platform::HostEvent> Poll() {
    SDL_Delay(2);
    std::vector<platform::HostEvent> out;
    platform::host().pollEvents(out);
    return out;
  }
};

SDL_Event Motion(int x, int y, uint32_t buttons) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.state = buttons;
  e.motion.x = x;
  e.motion.y = y;
  e.motion.xrel = 1;
  e.motion.yrel = 1;
  return e;
}

SDL_Event Wheel(int x, int y, uint32_t direction) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.x = x;
  e.wheel.y = y;
  e.wheel.direction = direction;
  return e;
}

SDL_Event Moved(int x, int y) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_MOVED;
  e.window.data1 = x;
  e.window.data2 = y;
  return e;
}

// What the host reports of one event; `a` and `b` are x and y, or the
// wheel's step in `a`.
struct Seen {
  T type;
  int a, b;
  bool operator==(const Seen&) const = default;
};

void PrintTo(const Seen& e, std::ostream* out) {
  const char* name = e.type == T::MouseMove    ? "MouseMove"
                     : e.type == T::MouseWheel ? "MouseWheel"
                     : e.type == T::Moved      ? "Moved"
                                               : "another event";
  *out << name << "(" << e.a << "," << e.b << ")";
}

// Each case's events reach the host as the host events it reports, and,
// given once more, reach the engine: the cursor point read relative to the
// client area, the wheel's count and the client area's place.  The cases
// run in order on one window.
TEST_F(SdlHostInputTest, PointerMovesTheWheelAndWindowMovesReachTheHostAndTheEngine) {
  Start();
  // What the window's creation left in SDL's queue.
  for (int i = 0; i < 100 && !Poll().empty(); ++i) {
  }
  Rect client{};
  ASSERT_EQ(GetClientScreenRect(&client), 0);
  const Point start{client.left, client.top};

  struct Case {
    const char* name;
    std::vector<SDL_Event> events;
    std::vector<Seen> seen;
    Point point;     // ReadMousePosition afterwards
    int wheel;       // the engine's wheel count afterwards
    Point clientAt;  // the client area's top left on the desktop afterwards
  };
  const Point moved{start.x + 130, start.y + 95};
  const Case cases[] = {
      {"motion with no button held", {Motion(37, 21, 0)}, {{T::MouseMove, 37, 21}}, {37, 21}, 0, start},
      {"motion with the left button held", {Motion(5, 8, SDL_BUTTON_LMASK)}, {{T::MouseMove, 5, 8}}, {5, 8}, 0, start},
      {"motion outside the client area", {Motion(-4, 500, 0)}, {{T::MouseMove, -4, 500}}, {-4, 500}, 0, start},
      {"wheel away from the user", {Wheel(0, 1, SDL_MOUSEWHEEL_NORMAL)}, {{T::MouseWheel, 1, 0}}, {-4, 500}, 1, start},
      {"wheel towards the user by three",
       {Wheel(0, -3, SDL_MOUSEWHEEL_NORMAL)},
       {{T::MouseWheel, -1, 0}},
       {-4, 500},
       0,
       start},
      {"flipped wheel, towards the user",
       {Wheel(0, 2, SDL_MOUSEWHEEL_FLIPPED)},
       {{T::MouseWheel, -1, 0}},
       {-4, 500},
       -1,
       start},
      {"flipped wheel, away from the user",
       {Wheel(0, -1, SDL_MOUSEWHEEL_FLIPPED)},
       {{T::MouseWheel, 1, 0}},
       {-4, 500},
       0,
       start},
      {"wheel turned sideways only", {Wheel(2, 0, SDL_MOUSEWHEEL_NORMAL)}, {}, {-4, 500}, 0, start},
      {"window moved, then motion",
       {Moved(moved.x, moved.y), Motion(10, 20, 0)},
       {{T::Moved, moved.x, moved.y}, {T::MouseMove, 10, 20}},
       {10, 20},
       0,
       moved},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (SDL_Event e : c.events) ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    std::vector<Seen> seen;
    for (const platform::HostEvent& e : Poll()) {
      seen.push_back(e.type == T::MouseWheel ? Seen{e.type, e.wheel, 0} : Seen{e.type, e.x, e.y});
    }
    EXPECT_EQ(seen, c.seen);

    for (SDL_Event e : c.events) ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    SDL_Delay(2);
    PumpWindowMessages();
    int x = 0, y = 0;
    ASSERT_EQ(ReadMousePosition(&x, &y), 0);
    EXPECT_EQ(x, c.point.x);
    EXPECT_EQ(y, c.point.y);
    EXPECT_EQ(MainWindow().wheelCount, c.wheel);
    ASSERT_EQ(GetClientScreenRect(&client), 0);
    EXPECT_EQ(client.left, c.clientAt.x);
    EXPECT_EQ(client.top, c.clientAt.y);
  }
}

}  // namespace
