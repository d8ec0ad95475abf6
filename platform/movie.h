// Movies: a movie file opened through the layer's files, its video frames
// decoded and converted into a sample surface as the stream clock reaches
// them, and its first sound stream played through a buffer of the sound
// device.  Everything runs on the engine's thread: the stream clock is the
// layer clock while the movie runs (paused time left out) plus the point it
// was sought to, and a frame is decoded when an update or a poll finds it due.
//
// Only container formats from a fixed list are taken, recognised by their
// content (never by the name of the file), and a container may not open
// further files or addresses.  The sound is topped up by `serviceAll`, which
// the window layer runs where it collects host events, and by every call
// on a movie.
//
// Faults: "movie.open", "movie.sampleSurface", "movie.createSample",
// "movie.audio", "movie.update".
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace platform {

class Display;
class Surface;
namespace audio {
struct Device;
}

namespace movie {

// Time of a stream in 100 ns units.
constexpr int64_t kUnitsPerSecond = 10000000;
// Largest frame width and height taken.
constexpr int kMaxFrameSide = 4096;

enum class OpenResult {
  Ok,
  CannotOpen,    // unreadable, a format not taken, no video stream or no decoder for it
  BadFrameSize,  // a frame width or height of 0 or above kMaxFrameSide
};

enum class UpdateResult {
  Ok,       // the frame due now is in the sample
  Pending,  // the next frame is not due yet
  End,      // the last frame was shown for its time
  Error,
};

class Movie {
 public:
  // Opens a movie from a Shift-JIS path; null, with the reason in *result,
  // when it cannot be played.  A new movie is paused at time 0.
  static std::unique_ptr<Movie> open(std::string_view sjisPath, OpenResult* result);
  ~Movie();
  Movie(const Movie&) = delete;
  Movie& operator=(const Movie&) = delete;

  // The frame size the file declares.
  int width() const;
  int height() const;
  // The time of one frame from the stream's frame rate, and the length of
  // the movie (0 when the file does not tell).
  int64_t frameTime() const;
  int64_t duration() const;

  // Plays the first sound stream through a buffer on `device`, 16-bit stereo
  // at the stream's own rate.  A null device, a file without sound or a sound
  // that cannot be decoded leave the movie silent and answer true; false
  // when the device refuses the buffer.
  bool attachSound(audio::Device* device);
  bool hasSound() const;

  // A surface of the frame size in system memory, 24-bit RGB (red 0xFF0000,
  // green 0xFF00, blue 0xFF), made on the display; null when refused.  The
  // caller holds one reference.
  Surface* createRgb24Surface(Display& display);
  // Makes the sample the frames are converted into: `surface` (the movie
  // takes a reference of its own), or with null a surface of the movie's own
  // in the display's screen format at 16 or 32 bits, else 24-bit RGB.  False
  // when refused or when the surface is not of the frame size or of a format
  // the frames convert into.
  bool createSample(Display& display, Surface* surface);
  // The sample surface, or null before `createSample`.
  Surface* sample() const;

  // The stream clock.
  void run();
  void pause();
  bool running() const;
  int64_t time() const;
  // Moves the stream to `time`: the next update delivers the frame shown
  // then.  False when the file cannot be sought (the clock moves all the same).
  bool seek(int64_t time);

  // Brings the sample up to the stream time: of the frames already due only
  // the newest is converted, the older ones are decoded and dropped.
  UpdateResult update();
  // True once the next frame is due (it is converted then) or the movie's
  // end has come; the engine's stand-in for a finished asynchronous update.
  bool poll();

  // The state behind a movie, kept in the implementation.
  struct Impl;

 private:
  explicit Movie(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Tops up the sound of every open movie.
void serviceAll();

// Every movie playing on the device falls silent: the device is going away.
void forgetSoundDevice(audio::Device* device);

}  // namespace movie
}  // namespace platform
