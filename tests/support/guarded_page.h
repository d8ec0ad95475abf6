// A page of random bytes followed by one that may not be touched: a loop
// that reads or writes past the page's end faults, so that memory placed to
// end at End() shows any access past its last byte.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <random>

namespace testsupport {

class GuardedPage {
 public:
  GuardedPage() : size_(static_cast<size_t>(sysconf(_SC_PAGESIZE))) {
    void* at = mmap(nullptr, 2 * size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED) return;
    if (mprotect(static_cast<uint8_t*>(at) + size_, size_, PROT_NONE) != 0) {
      munmap(at, 2 * size_);
      return;
    }
    base_ = static_cast<uint8_t*>(at);
    std::mt19937 rng(7);
    for (size_t i = 0; i < size_; ++i) base_[i] = static_cast<uint8_t>(rng());
  }
  ~GuardedPage() {
    if (base_ != nullptr) munmap(base_, 2 * size_);
  }
  GuardedPage(const GuardedPage&) = delete;
  GuardedPage& operator=(const GuardedPage&) = delete;

  bool Made() const { return base_ != nullptr; }
  size_t Size() const { return size_; }
  uint8_t* End() const { return base_ + size_; }

 private:
  size_t size_;
  uint8_t* base_ = nullptr;
};

}  // namespace testsupport
