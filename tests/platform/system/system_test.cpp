/*
 * Checks what the platform layer reports about the machine, which probe steps it offers and how it
 * counts COM starts, first as things are and then with faults injected by name. A refused query
 * shows as empty or zero facts, a refused probe step as false and a refused COM start as -1. The
 * injected faults outlive the call they are meant for, so the fixture clears them after each test.
 */
#include "platform/system.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/com.h"
#include "platform/testing/fault_testing.h"

namespace {

using platform::system::ProbeStep;

class SystemTest : public ::testing::Test {
 protected:
  // Runs also when an ASSERT has left the test early, so an Always fault cannot reach the next
  // test.
  void TearDown() override { platform::fault::clearAll(); }
};

TEST_F(SystemTest, ProcessorFactsOfThisMachine) {
  const platform::system::ProcessorInfo cpu = platform::system::processorInfo();
#if defined(__x86_64__)
  EXPECT_TRUE(cpu.hasCpuid);
  EXPECT_EQ(std::strlen(cpu.vendor), 12u);
  EXPECT_TRUE(cpu.mmx);  // every x86-64 processor has it
  EXPECT_TRUE(cpu.timeStampCounter);
  EXPECT_LE(std::strlen(cpu.name), 48u);
  const uint64_t first = platform::system::readTimeStampCounter();
  const uint64_t second = platform::system::readTimeStampCounter();
  EXPECT_GT(first, 0u);
  // Two reads close together may give the same value, so equality passes.
  EXPECT_GE(second, first);
#else
  EXPECT_FALSE(cpu.hasCpuid);
#endif
}

TEST_F(SystemTest, WithoutCpuidNoProcessorFactIsReported) {
  platform::fault::inject("system.cpuid", platform::fault::Mode::Always);
  const platform::system::ProcessorInfo cpu = platform::system::processorInfo();
  EXPECT_FALSE(cpu.hasCpuid);
  EXPECT_FALSE(cpu.hasName);
  EXPECT_FALSE(cpu.timeStampCounter);
  EXPECT_FALSE(cpu.mmx);
  EXPECT_STREQ(cpu.vendor, "");
}

TEST_F(SystemTest, SystemAndMemoryFacts) {
  const platform::system::OsInfo os = platform::system::osInfo();
  EXPECT_EQ(os.sysname, "Linux");
  EXPECT_FALSE(os.release.empty());
  EXPECT_GE(os.buildNumber, 0);

  const platform::system::MemoryInfo memory = platform::system::memoryInfo();
  EXPECT_GT(memory.totalBytes, 0u);
  EXPECT_GT(memory.availableBytes, 0u);
  EXPECT_LE(memory.availableBytes, memory.totalBytes);

  platform::fault::inject("system.uname", platform::fault::Mode::Once);
  EXPECT_TRUE(platform::system::osInfo().sysname.empty());
  platform::fault::inject("system.memory", platform::fault::Mode::Once);
  EXPECT_EQ(platform::system::memoryInfo().totalBytes, 0u);
}

// The answer expected of a probe with no fault injected: two steps are refused even then.
bool Offered(ProbeStep step) { return step != ProbeStep::Device8Library && step != ProbeStep::NetHelperLibrary; }

TEST_F(SystemTest, ProbeOffersLevelSevenAndEachStepCanBeRefusedAlone) {
  for (int i = 0; i < platform::system::kProbeStepCount; ++i) {
    EXPECT_EQ(platform::system::probe(static_cast<ProbeStep>(i)), Offered(static_cast<ProbeStep>(i)));
  }
  // Each round refuses step i alone and asks for all steps again, so a fault name shared by two
  // steps would show as a second refusal.
  for (int i = 0; i < platform::system::kProbeStepCount; ++i) {
    const char* name = platform::system::probeFaultName(static_cast<ProbeStep>(i));
    SCOPED_TRACE(name);
    platform::fault::inject(name, platform::fault::Mode::Always);
    for (int j = 0; j < platform::system::kProbeStepCount; ++j) {
      const auto step = static_cast<ProbeStep>(j);
      EXPECT_EQ(platform::system::probe(step), j != i && Offered(step)) << "step " << j;
    }
    // Without this the Always faults would pile up and later rounds would find the earlier steps
    // refused too.
    platform::fault::clear(name);
  }
}

TEST_F(SystemTest, ComStartsAndStopsInPairs) {
  // Counted from here, as COM may already have been started in this process.
  const int before = platform::com::startCount();
  ASSERT_EQ(platform::com::initialize(), 0);
  ASSERT_EQ(platform::com::initialize(), 0);
  EXPECT_EQ(platform::com::startCount(), before + 2);

  platform::fault::inject("com.initialize", platform::fault::Mode::Once);
  EXPECT_EQ(platform::com::initialize(), -1);
  // A failed start adds nothing to the count, so just the two successful ones are paired off
  // below.
  EXPECT_EQ(platform::com::startCount(), before + 2);

  EXPECT_EQ(platform::com::uninitialize(), 0);
  EXPECT_EQ(platform::com::uninitialize(), 0);
  EXPECT_EQ(platform::com::startCount(), before);
  // One stop too many fails only when the count is 0; with earlier starts it would take one of
  // theirs away.
  if (before == 0) {
    EXPECT_EQ(platform::com::uninitialize(), -1);
  }
}

}  // namespace
