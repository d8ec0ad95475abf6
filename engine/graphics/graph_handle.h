// Graph handles and the records behind them: creating a record from the
// settings for new graphs, handing its storage to the back end, deleting one
// graph or all of them, and turning a handle into a record or a size.
#pragma once

#include <cstdint>

#include "engine/engine.h"
#include "engine/base/engine_handle.h"

constexpr int kGraphMax = 30000;
constexpr int kGraphSubHandleMax = 64;
// A graph, and a screen, is 1 to 65535 pixels wide and high: the records of
// graphs, pieces, tiles and surfaces keep each side in 16 bits.
constexpr int kGraphSideMax = 65535;
// Room for a whole path, terminator included: a graph keeps the name and the
// directory of its picture whole so that it can be loaded again.
constexpr int kGraphPathMax = 260;

// The six bytes a graph hands to the surfaces or textures made for it.
struct GraphCreateSettings {
  uint8_t backEnd;  // 0 = DirectDraw half, 1 = Direct3D texture (for a surface: 1 = texture)
  uint8_t alphaChFlag;
  uint8_t drawValid;
  uint8_t systemMemory;
  uint8_t alphaTestFlag;
  uint8_t colorBitDepth;
};

struct GraphRecord {
  int check;
  int* deleteNotify;
  GraphCreateSettings settings;
  int8_t reverse;  // the mirror flag the picture was loaded with
  int subHandles[kGraphSubHandleMax];
  uint8_t subHandleCount;
  char fileName[kGraphPathMax];
  char directory[kGraphPathMax];
  uint16_t sourceX;
  uint16_t sourceY;
  uint16_t width;
  uint16_t height;
  int movieHandle;  // -1 for none
  uint8_t lost;
};

using GraphHandleTable = HandleTable<GraphRecord, kHandleGraph, kGraphMax>;

// True for a size a graph can hold; else false after a log line naming
// `what` (a graph, a screen) and the size.
bool CheckGraphSize(int width, int height, const char* what);

// True when the rectangle (x, y, width, height) of `parent`, the part a
// derived graph shows, has a size a graph can hold and lies inside the
// parent; else false after a log line.
bool CheckDerivedRect(const GraphRecord* parent, int x, int y, int width, int height);

// -1, after a log line, for a size CheckGraphSize refuses.
int AddGraphData(int width, int height, int use3D, GraphRecord** out, int alphaFlag);
int CreateBlankGraph(int width, int height);
GraphRecord* GetGraphRecord(int handle);
int GraphHandleFromRecord(const GraphRecord* record);

// Records where the graph's pixels came from (for a reload after a display
// loss): the file name (null = none), the directory, the mirror flag and the
// source position.  -1, with the record unchanged, when a name does not fit.
int SetGraphSource(GraphRecord* record, const char* fileName, const char* directory, int reverse, int sourceX,
                   int sourceY);
