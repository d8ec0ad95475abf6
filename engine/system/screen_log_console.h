// The screen log console: an overlay of text lines drawn at presentation.
#pragma once

int OpenScreenLogConsole();
int CloseScreenLogConsole();
int EnsureScreenLogFont();
int DrawScreenLogConsole();
int IsScreenLogVisible();
