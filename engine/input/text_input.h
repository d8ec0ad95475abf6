// Typed text: the ring of typed bytes that the window procedure fills, the
// input method's composition and candidate state, the caret blink, and the
// records of the line edits that consume the ring.
#pragma once

#include <cstdint>

#include "engine/engine.h"
#include "engine/base/engine_types.h"

// The ring holds at most kInputRingSize - 1 bytes.
constexpr int kInputRingSize = 1025;
constexpr int kImeStringSize = 1024;
constexpr int kImeClauseBytes = 1024;
constexpr int kLineEditMax = 20;
constexpr int kInputTextColorCount = 7;
constexpr uint32_t kCaretBlinkPeriodMs = 500;

// Editing codes the window procedure pushes for keys that type nothing.
constexpr int kEditCodeDelete = 0x10;
constexpr int kEditCodeLeft = 0x1D;
constexpr int kEditCodeRight = 0x1C;
constexpr int kEditCodeUp = 0x1E;
constexpr int kEditCodeDown = 0x1F;

// A copy of the input method's candidate list: one heap block holding this
// header, the item pointers and the Shift-JIS items.
struct ImeCandidateList {
  int count;
  int selection;
  int pageStart;
  int pageSize;
  char** items;
};

struct LineEditRecord {
  int inUse;
  int check;  // the handle's check value (bits 16-26)
  int ended;  // 1 after Enter or a cancelling Escape
  int cancelled;
  int length;   // bytes of text
  int maximum;  // largest length in bytes
  int cursor;   // byte offset in the text
  char* text;   // maximum + 1 bytes, owned
  int cancelAllowed;
  int singleByteOnly;
  int digitsOnly;
};

struct TextInputState {
  unsigned char ring[kInputRingSize];
  int readIndex;
  int writeIndex;
  int composing;
  int compositionCursor;  // in characters
  char composition[kImeStringSize];
  ImeCandidateList* candidates;
  int imeEnabled;
  int imeOpenStatus;
  uint32_t clauses[kImeClauseBytes / 4];
  int clauseCount;
  int inputActivity;
  // Colours for drawing input text (red << 16 | green << 8 | blue).
  uint32_t colors[kInputTextColorCount];
  uint32_t blinkRestartTime;
  uint32_t blinkPeriod;
  int caretVisible;
  int activeLineEdit;  // -1 for none
  LineEditRecord lineEdits[kLineEditMax];
  int lineEditCheckCounter;
};

// The record itself (the line edits and tests).
TextInputState& TextInput();

int ResetTextInput();
int PushInputChar(int byte);
// 1 when the ring holds as many bytes as it can.
int IsInputCharRingFull();
int IsEditControlCode(int byte);
// Characters of `text` whose bytes all lie before `byteOffset`.
int CountCharsToByte(const char* text, int byteOffset);
int SetImeEnabled(int flag);
int RestartCaretBlink();
int OnImeMessage(WindowHandle window, uint32_t message, MessageParam wparam, MessageLong lparam);
