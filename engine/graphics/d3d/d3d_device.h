// Direct3D renderer services the application frame calls.
#pragma once

int ReleaseDirect3D();
int ReacquireDirect3D();
