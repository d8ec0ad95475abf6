// Least forms of the Direct3D renderer's services until it stands: it was
// never initialised.
#include "engine/graphics/d3d/d3d_device.h"

int ReleaseDirect3D() { return -1; }
int ReacquireDirect3D() { return 0; }
