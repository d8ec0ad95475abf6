// Bringing graphs back after the display was lost: lost surfaces restored in
// place, and every lost graph loaded again from its picture file, each
// picture read once for consecutive graphs of the same file.
#include "engine/graphics/graph_restore.h"

#include <cstring>

#include "engine/graphics/ddraw_services.h"
#include "engine/graphics/draw_op_table.h"
#include "engine/graphics/graph_from_picture.h"
#include "engine/graphics/graphics_manager.h"
#include "engine/graphics/picture_load.h"
#include "engine/movie/movie.h"
#include "engine/base/app_log.h"
#include "engine/base/file_access.h"
#include "engine/system/main_window_state.h"

namespace {

// Brings graphs back after a display loss in two ways. RestoreGraph and RestoreAllGraphs have the
// back end restore existing storage, while ReloadGraphsFromFiles reads the pictures of graphs
// marked lost and transfers them again. The reload walks the table in slot order and holds one
// picture, with its alpha picture, for as long as the next lost graph names the same source.
// Covers then checks that the picture reaches the graph's far edges: a graph 32 wide at sourceX 64
// needs a picture at least 96 wide.
bool Covers(const GraphImage& image, const GraphRecord& graph) {
  return image.width >= static_cast<int>(graph.sourceX) + graph.width &&
         image.height >= static_cast<int>(graph.sourceY) + graph.height;
}

// The mirror flag counts as part of the source because it is handed to the load, so the same file
// with another flag gives other pixels.
bool SamePicture(const GraphRecord* previous, const GraphRecord& graph) {
  return previous != nullptr && std::strcmp(previous->fileName, graph.fileName) == 0 &&
         std::strcmp(previous->directory, graph.directory) == 0 && previous->reverse == graph.reverse;
}

}  // namespace

int RestoreGraph(int handle) {
  if (IsGraphicsStopped()) return 0;
  GraphRecord* record = GetGraphRecord(handle);
  if (record == nullptr) return -1;
  DrawOps(record->settings.backEnd).RestoreGraph(record);
  // A graph without a movie carries -1 here; a movie has surfaces of its own that are restored as
  // well.
  MovieRecord* movie = GetMovieRecord(record->movieHandle);
  if (movie != nullptr) RestoreMovieRecordSurfaces(movie);
  return 0;
}

int RestoreAllGraphs() {
  GraphicsManagerState& g = GraphicsManager();
  if (g.initialised == 0 || g.drawScreen.stopped) return 0;
  // The main surfaces come first, then the graphs one by one.
  RestoreMainSurfaces();
  for (int slot = 0; slot < g.graphs.highWater; ++slot) {
    if (g.graphs.slots[slot] != nullptr) RestoreGraph(g.graphs.HandleAt(slot));
  }
  return 0;
}

int ReloadGraphsFromFiles() {
  WriteAppLog("グラフィックを復帰します\n");
  char savedDir[kPathMax] = {};
  // Each load below changes the current directory to the graph's own, so the caller's directory is
  // kept here and set again at the end.
  FileAccessGetDir(savedDir);

  GraphHandleTable& table = GraphicsManager().graphs;
  GraphImage picture{};
  GraphImage alpha{};
  bool held = false;
  bool alphaHeld = false;
  const GraphRecord* previous = nullptr;
  int end = table.highWater;
  for (int slot = 0; slot < end; ++slot) {
    GraphRecord* graph = table.slots[slot];
    if (graph == nullptr || graph->lost != 1 || graph->fileName[0] == '\0') continue;
    // After a failed load, held is false, so the next graph of the same file tries the load again
    // instead of using an empty picture.
    bool reuse = held && SamePicture(previous, *graph);
    previous = graph;
    if (!reuse) {
      FreeGraphImagePixels(&picture);
      FreeGraphImagePixels(&alpha);
      held = alphaHeld = false;
      FileAccessSetDir(graph->directory);
      WriteAppLogFormat("パス:%s ファイル:%s をロードします", graph->directory, graph->fileName);
      int read = LoadImageWithAlpha(graph->fileName, nullptr, 0, 0, nullptr, 0, 0, &picture, &alpha, graph->reverse);
      if (read == -1) {
        WriteAppLogFormat("パス:%s ファイル:%s がロードできませんでした", graph->directory, graph->fileName);
        // The graph is given up: later reloads skip it until FlagAllGraphsLost marks it again.
        graph->lost = 0;
        continue;
      }
      held = true;
      // A result of 0 means an alpha picture was read too; other results that are not -1 mean the
      // colour picture stands alone.
      alphaHeld = read == 0;
    }
    // The file may have changed since the graph was made: a picture that no
    // longer covers the graph is not transferred, and the graph stays lost.
    if (!Covers(picture, *graph) || (alphaHeld && !Covers(alpha, *graph))) {
      WriteAppLogFormat("パス:%s ファイル:%s の画像がグラフィックの範囲に足りません", graph->directory,
                        graph->fileName);
      continue;
    }
    // The transfer records the source name in this same graph, so it is given a copy rather than
    // the record's own field.
    char fileName[kGraphPathMax];
    std::memcpy(fileName, graph->fileName, sizeof fileName);
    TransferImageToGraph(nullptr, nullptr, nullptr, fileName, 0, &picture, alphaHeld ? &alpha : nullptr, graph->sourceX,
                         graph->sourceY, table.HandleAt(slot), graph->reverse);
    graph->lost = 0;
  }
  FreeGraphImagePixels(&picture);
  FreeGraphImagePixels(&alpha);
  FileAccessSetDir(savedDir);
  return 0;
}
