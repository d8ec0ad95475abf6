// The one instance of the main window's record, zero at load.
#include "engine/system/main_window_state.h"

MainWindowState g_mainWindowState{};
