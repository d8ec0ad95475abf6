// What a picture may cost: small files that claim huge pictures are refused
// before any pixel memory is taken, a progressive JPEG stops after a bounded
// number of scans, and the picture libraries' messages reach the log, never
// the terminal.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/app_log.h"
#include "engine/graphics/loaders/image_loaders.h"
#include "engine/graphics/loaders/loader_stream.h"
#include "engine/graphics/picture_load.h"
#include "support/engine_fixture.h"
#include "support/picture_files.h"

namespace {

using namespace testsupport;

class PictureCostTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    EnableLog();
    std::strncpy(AppLog().logDirectory, dir().path().c_str(), sizeof AppLog().logDirectory - 1);
    ResetAppLogFile();
    InitStreamFunctionSets();
  }
};

int64_t PeakMemoryBytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return int64_t{usage.ru_maxrss} * 1024;
}

void PutBe16(std::string* bytes, size_t at, uint32_t v) {
  (*bytes)[at] = static_cast<char>(v >> 8);
  (*bytes)[at + 1] = static_cast<char>(v);
}

// A JPEG whose frame header claims another size.
std::string ResizedJpeg(std::string jpeg, int width, int height) {
  for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
    const auto marker = static_cast<uint8_t>(jpeg[i + 1]);
    if (static_cast<uint8_t>(jpeg[i]) == 0xFF && (marker == 0xC0 || marker == 0xC2)) {
      PutBe16(&jpeg, i + 5, static_cast<uint32_t>(height));
      PutBe16(&jpeg, i + 7, static_cast<uint32_t>(width));
      return jpeg;
    }
  }
  return {};
}

uint32_t Crc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFF;
  for (char c : bytes) {
    crc ^= static_cast<uint8_t>(c);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// A PNG whose header chunk claims another size, with its checksum made good.
std::string ResizedPng(std::string png, uint32_t width, uint32_t height) {
  for (int i = 0; i < 4; ++i) {
    png[16 + i] = static_cast<char>(width >> (24 - 8 * i));
    png[20 + i] = static_cast<char>(height >> (24 - 8 * i));
  }
  const uint32_t crc = Crc32(png.substr(12, 17));
  for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
  return png;
}

BmpLayout RunLengthBomb(int bits, int width, int height) {
  BmpLayout l;
  l.width = width;
  l.height = height;
  l.bits = bits;
  l.compression = bits == 4 ? 2 : 1;
  l.palette.assign(static_cast<size_t>(1) << bits, 0x204060);
  l.pixels = std::string("\x00\x01", 2);  // the end of the picture at once
  l.imageSize = 2;
  return l;
}

TEST_F(PictureCostTest, PicturesOverThePixelLimitAreRefusedBeforeAnyPixelMemory) {
  struct Case {
    const char* what;
    ImageLoader loader;
    std::string file;
    const char* size;
  };
  const std::string rgb(8 * 8 * 3, '\x40');
  const Case cases[] = {
      {"run-length 4-bit bitmap", LoadBmpImage, BmpFile(RunLengthBomb(4, 16384, 16384)), "16384 x 16384"},
      {"run-length 8-bit bitmap", LoadBmpImage, BmpFile(RunLengthBomb(8, 16384, 16384)), "16384 x 16384"},
      {"one row over the limit", LoadBmpImage, BmpFile(RunLengthBomb(8, 8192, 8193)), "8192 x 8193"},
      {"baseline JPEG", LoadJpegImage, ResizedJpeg(JpegFile(8, 8, 3, rgb), 16384, 16384), "16384 x 16384"},
      {"progressive JPEG", LoadJpegImage,
       ResizedJpeg(JpegFile(8, 8, 3, rgb, 90, JpegCoding::Progressive), 16384, 16384), "16384 x 16384"},
      {"PNG", LoadPngImage, ResizedPng(PngFile(1, 1, 2, 8, {"abc"}), 16384, 16384), "16384 x 16384"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int64_t peak = PeakMemoryBytes();
    GraphImage image{};
    EXPECT_EQ(LoadPictureBytes(c.loader, c.file, &image), -1);
    EXPECT_LT(PeakMemoryBytes() - peak, kMaxPicturePixels);
    const std::string line = std::string("画像のサイズ ") + c.size + " は大きすぎます(上限 67108864 画素)";
    const std::vector<std::string> log = LogLinesWithoutStamps(LogText());
    EXPECT_NE(std::find(log.begin(), log.end(), line), log.end());
  }
}

TEST_F(PictureCostTest, AProgressiveJpegOfTooManyScansIsRefused) {
  std::string rgb;
  for (int i = 0; i < 16 * 16 * 3; ++i) rgb.push_back(static_cast<char>(i * 7));
  GraphImage image{};
  ASSERT_EQ(LoadPictureBytes(LoadJpegImage, JpegFile(16, 16, 3, rgb, 90, JpegCoding::Progressive), &image), 0);
  FreeGraphImagePixels(&image);
  // One scan for every coefficient of every component: 190 scans.
  EXPECT_EQ(LoadPictureBytes(LoadJpegImage, JpegFile(16, 16, 3, rgb, 90, JpegCoding::ScanPerCoefficient), &image), -1);
  EXPECT_EQ(image.pixels, nullptr);
  EXPECT_NE(LogText().find("JPEG のスキャン数が 100 を超えています\n"), std::string::npos);
}

TEST_F(PictureCostTest, LibraryMessagesGoToTheLogAndNeverToTheTerminal) {
  const std::string bmp = BmpFile(BmpLayout{});
  const std::string jpeg = JpegFile(8, 8, 1, std::string(64, '\x20'));
  const std::string png = PngFile(1, 1, 0, 8, {"a"});
  // Logged lines are also written to the debug output; the game runs with
  // the log off, so the terminal stays quiet.
  EnableAppLog(0);
  testing::internal::CaptureStderr();
  for (const std::string& file : {bmp, jpeg.substr(0, jpeg.size() / 2), png.substr(0, 40)}) {
    GraphImage image{};
    ReadGraphImage(nullptr, file.data(), static_cast<int>(file.size()), 1, &image, 0);
    FreeGraphImagePixels(&image);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  // With the log on, a broken JPEG or PNG says what the library found; a
  // picture of another kind is never shown to those libraries.
  EnableAppLog(1);
  for (const std::string& file : {bmp, jpeg.substr(0, jpeg.size() / 2), png.substr(0, 40)}) {
    GraphImage image{};
    ReadGraphImage(nullptr, file.data(), static_cast<int>(file.size()), 1, &image, 0);
    FreeGraphImagePixels(&image);
  }
  const std::string log = LogText();
  EXPECT_NE(log.find("JPEG の読み込みで問題がありました：Premature end of JPEG file\n"), std::string::npos) << log;
  EXPECT_NE(log.find("PNG の読み込みに失敗しました：Read Error\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("Not a JPEG"), std::string::npos);
  EXPECT_EQ(log.find("Not a PNG"), std::string::npos);
}

}  // namespace
