// The game's entry function.
#pragma once

int WinMain(void* instance, void* previousInstance, char* commandLine, int showCommand);
