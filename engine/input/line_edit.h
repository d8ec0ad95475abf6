// Line edits: up to 20 records, each editing one line of Shift-JIS text from
// the ring of typed characters, behind handles of type 10.  The active one is
// fed once per frame by the message pump.
#pragma once

#include "engine/engine.h"

// Feeds the ring to the active line edit: 0, or -1 for an invalid active
// handle.
int ProcessLineEditInput();
