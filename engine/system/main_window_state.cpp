// The one instance of the main window's record, zero at load.
#include "engine/system/main_window_state.h"

namespace {
MainWindowState g_mainWindow{};
}

MainWindowState& MainWindow() { return g_mainWindow; }
