// Font services the graphics core calls.
#pragma once

int InitFontSystem();
int TermFontSystem();
int RecreateAllFontHandles();
int IsValidFontHandle(int font);
int GetStandardFontHandle();
int SyncDefaultFont();
int QueryFontSize(int font);
int QueryDefaultFontSize();
