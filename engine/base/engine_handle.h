// The handle scheme every engine table shares: a non-negative 32-bit value
// packing the object type (bits 27-30), the record's check value (bits 16-26)
// and the slot index (bits 0-15), and the table of record pointers behind it
// with its live count, high-water index and wrapping check counter.
#pragma once

#include <cstdint>

enum EngineHandleType : int {
  kHandleGraph = 1,
  kHandleSound = 2,
  kHandleMovie = 3,
  kHandleFont = 4,
  kHandleBmpData = 5,
  kHandleTexture = 6,
  kHandleSurface = 7,
  kHandleMask = 8,
  kHandleNetwork = 9,
  kHandleLineEdit = 10,
};

constexpr int kHandleCheckLimit = 2048;  // check values run 0..2047, then 0

constexpr int MakeEngineHandle(int type, int check, int slot) {
  return static_cast<int>((static_cast<uint32_t>(type) << 27) | (static_cast<uint32_t>(check & 0x7FF) << 16) |
                          (static_cast<uint32_t>(slot) & 0xFFFF));
}
constexpr int EngineHandleType(int handle) { return static_cast<int>((static_cast<uint32_t>(handle) >> 27) & 0xF); }
constexpr int EngineHandleCheck(int handle) { return static_cast<int>((static_cast<uint32_t>(handle) >> 16) & 0x7FF); }
constexpr int EngineHandleSlot(int handle) { return static_cast<int>(static_cast<uint32_t>(handle) & 0xFFFF); }

// The first three tests of every table (bit 31, type, slot range); the slot
// index when they pass, -1 otherwise.  Tables that keep their records in place
// finish the test themselves with the in-use flag and `EngineHandleCheck`.
constexpr int EngineHandleSlotFor(int handle, int type, int capacity) {
  if (handle < 0) return -1;
  if (EngineHandleType(handle) != type) return -1;
  int slot = EngineHandleSlot(handle);
  return slot < capacity ? slot : -1;
}

// A table of heap records named by handles.  `Record` must begin with its
// check value as an int named `check`.  The table is a plain aggregate, so a
// zero-filled table is an empty one.
template <typename Record, int Type, int Capacity>
struct HandleTable {
  static constexpr int kType = Type;
  static constexpr int kCapacity = Capacity;

  Record* slots[Capacity];
  int count;      // live records
  int highWater;  // one past the highest slot in use; 0 when empty
  int checkCounter;

  // The record behind a handle, or null when any test fails (bit 31, type,
  // slot range, slot in use, check value; in that order).
  Record* Get(int handle) const {
    // (A wrong handle is the rare case: the draws that look up a record
    // on every call are laid out for the right one.)
    int slot = EngineHandleSlotFor(handle, Type, Capacity);
    if (slot < 0) [[unlikely]]
      return nullptr;
    Record* record = slots[slot];
    if (record == nullptr) [[unlikely]]
      return nullptr;
    if (record->check != EngineHandleCheck(handle)) [[unlikely]]
      return nullptr;
    return record;
  }

  int HandleAt(int slot) const { return MakeEngineHandle(Type, slots[slot]->check, slot); }

  // The slot a new record takes: the high-water index while it is below the
  // capacity, else the first free slot; -1 when every slot is taken.
  int ChooseSlot() const {
    if (highWater < Capacity) return slots[highWater] == nullptr ? highWater : FirstFreeSlot();
    return FirstFreeSlot();
  }

  // Puts a record into a slot chosen by `ChooseSlot`: the record takes the
  // check counter, which then moves on; count and high-water follow.
  int Insert(int slot, Record* record) {
    record->check = checkCounter;
    checkCounter = (checkCounter + 1) % kHandleCheckLimit;
    slots[slot] = record;
    ++count;
    if (slot >= highWater) highWater = slot + 1;
    return MakeEngineHandle(Type, record->check, slot);
  }

  // Puts a record into a free slot under a check value the caller gives (a
  // handle made again with its old value); the check counter stays.
  int InsertWithCheck(int slot, Record* record, int check) {
    record->check = check & (kHandleCheckLimit - 1);
    slots[slot] = record;
    ++count;
    if (slot >= highWater) highWater = slot + 1;
    return MakeEngineHandle(Type, record->check, slot);
  }

  // Empties a slot (the caller frees the record) and lowers the high-water
  // index when the slot was the highest in use.
  void Remove(int slot) {
    slots[slot] = nullptr;
    --count;
    if (slot == highWater - 1) {
      if (count == 0) {
        highWater = 0;
      } else {
        int h = slot;
        while (h > 0 && slots[h - 1] == nullptr) --h;
        highWater = h;
      }
    }
  }

  int FirstFreeSlot() const {
    for (int i = 0; i < Capacity; ++i) {
      if (slots[i] == nullptr) return i;
    }
    return -1;
  }
};
