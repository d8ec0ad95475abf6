// Line edits over the ring of typed characters.  Character boundaries are
// always found by scanning from the start of the text: a trail byte can look
// like a lead byte, so looking back from the cursor cannot tell them apart.
#include "engine/input/line_edit.h"

#include <cstdlib>
#include <cstring>

#include "engine/base/engine_handle.h"
#include "engine/base/shift_jis.h"
#include "engine/input/text_input.h"

namespace {

// Each edit is a slot record owning a heap buffer of maximum + 1 bytes; length and cursor count
// bytes, and the cursor moves by whole characters. MakeLineEdit fills a slot and returns its
// handle, SetActiveLineEdit chooses which edit gets the typing, and ProcessLineEditInput pops
// characters from the shared ring and passes them to ApplyChar, which edits, moves the cursor or
// ends the edit. Calls given a handle resolve it through FindLineEdit. A handle is built from the
// slot and the record's check value, so check must be set before HandleOf runs.
int HandleOf(int slot) { return MakeEngineHandle(kHandleLineEdit, TextInput().lineEdits[slot].check, slot); }

// The record of a valid handle, or null.  The records stand in place, so the
// in-use flag and the check value finish the shared handle test.
LineEditRecord* FindLineEdit(int handle) {
  const int slot = EngineHandleSlotFor(handle, kHandleLineEdit, kLineEditMax);
  if (slot < 0) return nullptr;
  LineEditRecord& r = TextInput().lineEdits[slot];
  // A deleted edit's slot is no longer in use, and a slot given out again takes the counter's next
  // check value, so an old handle gets null instead of its successor's record.
  if (!r.inUse || r.check != EngineHandleCheck(handle)) return nullptr;
  return &r;
}

// Bytes of the character that starts at `at`.
int CharWidthAt(const LineEditRecord& r, int at) { return IsShiftJisLeadByte(r.text[at]) && at + 1 < r.length ? 2 : 1; }

// The start of the character that ends at `pos` (pos > 0 on a boundary).
int CharStartBefore(const LineEditRecord& r, int pos) {
  // With a two-byte character followed by "a" and pos 3, i goes 0, 2, 3 and start ends at 2, where
  // "a" begins.
  int start = 0;
  for (int i = 0; i < pos; i += CharWidthAt(r, i)) start = i;
  return start;
}

// The last character boundary at or before `pos`.
int BoundaryAtOrBefore(const LineEditRecord& r, int pos) {
  int i = 0;
  while (i < r.length && i + CharWidthAt(r, i) <= pos) i += CharWidthAt(r, i);
  return i;
}

// Closes the gap and terminates the text again; the cursor is left to the caller, which must move
// it when the removed bytes lay before it.
void RemoveBytes(LineEditRecord& r, int at, int count) {
  std::memmove(r.text + at, r.text + at + count, static_cast<size_t>(r.length - at - count));
  r.length -= count;
  r.text[r.length] = '\0';
}

// With digitsOnly, a minus is taken only at the very start and only once, and no digit may go in
// front of it: with "-5" and the cursor at 0, both "3" and "-" are refused.
bool Accepts(const LineEditRecord& r, const char* ch, int n) {
  if (r.digitsOnly) {
    unsigned char b = static_cast<unsigned char>(ch[0]);
    bool leadingMinus = r.length > 0 && r.text[0] == '-';
    if (n == 1 && b >= '0' && b <= '9') return !(r.cursor == 0 && leadingMinus);
    return n == 1 && b == '-' && r.cursor == 0 && !leadingMinus;
  }
  return !(r.singleByteOnly && n == 2);
}

void Insert(LineEditRecord& r, const char* ch, int n) {
  if (!Accepts(r, ch, n)) return;
  // Room is made by removing characters before the cursor; a character that
  // cannot fit even then is refused and nothing is removed.
  if (r.length - r.cursor + n > r.maximum) return;
  // With maximum 4, "abcd" and the cursor at 4, a two-byte character removes "d" and then "c",
  // leaving 2 + 2 = 4. The test above guarantees that the text after the cursor and the new
  // character fit, so the loop stops before the cursor runs out of characters to remove.
  while (r.length + n > r.maximum) {
    int start = CharStartBefore(r, r.cursor);
    RemoveBytes(r, start, r.cursor - start);
    r.cursor = start;
  }
  std::memmove(r.text + r.cursor + n, r.text + r.cursor, static_cast<size_t>(r.length - r.cursor));
  std::memcpy(r.text + r.cursor, ch, static_cast<size_t>(n));
  r.cursor += n;
  r.length += n;
  r.text[r.length] = '\0';
}

void ApplyChar(LineEditRecord& r, const char* ch, int n) {
  switch (static_cast<unsigned char>(ch[0])) {
    case 8:  // Backspace
      if (r.cursor >= 1) {
        int start = CharStartBefore(r, r.cursor);
        RemoveBytes(r, start, r.cursor - start);
        r.cursor = start;
      }
      break;
    case kEditCodeDelete:
      if (r.cursor < r.length) RemoveBytes(r, r.cursor, CharWidthAt(r, r.cursor));
      break;
    case 13:  // Enter
      r.ended = 1;
      break;
    case 27:  // Escape
      if (r.cancelAllowed) {
        r.cancelled = 1;
        r.ended = 1;
      }
      break;
    case kEditCodeRight:
      if (r.cursor < r.length) r.cursor += CharWidthAt(r, r.cursor);
      break;
    case kEditCodeLeft:
      if (r.cursor > 0) r.cursor = CharStartBefore(r, r.cursor);
      break;
    case 9:  // Tab
    case kEditCodeUp:
    case kEditCodeDown:
      break;
    default:
      Insert(r, ch, n);
      break;
  }
}

}  // namespace

