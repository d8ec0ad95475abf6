// Opening movies: the kinds of file that open with their size and handle,
// the files, paths and failed steps that are refused with their log lines,
// the full table, and a graph that cannot be made for a movie.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "engine/base/file_access.h"
#include "engine/base/file_layer.h"
#include "engine/graphics/ddraw/ddraw_device.h"
#include "engine/graphics/draw_screen_state.h"
#include "engine/graphics/graph_from_picture.h"
#include "engine/graphics/graph_handle.h"
#include "engine/movie/movie.h"
#include "engine/movie/movie_record.h"
#include "movie_fixture.h"
#include "platform/testing/fault_testing.h"

namespace {

using testsupport::MovieKind;
using testsupport::MovieRecipe;

// The line that closes a failed opening, whatever the cause; the line naming the cause comes
// before it.
constexpr char kOpenFailed[] = "ムービーファイルオープン処理時にエラーが発生しました";

class MovieOpenTest : public MovieTest {
 protected:
  // The log holds `first` and, after it, the closing line of a failed opening.
  void ExpectRefusalLogged(const std::string& first) {
    const std::string log = LogText();
    const size_t at = log.find(first);
    ASSERT_NE(at, std::string::npos) << first;
    // The search starts behind the cause, so a closing line logged earlier does not count.
    EXPECT_NE(log.find(kOpenFailed, at + first.size()), std::string::npos);
  }
};

TEST_F(MovieOpenTest, EachKindOpensWithItsSizeAsAGraph) {
  Start();
  struct Case {
    const char* name;
    MovieKind kind;
  } cases[] = {
      {"clip.avi", MovieKind::Mpeg4Avi},
      {"clip.mpg", MovieKind::Mpeg1Ps},
      {"clip.ogv", MovieKind::TheoraOgg},
      {"program-stream.bmp", MovieKind::Mpeg1Ps},  // taken by its content, not its name
  };
  bool first = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MovieRecipe recipe;
    recipe.kind = c.kind;
    // A kind that cannot be written is skipped only if it is the Ogg one; for the others the
    // assertion ends the test.
    if (!testsupport::WriteMovieFile(dir().file(c.name), recipe)) {
      ASSERT_EQ(c.kind, MovieKind::TheoraOgg) << "only the Ogg encoders may be missing";
      continue;
    }
    int width = 0;
    int height = 0;
    const int movie = OpenMovieToGraph(c.name, &width, &height, MovieSurfaceStream);
    // Only the first handle has a known value: 3 in the type bits from bit 27 up, with check value
    // 0 and slot 0. Later openings take the same slot with another check value.
    if (first) {
      EXPECT_EQ(movie, 0x18000000);
    }
    first = false;
    ASSERT_NE(movie, -1);
    EXPECT_EQ(width, 160);
    EXPECT_EQ(height, 120);
    EXPECT_EQ(CloseMovie(movie), 0);

    const int graph = LoadGraphDefault(c.name);
    ASSERT_NE(graph, -1);
    int w = 0;
    int h = 0;
    QueryGraphSize(graph, &w, &h);
    EXPECT_EQ(w, 160);
    EXPECT_EQ(h, 120);
    ASSERT_NE(MovieOf(graph), nullptr);
    // Deleting the graph must also close the movie that was opened for it, which the count of 0
    // confirms.
    EXPECT_EQ(DeleteGraphHandle(graph, 0), 0);
    EXPECT_EQ(MovieTable().count, 0);
  }
}

