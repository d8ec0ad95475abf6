// The interfaces of a media player, as the engine's media graph holds them:
// each one is released by its holder, and a player made of them tells its
// events, pauses, runs, rewinds, hides its video and notifies a window.  The
// layer makes no such player; the engine's media graph only ends, pauses,
// runs and services one that is given to it.
#pragma once

#include <cstdint>

#include "platform/messages.h"

namespace platform::media {

// Any interface of the player.
class Interface {
 public:
  virtual void release() = 0;

 protected:
  ~Interface() = default;
};

class Control : public Interface {
 public:
  virtual void pause() = 0;
  virtual void run() = 0;

 protected:
  ~Control() = default;
};

class Seeking : public Interface {
 public:
  // Back to the start; the stop position stays where it is.
  virtual void rewind() = 0;

 protected:
  ~Seeking() = default;
};

class VideoWindow : public Interface {
 public:
  virtual void hide() = 0;

 protected:
  ~VideoWindow() = default;
};

struct Event {
  int32_t code = 0;
  intptr_t param1 = 0;
  intptr_t param2 = 0;
};

// Event codes that end the media.
namespace event {
constexpr int32_t Complete = 1;
constexpr int32_t UserAbort = 2;
constexpr int32_t ErrorAbort = 3;
constexpr int32_t StreamErrorStopped = 6;
constexpr int32_t StreamErrorStillPlaying = 7;
constexpr int32_t ErrorStillPlaying = 8;
constexpr int32_t EndOfSegment = 0x1C;
}  // namespace event

class Events : public Interface {
 public:
  // The next event, waiting up to `timeoutMs`; false when none came.
  virtual bool next(int timeoutMs, Event* out) = 0;
  virtual void freeParams(const Event& event) = 0;
  // Posts `message` to the window whenever an event is queued (kNoWindow
  // and 0: no more notices).
  virtual void notifyWindow(WindowHandle window, uint32_t message) = 0;

 protected:
  ~Events() = default;
};

}  // namespace platform::media
