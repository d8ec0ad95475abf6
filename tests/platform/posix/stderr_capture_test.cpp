#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/posix/stderr_capture.h"

namespace {

// Both ways a library writes (the C stream and the descriptor) are held back
// and handed over in order; afterwards standard error is the real one again,
// and a capture that is not released passes what it held on.
TEST(StandardErrorCaptureTest, HoldsBackWhatIsWrittenUntilReleased) {
  testing::internal::CaptureStderr();
  {
    platform::StandardErrorCapture quiet;
    std::fprintf(stderr, "one\n");
    ASSERT_EQ(write(STDERR_FILENO, "two\n", 4), 4);
    EXPECT_EQ(quiet.release(), "one\ntwo\n");
    EXPECT_EQ(quiet.release(), "");
    std::fprintf(stderr, "after\n");
  }
  {
    platform::StandardErrorCapture passedOn;
    std::fprintf(stderr, "kept\n");
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "after\nkept\n");
}

}  // namespace
