// The media graph's end, its event handling for window message 0x522, and its
// pause and run with the main window's activation.
#include "engine/movie/media_graph.h"

#include "engine/movie/movie.h"

namespace {

// Events taken per message, and the wait for each.
constexpr int kEventTries = 10;
constexpr int kEventWaitMs = 1;

MediaGraphState g_mediaGraph;

bool IsEndingEvent(int32_t code) {
  namespace event = platform::media::event;
  switch (code) {
    case event::Complete:
    case event::UserAbort:
    case event::ErrorAbort:
    case event::StreamErrorStopped:
    case event::StreamErrorStillPlaying:
    case event::ErrorStillPlaying:
    case event::EndOfSegment:
      return true;
    default:
      return false;
  }
}

template <typename T>
void Release(T*& held) {
  if (held == nullptr) return;
  held->release();
  held = nullptr;
}

bool WholeGraphPresent() {
  const MediaGraphState& m = g_mediaGraph;
  return m.graph != nullptr && m.events != nullptr && m.control != nullptr && m.seeking != nullptr &&
         m.videoWindow != nullptr;
}

}  // namespace

MediaGraphState& MediaGraph() { return g_mediaGraph; }

int ReleaseMediaGraph() {
  MediaGraphState& m = g_mediaGraph;
  // The layer has no timers of its own, so a timer that belongs to the graph
  // needs nothing more than its event notices stopped.
  if (m.timerActive && m.events != nullptr) m.events->notifyWindow(platform::kNoWindow, 0);
  if (m.videoWindow != nullptr) m.videoWindow->hide();
  Release(m.seeking);
  Release(m.further1);
  Release(m.control);
  Release(m.videoWindow);
  Release(m.graph);
  Release(m.events);
  Release(m.further2);
  m.timerActive = 0;
  return 0;
}

int HandleMediaGraphEvent() {
  MediaGraphState& m = g_mediaGraph;
  if (m.events == nullptr) return 0;
  for (int tries = 0; tries < kEventTries; ++tries) {
    platform::media::Event e;
    if (!m.events->next(kEventWaitMs, &e)) continue;
    m.events->freeParams(e);
    if (!IsEndingEvent(e.code)) continue;
    if (m.playType == kMediaGraphPlayLoop) {
      if (m.seeking != nullptr) m.seeking->rewind();
    } else {
      ReleaseMediaGraph();
    }
    return 0;
  }
  return 0;
}

int PauseMediaGraph() {
  if (WholeGraphPresent()) g_mediaGraph.control->pause();
  return 0;
}

int RunMediaGraph() {
  if (WholeGraphPresent()) g_mediaGraph.control->run();
  return 0;
}

int StopMediaGraph() { return ReleaseMediaGraph(); }

int EndMediaGraph() {
  ReleaseMediaGraph();
  return 1;
}
