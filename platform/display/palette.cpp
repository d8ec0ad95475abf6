// The 256-entry palette object.
#include "platform/palette.h"

#include "platform/fault.h"

namespace platform {

Palette* Palette::create(const PaletteEntry* entries256) {
  if (fault::fails("palette.create")) return nullptr;
  Palette* p = new Palette();
  // Without entries the palette keeps what its constructor gave it.
  if (entries256 != nullptr) p->setEntries(0, 256, entries256);
  return p;
}

int Palette::addRef() { return ++refs_; }

int Palette::release() {
  // Copied first, since refs_ is gone after the delete.
  int left = --refs_;
  if (left <= 0) {
    delete this;
    return 0;
  }
  return left;
}

bool Palette::setEntries(int start, int count, const PaletteEntry* entries) {
  // Comparing count with 256 - start avoids overflow in start + count. Start 250 with count 10
  // fails, as 10 exceeds 6; start 256 with count 0 passes and changes nothing.
  if (entries == nullptr || start < 0 || count < 0 || start > 256 || count > 256 - start) return false;
  for (int i = 0; i < count; ++i) entries_[static_cast<size_t>(start + i)] = entries[i];
  return true;
}

bool Palette::getEntries(int start, int count, PaletteEntry* out) const {
  // On failure out is left untouched.
  if (out == nullptr || start < 0 || count < 0 || start > 256 || count > 256 - start) return false;
  for (int i = 0; i < count; ++i) out[i] = entries_[static_cast<size_t>(start + i)];
  return true;
}

}  // namespace platform
