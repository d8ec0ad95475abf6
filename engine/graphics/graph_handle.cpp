// The graph table: graph records made from the settings for new graphs, their
// storage created and deleted through the graph's half of the drawing-operation
// table, and the lookups by handle.
#include "engine/graphics/graph_handle.h"

#include <cstdlib>
#include <cstring>

#include "engine/graphics/d3d_services.h"
#include "engine/graphics/draw_op_table.h"
#include "engine/graphics/draw_state.h"
#include "engine/graphics/graphics_manager.h"
#include "engine/graphics/screen.h"
#include "engine/movie/movie.h"
#include "engine/base/app_log.h"
#include "engine/system/fatal_error.h"

namespace {

// Keeps the table of graph records and ties each record to the storage its back end makes.
// AddGraphData enters a zeroed record with its settings, and CreateGraphHandle then has DrawOps
// create the storage for the half named in settings.backEnd. Deletion goes the other way: the back
// end gives up its storage while the record still exists, and then the slot and the record go.
// Creating and deleting both do nothing while drawScreen.stopped is set. SetGraphSource stores the
// path and position that ReloadGraphsFromFiles later reads.
GraphHandleTable& Graphs() { return GraphicsManager().graphs; }

bool CopyWhole(char (&field)[kGraphPathMax], const char* text) {
  if (text == nullptr) text = "";
  size_t length = std::strlen(text);
  // The terminator needs a place too: 259 characters fit in the 260-byte field, 260 do not.
  if (length >= sizeof field) return false;
  std::memmove(field, text, length + 1);  // the text may be the field itself
  return true;
}

// Takes a record that was never given storage out of the table again.
void DropRecord(int handle, GraphRecord* record) {
  // The slot is emptied before the memory is freed, so the table never holds a pointer to a freed
  // record. The back end is not called, because it has made nothing for this record yet.
  Graphs().Remove(EngineHandleSlot(handle));
  std::free(record);
}

}  // namespace

bool CheckGraphSize(int width, int height, const char* what) {
  if (width >= 1 && width <= kGraphSideMax && height >= 1 && height <= kGraphSideMax) return true;
  WriteAppLogFormat("%sのサイズ %d x %d は扱えません(幅と高さは 1 から %d まで)", what, width, height, kGraphSideMax);
  return false;
}

bool CheckDerivedRect(const GraphRecord* parent, int x, int y, int width, int height) {
  if (parent == nullptr || !CheckGraphSize(width, height, "グラフィック")) return false;
  // The sums are taken in 64 bits so that a large x cannot wrap round and pass the test. With a
  // parent 100 wide, x = 60 and width = 40 give 100 and pass; width = 41 gives 101 and is refused.
  if (x >= 0 && y >= 0 && int64_t{x} + width <= parent->width && int64_t{y} + height <= parent->height) return true;
  WriteAppLogFormat("グラフィックの一部 ( %d, %d ) から %d x %d は元のグラフィック %d x %d の外に出ます", x, y, width,
                    height, parent->width, parent->height);
  return false;
}

// Makes the record only, without storage. A full table or failed allocation ends the program,
// while a refused size or stopped graphics answers -1. A caller that does not go on to create
// storage has to take the record out again, as DropRecord does.
int AddGraphData(int width, int height, int use3D, GraphRecord** out, int alphaFlag) {
  GraphicsManagerState& g = GraphicsManager();
  // Nothing can be made while a screen is locked; -1 tells the caller so.
  if (g.drawScreen.stopped) return -1;
  if (!CheckGraphSize(width, height, "グラフィック")) return -1;
  GraphHandleTable& table = Graphs();
  if (table.count >= kGraphMax) FatalErrorExit("グラフィックの数が許容量を越えました終了します");
  int slot = table.ChooseSlot();
  if (slot < 0) FatalErrorExit("グラフィックの数が許容量を越えました終了します");
  // Zeroed memory leaves the file name empty and the lost flag clear, so a graph without a picture
  // file is passed over by ReloadGraphsFromFiles.
  auto* record = static_cast<GraphRecord*>(std::calloc(1, sizeof(GraphRecord)));
  if (record == nullptr) FatalErrorExit("メモリの確保に失敗しました");
  int handle = table.Insert(slot, record);
  // The casts lose nothing, since CheckGraphSize has limited both sides to 65535.
  record->width = static_cast<uint16_t>(width);
  record->height = static_cast<uint16_t>(height);
  // Zero from calloc would not mean "no movie"; -1 does.
  record->movieHandle = -1;
  record->deleteNotify = nullptr;

  const DrawScreenState& s = g.drawScreen;
  // One missing condition is enough to send the graph to the DirectDraw half: the caller's wish,
  // the global setting, a usable Direct3D half and a mode that is not software only.
  bool direct3D = use3D != 0 && s.use3D != 0 && g.direct3DUsable != 0 && IsSoftwareOnlyMode() == 0;
  GraphCreateSettings& c = record->settings;
  c.backEnd = direct3D ? 1 : 0;
  c.alphaChFlag = static_cast<uint8_t>(alphaFlag);
  c.drawValid = static_cast<uint8_t>(s.drawValid);
  c.systemMemory = static_cast<uint8_t>(s.systemMemory);
  c.alphaTestFlag = static_cast<uint8_t>(s.alphaTestFlag);
  // An explicit depth setting wins even over alpha: a setting of 16 with alphaFlag 1 gives 16.
  // With the setting at 0, alphaFlag 1 gives 32 and other graphs take the screen's depth.
  int bits = s.colorBitDepth != 0 ? s.colorBitDepth : alphaFlag == 1 ? 32 : GetScreenBitDepth();
  c.colorBitDepth = static_cast<uint8_t>(bits);

  if (out != nullptr) *out = record;
  return handle;
}

