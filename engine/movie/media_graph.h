// The media graph: one media player of the engine's own beside the movies in
// graphs, with its interfaces, the timer that may belong to it and its play
// type.  Nothing in the program builds one; whoever does fills the state.
#pragma once

#include <cstdint>

#include "platform/movie_media_graph.h"

// The play type that plays the media again from its start when it ends.
constexpr int kMediaGraphPlayLoop = 3;

struct MediaGraphState {
  platform::media::Interface* graph;  // only its presence is tested
  platform::media::Control* control;
  platform::media::VideoWindow* videoWindow;
  platform::media::Interface* further1;  // only released
  platform::media::Interface* further2;  // only released
  platform::media::Seeking* seeking;
  platform::media::Events* events;
  int timerActive;
  uint32_t timerId;
  uint32_t timerPeriod;
  int playType;
};

MediaGraphState& MediaGraph();
