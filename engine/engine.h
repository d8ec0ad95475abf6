// The engine as a game sees it: start-up and shutdown with the settings made
// before it, the window and its mode, the message pump, clocks and random
// numbers, the log switch, the screen, graphs and drawing, colours, fonts and
// strings, input and sound.  A game includes this header and no other of the
// engine.
#pragma once

#include "engine/base/app_log.h"
#include "engine/base/clock.h"
#include "engine/base/random_mt.h"
#include "engine/font/font.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/graph_drawing.h"
#include "engine/graphics/graph_from_picture.h"
#include "engine/graphics/graph_handle.h"
#include "engine/graphics/screen.h"
#include "engine/graphics/screen_color.h"
#include "engine/input/input.h"
#include "engine/sound/sound.h"
#include "engine/system/engine_startup.h"
#include "engine/system/message_pump.h"
#include "engine/system/startup_settings.h"
#include "engine/system/window_mode.h"