int ProcessLineEditInput() {
  TextInputState& s = TextInput();
  if (s.activeLineEdit == -1) return 0;
  LineEditRecord* r = FindLineEdit(s.activeLineEdit);
  if (r == nullptr) return -1;
  // Once the edit has ended, characters still in the ring stay there. A count of 0 means that the
  // ring is empty or holds only the first byte of a two-byte character, which waits for a later
  // call.
  while (!r->ended) {
    char ch[2];
    int n = PopInputChar(ch, 1);
    if (n == 0) break;
    RestartCaretBlink();
    ApplyChar(*r, ch, n);
  }
  return 0;
}

int DeleteLineEdit(int handle) {
  TextInputState& s = TextInput();
  LineEditRecord* r = FindLineEdit(handle);
  if (r == nullptr) return -1;
  std::free(r->text);
  *r = LineEditRecord{};
  if (s.activeLineEdit == handle) s.activeLineEdit = -1;
  // The record is already cleared here, so a slot found in use belongs to another edit; the input
  // method is switched off only when the last edit goes.
  for (const LineEditRecord& other : s.lineEdits) {
    if (other.inUse) return 0;
  }
  SetImeEnabled(0);
  return 0;
}

int DeleteAllLineEdits() {
  TextInputState& s = TextInput();
  for (int slot = 0; slot < kLineEditMax; ++slot) {
    if (s.lineEdits[slot].inUse) DeleteLineEdit(HandleOf(slot));
  }
  s.activeLineEdit = -1;
  return 0;
}

int MakeLineEdit(int maximum, int cancelAllowed, int singleByteOnly, int digitsOnly) {
  TextInputState& s = TextInput();
  if (maximum < 1 || maximum > kLineEditTextMax) return -1;
  int slot = 0;
  while (slot < kLineEditMax && s.lineEdits[slot].inUse) ++slot;
  if (slot == kLineEditMax) return -1;
  // One byte more than maximum leaves room for the terminator, and zeroed memory makes the new
  // text empty. The allocation comes before the slot is touched, so a failure leaves the slot
  // free.
  auto* text = static_cast<char*>(std::calloc(static_cast<size_t>(maximum) + 1, 1));
  if (text == nullptr) return -1;
  LineEditRecord& r = s.lineEdits[slot];
  r = LineEditRecord{};
  r.inUse = 1;
  r.check = s.lineEditCheckCounter;
  s.lineEditCheckCounter = (s.lineEditCheckCounter + 1) % kHandleCheckLimit;
  r.maximum = maximum;
  r.text = text;
  r.cancelAllowed = cancelAllowed != 0;
  r.singleByteOnly = singleByteOnly != 0;
  r.digitsOnly = digitsOnly != 0;
  return HandleOf(slot);
}

int SetActiveLineEdit(int handle) {
  TextInputState& s = TextInput();
  if (handle == -1) {
    s.activeLineEdit = -1;
    return 0;
  }
  LineEditRecord* r = FindLineEdit(handle);
  if (r == nullptr) return -1;
  s.activeLineEdit = handle;
  // The input method is on only for an edit that can take two-byte characters. Deactivating with
  // -1 returns earlier and leaves it as it was.
  SetImeEnabled(r->singleByteOnly || r->digitsOnly ? 0 : 1);
  return 0;
}

int SetLineEditText(int handle, const char* text) {
  LineEditRecord* r = FindLineEdit(handle);
  if (r == nullptr || text == nullptr) return -1;
  const size_t n = ShiftJisFitLength(text, std::strlen(text), static_cast<size_t>(r->maximum));
  std::memcpy(r->text, text, n);
  r->length = static_cast<int>(n);
  r->text[r->length] = '\0';
  r->cursor = r->length;
  return 0;
}

int SetLineEditCursor(int handle, int byteOffset) {
  LineEditRecord* r = FindLineEdit(handle);
  if (r == nullptr) return -1;
  // An offset inside a two-byte character falls back to its first byte, and one past the end gives
  // the text's length.
  r->cursor = byteOffset <= 0 ? 0 : BoundaryAtOrBefore(*r, byteOffset);
  return 0;
}

int GetLineEditText(int handle, char* out, int outSize, int* cursor) {
  const LineEditRecord* r = FindLineEdit(handle);
  if (r == nullptr) return -1;
  if (out != nullptr && outSize > 0) {
    int n = r->length < outSize - 1 ? r->length : outSize - 1;
    std::memcpy(out, r->text, static_cast<size_t>(n));
    out[n] = '\0';
  }
  // The cursor is an offset into the whole text, so it can exceed the length of a copy cut to
  // outSize - 1 bytes.
  if (cursor != nullptr) *cursor = r->cursor;
  return 0;
}

int GetLineEditState(int handle) {
  const LineEditRecord* r = FindLineEdit(handle);
  if (r == nullptr) return -1;
  if (!r->ended) return 0;
  return r->cancelled ? 2 : 1;
}
