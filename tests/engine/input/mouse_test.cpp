/*
 * Sends the engine window and mouse events through Mouse, then compares the cursor point and
 * button mask it reads back with what those events imply.
 */
#include "input_fixture.h"

namespace {

using MouseTest = InputTest;

Point ReadPosition() {
  // An unlikely start value makes a coordinate that the read leaves unwritten fail the comparison.
  Point p{123456, 123456};
  ReadMousePosition(&p.x, &p.y);
  return p;
}

TEST_F(MouseTest, PositionIsRelativeToTheClientAreaWithoutClamping) {
  Start();
  using T = platform::HostEvent::Type;
  struct Case {
    int x;
    int y;
  };
  const Case cases[] = {{0, 0}, {599, 449}, {-5, -7}, {700, 500}, {-300, 1000}};
  for (const Case& c : cases) {
    Mouse(T::MouseMove, c.x, c.y);
    EXPECT_EQ(ReadPosition(), (Point{c.x, c.y})) << c.x << "," << c.y;
  }
  // A null y pointer is accepted, and x still gets the -300 of the last case.
  int x = 0;
  EXPECT_EQ(ReadMousePosition(&x, nullptr), 0);
  EXPECT_EQ(x, -300);
}

TEST_F(MouseTest, PositionStaysRightAfterTheWindowMoved) {
  Start();
  using T = platform::HostEvent::Type;
  Rect before = MainWindow().clientRect;
  Mouse(T::Moved, before.left + 40, before.top - 30);
  ASSERT_EQ(MainWindow().clientRect.left, before.left + 40);
  Mouse(T::MouseMove, 10, 20);
  EXPECT_EQ(ReadPosition(), (Point{10, 20}));
}

TEST_F(MouseTest, ButtonsAreLevelsInTheirOwnBits) {
  Start();
  using T = platform::HostEvent::Type;
  struct Step {
    T type;
    int button;  // 0 left, 1 right, 2 middle
    int expected;
  };
  // The bits add up: left 1, right 2 and middle 4 give 7, and releasing left leaves 6.
  const Step steps[] = {
      {T::MouseButtonDown, 0, 1}, {T::MouseMove, 0, 1},     {T::MouseButtonDown, 1, 3}, {T::MouseButtonDown, 2, 7},
      {T::MouseButtonUp, 0, 6},   {T::MouseButtonUp, 2, 2}, {T::MouseButtonUp, 1, 0},
  };
  for (const Step& s : steps) {
    Mouse(s.type, 5, 5, s.button);
    EXPECT_EQ(ReadMouseButtons(), s.expected);
    EXPECT_EQ(ReadMouseButtons(), s.expected);  // held over several reads
  }
}

}  // namespace
