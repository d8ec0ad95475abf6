// Line edits: up to 20 records, each editing one line of Shift-JIS text from
// the ring of typed characters, behind handles of type 10.  The active one is
// fed once per frame by the message pump.
#pragma once

// Largest text a line edit takes, in bytes.
constexpr int kLineEditTextMax = 65535;

// Feeds the ring to the active line edit: 0, or -1 for an invalid active
// handle.
int ProcessLineEditInput();
int DeleteLineEdit(int handle);
int DeleteAllLineEdits();

// Makes an empty line edit of at most `maximum` bytes; its handle, or -1
// when the table is full or the maximum is not 1 to kLineEditTextMax.
int MakeLineEdit(int maximum, int cancelAllowed, int singleByteOnly, int digitsOnly);
// Makes `handle` the edit the pump feeds (-1 for none).  An edit that takes
// double-byte text turns the input method on.  0, or -1 for an invalid handle.
int SetActiveLineEdit(int handle);
// Replaces the text (cut at a character boundary to the maximum) and puts
// the cursor at its end.
int SetLineEditText(int handle, const char* text);
// Moves the cursor to the character boundary at or before `byteOffset`.
int SetLineEditCursor(int handle, int byteOffset);
// Copies the text, cut to fit with its terminator, and the cursor (each
// pointer may be null).
int GetLineEditText(int handle, char* out, int outSize, int* cursor);
// 0 while editing, 1 ended by Enter, 2 cancelled by Escape; -1 for an
// invalid handle.
int GetLineEditState(int handle);