int CreateGraphHandle(int width, int height, int use3D, int alphaFlag) {
  GraphRecord* record = nullptr;
  int handle = AddGraphData(width, height, use3D, &record, alphaFlag);
  if (handle == -1) return -1;
  // Tiles beyond what the record holds are a size this half cannot hold,
  // refused like any other; only storage that fits and still cannot be
  // made ends the program.
  if (record->settings.backEnd == kDrawOpHalfDirect3D && !GraphFitsTextureTiles(record)) {
    DropRecord(handle, record);
    return -1;
  }
  if (DrawOps(record->settings.backEnd).CreateGraphStorage(record) == -1) {
    FatalErrorExit("グラフィックの作成に失敗しました終了します");
  }
  return handle;
}

int CreateBlankGraph(int width, int height) {
  return CreateGraphHandle(width, height, 1, GraphicsManager().drawScreen.alphaChFlag);
}

// Answers 0 without deleting anything while graphics are stopped, and -1 for a handle that is not
// in the table.
int DeleteGraphHandle(int handle, int logFlag) {
  GraphicsManagerState& g = GraphicsManager();
  if (g.drawScreen.stopped) return 0;
  GraphRecord* record = Graphs().Get(handle);
  if (record == nullptr) return -1;
  // Drawing must not go on into storage that is about to be freed.
  if (g.drawScreen.drawTarget == handle) SetDrawTarget(kBackScreen);
  CloseGraphMovie(handle);
  // The back end reads the record to find its storage, so this comes before the record is freed.
  DrawOps(record->settings.backEnd).DeleteGraphHandle(record);
  if (logFlag != 0) WriteAppLogFormat("グラフィック %s の削除", record->fileName);
  Graphs().Remove(EngineHandleSlot(handle));
  // Tells the owner of the flag that the graph is gone. The pointer is kept as given, so the int
  // must outlive the graph or be withdrawn first with SetGraphDeleteNotify(handle, nullptr).
  if (record->deleteNotify != nullptr) *record->deleteNotify = 1;
  std::free(record);
  return 0;
}

int SetGraphDeleteNotify(int handle, int* notify) {
  GraphRecord* record = Graphs().Get(handle);
  if (record == nullptr) return -1;
  record->deleteNotify = notify;
  if (notify != nullptr) *notify = 0;
  return 0;
}

int DeleteAllGraphHandles(int logFlag) {
  GraphicsManagerState& g = GraphicsManager();
  if (g.initialised == 0 || g.drawScreen.stopped) return 0;
  GraphHandleTable& table = Graphs();
  for (int slot = 0; slot < table.highWater; ++slot) {
    if (table.slots[slot] != nullptr) DeleteGraphHandle(table.HandleAt(slot), logFlag);
  }
  return 0;
}

GraphRecord* GetGraphRecord(int handle) { return Graphs().Get(handle); }

// Searches the slots one by one and compares addresses only, so the cost grows with highWater.
int GraphHandleFromRecord(const GraphRecord* record) {
  const GraphHandleTable& table = Graphs();
  if (record == nullptr) return -1;
  for (int slot = 0; slot < table.highWater; ++slot) {
    if (table.slots[slot] == record) return table.HandleAt(slot);
  }
  return -1;
}

int QueryGraphSize(int target, int* width, int* height) {
  // The two screens have no record in the graph table, so they are answered before the lookup.
  if (target == kFrontScreen || target == kBackScreen) {
    GetScreenSize(width, height);
    return 0;
  }
  const GraphRecord* record = GetGraphRecord(target);
  if (record == nullptr) return -1;
  if (width != nullptr) *width = record->width;
  if (height != nullptr) *height = record->height;
  return 0;
}

int SetGraphSource(GraphRecord* record, const char* fileName, const char* directory, int reverse, int sourceX,
                   int sourceY) {
  if (record == nullptr) return -1;
  // Both lengths are tested before either copy, so a directory that is too long cannot leave a new
  // file name beside an old directory.
  if (std::strlen(fileName != nullptr ? fileName : "") >= sizeof record->fileName ||
      std::strlen(directory != nullptr ? directory : "") >= sizeof record->directory) {
    return -1;
  }
  CopyWhole(record->fileName, fileName);
  CopyWhole(record->directory, directory);
  record->reverse = static_cast<int8_t>(reverse);
  record->sourceX = static_cast<uint16_t>(sourceX);
  record->sourceY = static_cast<uint16_t>(sourceY);
  return 0;
}