TEST_F(MovieOpenTest, FilesPathsAndFailedStepsAreRefusedWithTheirLogLines) {
  Start();
  Movie("clip.avi");
  Movie("clip.mpg", MovieRecipe{MovieKind::Mpeg1Ps});
  testsupport::WriteFileBytes(dir().file("notes.txt"), "not a picture and not a movie\n");
  testsupport::WriteFileBytes(dir().file("notes.dat"), std::string(4000, 'x'));
  testsupport::WriteFileBytes(dir().file("sound.wav"), testsupport::EmptyWaveFile());
  // The explicit length keeps the zero bytes, at which a plain C string would end.
  testsupport::WriteFileBytes(dir().file("cut.bmp"), std::string("BM\x36\x10\x00\x00\x00\x00", 8));
  // Real movies at relative paths of 259 and 260 bytes: a folder of 200
  // characters and a file name of 54 or 55 (one name may not pass 255).
  const std::string folder(200, 'd');
  ASSERT_EQ(mkdir(dir().file(folder).c_str(), 0755), 0);
  // 200 + 1 + 54 + 4 = 259 bytes; one more 'm' makes 260, the first length that is refused.
  const std::string fitting = folder + "/" + std::string(54, 'm') + ".avi";
  const std::string longPath = folder + "/" + std::string(55, 'm') + ".avi";
  ASSERT_EQ(fitting.size(), 259u);
  ASSERT_EQ(longPath.size(), 260u);
  Movie(fitting);
  Movie(longPath);

  // The "concat:" and "subfile:" paths are FFmpeg protocol syntax naming movies that do exist
  // here. They must be refused like any missing file, which shows that such prefixes are not
  // followed.
  struct Case {
    const char* what;
    std::string path;
    int mode;
    const char* fault;  // injected for every call
    std::string logged;
  } cases[] = {
      {"a text file", "notes.txt", 0, nullptr, "ファイル:notes.txt が開けませんでした、終了します"},
      {"a text file named .dat", "notes.dat", 0, nullptr, "ファイル:notes.dat が開けませんでした、終了します"},
      {"a WAV", "sound.wav", 0, nullptr, "ファイル:sound.wav が開けませんでした、終了します"},
      {"a truncated BMP", "cut.bmp", 0, nullptr, "ファイル:cut.bmp が開けませんでした、終了します"},
      {"a concatenation", "concat:clip.avi|clip.mpg", 0, nullptr,
       "ファイル:concat:clip.avi|clip.mpg が開けませんでした、終了します"},
      {"a part of a file", "subfile:,,start,0,end,0,,:clip.avi", 0, nullptr,
       "ファイル:subfile:,,start,0,end,0,,:clip.avi が開けませんでした、終了します"},
      {"a 260-byte path", longPath, 0, nullptr, "ファイル:" + longPath + " が開けませんでした、終了します"},
      {"the open fails", "clip.avi", 0, "movie.open", "ファイル:clip.avi が開けませんでした、終了します"},
      {"the sound renderer fails", "clip.avi", 0, "movie.audio",
       "デフォルトサウンドレンダラを追加できませんでした！\n"},
      {"the sample surface fails", "clip.avi", 2, "movie.sampleSurface",
       "DirectDrawSurface オブジェクトの作成に失敗しました"},
      {"both samples fail", "clip.avi", 2, "movie.createSample", "ストリームサンプルを作成できませんでした！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The fault has to last for the whole opening: failing just once, the sample creation would
    // fall back to the stream's own format and the movie would open.
    if (c.fault != nullptr) platform::fault::inject(c.fault, platform::fault::Mode::Always);
    // A value no movie has, to show that a refused opening leaves the caller's width untouched.
    int width = -7;
    EXPECT_EQ(OpenMovieToGraph(c.path.c_str(), &width, nullptr, c.mode), -1);
    platform::fault::clearAll();
    EXPECT_EQ(width, -7);
    ExpectRefusalLogged(c.logged);
    EXPECT_EQ(MovieTable().count, 0);
  }
  // The slots stayed free: the next movie takes slot 0.  The longest path
  // that fits the record opens.
  const int movie = OpenMovieToGraph(fitting.c_str(), nullptr, nullptr, 0);
  EXPECT_EQ(EngineHandleSlot(movie), 0);
  // The record must hold all 259 bytes of the path, not a shortened copy.
  EXPECT_EQ(GetMovieRecord(movie)->fileName, fitting);
}

TEST_F(MovieOpenTest, AFrameSizeOfZeroOrAboveTheLimitIsRefusedInEveryMode) {
  Start();
  // AVIs whose headers claim 16000 x 16000 over a 160 x 120 stream, or 0 x 0.
  MovieRecipe recipe;
  recipe.frames = 3;
  // With no sound stream, the "strf" found below belongs to the video.
  recipe.sound = false;
  Movie("small.avi", recipe);
  const std::string bytes = testsupport::ReadFileBytes(dir().file("small.avi"));
  auto patch = [](std::string& b, size_t at, uint32_t v) {
    // Writes the value with its low byte first, as AVI stores it: 16000 is 0x3E80 and becomes 80
    // 3E 00 00.
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
  };
  const size_t avih = bytes.find("avih");
  const size_t strf = bytes.find("strf");
  const size_t movi = bytes.find("movi");
  ASSERT_NE(avih, std::string::npos);
  ASSERT_NE(strf, std::string::npos);
  ASSERT_NE(movi, std::string::npos);
  // The huge one keeps its frames; the empty one has none that could tell
  // the decoder another size.
  std::string huge = bytes;
  // Keeps everything up to and including the "movi" tag, and so drops the frames behind it.
  std::string zero = bytes.substr(0, movi + 4);
  // The pairs hold pointers, so that the patches change the two strings themselves and not copies.
  for (auto [b, v] : {std::pair{&huge, 16000u}, std::pair{&zero, 0u}}) {
    // The 8 skips a chunk's tag and length. Width and height then lie at 32 and 36 in the main
    // header, and at 4 and 8 in the stream's bitmap header. Both headers are patched so that they
    // agree.
    patch(*b, avih + 8 + 32, v);
    patch(*b, avih + 8 + 36, v);
    patch(*b, strf + 8 + 4, v);
    patch(*b, strf + 8 + 8, v);
  }
  testsupport::WriteFileBytes(dir().file("huge.avi"), huge);
  testsupport::WriteFileBytes(dir().file("zero.avi"), zero);
  for (const char* name : {"huge.avi", "zero.avi"}) {
    for (int mode : {0, 1, 2}) {
      SCOPED_TRACE(std::string(name) + " mode " + std::to_string(mode));
      EXPECT_EQ(OpenMovieToGraph(name, nullptr, nullptr, mode), -1);
      ExpectRefusalLogged("動画ファイルではない可能性があります！");
    }
  }
  EXPECT_EQ(MovieTable().count, 0);
}

TEST_F(MovieOpenTest, ARefusedMadeSampleFallsBackToTheStreamsOwn) {
  Start(16);
  Movie("clip.avi");
  // Fails only the first attempt, the 24-bit sample that was asked for; the second attempt, in the
  // stream's own format, goes through.
  platform::fault::inject("movie.createSample", platform::fault::Mode::Once);
  const int movie = OpenMovieToGraph("clip.avi", nullptr, nullptr, MovieSurfaceRgb24);
  ASSERT_NE(movie, -1);
  EXPECT_EQ(GetMovieSurfaceMode(movie), MovieSurfaceStream);
  // The stream's own format follows the 16-bit desktop chosen in Start.
  EXPECT_EQ(GetMovieRecord(movie)->sampleFormat.bitsPerPixel, 16);

  // Without the fault the 24-bit sample is kept; overlays settle into it.
  for (int asked : {MovieSurfaceRgb24, MovieSurfaceOverlay}) {
    const int m = OpenMovieToGraph("clip.avi", nullptr, nullptr, asked);
    ASSERT_NE(m, -1);
    EXPECT_EQ(GetMovieSurfaceMode(m), MovieSurfaceRgb24);
    EXPECT_EQ(GetMovieRecord(m)->sampleFormat.bitsPerPixel, 24);
    EXPECT_EQ(GetMovieRecord(m)->sampleFormat.redMask, 0xFF0000u);
  }
}

TEST_F(MovieOpenTest, AFullTableRefusesSilentlyAndAClosedSlotIsTakenAgain) {
  Start();
  Movie("clip.avi");
  std::vector<int> movies;
  for (int i = 0; i < kMovieMax; ++i) {
    movies.push_back(OpenMovieToGraph("clip.avi", nullptr, nullptr, 0));
    ASSERT_NE(movies.back(), -1) << i;
  }
  // The log's length is compared around the refused call, because a full table is reported by the
  // return value alone.
  const size_t logged = LogText().size();
  EXPECT_EQ(OpenMovieToGraph("clip.avi", nullptr, nullptr, 0), -1);
  EXPECT_EQ(LogText().size(), logged);

  EXPECT_EQ(CloseMovie(movies[37]), 0);
  EXPECT_EQ(GetMovieRecord(movies[37]), nullptr);
  const int again = OpenMovieToGraph("clip.avi", nullptr, nullptr, 0);
  // Slot 37 is the only free one, so the new movie has to land there.
  EXPECT_EQ(EngineHandleSlot(again), 37);
  EXPECT_NE(again, movies[37]);  // a new check value
  // The handles are taken from the table and not from movies, whose entry 37 is stale since that
  // slot was reused.
  for (int slot = 0; slot < kMovieMax; ++slot) EXPECT_EQ(CloseMovie(MovieTable().HandleAt(slot)), 0);
  EXPECT_EQ(MovieTable().count, 0);
}

TEST_F(MovieOpenTest, HandlesThatAreNotLiveMoviesAndGraphsWithoutOne) {
  Start();
  Movie("clip.avi");
  const int movie = OpenMovieToGraph("clip.avi", nullptr, nullptr, 0);
  ASSERT_NE(movie, -1);
  const int slotOf = EngineHandleSlot(movie);
  // Each value spoils one thing: no handle at all, the top bit set, another type in bits 27 to 30,
  // slot 100 where no movie was opened, and a check value one too high.
  for (int handle :
       {-1, movie | (1 << 31), (movie & ~(0xF << 27)) | (1 << 27), movie - slotOf + 100, movie + (1 << 16)}) {
    EXPECT_EQ(GetMovieRecord(handle), nullptr) << std::hex << handle;
    EXPECT_EQ(CloseMovie(handle), -1) << std::hex << handle;
  }
  // None of the refused closings may have touched the live movie.
  EXPECT_NE(GetMovieRecord(movie), nullptr);

  const int plain = CreateGraphHandle(8, 8, 0, 0);
  for (auto* operation : {UpdateGraphMovie, PlayGraphMovie, PauseGraphMovie, CloseGraphMovie}) {
    // A graph without a movie is no error: the four operations do nothing and report success.
    EXPECT_EQ(operation(plain), 0);
  }
  GetGraphRecord(plain)->movieHandle = movie + (1 << 16);  // a stale movie
  for (auto* operation : {UpdateGraphMovie, PlayGraphMovie, PauseGraphMovie, CloseGraphMovie}) {
    EXPECT_EQ(operation(plain), -1);
  }
  // Takes the stale handle off again, so that deleting the graph finds no movie to close.
  GetGraphRecord(plain)->movieHandle = -1;
  DeleteGraphHandle(plain, 0);
  for (auto* operation : {UpdateGraphMovie, PlayGraphMovie, PauseGraphMovie, CloseGraphMovie}) {
    EXPECT_EQ(operation(plain), -1);  // a stale graph
  }
}

// The second close of a file (the movie path's look at the file, after the
// picture loaders' own) locks the back screen, so that no graph can be made
// for the movie that opens next.
int g_closes = 0;
// Does the real close first and passes on its result, so the loaders notice nothing. Testing for
// exactly 2 locks the screen once, however many closes follow.
int CloseThenLockTheScreen(void* file) {
  const int result = Win32FileClose(file);
  if (++g_closes == 2) LockBmpData(kBackScreen, nullptr, nullptr);
  return result;
}

TEST_F(MovieOpenTest, AMovieWhoseGraphCannotBeMadeIsClosed) {
  Start();
  Movie("clip.avi");
  // Only the close function is replaced. The order must match the fields of FileAccessTable, since
  // the entries are assigned by position.
  FileAccessTable locking{Win32FileOpen, CloseThenLockTheScreen, Win32FileTell, Win32FileSeek, Win32FileRead,
                          Win32FileEof,  Win32FileIdle,          Win32SetDir,   Win32GetDir};
  SetFileAccessFuncs(&locking);
  // The counter is global and has to start at 0 for the second close to be the intended one.
  g_closes = 0;
  EXPECT_EQ(LoadGraphDefault("clip.avi"), -1);
  // The table is a local variable, so it must be out of use before the test returns. The lock is
  // undone next, as the back screen is still needed by the shutdown.
  SetFileAccessFuncs(nullptr);
  UnlockBmpData(kBackScreen);
  EXPECT_TRUE(LogHas("右記のグラフィックファイルの格納用グラフィック領域の作成に失敗しました：clip.avi"));
  EXPECT_EQ(MovieTable().count, 0);
}

}  // namespace
